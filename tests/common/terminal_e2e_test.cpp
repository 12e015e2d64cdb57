// The real keyboard and full-screen display on a pseudo-terminal, and the same through pipes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string probe = e2e::program("platform_probe");

// The probe on a terminal of 80 by 25, as xterm.
e2e::Run xterm(std::vector<std::string> args, const char* locale = "C") {
  e2e::Run how(std::move(args));
  how.env = {{"TERM", "xterm"}, {"LC_ALL", locale}};
  return how;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(KeyWait, EnterEndsTheWaitInRawModeAndTheModesComeBack) {
  e2e::Terminal t(probe, xterm({"wait", "60"}));
  ASSERT_EQ(t.modes_at_start(), tcflag_t(ICANON | ECHO));
  ASSERT_TRUE(t.read_until("<Enter>"));
  // Raw while it waits: the wait is set up right after the prompt.
  auto start = Clock::now();
  while (t.modes() != 0 && seconds_since(start) < 5) ::usleep(10000);
  EXPECT_EQ(t.modes(), 0u);
  t.type("x");  // swallowed
  t.type("\r");
  int status = t.finish();
  EXPECT_LT(seconds_since(start), 5.0);
  EXPECT_EQ(t.out().find("x"), std::string::npos);
  EXPECT_NE(t.out().find("key 0D"), std::string::npos) << t.out();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(t.modes(), tcflag_t(ICANON | ECHO));
}

TEST(KeyWait, WithoutEnterTheLimitEndsItHalfASecondEarly) {
  e2e::Terminal t(probe, xterm({"wait", "2"}));
  ASSERT_TRUE(t.read_until("<Enter>"));
  auto start = Clock::now();
  t.type("a");
  int status = t.finish();
  double took = seconds_since(start);
  EXPECT_GT(took, 1.3);
  EXPECT_LT(took, 3.0);
  EXPECT_NE(t.out().find("timeout"), std::string::npos) << t.out();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(t.modes(), tcflag_t(ICANON | ECHO));
}

TEST(KeyWait, FromAPipeLfIsEnterAndTheEndOfInputEndsTheWaitAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> input;
    std::string expected;
  };
  const Case cases[] = {
      {"lf after other keys", "ab\nrest", "<Enter>\r\nkey 0D\r\n"},
      {"cr", "\r", "<Enter>\r\nkey 0D\r\n"},
      {"no enter before the end", "abc", "<Enter>\r\nend\r\n"},
      {"no input at all", std::nullopt, "<Enter>\r\nend\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Run how({"wait", "60"});
    how.input = c.input;
    auto start = Clock::now();
    auto r = e2e::run(probe, how);
    EXPECT_LT(seconds_since(start), 5.0);
    EXPECT_EQ(r.out, c.expected);
  }
  auto r = e2e::run(probe, e2e::Run({"wait", "0"}));
  EXPECT_EQ(r.out, "<Enter>\r\ntimeout\r\n");
}

const std::string rule(80, '\xC4');

TEST(Screen, ThroughAPipeTheTextIsPlainCrLfLines) {
  auto r = e2e::run(probe, e2e::Run({"screen"}));
  // The title row is 80 columns wide: the rule wraps after 75 of its characters.
  std::string expected = "TITLE" + rule.substr(0, 75) + "\r\n" + rule.substr(75) + "\r\n";
  for (int i = 1; i <= 30; ++i) expected += "line " + std::to_string(i) + "\r\n";
  expected += "from a file \x1b[2J\r\n";
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, expected);
}

// xterm's sequences, as terminfo gives them.
const std::string hide = "\x1b[?25l";
const std::string show = "\x1b[?12l\x1b[?25h";
const std::string window_rows = "\x1b[4;24r";
const std::string whole_screen = "\x1b[1;25r";

TEST(Screen, OnATerminalItDrawsWithTerminfoAndLeavesTheTerminalUsable) {
  e2e::Terminal t(probe, xterm({"screen"}));
  int status = t.finish();
  const std::string& o = t.out();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(o.find(hide), 0u);
  EXPECT_NE(o.find("\x1b[H\x1b[2J"), std::string::npos);  // clear
  // White on blue is bold white (eight colours) on blue.
  EXPECT_NE(o.find("\x1b[1m\x1b[37m\x1b[44mTITLE"), std::string::npos);
  // The rule wraps at column 80 as on a DOS screen, then the line ends.
  EXPECT_NE(o.find("\x1b[40m" + rule.substr(0, 75) + "\r\n" + rule.substr(0, 5) + "\r\n"), std::string::npos);
  // The window: its rows as the scrolling region, the cursor at its top left.
  std::size_t w = o.find(window_rows + "\x1b[4;1H");
  ASSERT_NE(w, std::string::npos);
  EXPECT_NE(o.find("line 30\r\n", w), std::string::npos);
  // Control bytes in the text are shown, never obeyed.
  EXPECT_NE(o.find("from a file ?[2J\r\n"), std::string::npos);
  // At the end: the whole screen scrolls again, cursor where it was, colours plain, cursor shown.
  EXPECT_NE(o.find("\x1b" "7" + whole_screen + "\x1b" "8", o.rfind("from a file")), std::string::npos);
  EXPECT_EQ(o.substr(o.size() - show.size()), show);
}

// The DOS screen stays 80 columns wide on a wider terminal: a full row
// breaks at column 80, not at the terminal's edge.
TEST(Screen, AWiderTerminalStillGetsAnEightyColumnScreen) {
  e2e::Terminal t(probe, xterm({"screen"}), {25, 132});
  t.finish();
  const std::string& o = t.out();
  EXPECT_NE(o.find("TITLE\x1b(B\x1b[m\x1b[1m\x1b[37m\x1b[40m" + rule.substr(0, 75) + "\r\n" + rule.substr(0, 5) + "\r\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find(window_rows + "\x1b[4;1Hline 1\r\n"), std::string::npos);
}

// A terminal with automatic margins but without xenl moves to the next row
// by itself once the last column is written: a line break of ours there
// would leave an empty row. "ansi" is such a terminal (and has no csr).
TEST(Screen, ATerminalThatWrapsByItselfGetsNoLineBreakAtTheEdge) {
  e2e::Run how({"screen"});
  how.env = {{"TERM", "ansi"}, {"LC_ALL", "C"}};
  e2e::Terminal t(probe, how);
  t.finish();
  const std::string& o = t.out();
  EXPECT_NE(o.find("TITLE\x1b[0;10m\x1b[1m\x1b[37m\x1b[40m" + rule + "\r\n\x1b[0;10m"), std::string::npos) << o;
}

// Plain colours come before the clear, so the cleared screen takes the
// terminal's own background rather than whatever colour was set last.
TEST(Screen, TheColoursAreResetBeforeTheClear) {
  for (const char* term : {"xterm", "ansi"}) {
    SCOPED_TRACE(term);
    e2e::Run how({"screen"});
    how.env = {{"TERM", term}, {"LC_ALL", "C"}};
    e2e::Terminal t(probe, how);
    t.finish();
    const std::string sgr0 = std::string_view(term) == "xterm" ? "\x1b(B\x1b[m" : "\x1b[0;10m";
    const std::string clear = std::string_view(term) == "xterm" ? "\x1b[H\x1b[2J" : "\x1b[H\x1b[J";
    EXPECT_NE(t.out().find(sgr0 + clear), std::string::npos) << t.out();
  }
}

TEST(Screen, OnAUtf8TerminalTheTextIsTranscodedAndTheSequencesKept) {
  e2e::Terminal t(probe, xterm({"screen"}, "C.UTF-8"));
  t.finish();
  EXPECT_NE(t.out().find("\x1b[40m\u2500\u2500"), std::string::npos);
  EXPECT_NE(t.out().find(window_rows), std::string::npos);
  EXPECT_EQ(t.out().find('\xC4'), std::string::npos);
}

TEST(Screen, ASignalMidWaitLeavesTheTerminalUsableAndCtrlBreakIsOff) {
  e2e::Terminal t(probe, xterm({"screen", "hold"}));
  ASSERT_TRUE(t.read_until("<Enter>"));
  auto start = Clock::now();
  while (t.modes() != 0 && seconds_since(start) < 5) ::usleep(10000);
  ASSERT_EQ(t.modes(), 0u);
  t.signal(SIGINT);  // ignored: Ctrl-Break is off
  ::usleep(200000);
  EXPECT_TRUE(t.alive());
  // A resize first: the whole terminal is then 30 rows.
  t.resize({30, 80});
  ::usleep(200000);
  EXPECT_TRUE(t.alive());
  std::size_t shown = t.out().size();
  t.signal(SIGTERM);
  int status = t.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  std::string after = t.out().substr(shown);
  EXPECT_NE(after.find("\x1b[1;30r"), std::string::npos) << after;
  EXPECT_NE(after.find(show), std::string::npos);
  EXPECT_EQ(t.modes(), tcflag_t(ICANON | ECHO));
}

}  // namespace
