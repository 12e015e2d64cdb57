// The real console and clock, seen from outside: a terminal, a pipe, no right to set the clock.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "support/process.h"

namespace {

const std::string probe = e2e::program("platform_probe");

// Runs the probe on a pseudo-terminal and returns what the terminal received.
std::string on_terminal(const char* locale) {
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::setenv("LC_ALL", locale, 1);
    ::execl(probe.c_str(), probe.c_str(), "console", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string out;
  char buf[256];
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return out;
}

TEST(Console, TranscodesCp437OnlyOnAUtf8Terminal) {
  // The terminal's own output processing may turn CR LF into CR CR LF; compare the text before it.
  const std::string utf8 = "box \u250C\u2500\u2510 \u2550\u2550 rule\r";
  const std::string raw = "box \xDA\xC4\xBF \xCD\xCD rule\r";
  EXPECT_EQ(on_terminal("C.UTF-8").substr(0, utf8.size()), utf8);
  EXPECT_EQ(on_terminal("C").substr(0, raw.size()), raw);
  auto piped = e2e::run(probe, e2e::Run({"console"}));
  EXPECT_EQ(piped.out, "box \xDA\xC4\xBF \xCD\xCD rule\r\n");
}

TEST(Console, AClosedOutputNeverLandsInADataFile) {
  for (const char* how : {"exec \"$0\" guard >&-", "exec \"$0\" guard <&- >&- 2>&-"}) {
    SCOPED_TRACE(how);
    e2e::TempDir dir;
    e2e::Run run({}, dir.path());
    run.prefix = {"sh", "-c", how};
    auto r = e2e::run(probe, run);
    EXPECT_EQ(r.code, 101);
    EXPECT_EQ(dir.read("GUARD.TXT"), "data");
  }
}

TEST(Files, AReadOnlyFileIsNotErased) {
  if (!e2e::have("setpriv")) GTEST_SKIP() << "setpriv missing";
  e2e::TempDir dir;
  dir.write("inf.bak", "kept");
  dir.write("inf.old", "gone");
  std::filesystem::permissions(dir / "inf.bak", std::filesystem::perms::owner_read);
  e2e::Run how({"erase", "INF.BAK"});
  how.cwd = dir.path();
  how.prefix = {"setpriv", "--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search"};
  EXPECT_EQ(e2e::run(probe, how).out, "5\r\n");
  EXPECT_EQ(dir.read("inf.bak"), "kept");
  how.args = {"erase", "INF.OLD"};
  EXPECT_EQ(e2e::run(probe, how).out, "0\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"inf.bak"});
}

TEST(Clock, WithoutTheRightToSetItTheDateStaysAsItWas) {
  if (!e2e::have("setpriv")) GTEST_SKIP() << "setpriv missing";
  e2e::Run how({"setdate", "1994", "12", "31"});
  // Never let a test reach the real clock: the right to set it is gone before the program starts.
  how.prefix = {"setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time", "--"};
  std::time_t before = std::time(nullptr);
  auto r = e2e::run(probe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, 10), "unchanged ");
  EXPECT_GE(std::time(nullptr), before);

  how.args = {"setdate", "2100", "1", "1"};  // refused by the layer itself
  r = e2e::run(probe, how);
  EXPECT_EQ(r.out.substr(0, 10), "unchanged ");
}

TEST(Clock, FakeTimeReachesTheProgram) {
  if (!e2e::have_faketime()) GTEST_SKIP() << "libfaketime missing";
  e2e::Run how({"setdate", "2100", "1", "1"});
  e2e::fake_time(how, "1994-06-15 12:00:00");
  how.prefix = {"setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time", "--"};
  auto r = e2e::run(probe, how);
  EXPECT_EQ(r.out, "unchanged 1994-06-15\r\n");
}

}  // namespace
