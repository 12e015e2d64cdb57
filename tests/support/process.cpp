// End-to-end test support: a scratch directory and a run of a built program in it.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a program in a child process and gives the test what it wrote and how it ended. run()
// starts it through spawn() with two pipes, drains both and only then reaps it; Terminal does the
// same over a pseudo-terminal, where the waiting methods loop on read_some() against a deadline
// and share the text gathered in out_. A Run carries the arguments, directory, environment and
// prefix down both paths. The helpers near the end fill in a Run's prefix or environment, so they
// have to be applied before the start.
extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

std::string program(std::string_view name) { return std::string(SYSOPKIT_BIN_DIR) + "/" + std::string(name); }

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // Copying an empty file sets the fail bit on s, not on f, so an empty file comes back as an
  // empty string and not as an error.
  if (f) s << f.rdbuf();
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return s.str();
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "sysopkit-XXXXXX").string();
  // mkdtemp puts the real name over the six X's in tmpl's own buffer, so tmpl is the directory's
  // path afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only test files may sit in read-only directories: give write back first.
  for (auto& e : fs::recursive_directory_iterator(path_, ec))
    if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  fs::path p = path_ / name;
  // A name such as "a/b.txt" gets its directory "a" made first.
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream f(path_ / name, std::ios::binary);
  // A file that cannot be opened gives a marker text instead of an exception, so a comparison with
  // the expected bytes fails and shows the name.
  if (!f) return "<missing " + std::string(name) + ">";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// symlink_status does not follow links: a symbolic link whose target is gone still counts as
// existing.
bool TempDir::exists(std::string_view name) const { return fs::exists(fs::symlink_status(path_ / name)); }

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

namespace {
// The prefix, the program and its arguments.
std::vector<std::string> command_line(const std::string& exe, const Run& how) {
  // The prefix comes first, so its first word is what execvp starts; the prefix command then
  // starts the program.
  std::vector<std::string> line = how.prefix;
  line.push_back(exe);
  line.insert(line.end(), how.args.begin(), how.args.end());
  return line;
}

// Death by signal 9 gives 128 + 9 = 137, as a shell reports it.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
}  // namespace

int spawn(const std::string& exe, const Run& how, Streams streams) {
  std::vector<std::string> argv_s = command_line(exe, how);
  std::vector<char*> argv;
  // These pointers lead into argv_s, which must stay alive and unchanged until the exec.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // The child must leave through exec or _exit: a return or an exception would let a second copy
  // of the test program run on.
  if (pid == 0) {
    // dup2 does not copy the close-on-exec flag, so the copies on 0 to 2 survive the exec while
    // these descriptors close.
    int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(streams.in >= 0 ? streams.in : null_in, 0);
    ::dup2(streams.out >= 0 ? streams.out : null_out, 1);
    ::dup2(streams.err >= 0 ? streams.err : null_out, 2);
    // 126 tells a directory that could not be entered from 127, a program that could not be
    // started.
    if (!how.cwd.empty() && ::chdir(how.cwd.c_str()) != 0) ::_exit(126);
    for (auto& [k, v] : how.env) ::setenv(k.c_str(), v.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

std::string without_foreign_preload_notes(std::string err) {
  constexpr std::string_view head = "ERROR: ld.so: object '";
  constexpr std::string_view tail = "/faketime/libfaketime.so.1' from LD_PRELOAD cannot be preloaded";
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    // `end` lies just past the line feed, so a kept line keeps its ending; a last line without one
    // runs to the end of the text.
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + at, end - at);
    // Both parts must match: a loader note about some other library stays in the output.
    if (!(line.starts_with(head) && line.find(tail) != std::string_view::npos)) kept += line;
    at = end;
  }
  return kept;
}

Outcome run(const std::string& exe, const Run& how) {
  int out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the program holds just its copies on 1 and 2, so the pipe really ends when it
  // closes those.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::string input_path;
  int input = -1;
  // Input goes through a file, not a pipe: nobody has to feed the program while its output is
  // being read, so the two cannot block each other.
  if (how.input) {
    char tmpl[] = "/tmp/sysopkit-in-XXXXXX";
    int fd = ::mkstemp(tmpl);
    if (fd < 0 || ::write(fd, how.input->data(), how.input->size()) != static_cast<ssize_t>(how.input->size()))
      throw std::runtime_error("stdin file");
    ::close(fd);
    input_path = tmpl;
    // The descriptor that wrote the file stood at its end; a fresh open starts reading at byte 0.
    input = ::open(tmpl, O_RDONLY | O_CLOEXEC);
  }

  pid_t pid = spawn(exe, how, {.in = input, .out = out_pipe[1], .err = err_pipe[1]});
  // The test's own copies of the write ends must go as well, or the reads below would never report
  // the end.
  if (input >= 0) ::close(input);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  Outcome result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buf[65536];
  // Both pipes are served in one loop: a program that fills one while the test waits on the other
  // would hang. There is no time limit here; the loop lasts until both have ended.
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data has to be read too: the read of 0 bytes is what closes the entry.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips an entry with a negative descriptor.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  // Waiting comes after the draining, since a program blocked on a full pipe would not end.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!input_path.empty()) ::unlink(input_path.c_str());
  result.code = exit_code(status);
  result.err = without_foreign_preload_notes(std::move(result.err));
  return result;
}

using SteadyClock = std::chrono::steady_clock;

namespace {
int ms_until(SteadyClock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
  // Never negative, because poll takes a negative timeout as "wait forever". Less than a whole
  // millisecond left counts as 0.
  return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

Terminal::Terminal(const std::string& exe, const Run& how, TerminalSize size) {
  std::vector<std::string> argv_s = command_line(exe, how);
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    termios t{};
    ::tcgetattr(STDIN_FILENO, &t);
    // Done in the child before the exec, so the program's first line feed already passes through
    // unchanged.
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    if (!how.cwd.empty() && ::chdir(how.cwd.c_str()) != 0) ::_exit(126);
    for (auto& [k, v] : how.env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  modes_at_start_ = modes();
}

Terminal::~Terminal() {
  // Once finish() has reaped the program its pid may belong to another process, so it must not be
  // signalled again.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
}

Terminal::Read Terminal::read_some(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  int ready = ::poll(&p, 1, timeout_ms);
  if (ready == 0) return Read::Nothing;
  if (ready < 0) return Read::End;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return Read::End;  // EIO once the program has closed the terminal
  out_.append(buf, static_cast<std::size_t>(n));
  return Read::Some;
}

bool Terminal::read_until(std::string_view needle, std::chrono::milliseconds limit, std::size_t from) {
  auto end = SteadyClock::now() + limit;
  // The whole text from `from` is searched after each read, so a needle split over two reads is
  // found. One that is already there succeeds without reading, even with no time left.
  while (out_.find(needle, from) == std::string::npos) {
    int left = ms_until(end);
    if (left == 0 || read_some(left) != Read::Some) return false;
  }
  return true;
}

int Terminal::finish(std::chrono::milliseconds limit) {
  auto end = SteadyClock::now() + limit;
  // Reading goes on while the program ends, so that it does not block on a full terminal.
  while (ms_until(end) > 0 && read_some(ms_until(end)) != Read::End) {
  }
  int status = 0;
  // The terminal has closed: the program is ending. Wait for it, up to the limit.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (ms_until(end) == 0) {
      ::kill(pid_, SIGKILL);  // it hangs: the test fails on its status
      ::waitpid(pid_, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  ended_ = true;
  return status;
}

bool Terminal::alive() { return !ended_ && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

void Terminal::type(std::string_view keys) {
  EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())) << "typing on the terminal";
}

void Terminal::signal(int number) { ::kill(pid_, number); }

bool Terminal::wait_for_raw_mode(std::chrono::milliseconds limit) {
  auto end = SteadyClock::now() + limit;
  // modes() keeps just the ICANON and ECHO bits, so 0 means that both are off.
  while (modes() != 0) {
    if (ms_until(end) == 0) return false;
    // Reading on keeps a program that writes more from blocking on a full terminal.
    if (read_some(5) == Read::End) return false;
  }
  return true;
}

namespace {
// The program's state letter from /proc (S: asleep, Z: ended, ...) and
// whether a signal is still pending for it or for its process.
struct ProcState {
  // '?' stays when /proc has no readable entry; wait_until_settled() then gives up.
  char state = '?';
  bool pending = true;
};

ProcState proc_state(int pid) {
  ProcState s;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold blanks: the state follows the last ')'.
  if (std::size_t close = line.rfind(')'); close != std::string::npos && close + 2 < line.size())
    s.state = line[close + 2];
  std::ifstream status(dir + "/status");
  bool any = false;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      // The value is a hexadecimal mask after the seven characters of the label:
      // "0000000000000002" is a pending SIGINT, all zeros is none.
      if (line.find_first_not_of("0\t ", 7) != std::string::npos) any = true;
    }
  }
  s.pending = any;
  return s;
}
}  // namespace

bool Terminal::wait_until_settled(std::chrono::milliseconds limit) {
  auto end = SteadyClock::now() + limit;
  for (;;) {
    ProcState s = proc_state(pid_);
    if (s.state == 'S' && !s.pending) return true;
    if (s.state == 'Z' || s.state == 'X' || s.state == '?' || ms_until(end) == 0) return false;
    // The short read is both the pause between two looks and what keeps the terminal from filling
    // up.
    if (read_some(5) == Read::End) return false;
  }
}

void Terminal::resize(TerminalSize size) {
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

unsigned Terminal::modes() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t.c_lflag & (ICANON | ECHO);
}

Outcome run_on_terminal(const std::string& exe, const Run& how, TerminalSize size, const std::vector<Keys>& script,
                        std::chrono::milliseconds limit) {
  // One deadline covers all steps and the ending together; each call gets what is left of it.
  auto end = SteadyClock::now() + limit;
  Terminal t(exe, how, size);
  std::size_t from = 0;
  for (const Keys& step : script) {
    // Never asked for: no keys, and the test fails on what it reads.
    if (!t.read_until(step.after, std::chrono::milliseconds(ms_until(end)), from)) break;
    if (step.in_raw_mode && !t.wait_for_raw_mode(std::chrono::milliseconds(ms_until(end)))) break;
    t.type(step.keys);
    // The next search starts right behind this match, not at the end of the text, so output that
    // has already come still counts. A two-byte `after` found at 10 gives 12.
    from = t.out().find(step.after, from) + step.after.size();
  }
  Outcome result;
  // If the limit ran out above, finish() gets 0 ms and kills a program that still runs, which
  // gives code 137.
  result.code = exit_code(t.finish(std::chrono::milliseconds(ms_until(end))));
  result.out = t.out();
  return result;
}

namespace {
const std::string& faketime_library() {
  // Looked up once per test process; the first path that exists wins, and an empty string means
  // there is none.
  static const std::string path = [] {
    // The library of the machine the programs are built for: a cross build's
    // programs run under qemu-user and take that architecture's library. (Not
    // the loader's $LIB: qemu-user itself would then load the host's copy and
    // stall on its own faked clock.)
    for (const char* p : {SYSOPKIT_MULTIARCH_LIBDIR "/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                          "/usr/local/lib/faketime/libfaketime.so.1"})
      if (fs::exists(p)) return std::string(p);
    return std::string();
  }();
  return path;
}
}  // namespace

bool have_faketime() { return !faketime_library().empty(); }

void fake_time(Run& run, std::string_view when, FakeClock clock) {
  // This replaces any preload already set, which is why fail_directory_syncs() has to come later.
  run.env["LD_PRELOAD"] = faketime_library();
  // libfaketime takes "@" before the time as a start from which the clock runs on; without it the
  // clock stands still.
  std::string value = clock == FakeClock::Runs ? "@" : "";
  value += when;
  run.env["FAKETIME"] = value;
}

bool have(std::string_view command) {
  // The name goes into a shell line as it stands, so pass a plain command name.
  std::string cmd = "command -v " + std::string(command) + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> as_unprivileged_reader() {
  // When root executes a program it regains the capabilities in its inheritable and bounding sets,
  // so these have to leave both.
  return {"setpriv", "--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search"};
}

std::vector<std::string> without_clock_right() {
  return {"setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time", "--"};
}

bool have_setpriv() { return have("setpriv"); }

// After `sh -c` the first word behind the script is $0, so the program lands there and its
// arguments in "$@". exec replaces the shell, so the pid and the exit status are the program's
// own.
std::vector<std::string> with_stdout_closed() { return {"sh", "-c", "exec \"$0\" \"$@\" >&-"}; }

std::vector<std::string> with_standard_handles_closed() {
  return {"sh", "-c", "exec \"$0\" \"$@\" <&- >&- 2>&-"};
}

void fail_directory_syncs(Run& run) {
  // operator[] adds an empty entry when the run has no preload yet; the reference writes the
  // result back into the run.
  std::string& preload = run.env["LD_PRELOAD"];
  preload = preload.empty() ? std::string(SYSOPKIT_DIR_SYNC_FAULT) : preload + " " + SYSOPKIT_DIR_SYNC_FAULT;
}

}  // namespace e2e
