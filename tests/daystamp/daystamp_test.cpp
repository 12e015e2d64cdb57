// DAYSTAMP in process, on the fake clock: what it prints and the date it leaves.
#include <gtest/gtest.h>

#include "common/run_frame.h"
#include "daystamp/daystamp.h"
#include "expected.h"
#include "support/fake_platform.h"

namespace {

constexpr const char* fbb = "PA3ABC-0 1 0 3 ";  // the four words FBB puts first

using daystamp_expected::after;
using daystamp_expected::head;
using daystamp_expected::not_set;

struct Outcome {
  int code;
  std::string out;
  common::DosDate date;
};

Outcome run(std::string_view words, int y = 1994, int m = 3, int d = 5) {
  fake::FakePlatform os;
  os.clock.set(y, m, d);
  int code = os.run(daystamp::run, daystamp::frame, words);
  return {code, os.console.out, os.clock.date};
}

TEST(Daystamp, SetsTheDateInEitherForm) {
  struct Case {
    std::string word;
    int y, m, d;
  };
  const Case cases[] = {
      {"31/12/94", 1994, 12, 31}, {"941231", 1994, 12, 31}, {"31-12-94", 1994, 12, 31},
      {"31.12.94", 1994, 12, 31}, {"05/+7/94", 1994, 7, 5},  {"05/$A/94", 1994, 10, 5},
      {"29/02/96", 1996, 2, 29},  {"800101", 1980, 1, 1},    {"99$C$1", 1999, 12, 1},
      {"01/01/99", 1999, 1, 1},   {"9901+1", 1999, 1, 1},    {"05/03/94", 1994, 3, 5},  // today: set all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    auto r = run(fbb + c.word);
    EXPECT_EQ(r.code, 0);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%02d/%02d/%02d", c.d, c.m, c.y % 100);
    EXPECT_EQ(r.out, head("05/03/94") + after(shown));
    EXPECT_EQ(r.date, (common::DosDate{static_cast<std::uint16_t>(c.y), static_cast<std::uint8_t>(c.m),
                                       static_cast<std::uint8_t>(c.d),
                                       static_cast<std::uint8_t>(common::day_of_week(c.y, c.m, c.d))}));
  }
}

TEST(Daystamp, ADateTheClockDoesNotTakeLeavesItAsItWasAndSaysSo) {
  // Two-digit years are 1900 to 1999 with no window; the clock holds 1980 on.
  for (const char* word : {"01/01/00", "000101", "31/12/79", "31/04/94", "31/02/94", "29/02/94", "30/02/00"}) {
    SCOPED_TRACE(word);
    auto r = run(std::string(fbb) + word);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, head("05/03/94") + not_set("05/03/94"));
    EXPECT_EQ(r.date, (common::DosDate{1994, 3, 5, 6}));
  }
  // Without the right to set the clock: the same, for a date it would take,
  // and for today's own date too.
  for (const char* word : {"31/12/94", "05/03/94"}) {
    SCOPED_TRACE(word);
    fake::FakePlatform os;
    os.clock.set(1994, 3, 5);
    os.clock.refuse_set = true;
    EXPECT_EQ(os.run(daystamp::run, daystamp::frame, std::string(fbb) + word), 0);
    EXPECT_EQ(os.console.out, head("05/03/94") + not_set("05/03/94"));
  }
}

TEST(Daystamp, BadDatesAreNamedAndChangeNothing) {
  struct Case {
    std::string words;
    std::string message;
  };
  const Case cases[] = {
      {"", "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD"},
      {"PA3ABC-0 1 0 3", "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD"},
      {"PA3ABC-0 1 0 3 \r", "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD"},  // FBB's empty line
      {"31/12/94", "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD"},            // the date must be the fifth word
      {"PA3ABC-0 1 0 3 31/2/94", "Date is in an improper format!"},
      {"PA3ABC-0 1 0 3 31/12/1994", "Date is in an improper format!"},
      {"PA3ABC-0 1 0 3 9412", "Date is in an improper format!"},
      {"PA3ABC-0 1 0 3 " + std::string(100000, '1'), "Date is in an improper format!"},
      // Eight characters: the month is "/1".
      {"PA3ABC-0 1 0 3 1/1/1994", "There is an error in the month (/1)"},
      // Six characters: year "1/", month "1/", day "94"; the month is read first.
      {"PA3ABC-0 1 0 3 1/1/94", "There is an error in the month (1/)"},
      {"PA3ABC-0 1 0 3 05/7a/94", "There is an error in the month (7a)"},
      {"PA3ABC-0 1 0 3 xx/yy/zz", "There is an error in the month (yy)"},
      {"PA3ABC-0 1 0 3 5a/07/94", "There is an error in the day (5a)"},
      {"PA3ABC-0 1 0 3 05/07/9.", "There is an error in the year (9.)"},
      {"PA3ABC-0 1 0 3 05/07/$G", "There is an error in the year ($G)"},
      {"PA3ABC-0 1 0 3 05/ 7/94", "Date is in an improper format!"},  // a blank ends the word
      {"PA3ABC-0 1 0 3 05/$x/94", "There is an error in the month ($x)"},
      {"PA3ABC-0 1 0 3 05/\xff\x01/94", "Date is in an improper format!"},  // the control byte splits the word
      {"PA3ABC-0 1 0 3 05/\xff\xfe/94", "There is an error in the month (\xff\xfe)"},
      {"PA3ABC-0 1 0 3 15/13/94", "Month out of range!"},
      {"PA3ABC-0 1 0 3 15/00/94", "Month out of range!"},
      {"PA3ABC-0 1 0 3 15/-1/94", "Month out of range!"},
      {"PA3ABC-0 1 0 3 15/-0/94", "Month out of range!"},
      {"PA3ABC-0 1 0 3 32/12/94", "Day out of range!"},
      {"PA3ABC-0 1 0 3 -1/12/94", "Day out of range!"},
      {"PA3ABC-0 1 0 3 00/12/94", "Day out of range!"},
      {"PA3ABC-0 1 0 3 01/12/-1", "Year out of range!"},
      // The first failing field in the order month, day, year.
      {"PA3ABC-0 1 0 3 32/13/-1", "Month out of range!"},
      {"PA3ABC-0 1 0 3 32/12/-1", "Day out of range!"},
      {"PA3ABC-0 1 0 3 5a/7a/9a", "There is an error in the month (7a)"},
      {"PA3ABC-0 1 0 3 5a/07/9a", "There is an error in the day (5a)"},
      // A bad field beats a range failure of a field read before it.
      {"PA3ABC-0 1 0 3 32/12/9a", "There is an error in the year (9a)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.substr(0, 40));
    auto r = run(c.words);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, head("05/03/94") + c.message + "\r\n");
    EXPECT_EQ(r.date, (common::DosDate{1994, 3, 5, 6}));
  }
}

TEST(Daystamp, WordsAfterTheFifthAreIgnored) {
  auto r = run("PA3ABC-0 1 0 3 31/12/94 and more\r");
  EXPECT_EQ(r.out, head("05/03/94") + after("31/12/94"));
  // The first four words are FBB's, whatever they hold.
  r = run("x y z w 941231");
  EXPECT_EQ(r.out, head("05/03/94") + after("31/12/94"));
}

TEST(Daystamp, ShowsTheDateAsDayMonthAndTheYearsLastTwoDigits) {
  struct Case {
    common::DosDate date;
    const char* shown;
  };
  const Case cases[] = {
      {{1994, 3, 5, 6}, "05/03/94"},   {{2000, 1, 1, 6}, "01/01/00"},
      {{2024, 11, 23, 6}, "23/11/24"}, {{1999, 12, 31, 5}, "31/12/99"},
      {{2107, 10, 10, 0}, "10/10/07"},
  };
  for (const auto& c : cases) EXPECT_EQ(daystamp::show_date(c.date), c.shown);
}

TEST(Daystamp, OutputThatCannotBeWrittenStillSetsTheDateAndEndsWithZero) {
  for (std::size_t after_bytes : {std::size_t{0}, std::size_t{40}}) {
    fake::FakePlatform os;
    os.clock.set(1994, 3, 5);
    os.console.fail_after(after_bytes);
    int code = os.run(daystamp::run, daystamp::frame, std::string(fbb) + "941231");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(os.clock.date.day, 31);
  }
}

}  // namespace
