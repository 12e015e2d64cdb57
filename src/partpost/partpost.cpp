// PARTPOST: builds 7P.DAT, one DieBox message per 7PLUS part file.
#include "partpost/partpost.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/closing.h"
#include "common/run_frame.h"
#include "partpost/texts.h"

namespace partpost {

namespace {

using common::must;
using common::Place;

// Call sites for the run-time error report (console failures).
constexpr Place at_box{frame.segment, 0x0001};
constexpr Place at_prompt{frame.segment, 0x0002};
constexpr Place at_message{frame.segment, 0x0003};

static_assert(texts::box_top.size() == texts::box_inside + 2);
static_assert(texts::box_bottom.size() == texts::box_inside + 2);

// The work area, one block in this order: the name (with room for ".P", the
// part number and a zero byte), where the part number sits in it, the highest
// part number, the send command, the title, the part count, and at the end
// the message buffer.
namespace at {
constexpr std::size_t name = 0;
constexpr std::size_t name_room = texts::name_limit + texts::part_extension.size() + 2 + 1;
constexpr std::size_t number_position = name + name_room;
constexpr std::size_t highest = number_position + 1;
constexpr std::size_t send_command = highest + 2;
constexpr std::size_t title = send_command + texts::send_command_limit;
constexpr std::size_t part_count = title + texts::title_limit;
constexpr std::size_t message = texts::work_area_size - texts::message_buffer_size;
}  // namespace at

// Header, part line, the part's content and the end marker.
constexpr std::size_t largest_message = texts::send_command_limit + 2 + texts::title_limit + 1 +
                                        std::string_view("P01/P01\r\n").size() + texts::part_limit +
                                        texts::end_marker.size();
static_assert(at::part_count + 1 <= at::message);
static_assert(largest_message <= texts::message_buffer_size);

class WorkArea {
 public:
  explicit WorkArea(std::unique_ptr<std::byte[]> block) : block_(std::move(block)) {}

  char* bytes(std::size_t offset) { return reinterpret_cast<char*>(block_.get()) + offset; }
  // An answer kept in its field (the line input already holds it to that size).
  std::string_view keep(std::size_t offset, std::size_t room, std::string_view answer) {
    answer = answer.substr(0, room);
    std::memcpy(bytes(offset), answer.data(), answer.size());
    return {bytes(offset), answer.size()};
  }

  // The name as typed, then ".P" and a part number: the name of one part file.
  void set_name(std::string_view typed) {
    typed = typed.substr(0, texts::name_limit);
    std::memcpy(bytes(at::name), typed.data(), typed.size());
    std::memcpy(bytes(at::name) + typed.size(), texts::part_extension.data(), texts::part_extension.size());
    *bytes(at::number_position) = static_cast<char>(typed.size() + texts::part_extension.size());
    bytes(at::name)[number_position() + 2] = '\0';
  }
  std::string_view part_file() { return {bytes(at::name), number_position() + 2}; }
  PartNumber number() { return {name_number()[0], name_number()[1]}; }
  void set_number(PartNumber n) { std::memcpy(name_number(), n.data(), 2); }

  PartNumber highest() { return {*bytes(at::highest), *bytes(at::highest + 1)}; }
  void set_highest(PartNumber n) { std::memcpy(bytes(at::highest), n.data(), 2); }

  int part_count() { return static_cast<unsigned char>(*bytes(at::part_count)); }
  void set_part_count(int n) { *bytes(at::part_count) = static_cast<char>(n); }

  std::span<char> message() { return {bytes(at::message), texts::message_buffer_size}; }

 private:
  std::size_t number_position() { return static_cast<unsigned char>(*bytes(at::number_position)); }
  char* name_number() { return bytes(at::name) + number_position(); }

  std::unique_ptr<std::byte[]> block_;
};

// Opens part files by the names their directory gives them. Names are matched
// without regard to case, and on Linux that means a scan of the directory for
// every open whose spelling differs (".P01" against the encoder's ".p01"):
// up to 510 scans of a directory of 255 parts. One listing serves them all;
// an exact spelling still wins, and a name not listed is opened as given.
// The listing asks only for the names that can be parts (the typed name,
// ".P" and two characters): in a file area of thousands of files it is those
// few whose sizes and times the listing fetches, not every entry's.
class PartFiles {
 public:
  PartFiles(common::Files& files, std::string_view typed) : files_(files), directory_(directory_of(typed)) {
    // "?" and "*" in the typed name widen the pattern; the look-up below still
    // takes only the names themselves.
    const std::string parts = std::string(typed.substr(directory_.size())) + std::string(texts::part_extension) + "??";
    auto listing = files_.find(directory_.empty() ? std::string_view(".") : std::string_view(directory_), parts);
    if (!listing) return;
    // The listing comes in byte order: the first spelling of a name is the one to use.
    for (auto& entry : listing.value()) {
      if (entry.is_directory) directories_.insert(common::upper(entry.name));
      by_upper_.try_emplace(common::upper(entry.name), entry.name);
      exact_.insert(std::move(entry.name));
    }
  }

  common::DosResult<common::FileHandle> open(std::string_view part_file) {
    std::string base(part_file.substr(directory_.size()));
    // A directory of that name is no part: the set ends there, as at a missing one.
    if (directories_.contains(common::upper(base))) return common::DosError::FileNotFound;
    if (!exact_.contains(base)) {
      auto spelled = by_upper_.find(common::upper(base));
      if (spelled != by_upper_.end()) return files_.open(directory_ + spelled->second, common::OpenMode::Read);
    }
    return files_.open(part_file, common::OpenMode::Read);
  }

 private:
  // What the typed name holds before the file's own name: directories, or a drive.
  static std::string directory_of(std::string_view typed) {
    std::size_t cut = typed.find_last_of("/\\");
    if (cut != std::string_view::npos) return std::string(typed.substr(0, cut + 1));
    if (typed.size() >= 2 && typed[1] == ':') return std::string(typed.substr(0, 2));
    return {};
  }

  common::Files& files_;
  std::string directory_;
  std::unordered_set<std::string> exact_;
  std::unordered_set<std::string> directories_;
  std::unordered_map<std::string, std::string> by_upper_;
};

// Puts `text` into `into` at `at`; gives the position behind it.
std::size_t put(std::span<char> into, std::size_t at, std::string_view text) {
  std::memcpy(into.data() + at, text.data(), text.size());
  return at + text.size();
}

void say(common::Console& console, std::string_view text, Place place) {
  must(console.write("\r\n"), place);
  must(console.write_line(text), place);
}

void box_line(common::Console& console, std::string_view text) {
  std::size_t left = (texts::box_inside - text.size()) / 2;
  std::string line(1, texts::box_side);
  line.append(left, ' ');
  line.append(text);
  line.append(texts::box_inside - text.size() - left, ' ');
  line.push_back(texts::box_side);
  must(console.write_line(line), at_box);
}

void show_title(common::Console& console, std::string_view credit) {
  must(console.write_line(), at_box);
  must(console.write_line(texts::box_top), at_box);
  box_line(console, texts::program_line);
  box_line(console, texts::purpose_line);
  box_line(console, credit);
  box_line(console, texts::details_line);
  must(console.write_line(texts::box_bottom), at_box);
}

// A prompt, then the answer; the prompt must be on screen before the wait.
std::string ask(common::Platform& os, std::string_view prompt, std::size_t limit) {
  say(os.console, prompt, at_prompt);
  must(os.console.flush(), at_prompt);
  // Input that has ended answers with an empty line.
  return os.input.read_line(limit).value_or(std::string());
}

int fail(common::Console& console, std::string_view text) {
  say(console, text, at_message);
  return texts::exit_failed;
}

// Counts the parts from 01 up; the first that does not exist ends the count.
// A part that exists but cannot be opened (no read permission, an I/O error)
// is a failure: ending the set there would leave the parts after it out of
// 7P.DAT without a word.
bool count_parts(PartFiles& files, WorkArea& area) {
  area.set_number({'0', '1'});
  area.set_part_count(0);
  while (area.part_count() < texts::max_parts) {
    auto part = files.open(area.part_file());
    if (!part) {
      auto e = part.error();
      return e == common::DosError::FileNotFound || e == common::DosError::PathNotFound;
    }
    (void)part.value()->close();
    area.set_highest(area.number());
    area.set_number(advance(area.number()));
    area.set_part_count(area.part_count() + 1);
  }
  return true;
}

// Writes one message for each part behind the header; false on any file failure.
bool write_parts(PartFiles& files, WorkArea& area, std::size_t header_length, common::File& out) {
  auto message = area.message();
  PartNumber part = {'0', '0'};
  const PartNumber highest = area.highest();
  do {
    part = advance(part);
    std::size_t end = put(message, header_length, "P");
    end = put(message, end, {part.data(), 2});
    end = put(message, end, "/P");
    end = put(message, end, {highest.data(), 2});
    end = put(message, end, "\r\n");

    area.set_number(part);
    auto opened = files.open(area.part_file());
    if (!opened) return false;
    common::Closing file{std::move(opened.value())};
    auto got = file.file->read(std::as_writable_bytes(message.subspan(end, texts::part_limit)));
    if (!got) return false;
    if (failed(file.close())) return false;
    end = put(message, end + got.value(), texts::end_marker);

    if (failed(out.write(std::as_bytes(message.first(end))))) return false;
  } while (part != highest);
  return true;
}

// The messages go to a new file beside 7P.DAT that takes its name in one
// step once it is whole and on the disk: a run that fails (a full disk, a
// part that cannot be read) leaves the old 7P.DAT as it was, and a second
// name of the old file (a link at 7P.DAT) keeps the old bytes instead of
// being written through.
bool write_output(common::Files& files, PartFiles& parts, WorkArea& area, std::size_t header_length) {
  // A 7P.DAT that could not be created over stays as it is: one this process
  // may not write (read-only, as DOS keeps it), a directory, a FIFO.
  if (auto old = files.open(texts::output_name, common::OpenMode::Write); old) {
    (void)old.value()->close();
  } else if (old.error() != common::DosError::FileNotFound) {
    return false;
  }
  // A 7P.$$$ that an earlier run left is removed by the create.
  auto created = files.create_temporary(texts::new_output_name, texts::output_name);
  if (!created) return false;
  common::Closing out{std::move(created.value())};
  bool whole = write_parts(parts, area, header_length, *out.file) && !failed(out.file->sync());
  whole = !failed(out.close()) && whole;
  whole = whole && !failed(files.replace(texts::new_output_name, texts::output_name));
  if (!whole) (void)files.erase(texts::new_output_name);
  return whole;
}

}  // namespace

PartNumber advance(PartNumber number) {
  auto next = [](char& digit) {
    // True when the digit wrapped and the next one up must advance too.
    switch (digit) {
      case '9': digit = 'A'; return false;
      case 'F': digit = '0'; return true;
      default: ++digit; return false;
    }
  };
  if (next(number[1])) next(number[0]);
  return number;
}

std::string restore_credit() {
  std::string credit(texts::credit_obscured);
  for (std::size_t i = 0; i < texts::credit_hidden_bytes; ++i)
    credit[texts::credit_hidden_at + i] =
        static_cast<char>(static_cast<unsigned char>(credit[texts::credit_hidden_at + i]) ^ texts::credit_key);
  return credit;
}

int run(common::Platform& os, const common::CommandTail&) {
  auto block = os.memory.allocate(texts::work_area_size);
  if (!block) return fail(os.console, texts::no_memory);
  WorkArea area(std::move(block));

  const std::string credit = restore_credit();
  show_title(os.console, credit);
  const std::string typed = ask(os, texts::name_prompt, texts::name_limit);
  area.set_name(typed);
  PartFiles parts(os.files, std::string_view(typed).substr(0, texts::name_limit));

  if (!count_parts(parts, area)) return fail(os.console, texts::disk_error);
  if (area.part_count() == 0) return fail(os.console, texts::not_found);

  const std::string_view send_command = area.keep(at::send_command, texts::send_command_limit,
                                                  ask(os, texts::send_command_prompt, texts::send_command_limit));
  const std::string_view title =
      area.keep(at::title, texts::title_limit, ask(os, texts::title_prompt, texts::title_limit));
  must(os.console.write("\r\n"), at_prompt);
  say(os.console, texts::processing, at_prompt);
  must(os.console.flush(), at_prompt);

  auto message = area.message();
  std::size_t header_length = put(message, 0, send_command);
  header_length = put(message, header_length, "\r\n");
  header_length = put(message, header_length, title);
  header_length = put(message, header_length, " ");

  if (!write_output(os.files, parts, area, header_length)) return fail(os.console, texts::disk_error);
  return texts::exit_done;
}

}  // namespace partpost
