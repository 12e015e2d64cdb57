// What puts the terminal back when the keyboard or the screen leaves it changed,
// at the end or at a signal that ends the process.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace common::linux_host {

// What the terminal needs back if the process ends in the middle: written
// from a signal handler too, so plain storage and async-signal-safe calls only.
struct TerminalGuard {
  volatile std::sig_atomic_t raw = 0;     // standard input is in raw mode
  termios saved{};                        // its modes before that
  volatile std::sig_atomic_t screen = 0;  // the full-screen display is in use
  char leave[256] = {};                   // what puts the terminal back
  std::size_t leave_size = 0;
  volatile std::sig_atomic_t resized = 0;  // the window changed size since `leave` was made
  bool armed = false;
};

extern TerminalGuard guard;

// The signals that would end the process and that put the terminal back first.
inline constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT};

// Takes over the ending signals while they still have their default action
// (an ignored one stays ignored), and the exit path; notes resizes. Once.
void arm_guard();

// After a resize, what puts the terminal back is made anew for its rows
// (defined with the screen, which knows the terminal).
void refresh_leave();

}  // namespace common::linux_host
