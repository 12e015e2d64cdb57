// The real keyboard (raw terminal, timed wait) and the full-screen display through terminfo.
#include "common/linux/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

// <term.h> defines a macro for every capability name (lines, columns, ...):
// it comes last, and capabilities are looked up by their short names only.
#include <term.h>

namespace common::linux_host {

namespace {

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

TerminalGuard guard;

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

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT};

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

// Takes over the signals that would end the process while it still has
// their default action (an ignored one stays ignored), and the exit path.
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

void refresh_leave();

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

// The terminal on standard output as terminfo describes it, looked up once
// and only when asked for: a filter that never draws never reads terminfo.
struct Terminfo {
  int height = 24;
  int width = 80;
  int colours = 0;
  bool wraps_itself = false;  // the cursor moves to the next line as soon as the last column is written
  std::string cup, csr, civis, cnorm, sgr0, bold, setaf, setab, clear, el, sc, rc, hpa;
};

std::string capability(const char* name) {
  char* s = ::tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

const Terminfo* terminfo() {
  static bool looked = false;
  static Terminfo found;
  static bool have = false;
  if (looked) return have ? &found : nullptr;
  looked = true;
  if (::isatty(STDOUT_FILENO) != 1) return nullptr;
  int status = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &status) != 0) return nullptr;
  winsize ws{};
  int r = ::tigetnum("lines");
  int c = ::tigetnum("cols");
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    r = ws.ws_row;
    c = ws.ws_col;
  }
  if (r > 0) found.height = r;
  if (c > 0) found.width = c;
  found.colours = std::max(::tigetnum("colors"), 0);
  found.wraps_itself = ::tigetflag("am") > 0 && ::tigetflag("xenl") <= 0;
  found.cup = capability("cup");
  found.csr = capability("csr");
  found.civis = capability("civis");
  found.cnorm = capability("cnorm");
  found.sgr0 = capability("sgr0");
  found.bold = capability("bold");
  found.setaf = capability("setaf");
  found.setab = capability("setab");
  found.clear = capability("clear");
  found.el = capability("el");
  found.sc = capability("sc");
  found.rc = capability("rc");
  found.hpa = capability("hpa");
  have = true;
  return &found;
}

// tputs writes through a callback without a context: it collects here.
std::string* collecting = nullptr;

int collect(int c) {
  collecting->push_back(static_cast<char>(c));
  return c;
}

// A capability with its padding worked out, and its parameters filled in.
void put(std::string& out, const std::string& cap) {
  if (cap.empty()) return;
  collecting = &out;
  ::tputs(cap.c_str(), 1, collect);
  collecting = nullptr;
}

void put(std::string& out, const std::string& cap, int a) {
  if (!cap.empty()) put(out, std::string(::tiparm(cap.c_str(), a)));
}

void put(std::string& out, const std::string& cap, int a, int b) {
  if (!cap.empty()) put(out, std::string(::tiparm(cap.c_str(), a, b)));
}

// What puts the terminal back for a terminal of `height` rows: the scrolling
// region back to the whole terminal (that homes the cursor, hence the save
// and restore around it), plain colours, cursor shown. Kept where the signal
// handler finds it; the ending signals wait while it changes.
void store_leave(const Terminfo& t, int height) {
  std::string leave;
  if (!t.csr.empty()) {
    put(leave, t.sc);
    put(leave, t.csr, 0, height - 1);
    put(leave, t.rc);
  }
  put(leave, t.sgr0);
  put(leave, t.cnorm);
  if (leave.size() > sizeof guard.leave) leave.resize(sizeof guard.leave);
  sigset_t ending, old;
  ::sigemptyset(&ending);
  for (int s : ending_signals) ::sigaddset(&ending, s);
  ::sigprocmask(SIG_BLOCK, &ending, &old);
  std::memcpy(guard.leave, leave.data(), leave.size());
  guard.leave_size = leave.size();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// After a resize the whole terminal has other rows than at the start.
void refresh_leave() {
  if (guard.resized == 0 || guard.screen == 0) return;
  guard.resized = 0;
  const Terminfo* t = terminfo();
  winsize ws{};
  if (t == nullptr || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return;
  store_leave(*t, ws.ws_row);
}

// DOS colour numbers to the terminal's (ANSI) order.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A DOS screen of 80 by 25 (or the terminal, if smaller) drawn with terminfo;
// plain text through the console when standard output is no terminal.
class RealScreen final : public Screen {
 public:
  explicit RealScreen(Console& console) : console_(console) {}
  ~RealScreen() override {
    if (term_ == nullptr || guard.screen == 0) return;
    refresh_leave();
    (void)console_.write(std::string_view(guard.leave, guard.leave_size));
    (void)console_.flush();
    guard.screen = 0;
  }

  void clear() override {
    if (!drawing()) return;
    std::string out;
    if (left_ == 1 && top_ == 1 && right_ == columns_ && bottom_ == rows_ && !term_->clear.empty()) {
      put(out, term_->clear);
    } else {
      for (int row = top_; row <= bottom_; ++row) {
        put(out, term_->cup, row - 1, left_ - 1);
        if (right_ == term_->width && !term_->el.empty())
          put(out, term_->el);
        else
          out.append(static_cast<std::size_t>(right_ - left_ + 1), ' ');
      }
    }
    put(out, term_->cup, top_ - 1, left_ - 1);
    column_ = left_;
    row_ = top_;
    send(out);
  }

  void set_colours(std::uint8_t foreground, std::uint8_t background) override {
    if (!drawing()) return;
    std::string out;
    put(out, term_->sgr0);
    int fg = ansi_colour[foreground & 7];
    bool bright = (foreground & high_intensity) != 0;
    if (term_->colours >= 16) {
      put(out, term_->setaf, bright ? fg + 8 : fg);
    } else {
      // Eight colours: high intensity is the bold form.
      if (bright) put(out, term_->bold);
      if (term_->colours >= 8) put(out, term_->setaf, fg);
    }
    if (term_->colours >= 8) put(out, term_->setab, ansi_colour[background & 7]);
    send(out);
  }

  void normal_colours() override {
    if (!drawing()) return;
    std::string out;
    put(out, term_->sgr0);
    send(out);
  }

  void window(int left, int top, int right, int bottom) override {
    if (!drawing()) {
      // Plain lines still break where the window's right edge would wrap them.
      if (left >= 1 && left <= right && right <= columns_) plain_width_ = right - left + 1;
      return;
    }
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, columns_);
    bottom = std::min(bottom, rows_);
    if (left > right || top > bottom) return;  // as DOS, an impossible window is ignored
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    std::string out;
    put(out, term_->csr, top_ - 1, bottom_ - 1);
    put(out, term_->cup, top_ - 1, left_ - 1);
    column_ = left_;
    row_ = top_;
    send(out);
  }

  void go_to(int column, int row) override {
    if (!drawing()) return;
    int c = left_ + column - 1;
    int r = top_ + row - 1;
    if (column < 1 || row < 1 || c > right_ || r > bottom_) return;
    column_ = c;
    row_ = r;
    std::string out;
    put(out, term_->cup, r - 1, c - 1);
    send(out);
  }

  std::uint16_t cursor_shape() override { return shape_; }

  void set_cursor_shape(std::uint16_t shape) override {
    shape_ = shape;
    if (!drawing()) return;
    std::string out;
    put(out, (shape & hidden_cursor_shape) != 0 ? term_->civis : term_->cnorm);
    send(out);
  }

  DosError write(std::string_view text) override {
    if (!drawing()) return write_plain(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (char ch : text) {
      auto byte = static_cast<unsigned char>(ch);
      if (ch == '\r') {
        out.push_back('\r');
        column_ = 1;
        to_left(out);
      } else if (ch == '\n') {
        // The terminal's own output processing adds a CR to a lone LF.
        out.push_back('\n');
        column_ = 1;
        to_left(out);
        row_ = std::min(row_ + 1, bottom_);
      } else if (ch == '\a') {
        out.push_back(ch);
      } else if (ch == '\b') {
        if (column_ > left_) {
          out.push_back(ch);
          --column_;
        }
      } else {
        // Other control bytes would be commands to the terminal: a file's
        // text must not drive it.
        out.push_back(byte < 32 || byte == 127 ? '?' : ch);
        if (++column_ > right_) {
          // A terminal that wraps at its last column by itself needs no line break.
          if (!(right_ == term_->width && term_->wraps_itself)) out.append("\r\n");
          column_ = 1;
          to_left(out);
          row_ = std::min(row_ + 1, bottom_);
        }
      }
    }
    return console_.write(out);
  }

 private:
  // Without a terminal the text goes out as it would stand on the screen,
  // line by line: a line that fills the window's width ends there, as the
  // screen wraps it. The break waits for the next character, so a line end
  // written right after a full line makes no empty line.
  DosError write_plain(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
      if (ch == '\r' || ch == '\n') {
        plain_column_ = 0;
      } else if (ch != '\a') {
        if (plain_column_ == plain_width_) {
          out.append("\r\n");
          plain_column_ = 0;
        }
        ++plain_column_;
      }
      out.push_back(ch);
    }
    return console_.write(out);
  }

  // Whether the terminal is drawn on; set up at the first call.
  bool drawing() {
    if (!looked_) {
      looked_ = true;
      term_ = terminfo();
      // A terminal that cannot place the cursor (TERM=dumb, an editor's
      // shell buffer) cannot show a screen: it gets the plain lines.
      if (term_ != nullptr && term_->cup.empty()) term_ = nullptr;
      if (term_ != nullptr) start();
    }
    return term_ != nullptr;
  }

  void start() {
    columns_ = std::min(term_->width, 80);
    rows_ = std::min(term_->height, 25);
    right_ = columns_;
    bottom_ = rows_;
    arm_guard();
    store_leave(*term_, term_->height);
    guard.screen = 1;
  }

  void to_left(std::string& out) {
    if (left_ > 1) {
      if (!term_->hpa.empty())
        put(out, term_->hpa, left_ - 1);
      else
        put(out, term_->cup, row_ - 1, left_ - 1);
    }
    column_ = left_;
  }

  void send(const std::string& out) { (void)console_.write(out); }

  Console& console_;
  const Terminfo* term_ = nullptr;
  bool looked_ = false;
  int columns_ = 80, rows_ = 25;
  int plain_width_ = 80, plain_column_ = 0;
  int left_ = 1, top_ = 1, right_ = 80, bottom_ = 25;
  int column_ = 1, row_ = 1;
  std::uint16_t shape_ = normal_cursor_shape;
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard(Console& console) { return std::make_unique<RealKeyboard>(console); }

std::unique_ptr<Screen> make_screen(Console& console) { return std::make_unique<RealScreen>(console); }

std::string terminal_clear() {
  const Terminfo* t = terminfo();
  std::string out;
  if (t != nullptr) put(out, t->clear);
  return out;
}

}  // namespace common::linux_host
