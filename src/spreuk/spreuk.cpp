// DEDEZO: draws a saying from SPREUKEN.TXT and makes it FBB's NEDERLAN.ENT.
#include "spreuk/spreuk.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "common/closing.h"
#include "common/hint.h"
#include "common/run_lock.h"
#include "host/fbb_config.h"
#include "spreuk/texts.h"

namespace spreuk {

namespace {

using common::Closing;

// splitmix64: a full-period mix, so neighbouring seeds give unrelated draws.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Where the list and the language text are.
struct Paths {
  std::string list;
  std::string language;
  std::string new_language;  // beside the language text, so the rename stays on one file system
};

// A mapped drive C is a DOS tree and keeps the DOS paths. Without one, FBB on
// Linux keeps both files in its `config` directory. With neither, the DOS
// paths fail as a missing drive does, and the error screen says so.
Paths where(common::Platform& os) {
  const std::optional<std::string> drive = os.environment.get("SYSOPKIT_DRIVE_C");
  if (!drive || drive->empty()) {
    if (std::optional<host::FbbConfig> fbb = host::find_fbb(os.environment, os.files)) {
      return {fbb->config + std::string(texts::fbb_list_name), fbb->config + std::string(texts::fbb_language_name),
              fbb->config + std::string(texts::fbb_new_language_name)};
    }
    // On FBB for Linux the drive hint alone would point the sysop the wrong way.
    common::hint("no FBB configuration could be read at " + host::fbb_conf_tried(os.environment) +
                 "; set FBBCONF to FBB's fbb.conf, or SYSOPKIT_DRIVE_C for a DOS-style tree");
  }
  return {std::string(texts::list_path), std::string(texts::language_path), std::string(texts::new_language_path)};
}

// The list file, opened for reading; a missing one is created empty, as
// DOS's open for random access does. The list is never written to.
common::DosResult<common::FileHandle> open_list(common::Files& files, const Paths& paths) {
  auto list = files.open(paths.list, common::OpenMode::Read);
  if (!list && list.error() == common::DosError::FileNotFound) return files.create(paths.list);
  return list;
}

// Whether the language file may be replaced: a missing one may, an existing
// one only when this process may write it (a read-only text stays as it is).
common::DosError may_replace(common::Files& files, const Paths& paths) {
  auto old = files.open(paths.language, common::OpenMode::Write);
  if (!old) return old.error() == common::DosError::FileNotFound ? common::DosError::None : old.error();
  return (*old)->close();
}

// Whether the language text is one that DEDEZO wrote: it starts with the
// heading. A missing text is nothing to keep; one that cannot be read is
// not known to be ours.
bool is_ours_or_missing(common::Files& files, const Paths& paths) {
  auto text = files.open(paths.language, common::OpenMode::Read);
  if (!text) return text.error() == common::DosError::FileNotFound;
  Closing closing{std::move(*text)};
  std::string start(texts::heading.size(), '\0');
  std::size_t filled = 0;
  while (filled < start.size()) {
    auto got = closing.file->read(std::as_writable_bytes(std::span<char>(start)).subspan(filled));
    if (!got || *got == 0) return false;
    filled += *got;
  }
  return start == texts::heading;
}

// The name of the n-th kept text: the language text's with the number for
// its extension (NEDERLAN.001).
std::string kept_name(const std::string& language, int n) {
  const std::size_t dot = language.rfind('.');
  char number[8];
  std::snprintf(number, sizeof number, ".%03d", n);
  return language.substr(0, dot) + number;
}

bool is_free(common::Files& files, const std::string& name) {
  return files.open(name, common::OpenMode::Read).error() == common::DosError::FileNotFound;
}

// What keeping the sysop's text did, so that a run that fails after it
// leaves the text as it found it: `linked` names a second name made for it,
// `moved` where the text went where it was renamed instead.
struct Kept {
  common::DosError error = common::DosError::None;
  std::string linked;
  std::string moved;
};

// Keeps a text that the sysop wrote, byte for byte, under the first kept
// name not yet taken: a second name for the same file where the file system
// has links, else the text itself renamed there (the new one takes its place
// straight after). An earlier copy is never overwritten.
Kept keep_sysops_text(common::Files& files, const Paths& paths) {
  for (int n = 1; n <= texts::kept_copies; ++n) {
    const std::string name = kept_name(paths.language, n);
    if (!is_free(files, name)) continue;
    Kept kept;
    kept.error = files.link(paths.language, name);
    if (!failed(kept.error) || kept.error == common::DosError::DiskWrite) kept.linked = name;
    if (kept.error == common::DosError::AccessDenied && is_free(files, name)) {
      // A file system without links.
      kept.error = files.rename(paths.language, name);
      if (!failed(kept.error) || kept.error == common::DosError::DiskWrite) kept.moved = name;
    }
    return kept;
  }
  common::hint("the language text is not one of DEDEZO's, and every name to keep it under (" +
               kept_name(paths.language, 1) + " to " + kept_name(paths.language, texts::kept_copies) +
               ") is taken; it is left as it is");
  return {common::DosError::AccessDenied, {}, {}};
}

common::DosError read_record(common::File& list, std::uint64_t r, Record& record) {
  record.fill(std::byte{0});  // what lies past the end reads as zero bytes
  if (auto e = list.seek((r - 1) * texts::record_size); failed(e)) return e;
  std::size_t filled = 0;
  while (filled < record.size()) {
    auto got = list.read(std::span<std::byte>(record).subspan(filled));
    if (!got) return got.error();
    if (*got == 0) break;
    filled += *got;
  }
  return common::DosError::None;
}

// The whole language text goes to a new file that is made durable and then
// renamed over NEDERLAN.ENT in one step, so FBB reads either the old text or
// the new one, never an empty or half-written file. The old name's case stays.
common::DosError write_language(common::Files& files, const Paths& paths, const std::string& line) {
  // A NEDERLAN.$$$ that an earlier run left is removed by the create.
  auto fresh = files.create_temporary(paths.new_language, paths.language);
  if (!fresh) return fresh.error();
  Closing out{std::move(*fresh)};
  common::DosError e = out.file->write(line);
  if (!failed(e)) e = out.file->sync();
  // The sysop's own text is kept before the new one takes its name.
  Kept kept;
  if (!failed(e) && !is_ours_or_missing(files, paths)) e = (kept = keep_sysops_text(files, paths)).error;
  if (failed(e)) {
    (void)out.close();
    (void)files.erase(paths.new_language);
  } else {
    e = common::replace_written(files, out, paths.new_language, paths.language);
  }
  if (!failed(e)) {
    const std::string& name = kept.linked.empty() ? kept.moved : kept.linked;
    if (!name.empty()) {
      auto shown = files.host_path(name);  // as the sysop finds it on the host
      common::hint("the language text was not one of DEDEZO's: it is kept as " + (shown ? *shown : name));
    }
    return e;
  }
  // The text stays as it was: a second name made for it goes again, a text
  // renamed away comes back where the new one did not take its place.
  if (!kept.linked.empty()) (void)files.erase(kept.linked);
  if (!kept.moved.empty() && is_free(files, paths.language)) (void)files.rename(kept.moved, paths.language);
  return e;
}

// Every step of the run; the first failure ends it, with the files closed.
common::DosError make_saying(common::Platform& os) {
  const Paths paths = where(os);
  auto opened = open_list(os.files, paths);
  if (!opened) return opened.error();
  Closing list{std::move(*opened)};
  // One run at a time over the text: a run by hand and one from cron share
  // NEDERLAN.$$$. The second waits and then makes a saying of its own.
  const common::RunLock lock = common::RunLock::take(os.files, paths.language, common::WhenHeld::Wait);
  if (lock.failed()) return lock.error();
  if (lock.busy()) {
    common::hint("another run still held " + common::lock_path_for(paths.language) + " after " +
                 std::to_string(common::lock_wait.count() / 1000) + " seconds; the text is as it was");
    return common::DosError::AccessDenied;
  }
  if (auto e = may_replace(os.files, paths); failed(e)) return e;

  auto size = list.file->size();
  if (!size) return size.error();
  const std::uint64_t n = *size / texts::record_size;
  // No whole record (an empty or just created list): there is no saying to
  // give, and FBB keeps the text it has.
  if (n == 0) return common::DosError::FileNotFound;

  Record record;
  if (auto e = read_record(*list.file, draw_record(n, os.clock.now()), record); failed(e)) return e;
  if (auto e = list.close(); failed(e)) return e;
  return write_language(os.files, paths, output_line(record));
}

void error_screen(common::Console& console) {
  // Exit code 0 all the same: the real platform names the system's reason.
  common::note_failed_run();
  console.bell();
  console.clear_screen();
  // Nothing is left to report a console that fails here.
  (void)console.write_line(texts::title);
  (void)console.write_line();
  (void)console.write_line(texts::error_rule);
  (void)console.write_line(texts::check_files);
  (void)console.write_line();
  (void)console.flush();
}

}  // namespace

namespace {

// floor(a * b / 2^53) for a below 2^53, from the 128-bit product formed in
// 32-bit pieces: 32-bit builds (i386, armhf) have no 128-bit integer.
std::uint64_t product_shifted_53(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  const std::uint64_t low = middle << 32 | (p00 & 0xFFFFFFFFu);
  return high << 11 | low >> 53;
}

}  // namespace

std::uint64_t draw_record(std::uint64_t n, const common::DosTime& now) {
  // The time of day in hundredths of a second: the seed, exactly.
  const std::uint64_t seed = ((now.hour * 60ULL + now.minute) * 60ULL + now.second) * 100ULL + now.hundredths;
  // A fraction r = f / 2^53 in [0, 1); R = floor(r * n) + 1, formed exactly,
  // so R is never 0 and never n + 1 however large the list.
  const std::uint64_t f = mix(seed) >> 11;
  return product_shifted_53(f, n) + 1;
}

std::string output_line(const Record& record) {
  std::string line(texts::heading);
  std::size_t length = record.size();
  while (length > 0 && record[length - 1] == std::byte{' '}) --length;
  for (std::size_t i = 0; i < length; ++i) line += static_cast<char>(record[i]);
  line += "\r\n";
  return line;
}

int run(common::Platform& os, const common::CommandTail&) {
  if (failed(make_saying(os))) {
    error_screen(os.console);
    return texts::to_int(texts::Exit::Finished);
  }
  common::DosError e = os.console.write_line(texts::title);
  if (!failed(e)) e = os.console.write_line(texts::done);
  if (!failed(e)) e = os.console.flush();
  if (failed(e)) error_screen(os.console);
  return texts::to_int(texts::Exit::Finished);
}

}  // namespace spreuk
