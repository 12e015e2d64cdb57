// DESCLINK's label time: local DOS time to seconds since 1970, zone from TZ.
#include <gtest/gtest.h>

#include "desclink/unix_time.h"
#include "support/fake_platform.h"

namespace {

using desclink::tz_hours;
using desclink::unix_time;

// A TZ value counts only when the whole string, in any case, is a name the table holds; an unset,
// empty or other value gives 0. The result is in hours east of UTC, so its sign is the reverse of
// the one in TZ: "EST05" gives -5, "est05edt" -6 and "CET-1" 1.
TEST(TzHours, NamesOfTheTableOnlyWholeAndInAnyCase) {
  struct Case {
    std::optional<std::string_view> tz;
    int hours;
  };
  const Case cases[] = {
      {std::nullopt, 0}, {"", 0},          {"EST05", -5},     {"est05edt", -6},   {"CST06", -6},
      {"CST06CDT", -7},  {"MST07", -7},    {"MST07MDT", -8},  {"PST08", -8},      {"PST08PDT", -9},
      {"YST09", -9},     {"AST10", -10},   {"BST11", -11},    {"cet-1", 1},       {"CET-01", 1},
      {"EST-10", 10},    {"WST-8", 8},     {"WST-08", 8},     {"CET-1 ", 0},      {" CET-1", 0},
      {"CET-1CEST", 0},  {"CET", 0},       {"Europe/Amsterdam", 0}, {"EST05\r", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz ? std::string(*c.tz) : "unset");
    EXPECT_EQ(tz_hours(c.tz), c.hours);
  }
}

// The zone's hours are taken off the local time, in 32 bits that wrap: 15 June 1994 12:30:40
// counts 771683440 as it stands, and one hour east makes it 771679840. As 2100 counts as a leap
// year, 1 March 2100 comes out 86400 above the true calendar's count.
TEST(UnixTime, KnownInstantsAndTheCalendarWithoutCenturyRule) {
  struct Case {
    const char* name;
    std::uint16_t y, mo, d, h, mi, s;
    std::int8_t zone;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"the epoch", 1970, 1, 1, 0, 0, 0, 0, 0u},
      {"1980", 1980, 1, 1, 0, 0, 0, 0, 315532800u},
      {"summer 1994 in CET", 1994, 6, 15, 12, 30, 40, 1, 771679840u},
      {"leap day 1996 in EST", 1996, 2, 29, 23, 59, 58, -5, 825656398u},
      {"March 2000 ten hours east", 2000, 3, 1, 0, 0, 0, 10, 951832800u},
      {"2100 counted as a leap year", 2100, 3, 1, 0, 0, 0, 0, 4107628800u},
      // With 2100 a leap year the count runs out a day before the calendar's 7 February.
      {"the last second before the wrap", 2106, 2, 6, 6, 28, 15, 0, 4294967295u},
      {"the wrap through 0", 2106, 2, 6, 6, 28, 16, 0, 0u},
      {"a day past the wrap", 2106, 2, 7, 6, 28, 15, 0, 86399u},
      {"west of UTC before the epoch wraps too", 1970, 1, 1, 0, 0, 0, 1, 4294963696u},
      {"eleven hours west adds 39600", 1970, 1, 1, 0, 0, 0, -11, 39600u},
      {"day and month 0 add nothing", 1971, 0, 0, 1, 0, 0, 0, 31536000u + 3600u},
      {"a month past December adds one year of months", 1981, 15, 1, 0, 0, 0, 0, 347155200u + 365u * 86400u},
      {"a year before 1970 adds no years", 1960, 1, 2, 0, 0, 0, 0, 86400u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unix_time(c.y, c.mo, c.d, c.h, c.mi, c.s, c.zone), c.expected);
  }
}

TEST(UnixTime, ReadsTzAtEveryCall) {
  fake::FakeEnvironment env;
  const common::DosDateTime summer{{1994, 7, 1, 5}, {12, 0, 0, 0}};
  const common::DosDateTime winter{{1994, 1, 1, 6}, {12, 0, 0, 0}};
  // Taken before TZ is set, these are the counts that the later ones are compared with.
  const std::uint32_t plain_summer = unix_time(env, summer), plain_winter = unix_time(env, winter);
  env.vars["TZ"] = "EST05EDT";
  // EST05EDT is 6 hours west, 6 * 3600 = 21600, in July and in January alike: the date does not
  // switch daylight time on or off.
  EXPECT_EQ(unix_time(env, summer), plain_summer + 21600);
  EXPECT_EQ(unix_time(env, winter), plain_winter + 21600);
  env.vars["TZ"] = "CET-1";
  EXPECT_EQ(unix_time(env, summer), plain_summer - 3600);
}

}  // namespace
