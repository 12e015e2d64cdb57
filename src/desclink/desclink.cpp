// DESCLINK: 4DOS file descriptions into FBB's YAPP label file.
#include "desclink/desclink.h"

#include <algorithm>
#include <optional>

#include "common/run_frame.h"
#include "common/string.h"
#include "common/text_reader.h"
#include "desclink/io_report.h"
#include "desclink/texts.h"
#include "desclink/unix_time.h"

namespace desclink {

namespace {

using common::DosError;
using common::OpenMode;

// Call sites for the run-time error report: segment 6 is DESCLINK.
constexpr common::Place at_exists_close{0x0006, 0x0001};

void put_text(LabelRec& record, std::size_t offset, std::size_t width, std::string_view text) {
  std::size_t n = std::min(text.size(), width);
  for (std::size_t i = 0; i < n; ++i) record[offset + i] = static_cast<std::byte>(text[i]);
  if (n < width) record[offset + n] = std::byte{0};
}

void put_le(LabelRec& record, std::size_t offset, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) record[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

// One run: the directories, the saved cursor, the one label buffer.
class Importer {
 public:
  Importer(common::Platform& os, const common::CommandTail& tail) : os_(os), tail_(tail) {}
  int run();

 private:
  bool file_exists(std::string_view name);
  bool dir_exists(std::string_view path);
  void show_title();
  int show_usage(std::string_view descript);
  // CHECKIO: true when `error` was a failure; the report has then been shown.
  bool check_io(DosError error, std::string_view name);
  // WRITELABEL: false when a failure ended the run.
  bool write_label(common::File& labels, std::string_view directory, std::string_view name,
                   std::string_view description);

  common::Platform& os_;
  const common::CommandTail& tail_;
  // AREADIR and HOMEDIR are kept whole: a host path may be longer than a DOS one.
  std::string area_dir_;
  std::string home_dir_;
  std::uint16_t saved_cursor_ = common::normal_cursor_shape;
  LabelRec record_{};
  int exit_code_ = to_int(Exit::Done);
};

bool Importer::file_exists(std::string_view name) {
  if (name.empty()) return false;
  auto file = os_.files.open(name, OpenMode::ReadWrite);
  if (!file) return false;
  common::must(file.value()->close(), at_exists_close);
  return true;
}

// An entry that is there but cannot be entered (a plain file) is no
// directory; a path that finds nothing at all is taken as given.
bool Importer::dir_exists(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos)
    cut = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  else
    ++cut;
  auto found = os_.files.find(path.substr(0, cut), path.substr(cut));
  if (!found || found->empty()) return true;
  return !common::failed(os_.files.enter_directory(path));
}

void Importer::show_title() {
  auto& screen = os_.screen;
  saved_cursor_ = screen.cursor_shape();
  screen.set_cursor_shape(common::hidden_cursor_shape);
  screen.normal_colours();
  screen.clear();
  screen.set_colours(common::colour_white, common::colour_blue);
  (void)screen.write(texts::title);
  screen.set_colours(common::colour_white, common::colour_black);
  (void)screen.write(std::string(texts::rule_width, texts::rule_char));
  (void)screen.write_line();
  screen.set_colours(common::colour_light_grey, common::colour_black);
  screen.window(1, 4, 80, 24);
}

int Importer::show_usage(std::string_view descript) {
  auto& screen = os_.screen;
  (void)screen.write_line(std::string(descript) + std::string(texts::not_found));
  for (auto line : texts::usage) (void)screen.write_line(line);
  os_.keyboard.delay(texts::usage_pause_ms);
  screen.set_cursor_shape(saved_cursor_);
  return to_int(Exit::NoDescript);
}

bool Importer::check_io(DosError error, std::string_view name) {
  if (!common::failed(error)) return false;
  exit_code_ = io_report(os_, saved_cursor_, common::to_int(error), name);
  return true;
}

bool Importer::write_label(common::File& labels, std::string_view directory, std::string_view name,
                           std::string_view description) {
  const std::string path = std::string(directory) + std::string(name);
  auto file = os_.files.open(path, OpenMode::ReadWrite);
  if (check_io(file.error(), path)) return false;
  auto stamp = file.value()->last_write();
  if (check_io(stamp.error(), path)) return false;
  if (check_io(file.value()->close(), path)) return false;
  fill_label(record_, directory, name, description, unix_time(os_.environment, stamp.value()));
  return !check_io(labels.write(std::span<const std::byte>(record_)), home_dir_ + std::string(texts::label_name));
}

int Importer::run() {
  if (tail_.count() >= 1 && dir_exists(tail_.word(1))) area_dir_ = add_slash(common::upper(tail_.word(1)));

  os_.keyboard.break_off();
  const std::string program = os_.environment.program_path();
  std::size_t cut = program.find_last_of("\\/");
  // PROGRAMDIR: the directory of the running program, with its separator.
  home_dir_ = cut == std::string::npos ? std::string() : program.substr(0, cut + 1);

  show_title();

  const std::string descript = area_dir_ + std::string(texts::descript_name);
  if (!file_exists(descript)) return show_usage(descript);

  auto& screen = os_.screen;
  auto source = os_.files.open(descript, OpenMode::Read);
  if (check_io(source.error(), descript)) return exit_code_;

  // Only a missing label file is created: one that is there but cannot be
  // opened is reported, never emptied.
  const std::string label_path = home_dir_ + std::string(texts::label_name);
  auto labels = os_.files.open(label_path, OpenMode::ReadWrite);
  if (labels.error() == DosError::FileNotFound) {
    labels = os_.files.create(label_path);
    if (check_io(labels.error(), label_path)) return exit_code_;
  } else {
    if (check_io(labels.error(), label_path)) return exit_code_;
    auto size = labels.value()->size();
    if (check_io(size.error(), label_path)) return exit_code_;
    // An incomplete last record is overwritten by the first new one.
    if (check_io(labels.value()->seek(size.value() / label_size * label_size), label_path)) return exit_code_;
  }

  common::TextReader reader(*source.value());
  common::String<255> desc_line;
  while (!reader.at_end()) {
    if (check_io(reader.read_line(desc_line), texts::descript_name)) return exit_code_;
    const std::string_view line = desc_line.view();
    const std::size_t space = line.find(' ');
    // ENTRYNAME keeps its space; without one it is empty and ENTRYTEXT is the whole line.
    const std::size_t p = space == std::string_view::npos ? 0 : space + 1;
    const common::String<12> entry_name(line.substr(0, p));
    const common::String<40> entry_text(line.substr(p));
    (void)screen.write_line(pad_to(entry_name.view(), 14) + entry_text.str());

    const std::string_view name = trim_spaces(entry_name.view());
    const std::string_view text = trim_spaces(entry_text.view());
    if (file_exists(area_dir_ + std::string(name)) && !write_label(*labels.value(), area_dir_, name, text))
      return exit_code_;
  }
  if (check_io(reader.error(), texts::descript_name)) return exit_code_;

  (void)screen.write_line();
  screen.set_colours(common::colour_white, common::colour_black);
  (void)screen.write_line(std::string(texts::placed_in) + label_path);
  screen.set_colours(common::colour_light_grey, common::colour_black);
  // A failure of these closings changes nothing that was written.
  (void)source.value()->close();
  (void)labels.value()->close();
  screen.set_cursor_shape(saved_cursor_);
  return to_int(Exit::Done);
}

}  // namespace

void fill_label(LabelRec& record, std::string_view directory, std::string_view name, std::string_view description,
                std::uint32_t time) {
  put_text(record, lbl_path_offset, lbl_path_width, common::upper(std::string(directory) + std::string(name)));
  put_text(record, lbl_fixed_offset, texts::label_fixed.size(), texts::label_fixed);
  // The byte after the fixed characters carries nothing: it is written as 0.
  record[lbl_fixed_offset + texts::label_fixed.size()] = std::byte{0};
  put_text(record, lbl_text_offset, lbl_text_width, description);
  put_le(record, lbl_time_offset, time, 4);
  put_le(record, lbl_word1_offset, lbl_word1, 2);
  put_le(record, lbl_word2_offset, lbl_word2, 2);
}

std::string pad_to(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string add_slash(std::string_view path) {
  std::string out(path);
  if (out.size() >= 2 && out.back() != '\\' && out.back() != '/') out += '\\';
  return out;
}

int run(common::Platform& os, const common::CommandTail& tail) { return Importer(os, tail).run(); }

}  // namespace desclink
