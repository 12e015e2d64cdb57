// What the platform interfaces share in every implementation: the console's
// line end and the calendar facts of the clocks, real and fake.
#include "common/platform.h"

namespace common {

DosError Console::write_line(std::string_view bytes) {
  DosError e = write(bytes);
  if (failed(e)) return e;
  return write("\r\n");
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool dos_accepts_date(int year, int month, int day) {
  return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

int day_of_week(int year, int month, int day) {
  // Sakamoto's method; 0 is Sunday.
  static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

}  // namespace common
