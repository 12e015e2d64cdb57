// DAYSTAMP as FBB starts it: the built program, never with the right to set the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <sstream>

#include "expected.h"
#include "support/process.h"

namespace {

const std::string exe = e2e::program("daystamp");

// Whether a program started behind e2e::without_clock_right() really holds no CAP_SYS_TIME,
// in any of its capability sets.
bool clock_right_gone() {
  e2e::Run how({"/proc/self/status"});
  how.prefix = e2e::without_clock_right();
  auto r = e2e::run("/bin/cat", how);
  if (r.code != 0) return false;
  std::istringstream lines(r.out);
  int sets = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Cap", 0) != 0 || line.size() < 8) continue;
    std::uint64_t caps = std::stoull(line.substr(7), nullptr, 16);
    if (caps >> 25 & 1) return false;  // CAP_SYS_TIME
    ++sets;
  }
  return sets >= 4;
}

// Every run drops CAP_SYS_TIME before the program starts, so the machine's
// clock cannot change; libfaketime sets the date the program reads.
e2e::Outcome day(std::vector<std::string> args, const std::string& now = "1994-06-15 12:00:00",
                 std::vector<std::string> wrap = {}, const std::map<std::string, std::string>& env = {}) {
  e2e::TempDir dir;
  e2e::Run how{std::move(args), dir.path()};
  how.prefix = e2e::without_clock_right();
  e2e::fake_time(how, now);
  for (const auto& [name, value] : env) how.env[name] = value;
  how.prefix.insert(how.prefix.end(), wrap.begin(), wrap.end());
  auto r = e2e::run(exe, how);
  EXPECT_TRUE(dir.names().empty()) << "no file is written";
  return r;
}

class DaystampE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::have_setpriv() || !e2e::have_faketime()) GTEST_SKIP() << "setpriv or libfaketime missing";
    static const bool safe = clock_right_gone();
    ASSERT_TRUE(safe) << "setpriv does not take CAP_SYS_TIME away: DAYSTAMP is not run";
  }
};

const std::string head = daystamp_expected::head("15/06/94");

TEST_F(DaystampE2e, MessagesAsFbbStartsIt) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD\r\n"},
      {{"PA3ABC-0", "0", "0", "3"}, "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "\r"}, "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "31/2/94\r"}, "Date is in an improper format!\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "1/1/1994\r"}, "There is an error in the month (/1)\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "05/07/\xb0z\r"}, "There is an error in the year (\xb0z)\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "15/13/94\r"}, "Month out of range!\r\n"},
      {{"PA3ABC-0", "1", "0", "3", "-1/12/94", "x\r"}, "Day out of range!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = day(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, head + c.message);
  }
}

TEST_F(DaystampE2e, WithoutTheRightToSetTheClockTheDateStaysAsItWasAndTheUserIsToldSo) {
  std::time_t before = std::time(nullptr);
  // A date the clock would take, one it refuses (1 January 1900) and one past a 30-day month's end.
  for (const char* word : {"941231\r", "01/01/00\r", "31/04/94\r"}) {
    SCOPED_TRACE(word);
    auto r = day({"PA3ABC-0", "1", "0", "3", word});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, head + daystamp_expected::not_set("15/06/94"));
  }
  std::time_t now = std::time(nullptr);
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 600) << "the machine's clock moved";
}

TEST_F(DaystampE2e, TheDateShownComesFromTheClock) {
  const std::string usage = "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD\r\n";
  EXPECT_EQ(day({}, "2000-01-01 00:00:30").out, daystamp_expected::head("01/01/00") + usage);
  EXPECT_EQ(day({}, "2031-10-09 23:59:00").out, daystamp_expected::head("09/10/31") + usage);
  // The local date per TZ: 23:30 UTC on 5 March 1994 is already the 6th in Amsterdam.
  const std::map<std::string, std::string> utc_seconds = {{"FAKETIME_FMT", "%s"}};
  auto at = [&](const char* tz) {
    auto env = utc_seconds;
    env["TZ"] = tz;
    return day({}, "762910200", {}, env).out;
  };
  EXPECT_EQ(at("UTC"), daystamp_expected::head("05/03/94") + usage);
  EXPECT_EQ(at("Europe/Amsterdam"), daystamp_expected::head("06/03/94") + usage);
}

TEST_F(DaystampE2e, AClosedStandardOutputStillEndsWithZero) {
  auto r = day({"PA3ABC-0", "1", "0", "3", "941231"}, "1994-06-15 12:00:00", e2e::with_stdout_closed());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
}

}  // namespace
