// End-to-end test support: a scratch directory and a run of a built program in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The built executable of a program, from the build tree under test.
std::string program(std::string_view name);

// Every byte of a file; throws, failing the test, when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The entries' names, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

struct Outcome {
  std::string out;  // every byte of standard output
  std::string err;
  int code = -1;    // exit code, or 128 + signal
};

struct Run {
  Run(std::vector<std::string> a = {}, std::filesystem::path dir = {}) : args(std::move(a)), cwd(std::move(dir)) {}
  std::vector<std::string> args;
  std::filesystem::path cwd;
  std::optional<std::string> input;  // standard input; /dev/null when empty
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::vector<std::string> prefix;  // a command in front, such as faketime or setpriv
};

Outcome run(const std::string& exe, const Run& how);

// Standard error without the host loader's notes that it cannot preload the
// target's faketime library: under qemu-user the host's own tools that start
// a program (setpriv, sh, qemu-user itself) meet it in LD_PRELOAD. Noise of
// the test, not the program's output; run() drops it itself.
std::string without_foreign_preload_notes(std::string err);

// Descriptors of the test's own for a spawned program's standard handles;
// -1 is /dev/null.
struct Streams {
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the program as run() does (args, cwd, env, prefix; not input: pass
// `streams.in`), with SIGPIPE at its default as a shell starts it, and
// leaves it running: the caller signals and waits for the pid returned.
int spawn(const std::string& exe, const Run& how, Streams streams = {});

// The size of a pseudo-terminal.
struct TerminalSize {
  unsigned short rows = 25;
  unsigned short cols = 80;
};

// A program on a pseudo-terminal of its own. The terminal passes LF through
// unchanged (it adds no CR), so the bytes read are the bytes the program wrote,
// standard error included. The Run's args, cwd, env and prefix apply as in
// run(); its input does not: keys are typed.
class Terminal {
 public:
  Terminal(const std::string& exe, const Run& how, TerminalSize size = {});
  ~Terminal();  // kills the program if it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Reads until `needle` has come at or after byte `from` of out() (true), or
  // `limit` has passed or the terminal closed (false).
  bool read_until(std::string_view needle, std::chrono::milliseconds limit = std::chrono::seconds(10),
                  std::size_t from = 0);
  // Reads to the end and returns the wait status; a program still running
  // after `limit` is killed.
  int finish(std::chrono::milliseconds limit = std::chrono::seconds(20));
  bool alive();
  void type(std::string_view keys);
  void signal(int number);
  // Waits until the program has put the terminal in raw mode (ICANON and
  // ECHO off): keys typed before that would be echoed by the terminal itself.
  bool wait_for_raw_mode(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // A new size; the terminal sends the program SIGWINCH, as on a real resize.
  void resize(TerminalSize size);
  // Waits until the program has taken every signal sent to it and sleeps
  // again, in its wait (true), or has ended or `limit` has passed (false).
  bool wait_until_settled(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The terminal's ICANON and ECHO bits: as they are now, and as they were at the start.
  unsigned modes() const;
  unsigned modes_at_start() const { return modes_at_start_; }
  // Every byte the terminal received so far.
  const std::string& out() const { return out_; }

 private:
  enum class Read : std::uint8_t { Some, Nothing, End };
  Read read_some(int timeout_ms);

  std::string out_;
  int pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  unsigned modes_at_start_ = 0;
};

// Keys typed once `after` has come on the terminal (after the keys before
// them) and, with `in_raw_mode`, once the program reads the terminal raw.
struct Keys {
  std::string after;
  std::string keys;
  bool in_raw_mode = false;
};

// A whole run on a pseudo-terminal, as Terminal above: `out` holds every byte
// the terminal received, `err` stays empty. A program still running after
// `limit` is killed.
Outcome run_on_terminal(const std::string& exe, const Run& how, TerminalSize size = {},
                        const std::vector<Keys>& script = {},
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

// Whether a command is on the PATH (setpriv, ...).
bool have(std::string_view command);

// Prefixes for Run::prefix that take rights away from the program before it
// starts, through setpriv (run them only where have_setpriv()).
// Root ignores permission bits: without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH
// a read-only or unreadable file is one for the program too.
std::vector<std::string> as_unprivileged_reader();
// Without CAP_SYS_TIME the program can never set the machine's clock; the
// prefix ends in "--", so a command of its own may follow.
std::vector<std::string> without_clock_right();
bool have_setpriv();

// Prefixes for Run::prefix that start the program with standard handles
// closed (the shell's >&-); the program's arguments pass through.
std::vector<std::string> with_stdout_closed();
// Standard input, output and error all closed.
std::vector<std::string> with_standard_handles_closed();

// The date and time a run sees, through libfaketime preloaded into the
// program itself. Not through the faketime wrapper: that runs the program as
// a child of its own (a kill would miss it), and its semaphore names collide
// when many runs start at once, failing a run before the program starts.
// `when` is "YYYY-MM-DD hh:mm:ss"; the clock runs on from there, or stands
// still at that moment.
enum class FakeClock : std::uint8_t { Runs, Stopped };
bool have_faketime();
void fake_time(Run& run, std::string_view when, FakeClock clock = FakeClock::Runs);

// Every fsync of a directory fails in the run's program (EIO), through a
// preload library; call it after fake_time, whose library stays loaded too.
void fail_directory_syncs(Run& run);

}  // namespace e2e
