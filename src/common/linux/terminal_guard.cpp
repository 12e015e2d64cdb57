// What puts the terminal back at the end or at a signal that ends the process.
#include "common/linux/terminal_guard.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace common::linux_host {

TerminalGuard guard;

namespace {

void restore_terminal() {
  if (guard.raw != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &guard.saved);
    guard.raw = 0;
  }
  if (guard.screen != 0) {
    const char* p = guard.leave;
    std::size_t left = guard.leave_size;
    while (left > 0) {
      ssize_t n = ::write(STDOUT_FILENO, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    guard.screen = 0;
  }
}

void on_ending_signal(int signal_number) {
  int saved_errno = errno;
  restore_terminal();
  // Then the signal does what it would have done: the process ends by it.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(signal_number, &dfl, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

void on_resize(int) { guard.resized = 1; }

}  // namespace

// A resize is noted, so that what puts the terminal back covers all of it.
void arm_guard() {
  if (guard.armed) return;
  guard.armed = true;
  struct sigaction old_resize {};
  if (::sigaction(SIGWINCH, nullptr, &old_resize) == 0 && old_resize.sa_handler == SIG_DFL) {
    struct sigaction act {};
    act.sa_handler = on_resize;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &act, nullptr);
  }
  for (int s : ending_signals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = on_ending_signal;
    ::sigemptyset(&act.sa_mask);
    for (int t : ending_signals) ::sigaddset(&act.sa_mask, t);
    ::sigaction(s, &act, nullptr);
  }
  std::atexit(restore_terminal);
}

}  // namespace common::linux_host
