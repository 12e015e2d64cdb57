// Calendar rules of the clock: what DOS refuses to set.
#include <gtest/gtest.h>

#include "common/platform.h"
#include "support/fake_platform.h"

namespace {

TEST(Clock, DosRefusesDatesOutsideItsRange) {
  struct Case {
    int y, m, d;
    bool ok;
  };
  const Case cases[] = {
      {1994, 12, 31, true}, {1980, 1, 1, true},  {2099, 12, 31, true}, {1979, 12, 31, false},
      {2100, 1, 1, false},  {1994, 2, 29, false}, {1996, 2, 29, true}, {2000, 2, 29, true},
      {1994, 4, 31, false}, {1994, 13, 1, false}, {1994, 0, 1, false}, {1994, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(common::dos_accepts_date(c.y, c.m, c.d), c.ok);
  }
}

// Each month's own last day is a date and the day after it is not; the
// lengths are written out here, not taken from the table under test.
TEST(Clock, EveryMonthEndsOnItsLastDay) {
  const int length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {1994, 1996, 2000}) {
    for (int month = 1; month <= 12; ++month) {
      const int last = length[month - 1] + (month == 2 && year != 1994 ? 1 : 0);
      SCOPED_TRACE(testing::Message() << year << "-" << month);
      EXPECT_TRUE(common::dos_accepts_date(year, month, last));
      EXPECT_FALSE(common::dos_accepts_date(year, month, last + 1));
      EXPECT_EQ(common::days_in_month(year, month), last);
    }
  }
}

TEST(Clock, FakeClockKeepsARefusedDate) {
  fake::FakeClock clock;
  clock.set(1994, 3, 5);
  EXPECT_FALSE(clock.set_date(1994, 2, 31));
  EXPECT_EQ(clock.today().day, 5);
  EXPECT_TRUE(clock.set_date(1994, 12, 31));
  EXPECT_EQ(clock.today(), (common::DosDate{1994, 12, 31, 6}));  // a Saturday
}

}  // namespace
