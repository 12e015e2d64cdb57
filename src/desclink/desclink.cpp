// DESCLINK: 4DOS file descriptions into FBB's YAPP label file.
#include "desclink/desclink.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "common/run_frame.h"
#include "common/string.h"
#include "common/text_reader.h"
#include "desclink/fbb_labels.h"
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
  Importer(common::Platform& os, const common::CommandTail& tail, const Options& options)
      : os_(os), tail_(tail), options_(options) {}
  int run();

 private:
  bool file_exists(std::string_view name);
  bool label_file_beside();
  bool installed_copy() const;
  // Step 1: AREADIR from the argument; on FBB, a drive path maps through FBB's drives.
  void take_area();
  // The end of a run that writes nothing: `lines` in the window, the cursor back.
  int refuse(std::initializer_list<std::string> lines);
  // FBB on Linux: the virtual directory of the area and the labels in hand.
  int refuse_outside(std::string_view area);
  bool open_fbb_labels();
  bool save_fbb_labels();
  bool dir_exists(std::string_view path);
  void show_title();
  int show_usage(std::string_view descript);
  // CHECKIO: true when `error` was a failure; the report has then been shown.
  bool check_io(DosError error, std::string_view name);
  // WRITELABEL: false when a failure ended the run.
  bool write_label(common::File* labels, std::string_view directory, std::string_view name,
                   std::string_view description);

  common::Platform& os_;
  const common::CommandTail& tail_;
  const Options& options_;
  // Set when the labels go to this FBB's yapplbl.dat.
  std::optional<host::FbbConfig> fbb_;
  std::optional<int> area_drive_;    // the FBB drive the argument named
  std::string unknown_drive_;        // an argument on a drive FBB does not have
  std::string virtual_dir_;          // FBB's name of the area, `C:\\packet\`
  std::optional<fbb::LabelFile> fbb_labels_;
  std::string label_path_;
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

bool Importer::write_label(common::File* labels, std::string_view directory, std::string_view name,
                           std::string_view description) {
  const std::string path = std::string(directory) + std::string(name);
  auto file = os_.files.open(path, OpenMode::ReadWrite);
  if (check_io(file.error(), path)) return false;
  auto stamp = file.value()->last_write();
  if (check_io(stamp.error(), path)) return false;
  if (check_io(file.value()->close(), path)) return false;
  const std::uint32_t time = unix_time(os_.environment, stamp.value());
  if (!fbb_) {
    fill_label(record_, directory, name, description, time);
    return !check_io(labels->write(std::span<const std::byte>(record_)), label_path_);
  }
  // FBB names the file as the directory spells it.
  std::string on_disk(name);
  if (auto host = os_.files.host_path(path)) {
    std::size_t cut = host->find_last_of('/');
    on_disk = cut == std::string::npos ? *host : host->substr(cut + 1);
  }
  const std::string virtual_path = virtual_dir_ + on_disk;
  if (virtual_path.size() >= fbb::path_width) {
    (void)os_.screen.write_line(texts::path_too_long);
    return true;
  }
  fbb_labels_->put(virtual_path, description, time);
  return true;
}

bool Importer::installed_copy() const {
  std::string dir = options_.installed_bindir;
  if (dir.empty()) return false;
  if (dir.back() != '/') dir += '/';
  return home_dir_ == dir;
}

bool Importer::label_file_beside() {
  auto found = os_.files.find(home_dir_, texts::label_name);
  if (!found) return false;
  return std::any_of(found->begin(), found->end(), [](const common::DirEntry& e) { return !e.is_directory; });
}

void Importer::take_area() {
  if (tail_.count() < 1) return;
  const std::string arg(tail_.word(1));
  if (!fbb_) {
    if (dir_exists(arg)) area_dir_ = add_slash(common::upper(arg));
    return;
  }
  std::string dir = arg;
  if (auto drive = fbb::drive_of(arg)) {
    auto mapped = fbb::drive_directory(*fbb_, arg);
    if (!mapped) {
      unknown_drive_ = add_slash(common::upper(arg));
      return;
    }
    area_drive_ = drive;
    dir = *mapped;
  }
  if (!dir_exists(dir)) {
    area_drive_.reset();
    return;
  }
  area_dir_ = dir;
  if (area_dir_.size() >= 2 && area_dir_.back() != '/' && area_dir_.back() != '\\') area_dir_ += '/';
}

int Importer::refuse(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) (void)os_.screen.write_line(line);
  os_.screen.set_cursor_shape(saved_cursor_);
  return to_int(Exit::IoFailed);
}

int Importer::refuse_outside(std::string_view area) {
  return refuse({std::string(area) + std::string(texts::outside_drives) + fbb_->file + ").",
                 std::string(texts::nothing_written) + label_path_ + "."});
}

bool Importer::open_fbb_labels() {
  auto area = os_.files.host_path(area_dir_.empty() ? std::string_view(".") : std::string_view(area_dir_));
  if (check_io(area.error(), area_dir_)) return false;
  auto virtual_dir = fbb::virtual_directory(*fbb_, *area, area_drive_);
  if (!virtual_dir) {
    exit_code_ = refuse_outside(*area);
    return false;
  }
  virtual_dir_ = *virtual_dir;

  // Opened for writing too: a label file this process may not write stays as it is.
  std::string bytes;
  auto file = os_.files.open(label_path_, OpenMode::ReadWrite);
  if (file.error() != DosError::FileNotFound) {
    if (check_io(file.error(), label_path_)) return false;
    std::array<std::byte, 16 * 1024> block{};
    for (;;) {
      auto got = file.value()->read(block);
      if (check_io(got.error(), label_path_)) return false;
      if (*got == 0) break;
      bytes.append(reinterpret_cast<const char*>(block.data()), *got);
    }
    if (check_io(file.value()->close(), label_path_)) return false;
  }
  fbb_labels_.emplace(std::move(bytes));
  return true;
}

// The whole file goes to a new one that is made durable and then renamed
// over yapplbl.dat in one step: xfbbd reads the old labels or the new ones,
// never a half-written file.
bool Importer::save_fbb_labels() {
  if (!fbb_labels_->changed()) return true;
  const std::string fresh = fbb_->data + std::string(fbb::new_file_name);
  // A leftover of an earlier run at that name is removed by the create.
  auto out = os_.files.create_temporary(fresh, label_path_);
  if (check_io(out.error(), fresh)) return false;
  DosError e = out.value()->write(fbb_labels_->bytes());
  if (!common::failed(e)) e = out.value()->sync();
  if (DosError c = out.value()->close(); !common::failed(e)) e = c;
  if (!common::failed(e)) e = os_.files.replace(fresh, label_path_);
  if (common::failed(e)) (void)os_.files.erase(fresh);
  return !check_io(e, label_path_);
}

int Importer::run() {
  os_.keyboard.break_off();
  const std::string program = os_.environment.program_path();
  std::size_t cut = program.find_last_of("\\/");
  // PROGRAMDIR: the directory of the running program, with its separator.
  home_dir_ = cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
  label_path_ = home_dir_ + std::string(texts::label_name);

  // A YAPPLBL.SYS beside the program rules; without one, an FBB on this
  // host takes the labels in its own file.
  const bool beside = label_file_beside();
  if (!beside) fbb_ = host::find_fbb(os_.environment, os_.files);
  if (fbb_) label_path_ = fbb_->data + std::string(fbb::file_name);
  take_area();

  show_title();
  if (!unknown_drive_.empty()) return refuse_outside(unknown_drive_);

  const std::string descript = area_dir_ + std::string(texts::descript_name);
  if (!file_exists(descript)) return show_usage(descript);

  auto& screen = os_.screen;
  auto source = os_.files.open(descript, OpenMode::Read);
  if (check_io(source.error(), descript)) return exit_code_;

  common::FileHandle labels;
  if (fbb_) {
    if (!open_fbb_labels()) return exit_code_;
  } else if (!beside && installed_copy()) {
    // Where the package puts programs no label file belongs: FBB never reads one there.
    const auto conf = os_.environment.get("FBBCONF");
    return refuse({std::string(texts::no_label_file) + home_dir_,
                   std::string(texts::no_fbb) + (conf ? *conf : std::string(host::default_fbb_conf)) + ".",
                   std::string(texts::nothing_created)});
  } else {
    // Only a missing label file is created: one that is there but cannot be
    // opened is reported, never emptied.
    auto opened = os_.files.open(label_path_, OpenMode::ReadWrite);
    if (opened.error() == DosError::FileNotFound) {
      opened = os_.files.create(label_path_);
      if (check_io(opened.error(), label_path_)) return exit_code_;
    } else {
      if (check_io(opened.error(), label_path_)) return exit_code_;
      auto size = opened.value()->size();
      if (check_io(size.error(), label_path_)) return exit_code_;
      // An incomplete last record is overwritten by the first new one.
      if (check_io(opened.value()->seek(size.value() / label_size * label_size), label_path_)) return exit_code_;
    }
    labels = std::move(opened.value());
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
    if (file_exists(area_dir_ + std::string(name)) && !write_label(labels.get(), area_dir_, name, text))
      return exit_code_;
  }
  if (check_io(reader.error(), texts::descript_name)) return exit_code_;
  if (fbb_ && !save_fbb_labels()) return exit_code_;

  (void)screen.write_line();
  screen.set_colours(common::colour_white, common::colour_black);
  (void)screen.write_line(std::string(texts::placed_in) + label_path_);
  screen.set_colours(common::colour_light_grey, common::colour_black);
  // A failure of these closings changes nothing that was written.
  (void)source.value()->close();
  if (labels) (void)labels->close();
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

Options build_options() {
#ifdef SYSOPKIT_INSTALL_BINDIR
  return {SYSOPKIT_INSTALL_BINDIR};
#else
  return {};
#endif
}

int run_with(common::Platform& os, const common::CommandTail& tail, const Options& options) {
  return Importer(os, tail, options).run();
}

int run(common::Platform& os, const common::CommandTail& tail) { return run_with(os, tail, build_options()); }

}  // namespace desclink
