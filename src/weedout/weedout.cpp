// WEEDOUT: sort, purge and rewrite of the user list.
#include "weedout/weedout.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hint.h"
#include "common/run_frame.h"
#include "common/string.h"
#include "common/text_reader.h"
#include "host/fbb_config.h"
#include "weedout/layout.h"
#include "weedout/texts.h"
#include "weedout/user_data.h"
#include "weedout/user_list.h"

namespace weedout {

namespace {

using common::DosError;
using common::File;
using common::must;
using common::Place;
using texts::Exit;

// Call sites for the run-time error report.
constexpr Place at_console{frame.segment, 0x0001};
constexpr Place at_config{frame.segment, 0x0002};

std::string right9(std::uint64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%9" PRIu64, n);
  return text;
}

// The console, where every failure ends the run with the report.
class Report {
 public:
  explicit Report(common::Console& console) : console_(console) {}
  void say(std::string_view text) { must(console_.write(text), at_console); }
  void line(std::string_view text = {}) { must(console_.write_line(text), at_console); }
  void flush() { must(console_.flush(), at_console); }

 private:
  common::Console& console_;
};

void show_help(Report& report) {
  bool first = true;
  for (const auto& group : texts::help) {
    if (!first) report.line();
    first = false;
    for (auto text : group)
      if (!text.empty()) report.line(text);
  }
}

// GETSTART: the argument rule and VALIDFROM; an exit code when the run ends here.
std::optional<Exit> get_start(common::Platform& os, Report& report, std::string_view argument,
                              DateField& valid_from) {
  report.say(texts::calculating);
  // WEEKS, and VALCODE as whether the whole argument was a number.
  auto weeks = common::read_number(argument);
  if (!weeks || *weeks < 0 || *weeks > 32767) {
    show_help(report);
    return Exit::BadWeeks;
  }
  valid_from = 0;
  // With no weeks nobody is out of date, and the date is not even read.
  if (*weeks > 0) {
    common::DosDate today = os.clock.today();
    if (today.year > 2099) {
      report.line(texts::failed);
      report.line(texts::error7);
      return Exit::After2099;
    }
    valid_from = valid_from_for(today, *weeks);
  }
  report.line(texts::ok);
  return std::nullopt;
}

// ERROR 1 on standard error, for the sysop: the INIT.SRV looked for, and
// where it was missing, the FBB configuration tried in its stead.
void hint_no_config(common::Platform& os, DosError error) {
  std::string where = os.environment.current_directory();
  where = where.empty() ? std::string("the current directory") : where;
  if (error != DosError::FileNotFound) {
    common::hint("ERROR 1: INIT.SRV in " + where + " cannot be opened (DOS error " +
                 std::to_string(common::to_int(error)) + ")");
    return;
  }
  common::hint("ERROR 1: no INIT.SRV in " + where + ", and no FBB configuration could be read at " +
               host::fbb_conf_tried(os.environment) +
               "; run weedout where INIT.SRV is, or set FBBCONF to FBB's fbb.conf");
}

// USERDIR from the fifth line of INIT.SRV that is not a comment, exactly as
// read. Where there is no INIT.SRV, FBB on Linux names it in its own
// configuration as `data`.
std::optional<Exit> find_user_dir(common::Platform& os, Report& report, std::string& user_dir) {
  report.say(texts::locating);
  auto config = os.files.open(texts::setup_file, common::OpenMode::Read);
  if (!config && config.error() == DosError::FileNotFound) {
    if (auto fbb = host::find_fbb(os.environment, os.files)) {
      user_dir = fbb->data;
      report.say(fbb->file);
      report.say(texts::data_in);
      report.say(user_dir);
      report.line(texts::found);
      return std::nullopt;
    }
  }
  if (!config) {
    report.line(texts::failed);
    report.line(texts::error1);
    hint_no_config(os, config.error());
    return Exit::NoConfig;
  }
  report.say(".");
  common::TextReader reader(**config);
  // POSN: the lines that count. Past the end every read gives an empty line, which counts.
  unsigned posn = 0;
  while (posn < 5) {
    must(reader.read_line(user_dir, 255), at_config);
    if (user_dir.empty() || user_dir.front() != '#') {
      ++posn;
      report.say(".");
    }
  }
  (void)(*config)->close();  // only read: nothing to lose
  report.line(texts::found);
  return std::nullopt;
}

// INF.SYS record by record, through one buffer. The file's length says where
// the list ends, as the reading loop tests it after each record. After a failed
// read it goes on one record at a time, so that exactly the records before the
// fault count.
class RecordReader {
 public:
  // ShortEnd: the list ends in an incomplete record.
  enum class Got : std::uint8_t { Record, End, Fault, ShortEnd };

  RecordReader(File& file, std::span<std::byte> buffer, std::size_t record_size)
      : file_(file), buffer_(buffer), record_size_(record_size) {
    auto size = file_.size();
    if (size) length_ = *size;
    else size_known_ = false;
  }

  Got next() {
    if (at_ < have_) return Got::Record;
    if (position_ == length_ && position_ > 0) return Got::End;
    // An empty list, or an incomplete last record, fails at its read.
    if (!size_known_) return Got::Fault;
    if (length_ - position_ < record_size_) return Got::ShortEnd;
    at_ = have_ = 0;
    std::uint64_t whole = (length_ - position_) / record_size_ * record_size_;
    std::size_t want = single_ ? record_size_ : static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), whole));
    auto got = file_.read(buffer_.first(want));
    if (!got || *got < want) {
      if (single_ || failed(file_.seek(position_))) return Got::Fault;
      single_ = true;
      return next();
    }
    have_ = want;
    position_ += want;
    return Got::Record;
  }
  // The record that next() has just found; moves on past it.
  Record take() {
    Record user(buffer_.subspan(at_, record_size_));
    at_ += record_size_;
    return user;
  }

 private:
  File& file_;
  std::span<std::byte> buffer_;
  std::size_t record_size_;
  std::uint64_t length_ = 0;
  std::uint64_t position_ = 0;  // of the first byte not yet in the buffer
  std::size_t have_ = 0;
  std::size_t at_ = 0;
  bool size_known_ = true;
  bool single_ = false;
};

// Reads `want.size()` bytes from the start of the file and goes back there.
bool read_start(File& file, std::span<std::byte> want) {
  std::size_t have = 0;
  while (have < want.size()) {
    auto got = file.read(want.subspan(have));
    if (!got || *got == 0) return false;
    have += *got;
  }
  return !failed(file.seek(0));
}

// The layout of the list: as WEEDOUT_LAYOUT states it, else the one its length
// fits, else the one its records fit. Refused where none of these tells;
// a list that fits no layout by length is read as the DOS list it was taken
// for before, which fails at its incomplete record. A length that fits the
// 380-byte layout alone is also that of a DOS list ending in a piece of a
// record (20 bytes past 1 record, 40 past 2...): where its records are DOS
// records and no 380-byte ones, it is refused.
std::optional<Exit> choose_layout(common::Platform& os, Report& report, File& source, std::uint64_t length,
                                  const std::string& list_path, Layout& layout, bool& stated) {
  layout = dos_layout;
  stated = false;
  auto refuse = [&](std::string_view why) {
    report.line(texts::failed);
    report.say(texts::error10);
    report.line(list_path);
    report.line(why);
    report.line(texts::state_it);
    return Exit::UnknownLayout;
  };
  if (auto setting = os.environment.get(texts::layout_setting); setting && !setting->empty()) {
    auto chosen = stated_layout(*setting);
    if (!chosen) return refuse(std::string(texts::bad_setting) + *setting + "\".");
    layout = *chosen;
    stated = true;
    return std::nullopt;
  }
  const Fit by_length = fit_by_length(length);
  if (by_length == Fit::Dos || by_length == Fit::Neither) return std::nullopt;
  std::vector<std::byte> sample(static_cast<std::size_t>(std::min<std::uint64_t>(length, sample_bytes)));
  if (!read_start(source, sample)) {
    report.line(texts::failure);
    report.say(texts::error3);
    report.line(list_path);
    return Exit::ReadFault;
  }
  const Fit by_content = fit_by_content(sample);
  if (by_length == Fit::Wide) {
    if (by_content == Fit::Dos) return refuse(texts::dos_cut_short);
    layout = wide_layout;
    return std::nullopt;
  }
  switch (by_content) {
    case Fit::Dos: return std::nullopt;
    case Fit::Wide: layout = wide_layout; return std::nullopt;
    default: return refuse(texts::both_fit);
  }
}

// Why the list ended in an incomplete record, said after ERROR 3.
std::string size_cause(std::uint64_t length, const Layout& layout, bool stated) {
  if (length == 0) return std::string(texts::empty_cause);
  std::string cause = std::string(texts::size_cause) + std::to_string(length);
  if (stated) return cause + std::string(texts::size_cause_set_lead) + std::to_string(layout.record_size) + std::string(texts::size_cause_set);
  return cause + std::string(texts::size_cause_any);
}

struct Slot {
  std::uint32_t no;  // record in INF.SYS, from 1
  std::uint32_t at;  // place in the output buffer
};

struct Counts {
  std::uint64_t count = 0;  // COUNT
  std::uint64_t erased = 0;
  std::uint64_t purged = 0;
};

// Memory that the run takes before it reads: none of it is asked for later.
struct Work {
  std::unique_ptr<std::byte[]> read_block;
  std::unique_ptr<std::byte[]> write_block;
  std::unique_ptr<std::byte[]> slot_block;
  std::size_t read_bytes = 0;
  std::size_t write_records = 0;
  std::size_t record_size = 0;

  bool take(common::Memory& memory, const Buffers& want, std::uint64_t list_bytes, std::size_t size) {
    record_size = size;
    read_bytes = std::max<std::size_t>(want.read_records, 1) * record_size;
    std::uint64_t records = std::max<std::uint64_t>(list_bytes / record_size, 1);
    write_records = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(want.write_records, 1), records));
    read_block = memory.allocate(read_bytes);
    write_block = read_block ? memory.allocate(write_records * record_size) : nullptr;
    slot_block = write_block ? memory.allocate(write_records * sizeof(Slot)) : nullptr;
    return slot_block != nullptr;
  }
  std::span<std::byte> read_span() const { return {read_block.get(), read_bytes}; }
  Slot* slots() const { return reinterpret_cast<Slot*>(slot_block.get()); }
};

// Writes a list that fits one chunk in key order: gathered in memory from
// reads of INF.SYS in file order, then written at once; a record's mark is
// written only once its bytes are in INF.$$$. The first failure ends the
// pass; true when none occurred.
//
// A read takes the next record and those after it in the file for as long as
// the records it passes over stay within an eighth of those it needs, so the
// pass reads at most 9/8 of the records it writes.
bool gather_out(Report& report, const UserList& list, File& source, File& target, const Work& work,
               std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  std::byte* out = work.write_block.get();
  Slot* slots = work.slots();
  std::span<std::byte> window = work.read_span();
  const std::size_t window_records = std::max<std::size_t>(window.size() / record_size, 1);
  count = 0;
  std::uint32_t node = list.top();
  while (node != UserList::none) {
    std::size_t n = 0;
    for (; n < work.write_records && node != UserList::none; ++n, node = list[node].next)
      slots[n] = {list[node].no, static_cast<std::uint32_t>(n)};
    std::sort(slots, slots + n, [](const Slot& a, const Slot& b) { return a.no < b.no; });  // file order

    bool no_failure = true;
    std::size_t filled = n;  // every place below this one holds its record
    for (std::size_t i = 0; i < n;) {
      const std::uint64_t first = slots[i].no - std::uint64_t{1};
      std::uint64_t end = first + 1;  // records [first, end) are read
      std::uint64_t used = 1, passed = 0;
      for (std::size_t j = i + 1; j < n && slots[j].no - first <= window_records; ++j) {
        const std::uint64_t gap = slots[j].no - 1 - end;
        if ((passed + gap) * 8 > used + 1) break;
        passed += gap;
        ++used;
        end = slots[j].no;
      }
      std::size_t got = 0;
      auto r = source.read_at(first * record_size, window.first(static_cast<std::size_t>(end - first) * record_size));
      if (r) got = *r / record_size;
      if (got == 0) {
        filled = n;
        for (std::size_t k = i; k < n; ++k) filled = std::min<std::size_t>(filled, slots[k].at);
        no_failure = false;
        break;
      }
      for (; i < n && slots[i].no - 1 < first + got; ++i)
        std::memcpy(out + std::size_t{slots[i].at} * record_size, window.data() + (slots[i].no - 1 - first) * record_size,
                    record_size);
    }

    // Written in pieces of the read buffer's size, which the cache holds
    // better than one large write, and which lets the marks keep up.
    const std::size_t piece = std::max<std::size_t>(window.size() / record_size, 1);
    for (std::size_t from = 0; from < filled;) {
      std::size_t take = std::min(piece, filled - from);
      std::size_t done = take;
      if (failed(target.write(std::span<const std::byte>(out + from * record_size, take * record_size)))) {
        // As far as the disk took it: whole records only.
        no_failure = false;
        auto size = target.size();
        std::uint64_t start = count * record_size;
        done = size && *size > start ? static_cast<std::size_t>(std::min<std::uint64_t>((*size - start) / record_size, take)) : 0;
        filled = from + done;
      }
      for (std::size_t k = 0; k < done; ++k) report.say(progress_mark(++count));
      report.flush();
      from += take;
    }
    if (!no_failure) return false;
    // The disk can write this chunk while the next one is gathered.
    target.start_write_back();
  }
  return true;
}

// What the two-pass writing of a long list needs beyond the work buffers:
// per record of INF.SYS its chunk, and per chunk a small buffer.
struct Chunks {
  std::vector<std::uint32_t> chunk_of;
  std::vector<std::byte> buffers;
  std::vector<std::uint32_t> buffered;
  std::vector<std::uint64_t> placed;
  std::size_t held = 0;  // records per chunk buffer

  // False when the memory cannot be had.
  bool plan(const UserList& list, std::uint64_t records, const Work& work) {
    try {
      const std::size_t chunks = (list.size() + work.write_records - 1) / work.write_records;
      // About 12 MB in all, and no more than 256 KB a chunk.
      held = std::clamp<std::size_t>((std::size_t{12} << 20) / (chunks * work.record_size), 1, (std::size_t{256} << 10) / work.record_size);
      chunk_of.assign(static_cast<std::size_t>(records), UserList::none);
      std::uint64_t rank = 0;
      for (std::uint32_t node = list.top(); node != UserList::none; node = list[node].next, ++rank)
        chunk_of[list[node].no - 1] = static_cast<std::uint32_t>(rank / work.write_records);
      buffers.resize(chunks * held * work.record_size);
      buffered.assign(chunks, 0);
      placed.assign(chunks, 0);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

// Puts `n` records of `buffer` where `at` says (`at[i].at` is the place of
// the record now at place i), moving each record once along its cycle. The
// `no` fields, no longer needed, take the way back: which place each place's
// record comes from.
void permute(std::byte* buffer, Slot* at, std::size_t n, std::size_t record_size) {
  for (std::size_t i = 0; i < n; ++i) at[at[i].at].no = static_cast<std::uint32_t>(i);
  std::array<std::byte, 512> spare;
  for (std::size_t start = 0; start < n; ++start) {
    if (at[start].no == start) continue;
    std::memcpy(spare.data(), buffer + start * record_size, record_size);
    std::size_t to = start;
    for (;;) {
      const std::size_t from = at[to].no;
      at[to].no = static_cast<std::uint32_t>(to);
      if (from == start) break;
      std::memcpy(buffer + to * record_size, buffer + from * record_size, record_size);
      to = from;
    }
    std::memcpy(buffer + to * record_size, spare.data(), record_size);
  }
}

// Writes a list of more than one chunk in key order in two passes, so that
// INF.SYS is read once more, in file order, whatever the list's size and
// order, where gathering each chunk from it would read it once per chunk or
// record by record. First every record goes to the region of INF.$$$ of the
// chunk it belongs to, in file order (chunk_of says which, per record of
// INF.SYS); then each region is read back, put in key order in memory and
// written over itself, and only then are its marks written. After a failure
// INF.$$$ holds what was written of both passes. True when none occurred.
bool sort_out(Report& report, const UserList& list, File& source, File& target, const Work& work, Chunks& plan,
              std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  const std::size_t per_chunk = work.write_records;
  const std::size_t chunks = plan.placed.size();
  const std::size_t held = plan.held;
  const std::uint64_t records = plan.chunk_of.size();
  const std::uint32_t* chunk_of = plan.chunk_of.data();
  std::vector<std::byte>& buffers = plan.buffers;
  std::vector<std::uint32_t>& buffered = plan.buffered;
  std::vector<std::uint64_t>& placed = plan.placed;
  std::byte* out = work.write_block.get();
  std::span<std::byte> window = work.read_span();
  const std::size_t window_records = std::max<std::size_t>(window.size() / record_size, 1);
  count = 0;
  auto flush = [&](std::size_t c) {
    const std::uint64_t at = (std::uint64_t{c} * per_chunk + placed[c]) * record_size;
    const std::size_t bytes = std::size_t{buffered[c]} * record_size;
    placed[c] += buffered[c];
    buffered[c] = 0;
    return !failed(target.seek(at)) && !failed(target.write(std::span<const std::byte>(&buffers[c * held * record_size], bytes)));
  };
  for (std::uint64_t first = 0; first < records; first += window_records) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(window_records, records - first));
    auto got = source.read_at(first * record_size, window.first(want * record_size));
    if (!got || *got < want * record_size) return false;
    for (std::size_t k = 0; k < want; ++k) {
      const std::uint32_t c = chunk_of[first + k];
      if (c == UserList::none) continue;
      if (c == 0) {
        // The first chunk stays where the second pass sorts it.
        std::memcpy(out + placed[0]++ * record_size, window.data() + k * record_size, record_size);
        continue;
      }
      std::memcpy(&buffers[(c * held + buffered[c]) * record_size], window.data() + k * record_size, record_size);
      if (++buffered[c] == held && !flush(c)) return false;
    }
  }
  for (std::size_t c = 0; c < chunks; ++c)
    if (buffered[c] > 0 && !flush(c)) return false;

  // The second pass, chunk by chunk in key order. A region holds its records
  // in file order, which is the order of their positions.
  Slot* slots = work.slots();
  std::uint32_t node = list.top();
  for (std::size_t c = 0; c < chunks; ++c) {
    std::size_t n = 0;
    for (; n < per_chunk && node != UserList::none; ++n, node = list[node].next)
      slots[n] = {list[node].no, static_cast<std::uint32_t>(n)};
    std::sort(slots, slots + n, [](const Slot& a, const Slot& b) { return a.no < b.no; });
    const std::uint64_t start = std::uint64_t{c} * per_chunk * record_size;
    if (c > 0) {
      auto got = target.read_at(start, std::span<std::byte>(out, n * record_size));
      if (!got || *got < n * record_size) return false;
    }
    permute(out, slots, n, record_size);
    if (failed(target.seek(start))) return false;
    // Written in pieces of the read buffer's size, which lets the marks keep up.
    for (std::size_t from = 0; from < n; from += window_records) {
      const std::size_t take = std::min(window_records, n - from);
      if (failed(target.write(std::span<const std::byte>(out + from * record_size, take * record_size)))) return false;
      for (std::size_t k = 0; k < take; ++k) report.say(progress_mark(++count));
      report.flush();
    }
    // The disk can write this chunk while the next one is sorted.
    target.start_write_back();
  }
  return true;
}

// The new list becomes INF.SYS, the old one INF.OLD, the one before INF.BAK.
// INF.SYS is linked to INF.OLD first and then replaced in one step, so that
// at every moment it holds a whole list. Stops at the first failing step. A
// step that was done but whose directory could not be made durable goes on
// (the names are there) and fails the whole, so nothing claims to be safe on
// disk that may not be.
bool rotate(common::Files& files, const std::string& user_dir) {
  const std::string sys = user_dir + std::string(texts::list_name);
  const std::string fresh = user_dir + std::string(texts::new_name);
  const std::string old = user_dir + std::string(texts::old_name);
  const std::string bak = user_dir + std::string(texts::bak_name);
  auto present = [&](const std::string& name) {
    auto f = files.open(name, common::OpenMode::Read);
    if (!f) return false;
    (void)(*f)->close();
    return true;
  };
  bool durable = true;
  auto done = [&](common::DosError e) {
    if (e == common::DosError::DiskWrite) durable = false;
    return e == common::DosError::None || e == common::DosError::DiskWrite;
  };
  if (present(bak) && failed(files.erase(bak))) return false;
  if (present(old) && !done(files.rename(old, bak))) return false;
  if (done(files.link(sys, old))) return done(files.replace(fresh, sys)) && durable;
  // No links here: the plain order, with INF.SYS missing for a moment.
  if (!done(files.rename(sys, old))) return false;
  if (done(files.rename(fresh, sys))) return durable;
  (void)files.rename(old, sys);  // put the old list back where FBB looks for it
  return false;
}

}  // namespace

std::string progress_mark(std::uint64_t n) {
  if (n == 0 || n % 100 != 0) return {};
  if (n % 5000 == 0) return right9(n) + "\r\n";
  if (n % 1000 == 0) return std::string(1, static_cast<char>('0' + n % 10000 / 1000));
  if (n % 500 == 0) return ":";
  return ".";
}

int run(common::Platform& os, const common::CommandTail& tail) { return run_with(os, tail, Buffers{}); }

int run_with(common::Platform& os, const common::CommandTail& tail, const Buffers& buffers) {
  Report report(os.console);
  for (auto text : texts::title) report.line(text);
  report.line();
  // A console that cannot be written ends the run here, before any file is touched.
  report.flush();
  if (tail.count() != 1) {
    show_help(report);
    return to_int(Exit::Finished);
  }

  DateField valid_from = 0;  // VALIDFROM
  if (auto exit = get_start(os, report, tail.word(1), valid_from)) return to_int(*exit);
  std::string user_dir;  // USERDIR
  if (auto exit = find_user_dir(os, report, user_dir)) return to_int(*exit);
  const std::string list_path = user_dir + std::string(texts::list_name);
  const std::string new_path = user_dir + std::string(texts::new_name);

  report.say(texts::opening);
  // Read/write access, as FBB's own tools open it: a read-only list is refused.
  auto source = os.files.open(list_path, common::OpenMode::ReadWrite);  // SOURCE
  if (!source) {
    report.line(texts::failed);
    report.say(texts::error2);
    report.say(list_path);
    return to_int(Exit::CantOpen);
  }
  auto list_bytes = (*source)->size();
  Layout layout = dos_layout;
  bool stated = false;
  if (auto exit = choose_layout(os, report, **source, list_bytes ? *list_bytes : 0, list_path, layout, stated)) {
    (void)(*source)->close();  // only read so far
    return to_int(*exit);
  }
  const std::size_t record_size = layout.record_size;
  report.line(texts::ok);
  report.line(texts::reading);
  report.say(texts::pass_indent);

  Work work;
  if (!work.take(os.memory, buffers, list_bytes ? *list_bytes : 0, record_size)) {
    report.line(texts::failed);
    report.line(texts::error9);
    return to_int(Exit::NoMemory);
  }

  // The reading pass: kinds, counts and the list of the active users.
  UserList list(os.memory);
  if (list_bytes) list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*list_bytes / record_size, UserList::none)));
  Counts counts;
  std::uint64_t records = 0;
  RecordReader reader(**source, work.read_span(), record_size);
  for (;;) {
    auto got = reader.next();
    if (got == RecordReader::Got::End) break;
    if (got != RecordReader::Got::Record) {
      report.line(texts::failure);
      report.say(texts::error3);
      report.line(list_path);
      if (got == RecordReader::Got::ShortEnd) report.line(size_cause(list_bytes ? *list_bytes : 0, layout, stated));
      return to_int(Exit::ReadFault);
    }
    Record user = reader.take();
    ++records;
    switch (kind_of(user, layout, valid_from)) {
      case Kind::Dead: ++counts.erased; break;
      case Kind::Outdated: ++counts.purged; break;
      case Kind::Active:
        ++counts.count;
        // Positions are held in 32 bits; a longer list cannot be held either.
        if (records >= UserList::none || !list.add(call_sign_of(user), static_cast<std::uint32_t>(records))) {
          report.line(texts::failed);
          report.line(texts::error9);
          return to_int(Exit::NoMemory);
        }
        if (auto mark = progress_mark(counts.count); !mark.empty()) {
          report.say(mark);
          report.flush();
        }
        break;
    }
  }
  Chunks chunks;
  if (!list.finish() || (list.size() > work.write_records && !chunks.plan(list, records, work))) {
    report.line(texts::failed);
    report.line(texts::error9);
    return to_int(Exit::NoMemory);
  }
  report.line(texts::done);

  report.line();
  report.line(texts::statistics);
  if (counts.count > 0) report.line(right9(counts.count) + std::string(texts::active));
  if (counts.purged > 0) report.line(right9(counts.purged) + std::string(texts::purged));
  if (counts.erased > 0) report.line(right9(counts.erased) + std::string(texts::erased));
  report.line(texts::rule);
  report.line(right9(records) + std::string(texts::total));
  report.line(texts::rule);
  report.line();

  report.say(texts::creating);
  // A leftover INF.$$$ is overwritten: removed, then made anew with no more
  // rights than INF.SYS, as it holds the same users and passwords.
  auto target = os.files.create_temporary(new_path, list_path);  // TARGET
  if (!target) {
    report.line(texts::failed);
    report.say(texts::error4);
    report.line(new_path);
    return to_int(Exit::CantCreate);
  }
  report.line(texts::ok);
  report.line(texts::writing);
  report.say(texts::pass_indent);

  std::uint64_t written = 0;
  bool no_failure = list.size() > work.write_records ? sort_out(report, list, **source, **target, work, chunks, written)
                                                      : gather_out(report, list, **source, **target, work, written);
  if (no_failure) {
    report.line(texts::done);
    report.line(std::to_string(written) + std::string(texts::written));
    report.say(texts::closing);
    // On disk before the old list is given up.
    no_failure = !failed((*target)->sync());
  }
  no_failure = !failed((*target)->close()) && no_failure;
  no_failure = !failed((*source)->close()) && no_failure;
  if (!no_failure) {
    report.line(texts::failed);
    report.line(texts::error5);
    return to_int(Exit::CantClose);
  }
  report.line(texts::ok);

  report.say(texts::renaming);
  report.flush();
  if (!rotate(os.files, user_dir)) {
    report.line(texts::failed);
    report.line(texts::error8);
    return to_int(Exit::CantRename);
  }
  report.line(texts::renamed);
  report.line(texts::finished);
  return to_int(Exit::Finished);
}

}  // namespace weedout
