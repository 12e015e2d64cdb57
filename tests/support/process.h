// End-to-end test support: a scratch directory and a run of a built program in it.
#pragma once

#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The built executable of a program, from the build tree under test.
std::string program(std::string_view name);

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

// Whether a command is on the PATH (setpriv, ...).
bool have(std::string_view command);

// The date and time a run sees, through libfaketime preloaded into the
// program itself. Not through the faketime wrapper: that runs the program as
// a child of its own (a kill would miss it), and its semaphore names collide
// when many runs start at once, failing a run before the program starts.
// `when` is "YYYY-MM-DD hh:mm:ss"; the clock runs on from there, or stands
// still at that moment.
enum class FakeClock : std::uint8_t { Runs, Stopped };
bool have_faketime();
void fake_time(Run& run, std::string_view when, FakeClock clock = FakeClock::Runs);

}  // namespace e2e
