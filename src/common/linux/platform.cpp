// The real platform: clock, environment and memory, the bundle of all the
// services, and the entry that runs a program on it.
#include "common/linux/platform.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <string>

#include "common/hint.h"
#include "common/linux/services.h"
#include "common/linux/terminal.h"
#include "common/words.h"

namespace common::linux_host {

DosError write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      note_cause(errno);
      return errno == EBADF ? DosError::FileNotOpen : DosError::DiskWrite;
    }
    if (n == 0) return DosError::DiskWrite;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return DosError::None;
}

namespace {
// Set from any call of the run; the writing pass's threads among them.
std::atomic<int> noted_cause{0};
}  // namespace

void note_cause(int error) {
  if (error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM)
    noted_cause.store(error, std::memory_order_relaxed);
}

// The hint that names a failed run's cause, in the system's own terms.
std::optional<std::string> cause_hint() {
  switch (noted_cause.load(std::memory_order_relaxed)) {
    case ENOSPC: return "the system's reason: no space left on the device (the file system is full)";
    case EDQUOT: return "the system's reason: the disk quota is used up";
    case EROFS: return "the system's reason: the file system is mounted read-only";
    case EACCES:
    case EPERM: return "the system's reason: permission denied";
    default: return std::nullopt;
  }
}

DosDateTime dos_stamp(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  DosDateTime s;
  s.date = {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
            static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_wday)};
  // DOS keeps the seconds in two-second steps.
  s.time = {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
            static_cast<std::uint8_t>(tm.tm_sec & ~1), 0};
  return s;
}

namespace {

class RealClock final : public Clock {
 public:
  DosDate today() override { return dos_stamp(std::time(nullptr)).date; }
  DosTime now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    DosTime t = dos_stamp(ts.tv_sec).time;
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    t.second = static_cast<std::uint8_t>(tm.tm_sec);
    t.hundredths = static_cast<std::uint8_t>(ts.tv_nsec / 10000000);
    return t;
  }
  std::int64_t seconds_since_1970() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  bool set_date(int year, int month, int day) override {
    if (!dos_accepts_date(year, month, day)) return false;
    timespec ts{};
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    ts.tv_sec = t;
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
  }
};

class RealEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::string program_path() override {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  std::string current_directory() override {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
  }
};

class RealMemory final : public Memory {
 public:
  // Blocks of a megabyte or more are mapped on their own and given back when
  // freed, so that what one step of a run frees is not still counted beside
  // what the next step takes.
  RealMemory() { (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20); }
  std::unique_ptr<std::byte[]> allocate(std::size_t bytes) override {
    return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[bytes]);
  }
};

}  // namespace

struct RealPlatform::Parts {
  std::unique_ptr<Console> console = make_console();
  RealClock clock;
  std::unique_ptr<Files> files = make_files();
  RealEnvironment environment;
  std::unique_ptr<LineInput> input = make_input();
  std::unique_ptr<Shell> shell = make_shell();
  RealMemory memory;
  std::unique_ptr<Keyboard> keyboard = make_keyboard(*console);
  std::unique_ptr<Screen> screen = make_screen(*console);
  Platform platform{*console, clock, *files, environment, *input, *shell, memory, *keyboard, *screen};
};

namespace {

// A standard handle that was closed before the start is held by a stand-in
// that refuses its use (/dev/null opened the other way round), so that a
// file the program opens never lands on it: the console's output would be
// written into that file. Using the handle stays an error, as it was.
void hold_closed_standard_handles() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held == -1) held = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held == -1 || held == fd) continue;
    if (::dup2(held, fd) != -1) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::close(held);
  }
}


}  // namespace

RealPlatform::RealPlatform() : parts_((hold_closed_standard_handles(), std::make_unique<Parts>())) {}
RealPlatform::~RealPlatform() = default;
Platform& RealPlatform::platform() { return parts_->platform; }

}  // namespace common::linux_host

namespace common {

int run_main(const About& about, const Program& program, const Frame& frame, int argc, char** argv) {
  // A closed pipe is a write error (101), not a signal: for --help and
  // --version too.
  std::signal(SIGPIPE, SIG_IGN);
  if (auto text = standard_option_text(about, argc, argv))
    return failed(linux_host::write_all(STDOUT_FILENO, text->data(), text->size())) ? to_int(DosError::DiskWrite) : 0;
  int code = 0;
  {
    linux_host::RealPlatform real;
    code = run_frame(program, frame, real.platform(), CommandTail::from_argv(argc, argv));
  }
  // After the program's own message: what the system gave as the reason,
  // where the run failed and a call failed for a reason the sysop can mend.
  if (const bool run_failed = take_failed_run() || code != 0; run_failed)
    if (std::optional<std::string> cause = linux_host::cause_hint()) hint(*cause);
  // After the platform has put the terminal back, so that a hint never lands
  // inside a full screen or between a prompt and its answer.
  std::string notes;
  for (const std::string& h : take_hints()) notes += std::string(about.name) + ": " + h + "\n";
  if (!notes.empty()) (void)linux_host::write_all(STDERR_FILENO, notes.data(), notes.size());
  return code;
}

}  // namespace common
