// The real keyboard: raw terminal for the length of a timed wait, delays, Ctrl-Break.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "common/linux/terminal.h"
#include "common/linux/terminal_guard.h"

namespace common::linux_host {

namespace {

timespec monotonic_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

long long milliseconds_between(const timespec& a, const timespec& b) {
  return (static_cast<long long>(b.tv_sec) - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
}

// Raw mode for the length of one wait: keys come one by one, unechoed, CR
// stays CR. Without Ctrl-Break, Ctrl-C is a key like any other.
class RawMode {
 public:
  explicit RawMode(bool keep_signals) {
    if (::isatty(STDIN_FILENO) != 1) return;
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
    arm_guard();
    guard.saved = t;
    guard.raw = 1;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    if (!keep_signals) t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) guard.raw = 0;
  }
  ~RawMode() {
    if (guard.raw != 0) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &guard.saved);
      guard.raw = 0;
    }
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

class RealKeyboard final : public Keyboard {
 public:
  explicit RealKeyboard(Console& console) : console_(console) {}
  ~RealKeyboard() override {
    if (break_off_) ::sigaction(SIGINT, &old_interrupt_, nullptr);
  }

  KeyPress wait_key(std::string_view keys, int limit_seconds) override {
    (void)console_.flush();
    if (limit_seconds <= 0) return {KeyWait::TimeOut};
    RawMode raw(!break_off_);
    // The seconds are counted to the nearest whole one: the limit is reached half a second early.
    const timespec start = monotonic_now();
    const long long limit_ms = static_cast<long long>(limit_seconds) * 1000 - 500;
    for (;;) {
      long long left = limit_ms - milliseconds_between(start, monotonic_now());
      if (left <= 0) return {KeyWait::TimeOut};
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::min(left, 60'000LL)));
      if (ready < 0) {
        // A resize or another handled signal: the wait goes on.
        if (errno == EINTR) {
          refresh_leave();
          continue;
        }
        return {KeyWait::EndOfInput};
      }
      if (ready == 0) continue;
      if ((p.revents & POLLNVAL) != 0) return {KeyWait::EndOfInput};
      // One byte at a time: what follows the key stays for whoever reads next.
      char byte = 0;
      ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return {KeyWait::EndOfInput};
      char key = key_of(byte);
      if (keys.find(key) != std::string_view::npos) return {KeyWait::Key, key};
    }
  }

  void delay(int milliseconds) override {
    (void)console_.flush();
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

  void break_off() override {
    if (break_off_) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGINT, &ignore, &old_interrupt_) == 0) break_off_ = true;
  }

 private:
  Console& console_;
  bool break_off_ = false;
  struct sigaction old_interrupt_ {};
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard(Console& console) { return std::make_unique<RealKeyboard>(console); }

}  // namespace common::linux_host
