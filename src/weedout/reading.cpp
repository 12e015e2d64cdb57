// WEEDOUT's reading pass: the layout of INF.SYS, then every record's kind,
// the counts and the list of the active users.
#include "weedout/reading.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace weedout {

using common::File;

namespace {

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
    if (auto size = file_.size()) length_ = *size;
  }

  Got next() {
    if (at_ < have_) return Got::Record;
    // A list of unknown length fails at its first read.
    if (!length_) return Got::Fault;
    // An empty list, or an incomplete last record, fails at its read.
    if (position_ == *length_ && position_ > 0) return Got::End;
    if (*length_ - position_ < record_size_) return Got::ShortEnd;
    at_ = have_ = 0;
    std::uint64_t whole = (*length_ - position_) / record_size_ * record_size_;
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
  std::optional<std::uint64_t> length_;
  std::uint64_t position_ = 0;  // of the first byte not yet in the buffer
  std::size_t have_ = 0;
  std::size_t at_ = 0;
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

// Why the list ended in an incomplete record, said after ERROR 3.
std::string size_cause(const ListFile& file) {
  if (file.length == 0) return std::string(texts::empty_cause);
  std::string cause = std::string(texts::size_cause) + std::to_string(file.length);
  if (!file.stated.empty())
    return cause + std::string(texts::size_cause_set_lead) + std::to_string(file.layout.record_size) +
           std::string(texts::size_cause_set) + file.stated + std::string(texts::size_cause_set_end);
  return cause + std::string(texts::size_cause_any);
}

}  // namespace

// The layout of the list: as FBB_WORD_SIZE or WEEDOUT_LAYOUT states it, unless
// its records show the other one; else the one its length fits, else the one
// its records fit. Refused where none of these tells; a list that fits no
// layout by length is read as the DOS list it was taken for before, which
// fails at its incomplete record. A length that fits the 380-byte layout
// alone is also that of a DOS list ending in a piece of a record (20 bytes
// past 1 record, 40 past 2...): where its records are DOS records and no
// 380-byte ones, it is refused.
std::optional<Exit> choose_layout(common::Platform& os, Report& report, File& source, ListFile& file) {
  const std::uint64_t length = file.length;
  auto refuse = [&](std::string_view why, std::string_view advice = texts::state_it) {
    report.fail_on(texts::failed, texts::error10, file.path, Exit::UnknownLayout);
    report.line(why);
    report.line(advice);
    return Exit::UnknownLayout;
  };
  const Statement statement =
      stated_layout(os.environment.get(host::word_size_setting), os.environment.get(texts::layout_setting));
  if (!statement.error.empty()) return refuse(statement.error);
  const Fit by_length = fit_by_length(length);
  // The records are looked at wherever the length leaves a choice or a
  // stated layout makes whole records of it.
  const bool look = statement.layout ? length > 0 && length % statement.layout->record_size == 0
                                     : by_length == Fit::Wide || by_length == Fit::Either;
  Fit by_content = Fit::Neither;
  if (look) {
    Room<std::byte> sample;
    if (!sample.take(os.memory, static_cast<std::size_t>(std::min<std::uint64_t>(length, sample_bytes))))
      return report.fail(texts::error9, Exit::NoMemory);
    if (!read_start(source, {sample.begin(), sample.size()}))
      return report.fail_on(texts::failure, texts::error3, file.path, Exit::ReadFault);
    by_content = fit_by_content({sample.begin(), sample.size()});
  }
  if (statement.layout) {
    const bool is_32 = statement.layout->word_size == host::WordSize::Bits32;
    if (contradicts(*statement.layout, by_content))
      return refuse(statement.setting + std::string(texts::states) + std::string(is_32 ? texts::name_32 : texts::name_64) +
                        std::string(texts::records_but) + std::string(is_32 ? texts::name_64 : texts::name_32) +
                        std::string(texts::ones),
                    texts::remove_it);
    file.layout = *statement.layout;
    file.stated = statement.setting;
    return std::nullopt;
  }
  // Where both layouts fit the length, the records must tell.
  if (by_length == Fit::Either && by_content != Fit::Dos && by_content != Fit::Wide) return refuse(texts::both_fit);
  if (by_length == Fit::Wide && by_content == Fit::Dos) return refuse(texts::dos_cut_short);
  if (by_length == Fit::Wide || (by_length == Fit::Either && by_content == Fit::Wide)) file.layout = host::user_record_64;
  return std::nullopt;
}

std::string purge_line(const PurgedUser& user) {
  // Whatever bytes the record holds, the line stays one line of plain text.
  std::string line;
  for (std::size_t i = 0; i < 7 && user.call[i] != 0; ++i) {
    const std::uint8_t c = user.call[i];
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    line += c > ' ' && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  line += user.last_connect == 0 ? std::string(texts::never_connected) : std::string(texts::last_connected) + date_of(user.last_connect);
  return line + std::string(texts::record_no) + std::to_string(user.no) + ")";
}

std::optional<Exit> read_pass(Report& report, File& source, const ListFile& file, std::span<std::byte> buffer,
                              const Rules& rules, UserList& list, Counts& counts, PurgedUsers& purged) {
  RecordReader reader(source, buffer, file.layout.record_size);
  for (;;) {
    auto got = reader.next();
    if (got == RecordReader::Got::End) break;
    if (got != RecordReader::Got::Record) {
      report.fail_on(texts::failure, texts::error3, file.path, Exit::ReadFault);
      if (got == RecordReader::Got::ShortEnd) report.line(size_cause(file));
      return Exit::ReadFault;
    }
    Record user = reader.take();
    ++counts.records;
    Kind kind = kind_of(user, file.layout, rules.valid_from);
    if (kind == Kind::Outdated && rules.keep_flagged &&
        (flags_of(user, file.layout) & (host::user_flag_excluded | host::user_flag_sysop)) != 0)
      kind = Kind::Active;
    switch (kind) {
      case Kind::Dead: ++counts.erased; break;
      case Kind::Outdated:
        ++counts.purged;
        if (!purged.add({call_sign_of(user), last_connect_of(user, file.layout), counts.records}))
          return report.fail(texts::error9, Exit::NoMemory);
        break;
      case Kind::Active:
        ++counts.count;
        // Positions are held in 32 bits; a longer list cannot be held either.
        if (counts.records >= UserList::none || !list.add(call_sign_of(user), static_cast<std::uint32_t>(counts.records)))
          return report.fail(texts::error9, Exit::NoMemory);
        if (auto mark = progress_mark(counts.count); !mark.empty()) {
          report.say(mark);
          report.flush();
        }
        break;
    }
  }
  if (!list.finish()) return report.fail(texts::error9, Exit::NoMemory);
  return std::nullopt;
}

}  // namespace weedout
