// DESCLINK: 4DOS file descriptions into FBB's YAPP label file.
#include "desclink/desclink.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/closing.h"
#include "common/hint.h"
#include "common/run_lock.h"
#include "common/run_frame.h"
#include "common/string.h"
#include "common/text_reader.h"
#include "desclink/fbb_labels.h"
#include "desclink/io_report.h"
#include "desclink/texts.h"
#include "desclink/unix_time.h"
#include "host/elf_word_size.h"
#include "host/label_layout.h"

namespace desclink {

namespace {

using common::DosError;
using common::OpenMode;

// Call sites for the run-time error report.
constexpr common::Place at_exists_close{frame.segment, 0x0001};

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
  // Each of these gives the exit code where a failure ends the run, else nothing.
  // One run at a time over the label file: a second waits for the first and
  // then works on its result, so that neither loses the other's labels.
  std::optional<int> lock_labels();
  std::optional<int> open_fbb_labels();
  // The layout of the labels of this FBB: the file's own where it tells,
  // else that of the xfbbd serving the configuration, or the setting.
  std::optional<int> choose_layout(std::string_view bytes, const host::LabelRecordLayout*& chosen);
  int refuse_layout(const std::string& why);
  std::optional<int> save_fbb_labels();
  bool dir_exists(std::string_view path);
  void show_title();
  int show_usage(std::string_view descript);
  // CHECKIO: where `error` was a failure, the report and the exit code it causes.
  std::optional<int> check_io(DosError error, std::string_view name);
  // WRITELABEL: one file's label, into the label file or FBB's labels in hand.
  // `on_disk` is the name as the directory spells it, where that is known.
  std::optional<int> write_label(common::File* labels, std::string_view directory, std::string_view name,
                                 std::string_view description, const std::string* on_disk);
  // The area's entries, listed once, so that a name in another case than
  // the disk's costs no search of its own.
  void list_area();
  // The entry `name` finds in the area: "" when there is none, nothing when
  // the listing cannot tell and the name is to be looked up as it is.
  std::optional<std::string> area_spelling(std::string_view name) const;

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
  // The area's entries by upper-cased name, each with every spelling the
  // directory holds, in byte order; unset where the area was not listed.
  std::optional<std::unordered_map<std::string, std::vector<std::string>>> area_names_;
  // The area as the host names it, where the files are opened through.
  std::string open_dir_;
  common::RunLock lock_;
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

std::optional<int> Importer::check_io(DosError error, std::string_view name) {
  if (!common::failed(error)) return std::nullopt;
  return io_report(os_, saved_cursor_, common::to_int(error), name);
}

std::optional<int> Importer::write_label(common::File* labels, std::string_view directory, std::string_view name,
                                         std::string_view description, const std::string* on_disk) {
  const std::string path = std::string(directory) + std::string(name);
  auto opened = os_.files.open(on_disk ? open_dir_ + *on_disk : path, OpenMode::ReadWrite);
  if (auto exit = check_io(opened.error(), path)) return exit;
  common::Closing file{std::move(opened.value())};
  auto stamp = file.file->last_write();
  if (auto exit = check_io(stamp.error(), path)) return exit;
  if (auto exit = check_io(file.close(), path)) return exit;
  if (!fbb_) {
    fill_label(record_, directory, name, description, unix_time(os_.environment, stamp.value()));
    return check_io(labels->write(std::span<const std::byte>(record_)), label_path_);
  }
  // FBB names the file as the directory spells it.
  std::string spelt(name);
  if (on_disk) {
    spelt = *on_disk;
  } else if (auto host = os_.files.host_path(path)) {
    std::size_t cut = host->find_last_of('/');
    spelt = cut == std::string::npos ? *host : host->substr(cut + 1);
  }
  const std::string virtual_path = virtual_dir_ + spelt;
  if (virtual_path.size() >= fbb_labels_->layout().path_width) {
    (void)os_.screen.write_line(texts::path_too_long);
    return std::nullopt;
  }
  // FBB on Linux dates a label by the instant it is made, with no zone in it.
  fbb_labels_->put(virtual_path, description, os_.clock.seconds_since_1970());
  return std::nullopt;
}

void Importer::list_area() {
  // AREADIR is a prefix of the names; only one that ends in a separator (or
  // none at all) is a directory whose entries the names are.
  if (!area_dir_.empty() && area_dir_.back() != '\\' && area_dir_.back() != '/') return;
  auto entries = os_.files.find(area_dir_, "*");
  if (!entries) return;
  area_names_.emplace();
  area_names_->reserve(entries->size());
  for (common::DirEntry& e : *entries) (*area_names_)[common::upper(e.name)].push_back(std::move(e.name));
  // Opened by the host's name of the area, the files cost no look-up of the
  // area's own path each. A ".." is left to the system, which takes it
  // after a link where the name alone would not.
  open_dir_ = area_dir_;
  if (area_dir_.empty() || area_dir_.find("..") != std::string::npos) return;
  if (auto host = os_.files.host_path(area_dir_)) open_dir_ = *host + "/";
}

std::optional<std::string> Importer::area_spelling(std::string_view name) const {
  if (!area_names_ || name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos)
    return std::nullopt;
  auto found = area_names_->find(common::upper(std::string(name)));
  if (found == area_names_->end()) return std::string();
  // An exact match wins, else the first spelling in byte order.
  const std::vector<std::string>& spellings = found->second;
  if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return std::string(name);
  return spellings.front();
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
  for (const std::string& line : lines)
    for (const std::string& row : wrap_words(line, texts::screen_width)) (void)os_.screen.write_line(row);
  os_.screen.set_cursor_shape(saved_cursor_);
  return to_int(Exit::IoFailed);
}

int Importer::refuse_outside(std::string_view area) {
  return refuse({std::string(area) + std::string(texts::outside_drives) + fbb_->file + ").",
                 std::string(texts::nothing_written) + label_path_ + "."});
}

std::optional<int> Importer::lock_labels() {
  lock_ = common::RunLock::take(os_.files, label_path_, common::WhenHeld::Wait);
  const std::string lock_file = common::lock_path_for(label_path_);
  if (lock_.failed()) return check_io(lock_.error(), lock_file);
  if (lock_.busy())
    return refuse({std::string(texts::other_run) + std::to_string(common::lock_wait.count() / 1000) +
                       std::string(texts::seconds_still_at) + label_path_ + " (" + lock_file + ").",
                   std::string(texts::nothing_written) + label_path_ + "."});
  return std::nullopt;
}

std::optional<int> Importer::open_fbb_labels() {
  auto area = os_.files.host_path(area_dir_.empty() ? std::string_view(".") : std::string_view(area_dir_));
  if (auto exit = check_io(area.error(), area_dir_)) return exit;
  auto virtual_dir = fbb::virtual_directory(*fbb_, *area, area_drive_);
  if (!virtual_dir) return refuse_outside(*area);
  virtual_dir_ = *virtual_dir;

  // Opened for writing too: a label file this process may not write stays as it is.
  std::string bytes;
  auto opened = os_.files.open(label_path_, OpenMode::ReadWrite);
  if (opened.error() != DosError::FileNotFound) {
    if (auto exit = check_io(opened.error(), label_path_)) return exit;
    common::Closing file{std::move(opened.value())};
    auto size = file.file->size();
    if (auto exit = check_io(size.error(), label_path_)) return exit;
    // Read in one piece of the size the file has, and on to its real end.
    bytes.resize(static_cast<std::size_t>(*size) + 1);
    std::size_t have = 0;
    for (;;) {
      if (have == bytes.size()) bytes.resize(bytes.size() * 2);
      auto got = file.file->read(std::as_writable_bytes(std::span<char>(bytes.data() + have, bytes.size() - have)));
      if (auto exit = check_io(got.error(), label_path_)) return exit;
      if (*got == 0) break;
      have += *got;
    }
    bytes.resize(have);
    if (auto exit = check_io(file.close(), label_path_)) return exit;
  }
  const host::LabelRecordLayout* layout = nullptr;
  if (auto exit = choose_layout(bytes, layout)) return exit;
  fbb_labels_.emplace(std::move(bytes), *layout);
  return std::nullopt;
}

int Importer::refuse_layout(const std::string& why) {
  return refuse({why, std::string(texts::nothing_written) + label_path_ + "."});
}

std::optional<int> Importer::choose_layout(std::string_view bytes, const host::LabelRecordLayout*& chosen) {
  using host::WordSize;
  const auto bits = [](WordSize w) { return std::string(w == WordSize::Bits32 ? "32" : "64"); };
  const std::string setting(host::word_size_setting);
  std::optional<WordSize> stated;
  if (auto value = os_.environment.get(setting)) {
    stated = host::stated_word_size(*value);
    if (!stated) return refuse_layout(setting + "=" + *value + std::string(texts::no_word_size));
  }
  const auto exe_problem = [&](host::ExecutableKind k, const std::string& exe) {
    std::string_view what = k == host::ExecutableKind::Missing  ? texts::exe_missing
                            : k == host::ExecutableKind::NotElf ? texts::exe_not_elf
                                                                : texts::exe_other_kind;
    return refuse_layout(exe + std::string(what) + std::string(texts::no_word_size_from_exe));
  };
  // What the file or a running xfbbd shows, the setting must agree with.
  const auto told = [&](WordSize w, const std::string& by) -> std::optional<int> {
    if (stated && *stated != w)
      return refuse_layout(setting + "=" + bits(*stated) + std::string(texts::does_not_match) + by +
                           std::string(texts::that_is) + bits(w) + std::string(texts::bit_fbb));
    chosen = &host::label_record(w);
    return std::nullopt;
  };
  switch (host::label_file_kind(bytes)) {
    case host::LabelFileKind::Bits32: return told(WordSize::Bits32, label_path_);
    case host::LabelFileKind::Bits64: return told(WordSize::Bits64, label_path_);
    case host::LabelFileKind::NeitherLength:
      return refuse_layout(label_path_ + std::string(texts::not_a_label_file) + std::to_string(bytes.size()) +
                           std::string(texts::no_whole_records));
    case host::LabelFileKind::CannotTell:
      return refuse_layout(std::string(texts::cannot_tell_from) + label_path_ + std::string(texts::cannot_tell_which));
    case host::LabelFileKind::Empty: break;
  }
  if (auto running = host::running_xfbbd(os_.files, fbb_->file)) {
    const host::ExecutableKind k = host::executable_kind(os_.files, *running);
    if (auto w = host::word_size_of(k)) return told(*w, std::string(texts::the_running_xfbbd) + *running);
    return exe_problem(k, *running);
  }
  // The xfbbd that is installed is only presumed to be the one this
  // configuration belongs to: a sysop who states the size (an FBB tree of
  // another architecture beside Debian's own) knows better.
  if (stated) return told(*stated, setting);
  const std::string exe(host::debian_xfbbd);
  const host::ExecutableKind k = host::executable_kind(os_.files, exe);
  if (k == host::ExecutableKind::Missing)
    return refuse_layout(std::string(texts::no_installation) + label_path_ + std::string(texts::is_empty_and) + exe +
                         std::string(texts::and_no_setting));
  if (auto w = host::word_size_of(k)) return told(*w, exe);
  return exe_problem(k, exe);
}

// The whole file goes to a new one that is made durable and then renamed
// over yapplbl.dat in one step: xfbbd reads the old labels or the new ones,
// never a half-written file.
std::optional<int> Importer::save_fbb_labels() {
  if (!fbb_labels_->changed()) return std::nullopt;
  const std::string fresh = fbb_->data + std::string(fbb::new_file_name);
  // A leftover of an earlier run at that name is removed by the create.
  auto created = os_.files.create_temporary(fresh, label_path_);
  if (auto exit = check_io(created.error(), fresh)) return exit;
  common::Closing out{std::move(created.value())};
  DosError e = DosError::None;
  for (std::string_view piece : fbb_labels_->pieces())
    if (!common::failed(e) && !piece.empty()) e = out.file->write(piece);
  if (!common::failed(e)) e = out.file->sync();
  if (common::failed(e)) {
    (void)out.close();
    (void)os_.files.erase(fresh);
    return check_io(e, label_path_);
  }
  // Renamed only while the name still names the file written here.
  return check_io(common::replace_written(os_.files, out, fresh, label_path_), label_path_);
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
  if (!file_exists(descript)) {
    const int exit = show_usage(descript);
    // The Part's answer stays; the sysop learns why a file that is there was not found.
    if (os_.files.on_read_only_file_system(descript))
      common::hint(descript + std::string(texts::read_only_file_system));
    return exit;
  }

  auto& screen = os_.screen;
  auto opened_source = os_.files.open(descript, OpenMode::Read);
  if (auto exit = check_io(opened_source.error(), descript)) return *exit;
  common::Closing source{std::move(opened_source.value())};

  common::Closing labels{nullptr};
  if (fbb_) {
    if (auto exit = lock_labels()) return *exit;
    if (auto exit = open_fbb_labels()) return *exit;
  } else if (!beside && installed_copy()) {
    // Where the package puts programs no label file belongs: FBB never reads one there.
    const auto conf = os_.environment.get("FBBCONF");
    return refuse({std::string(texts::no_label_file) + home_dir_,
                   std::string(texts::no_fbb) + (conf ? *conf : std::string(host::default_fbb_conf)) + ".",
                   std::string(texts::nothing_created)});
  } else {
    if (auto exit = lock_labels()) return *exit;
    // Only a missing label file is created: one that is there but cannot be
    // opened is reported, never emptied.
    auto opened = os_.files.open(label_path_, OpenMode::ReadWrite);
    if (opened.error() == DosError::FileNotFound) {
      opened = os_.files.create(label_path_);
      if (auto exit = check_io(opened.error(), label_path_)) return *exit;
    } else {
      if (auto exit = check_io(opened.error(), label_path_)) return *exit;
      auto size = opened.value()->size();
      if (auto exit = check_io(size.error(), label_path_)) return *exit;
      // An incomplete last record is overwritten by the first new one.
      if (auto exit = check_io(opened.value()->seek(size.value() / label_size * label_size), label_path_)) return *exit;
    }
    labels.file = std::move(opened.value());
  }

  list_area();
  common::TextReader reader(*source.file);
  common::String<255> desc_line;
  while (!reader.at_end()) {
    if (auto exit = check_io(reader.read_line(desc_line), texts::descript_name)) return *exit;
    const std::string_view line = desc_line.view();
    const std::size_t space = line.find(' ');
    // ENTRYNAME keeps its space; without one it is empty and ENTRYTEXT is the whole line.
    const std::size_t p = space == std::string_view::npos ? 0 : space + 1;
    const common::String<12> entry_name(line.substr(0, p));
    const common::String<40> entry_text(line.substr(p));
    (void)screen.write_line(pad_to(entry_name.view(), 14) + entry_text.str());

    const std::string_view name = trim_spaces(entry_name.view());
    const std::string_view text = trim_spaces(entry_text.view());
    const std::optional<std::string> on_disk = area_spelling(name);
    if (on_disk && on_disk->empty()) continue;
    if (file_exists(on_disk ? open_dir_ + *on_disk : area_dir_ + std::string(name))) {
      if (auto exit = write_label(labels.file.get(), area_dir_, name, text, on_disk ? &*on_disk : nullptr)) return *exit;
    }
  }
  if (auto exit = check_io(reader.error(), texts::descript_name)) return *exit;
  if (fbb_) {
    if (auto exit = save_fbb_labels()) return *exit;
  }

  (void)screen.write_line();
  screen.set_colours(common::colour_white, common::colour_black);
  (void)screen.write_line(std::string(texts::placed_in) + label_path_);
  screen.set_colours(common::colour_light_grey, common::colour_black);
  // A failure of these closings changes nothing that was written.
  (void)source.close();
  (void)labels.close();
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

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(std::move(row));
      row.clear();
    } else if (!row.empty()) {
      row += ' ';
    }
    row += word;
    at = end + 1;
  }
  if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
  return rows;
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
