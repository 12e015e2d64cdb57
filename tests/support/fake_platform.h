// An in-memory platform for in-process tests: files with faults, a fixed
// clock, scripted input and a console that keeps every byte.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace fake {

using common::DosError;

class FakeConsole final : public common::Console {
 public:
  DosError write(std::string_view bytes) override;
  DosError flush() override { return failed_ ? DosError::DiskWrite : DosError::None; }
  void bell() override { ++bells; }
  void clear_screen() override { ++clears; }
  // Writes fail once `bytes` have gone out.
  void fail_after(std::size_t bytes) { limit_ = bytes; }

  std::string out;
  int bells = 0;
  int clears = 0;

 private:
  std::optional<std::size_t> limit_;
  bool failed_ = false;
};

class FakeClock final : public common::Clock {
 public:
  common::DosDate today() override { return date; }
  common::DosTime now() override { return time; }
  std::int64_t seconds_since_1970() override { return instant; }
  bool set_date(int year, int month, int day) override;
  void set(int year, int month, int day) {
    date = {static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(common::day_of_week(year, month, day))};
  }

  common::DosDate date{1994, 1, 17, 1};
  common::DosTime time{12, 0, 0, 0};
  std::int64_t instant = 758808000;  // 17 January 1994 12:00 UTC; not kept in step with date and time
  bool refuse_set = false;  // as without the right to set the clock
};

// Files in memory. Names are compared without regard to case and with \ and
// / alike; directories are not modelled.
class FakeFiles final : public common::Files {
 public:
  struct Node {
    std::string name;
    std::string bytes;
    bool read_only = false;
    common::DosDateTime stamp{};
  };

  void put(std::string_view name, std::string_view bytes);
  // A directory: listed by find, entered by enter_directory, not opened as a file.
  void put_directory(std::string_view name);
  bool has(std::string_view name) const;
  // The bytes of a file; fails the test if it is missing.
  const std::string& get(std::string_view name) const;
  std::vector<std::string> names() const;
  void set_read_only(std::string_view name) { node(name)->read_only = true; }
  void set_stamp(std::string_view name, common::DosDateTime stamp) { node(name)->stamp = stamp; }

  // Faults, named after their story.
  void fail_open(std::string_view name, DosError e) { open_faults_[key(name)] = e; }
  void fail_create(std::string_view name, DosError e) { create_faults_[key(name)] = e; }
  // A read of `name` fails once `after` bytes of it have been read in all.
  void fail_read(std::string_view name, DosError e, std::size_t after = 0) { read_faults_[key(name)] = {e, after}; }
  // A write to `name` fails once the file has grown to `after` bytes (a full disk).
  void fail_write(std::string_view name, DosError e, std::size_t after = 0) { write_faults_[key(name)] = {e, after}; }
  // Closing `name` fails, for the handles made after its first `after_opens`
  // opens and creates (a check that opened it before passes).
  void fail_close(std::string_view name, DosError e, std::size_t after_opens = 0) {
    close_faults_[key(name)] = {e, after_opens};
  }
  void fail_rename(std::string_view from, DosError e) { rename_faults_[key(from)] = e; }
  // `from` cannot take the place of the file it replaces.
  void fail_replace(std::string_view from, DosError e) { replace_faults_[key(from)] = e; }
  // Another process takes `name` away once it has been opened `opens` times:
  // the next open finds no file. Handles open by then read on.
  void vanish_after(std::string_view name, std::size_t opens) { vanish_faults_[key(name)] = opens; }
  void fail_erase(std::string_view name, DosError e) { erase_faults_[key(name)] = e; }
  // A second name for `existing` cannot be made (a file system without links).
  void fail_link(std::string_view existing, DosError e) { link_faults_[key(existing)] = e; }
  // The directory of `new_name` cannot be made durable: a rename, link or
  // replace to that name is done but answers DiskWrite.
  void fail_directory_sync(std::string_view new_name) { dir_sync_faults_.insert(key(new_name)); }
  void limit_open_files(std::size_t n) { max_open_ = n; }
  // Another process holds the lock file `name` for as long as the test runs:
  // a lock on it waits its time out (logged as "lock NAME WAIT") and fails.
  void hold_lock(std::string_view name) { outside_locks_.insert(key(name)); }
  // The lock file `name` cannot be opened or made.
  void fail_lock(std::string_view name, DosError e) { lock_faults_[key(name)] = e; }
  // Another run takes the name `name` once a file written there is asked
  // whether it is still there: a new file of its own stands there then.
  void take_over(std::string_view name) { take_over_.insert(key(name)); }
  // Whether this platform's own run holds the lock file `name` now.
  bool locked(std::string_view name) const { return held_locks_.count(key(name)) != 0; }

  // Every call made, in order, as "open NAME", "create NAME", "rename A B", ...
  std::vector<std::string> log;
  // Writes go into the log too ("write NAME"), for a test of the order of a file's story.
  bool log_writes = false;
  std::size_t open_files = 0;

  common::DosResult<common::FileHandle> open(std::string_view path, common::OpenMode mode) override;
  common::DosResult<common::FileHandle> create(std::string_view path) override;
  // Logged as a create, and a leftover at `path` is dropped first, whatever its rights.
  common::DosResult<common::FileHandle> create_temporary(std::string_view path, std::string_view like) override;
  DosError rename(std::string_view from, std::string_view to) override;
  DosError erase(std::string_view path) override;
  common::DosResult<std::vector<common::DirEntry>> find(std::string_view directory, std::string_view pattern) override;
  DosError enter_directory(std::string_view path) override;
  DosError link(std::string_view existing, std::string_view new_name) override;
  DosError replace(std::string_view from, std::string_view to) override;
  common::DosResult<common::LockHandle> lock(std::string_view path, std::chrono::milliseconds wait) override;
  // The name a file or directory was put under; the fake has no current directory.
  common::DosResult<std::string> host_path(std::string_view path) override;
  // The file `name` lies on a file system mounted read-only (set_read_only as well, for its writes).
  void mount_read_only(std::string_view name) {
    set_read_only(name);
    read_only_mounts_.insert(key(name));
  }
  bool on_read_only_file_system(std::string_view path) override { return read_only_mounts_.count(key(path)) != 0; }

  static std::string key(std::string_view name);

 private:
  friend class FakeFile;
  struct Fault {
    DosError error;
    std::size_t after;
  };
  Node* node(std::string_view name);
  std::string shown_name(const std::string& k, const Node& n) const;
  const Node* node(std::string_view name) const;
  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<std::string, DosError> open_faults_, create_faults_, rename_faults_, replace_faults_, erase_faults_,
      link_faults_;
  std::map<std::string, Fault> read_faults_, write_faults_, close_faults_;
  std::map<std::string, std::size_t> vanish_faults_;
  std::map<std::string, std::size_t> handles_made_;  // opens and creates, per name
  std::set<std::string> dir_sync_faults_;
  std::set<std::string> held_locks_, outside_locks_, take_over_, read_only_mounts_;
  std::map<std::string, DosError> lock_faults_;
  std::optional<std::size_t> max_open_;
  std::map<std::string, std::string> directories_;  // key to name as put
  std::map<std::string, std::string> link_names_;   // key to name as linked
};

class FakeEnvironment final : public common::Environment {
 public:
  std::optional<std::string> get(std::string_view name) override;
  std::string program_path() override { return path; }
  std::string current_directory() override { return cwd; }
  std::map<std::string, std::string> vars;
  std::string path = "/usr/bin/program";
  std::string cwd = "/srv/bbs";
};

class FakeInput final : public common::LineInput {
 public:
  std::optional<std::string> read_line(std::size_t limit) override;
  std::vector<std::string> lines;  // what the user types, one entry per Enter
  std::size_t next = 0;
};

class FakeShell final : public common::Shell {
 public:
  std::optional<int> run(std::string_view program, std::string_view tail) override {
    runs.push_back(std::string(program) + " " + std::string(tail));
    return exit_code;
  }
  std::vector<std::string> runs;
  std::optional<int> exit_code = 0;
};

class FakeMemory final : public common::Memory {
 public:
  std::unique_ptr<std::byte[]> allocate(std::size_t bytes) override;
  std::optional<std::size_t> budget;  // bytes still to be had; unlimited when empty
  std::optional<std::size_t> refuse_from;  // the first allocation refused, counted from 0
  std::size_t allocations = 0;  // asked for so far, refused ones included
};

// A screen that keeps the story: every call in order in `log` ("clear",
// "colours 15 1", "window 1 4 80 24", "go_to 1 1", "cursor 2000", and the
// text as "text ..." with consecutive writes joined), and every byte of text in `out`.
class FakeScreen final : public common::Screen {
 public:
  void clear() override { note("clear"); }
  void set_colours(std::uint8_t fg, std::uint8_t bg) override;
  void normal_colours() override;
  void window(int left, int top, int right, int bottom) override;
  void go_to(int column, int row) override;
  std::uint16_t cursor_shape() override { return shape; }
  void set_cursor_shape(std::uint16_t s) override;
  DosError write(std::string_view text) override;
  // Writes fail once `bytes` of text have gone out.
  void fail_after(std::size_t bytes) { limit_ = bytes; }
  bool cursor_hidden() const { return (shape & common::hidden_cursor_shape) != 0; }
  // The text written since the last window call (the window's content, unscrolled).
  std::string window_text() const { return out.substr(window_start_); }

  std::string out;
  std::vector<std::string> log;
  std::uint8_t foreground = common::colour_light_grey;
  std::uint8_t background = common::colour_black;
  std::uint16_t shape = common::normal_cursor_shape;

 private:
  void note(std::string entry);
  std::optional<std::size_t> limit_;
  bool failed_ = false;
  std::size_t window_start_ = 0;
};

// A keyboard with a script: keys the user types, and pauses in which nobody
// types until a wait's limit passes. After the script nobody types at all,
// or, with `input_ends`, standard input has ended. Waits, delays and
// Ctrl-Break go into `events` ("wait_key 60", "delay 500", "break_off"):
// in a FakePlatform that is the screen's log, so the story is in one order.
class FakeKeyboard final : public common::Keyboard {
 public:
  FakeKeyboard() = default;
  explicit FakeKeyboard(std::vector<std::string>& into) : events(into) {}
  FakeKeyboard& type(std::string_view keys);
  FakeKeyboard& pause();
  common::KeyPress wait_key(std::string_view keys, int limit_seconds) override;
  void delay(int milliseconds) override;
  void break_off() override;

  bool input_ends = false;
  bool break_is_off = false;
  int delayed_ms = 0;
  std::vector<std::string> log;
  std::vector<std::string>& events = log;

 private:
  std::deque<std::optional<char>> script_;  // nothing: a pause
};

struct FakePlatform {
  FakeConsole console;
  FakeClock clock;
  FakeFiles files;
  FakeEnvironment environment;
  FakeInput input;
  FakeShell shell;
  FakeMemory memory;
  FakeScreen screen;
  FakeKeyboard keyboard{screen.log};
  common::Platform platform{console, clock, files, environment, input, shell, memory, keyboard, screen};

  // Runs a program through the run frame, as main() would.
  int run(const common::Program& program, const common::Frame& frame, std::string_view tail) {
    return common::run_frame(program, frame, platform, common::CommandTail(std::string(tail)));
  }
};

}  // namespace fake
