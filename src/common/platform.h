// The services a program asks of DOS, as interfaces: the real ones live in
// common/linux, the fakes in tests/support.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_error.h"
#include "common/screen.h"

namespace common {

// Standard output. Bytes go out exactly as given (code page 437); write_line
// adds CR LF. Output is buffered: an error shows on a later write or flush.
class Console {
 public:
  virtual ~Console() = default;
  virtual DosError write(std::string_view bytes) = 0;
  virtual DosError flush() = 0;
  DosError write_line(std::string_view bytes = {});
  // Bell and clear screen reach a terminal only; a log gets neither.
  virtual void bell() {}
  virtual void clear_screen() {}
};

// Buffered line input from standard input (PARTPOST's questions).
class LineInput {
 public:
  virtual ~LineInput() = default;
  // CR, LF or CR LF ends the line, so does the end of input; characters past
  // `limit` are dropped. Nothing when the input has ended before any byte.
  virtual std::optional<std::string> read_line(std::size_t limit) = 0;
};

struct DosDate {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t day_of_week = 2;  // 0 is Sunday; 1 January 1980 was a Tuesday
  friend bool operator==(const DosDate&, const DosDate&) = default;
};

struct DosTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
  friend bool operator==(const DosTime&, const DosTime&) = default;
};

// A file's last-write stamp as DOS keeps it: local time, two-second steps.
struct DosDateTime {
  DosDate date;
  DosTime time;
  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// DOS refuses years outside 1980 to 2099 and days past the month's end.
bool dos_accepts_date(int year, int month, int day);
int days_in_month(int year, int month);
int day_of_week(int year, int month, int day);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosDate today() = 0;
  virtual DosTime now() = 0;
  // Not a DOS service: the instant as seconds since 1970 UTC, no zone in it,
  // as FBB on Linux stamps its records (time(NULL)).
  virtual std::int64_t seconds_since_1970() = 0;
  // Keeps the time of day. A refused date or a failed call leaves the clock
  // as it was; the result only says whether the clock changed.
  virtual bool set_date(int year, int month, int day) = 0;
};

// An open file. Reads and writes move the position; a short write is an error.
class File {
 public:
  virtual ~File() = default;
  // Fewer bytes than asked only at the end of the file.
  virtual DosResult<std::size_t> read(std::span<std::byte> into) = 0;
  virtual DosError write(std::span<const std::byte> bytes) = 0;
  virtual DosError seek(std::uint64_t position) = 0;
  // A read from `position` into each of `pieces` in turn, as if they were one
  // buffer, in as few calls as the system allows: the pieces may lie anywhere
  // in memory. The file's position afterwards is unspecified.
  virtual DosResult<std::size_t> read_at(std::uint64_t position, std::span<const std::span<std::byte>> pieces) {
    if (DosError e = seek(position); e != DosError::None) return e;
    std::size_t got = 0;
    for (std::span<std::byte> piece : pieces) {
      auto r = read(piece);
      if (!r) return r;
      got += *r;
      if (*r < piece.size()) break;
    }
    return got;
  }
  virtual DosResult<std::uint64_t> size() = 0;
  // Makes what was written durable (not a DOS service; used where data must survive a crash).
  virtual DosError sync() = 0;
  virtual DosResult<DosDateTime> last_write() = 0;
  virtual DosError close() = 0;
  // Not a DOS service: whether `path` still names this very file (not a file
  // made at that name since, nor nothing), asked of an open file. A
  // replacement asks it of its temporary before the rename: another run may
  // have taken the name. A file that cannot tell answers false.
  virtual DosResult<bool> is_at(std::string_view path) {
    (void)path;
    return false;
  }

  DosError write(std::string_view bytes) {
    return write(std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
  }
};

using FileHandle = std::unique_ptr<File>;

enum class OpenMode : std::uint8_t { Read, Write, ReadWrite };

// A lock held on a lock file (Files::lock), until it is dropped or the
// process ends, however it ends.
class Lock {
 public:
  virtual ~Lock() = default;
};

using LockHandle = std::unique_ptr<Lock>;

struct DirEntry {
  std::string name;  // as the directory holds it
  std::uint64_t size = 0;
  bool is_directory = false;
  DosDateTime last_write;
};

// DOS paths (X:\a\b or a/b) resolved without regard to case.
class Files {
 public:
  virtual ~Files() = default;
  virtual DosResult<FileHandle> open(std::string_view path, OpenMode mode) = 0;
  // Creates or truncates; a new name follows the case of its directory's entries.
  virtual DosResult<FileHandle> create(std::string_view path) = 0;
  // A file that is written in full and then replaces `like` (a temporary):
  // whatever stands at `path` is removed first (an earlier run's leftover, a
  // planted link), the file is made anew and never through a link, and from
  // the start it has no more rights than `like` (its owner, group and
  // permissions, when it exists).
  virtual DosResult<FileHandle> create_temporary(std::string_view path, std::string_view like) = 0;
  // Never replaces an existing file.
  virtual DosError rename(std::string_view from, std::string_view to) = 0;
  virtual DosError erase(std::string_view path) = 0;
  // Entries of a directory whose names match a DOS pattern (* and ?), in byte order.
  virtual DosResult<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) = 0;
  // Whether `path` could be made the current directory (DOS's change
  // directory, tried and undone): None when it could, else why not.
  virtual DosError enter_directory(std::string_view path) {
    (void)path;
    return DosError::PathNotFound;
  }

  // Not DOS services: what crash-safe replacement needs. A second name for an
  // existing file, and a rename that replaces its target in one step.
  // Renames and links make their directory durable; when that fails they
  // answer DiskWrite although the new name is already there.
  virtual DosError link(std::string_view existing, std::string_view new_name) = 0;
  virtual DosError replace(std::string_view from, std::string_view to) = 0;

  // Not a DOS service: an advisory lock of this process on the lock file at
  // `path`, made empty where it is missing and never removed. While another
  // process holds it, it is tried again until `wait` has passed; then the
  // answer is an empty handle. A lock file that cannot be opened or made is
  // an error. Nothing else is locked: FBB never sees it. See run_lock.h.
  virtual DosResult<LockHandle> lock(std::string_view path, std::chrono::milliseconds wait) = 0;

  // Not a DOS service: the absolute host path of an existing entry, each
  // component spelt as the directory holds it, for programs that must name
  // a file the way another program on the host does.
  virtual DosResult<std::string> host_path(std::string_view path) { return std::string(path); }

  // Not a DOS service: whether the existing entry `path` lies on a file
  // system mounted read-only, so that a refusal can name its cause.
  virtual bool on_read_only_file_system(std::string_view path) {
    (void)path;
    return false;
  }
};

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(std::string_view name) = 0;
  // The running program's own path, as DOS reports it.
  virtual std::string program_path() = 0;
  // The current directory as the host names it, for hints; empty when unknown.
  virtual std::string current_directory() { return {}; }
};

// Starting COMMAND.COM with a command tail and waiting for it.
class Shell {
 public:
  virtual ~Shell() = default;
  // The exit code of what ran, or nothing when it could not be started.
  virtual std::optional<int> run(std::string_view program, std::string_view tail) = 0;
};

// Blocks of memory that may be refused (a program reports that in its own words).
class Memory {
 public:
  virtual ~Memory() = default;
  virtual std::unique_ptr<std::byte[]> allocate(std::size_t bytes) = 0;
};

struct Platform {
  Console& console;
  Clock& clock;
  Files& files;
  Environment& environment;
  LineInput& input;
  Shell& shell;
  Memory& memory;
  // Only the full-screen program needs these; bundles built without them get
  // a keyboard whose input has ended and a screen that shows nothing.
  Keyboard& keyboard = no_keyboard();
  Screen& screen = no_screen();
};

}  // namespace common
