// The real console and clock, seen from outside: a terminal, a pipe, no right to set the clock.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>

#include "support/process.h"

namespace {

const std::string probe = e2e::program("platform_probe");

// Runs the probe on a pseudo-terminal and returns what the terminal received.
// Empty values count as unset, so each case starts from none of the three.
std::string on_terminal(std::map<std::string, std::string> locale) {
  e2e::Run how({"console"});
  how.env = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", ""}};
  for (auto& [name, value] : locale) how.env[name] = value;
  return e2e::run_on_terminal(probe, how).out;
}

TEST(Console, TranscodesCp437OnlyOnAUtf8Terminal) {
  // Compared up to the line's end.
  const std::string utf8 = "box \u250C\u2500\u2510 \u2550\u2550 rule\r";
  const std::string raw = "box \xDA\xC4\xBF \xCD\xCD rule\r";
  struct Case {
    std::map<std::string, std::string> locale;
    bool utf8;
  };
  // en_US and nl_NL are not generated here (only C.UTF-8 is): the name decides.
  const Case cases[] = {
      {{{"LC_ALL", "C.UTF-8"}}, true},
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "nl_NL.utf8@euro"}}, true},
      {{{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "C"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_CTYPE", "nl_NL.ISO-8859-1"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "C"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    std::string shown = on_terminal(c.locale);
    const std::string& want = c.utf8 ? utf8 : raw;
    EXPECT_EQ(shown.substr(0, want.size()), want) << testing::PrintToString(c.locale);
  }
  auto piped = e2e::run(probe, e2e::Run({"console"}));
  EXPECT_EQ(piped.out, "box \xDA\xC4\xBF \xCD\xCD rule\r\n");
}

// CR, LF and CR LF are each one Enter, however they mix and wherever a read
// of standard input ends; a CR seen once must not swallow later LFs.
TEST(LineInput, MixedLineEndsThroughTheRealInput) {
  struct Case {
    const char* name;
    std::string input;
    std::string lines;
  };
  const Case cases[] = {
      {"every kind, mixed", "a\rb\nc\r\nd\n\ne\r\rf", "[a]\r\n[b]\r\n[c]\r\n[d]\r\n[]\r\n[e]\r\n[]\r\n[f]\r\n"},
      {"LFs after a lone CR", "SP\rALL\nTitel\nx\n", "[SP]\r\n[ALL]\r\n[Titel]\r\n[x]\r\n"},
      {"LF CR is two Enters", "a\n\rb\n", "[a]\r\n[]\r\n[b]\r\n"},
      {"past the limit dropped, not carried over", "abcdefgh\r\nij\n", "[abcde]\r\n[ij]\r\n"},
      {"no line end at the end", "\r\nlast", "[]\r\n[last]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Run how({"lines"});
    how.input = c.input;
    auto r = e2e::run(probe, how);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, c.lines);
  }
  // A CR at the end of one read and its LF at the start of the next.
  e2e::Run how({"lines"});
  how.prefix = {"sh", "-c", "(printf 'a\\r'; sleep 0.3; printf '\\nb\\r'; sleep 0.3; printf 'c\\n') | \"$0\" \"$@\""};
  auto r = e2e::run(probe, how);
  EXPECT_EQ(r.out, "[a]\r\n[b]\r\n[c]\r\n");
}

TEST(Console, AClosedOutputNeverLandsInADataFile) {
  for (const auto& closed : {e2e::with_stdout_closed(), e2e::with_standard_handles_closed()}) {
    SCOPED_TRACE(closed.back());
    e2e::TempDir dir;
    e2e::Run run({"guard"}, dir.path());
    run.prefix = closed;
    auto r = e2e::run(probe, run);
    EXPECT_EQ(r.code, 101);
    EXPECT_EQ(dir.read("GUARD.TXT"), "data");
  }
}

TEST(Files, AReadOnlyFileIsNotErased) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  e2e::TempDir dir;
  dir.write("inf.bak", "kept");
  dir.write("inf.old", "gone");
  std::filesystem::permissions(dir / "inf.bak", std::filesystem::perms::owner_read);
  e2e::Run how({"erase", "INF.BAK"});
  how.cwd = dir.path();
  how.prefix = e2e::as_unprivileged_reader();
  EXPECT_EQ(e2e::run(probe, how).out, "5\r\n");
  EXPECT_EQ(dir.read("inf.bak"), "kept");
  how.args = {"erase", "INF.OLD"};
  EXPECT_EQ(e2e::run(probe, how).out, "0\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"inf.bak"});
}

TEST(Clock, WithoutTheRightToSetItTheDateStaysAsItWas) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  e2e::Run how({"setdate", "1994", "12", "31"});
  // Never let a test reach the real clock: the right to set it is gone before the program starts.
  how.prefix = e2e::without_clock_right();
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
  how.prefix = e2e::without_clock_right();
  auto r = e2e::run(probe, how);
  EXPECT_EQ(r.out, "unchanged 1994-06-15\r\n");
}

// The time the real clock would be set to, seen by strace at the call that
// fails for want of the right: the date asked for at the time of day read
// before, in local time per TZ. Empty when the layer made no call.
struct SetCall {
  bool traced = false;
  std::string local;  // "YYYY-MM-DD hh:mm:ss" in TZ
};
SetCall traced_set(const std::string& tz, const std::string& now, const std::string& y, const std::string& m,
                   const std::string& d) {
  e2e::TempDir dir;
  e2e::Run how({"setdate", y, m, d}, dir.path());
  e2e::fake_time(how, now, e2e::FakeClock::Stopped);
  how.env["TZ"] = tz;
  // strace runs the probe without the right to set the clock, and the probe
  // alone gets libfaketime.
  how.prefix = e2e::without_clock_right();
  how.prefix.insert(how.prefix.end(), {"strace", "-qq", "-o", (dir / "trace").string(), "-e", "trace=clock_settime",
                                       "-E", "LD_PRELOAD=" + how.env["LD_PRELOAD"], "-E",
                                       "FAKETIME=" + how.env["FAKETIME"]});
  how.env.erase("LD_PRELOAD");
  how.env.erase("FAKETIME");
  // A sanitizer build's leak check cannot run under a tracer.
  how.env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
  auto r = e2e::run(probe, how);
  SetCall call;
  if (r.code != 0 || !dir.exists("trace")) return call;
  call.traced = true;
  std::smatch m_sec;
  std::string trace = dir.read("trace");
  if (!std::regex_search(trace, m_sec, std::regex(R"(clock_settime\(CLOCK_REALTIME, \{tv_sec=(\d+),)"))) return call;
  std::time_t t = std::stoll(m_sec[1]);
  e2e::Run show({"-d", "@" + std::to_string(t), "+%F %T"});
  show.env["TZ"] = tz;
  call.local = e2e::run("/bin/date", show).out;
  if (!call.local.empty() && call.local.back() == '\n') call.local.pop_back();
  return call;
}

TEST(Clock, SettingTheDateKeepsTheTimeOfDayAndAsksNothingItRefuses) {
  if (!e2e::have_setpriv() || !e2e::have("strace") || !e2e::have_faketime())
    GTEST_SKIP() << "setpriv, strace or libfaketime missing";
  if (!traced_set("UTC", "1994-03-05 12:34:56", "1994", "12", "31").traced) GTEST_SKIP() << "strace cannot trace here";
  struct Case {
    const char* tz;
    const char* now;
    const char* y;
    const char* m;
    const char* d;
    const char* asked;  // local time handed to clock_settime; empty: no call
  };
  const Case cases[] = {
      {"UTC", "1994-03-05 12:34:56", "1994", "12", "31", "1994-12-31 12:34:56"},
      {"UTC", "2026-01-01 00:00:00", "1980", "1", "1", "1980-01-01 00:00:00"},
      {"UTC", "2026-01-01 23:59:59", "2099", "12", "31", "2099-12-31 23:59:59"},
      {"UTC", "2026-01-01 08:00:00", "1996", "2", "29", "1996-02-29 08:00:00"},
      // Summer time to winter time and back: the clock on the wall is kept.
      {"Europe/Amsterdam", "1994-07-01 12:00:00", "1994", "12", "31", "1994-12-31 12:00:00"},
      {"Europe/Amsterdam", "1994-12-01 12:00:00", "1994", "7", "31", "1994-07-31 12:00:00"},
      {"UTC", "2026-01-01 08:00:00", "1979", "12", "31", ""},
      {"UTC", "2026-01-01 08:00:00", "2100", "1", "1", ""},
      {"UTC", "2026-01-01 08:00:00", "1994", "2", "29", ""},
      {"UTC", "2026-01-01 08:00:00", "1994", "4", "31", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " " << c.now << " -> " << c.y << "-" << c.m << "-" << c.d);
    // A 32-bit time_t (armhf) holds no date past 2038: the clock cannot be asked for one.
    if (sizeof(std::time_t) < 8 && std::string_view(c.asked) >= "2038") continue;
    auto call = traced_set(c.tz, c.now, c.y, c.m, c.d);
    EXPECT_TRUE(call.traced);
    EXPECT_EQ(call.local, c.asked);
  }
}

}  // namespace
