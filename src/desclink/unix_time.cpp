// DESCLINK: a file's local DOS time as seconds since 1970, zone from TZ.
#include "desclink/unix_time.h"

#include <array>
#include <string>

#include "common/words.h"

namespace desclink {

namespace {

// Builds a 32-bit count of seconds from a local date and time by summing the whole years, months
// and days gone by and correcting for the zone. The overload that takes an environment gets the
// hours from TZ through tz_hours and passes them to the arithmetic one. Fields are not
// range-checked: an hour of 25 simply carries into the next day.
constexpr std::uint32_t seconds_per_minute = 60;
constexpr std::uint32_t seconds_per_hour = 3600;
constexpr std::uint32_t seconds_per_day = 86400;
constexpr std::uint32_t seconds_per_year = 31536000;
constexpr std::uint32_t seconds_per_leap_year = 31622400;

struct Zone {
  std::string_view name;
  std::int8_t hours;
};

// A name with a daylight-saving part counts one hour further west, all year.
constexpr std::array<Zone, 16> zones = {{
    {"EST05", -5},  {"EST05EDT", -6}, {"CST06", -6},  {"CST06CDT", -7},
    {"MST07", -7},  {"MST07MDT", -8}, {"PST08", -8},  {"PST08PDT", -9},
    {"YST09", -9},  {"AST10", -10},   {"BST11", -11}, {"CET-1", 1},
    {"CET-01", 1},  {"EST-10", 10},   {"WST-8", 8},   {"WST-08", 8},
}};

}  // namespace

std::int8_t tz_hours(std::optional<std::string_view> tz) {
  if (!tz) return 0;
  const std::string value = common::upper(*tz);
  for (const Zone& zone : zones)
    if (value == zone.name) return zone.hours;
  return 0;
}

std::int8_t tz_hours(common::Environment& environment) {
  auto tz = environment.get("TZ");
  return tz ? tz_hours(std::string_view(*tz)) : tz_hours(std::nullopt);
}

std::uint32_t unix_time(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                        std::uint16_t minute, std::uint16_t second, std::int8_t zone_hours) {
  // MONTHDAYS, with February set for the year in hand.
  std::array<std::uint32_t, 12> month_days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month_days[1] = is_leap(year) ? 29 : 28;

  std::uint32_t t = second + minute * seconds_per_minute + hour * seconds_per_hour;
  // Hours east are taken off, so a western zone adds: -5 becomes -18000, and subtracting its
  // unsigned form modulo 2^32 raises t by 18000.
  t -= static_cast<std::uint32_t>(static_cast<std::int32_t>(zone_hours) * static_cast<std::int32_t>(seconds_per_hour));
  if (day > 1) t += (day - 1u) * seconds_per_day;
  // Only months already over count: March adds 31 + 28 days, or 31 + 29 in a leap year. The second
  // bound keeps the index inside the table.
  for (std::uint32_t m = 1; m < month && m <= month_days.size(); ++m) t += month_days[m - 1] * seconds_per_day;
  // A year before 1970 adds nothing here.
  for (std::uint32_t y = 1970; y < year; ++y) t += is_leap(static_cast<std::uint16_t>(y)) ? seconds_per_leap_year : seconds_per_year;
  return t;
}

std::uint32_t unix_time(common::Environment& environment, const common::DosDateTime& stamp) {
  return unix_time(stamp.date.year, stamp.date.month, stamp.date.day, stamp.time.hour, stamp.time.minute,
                   stamp.time.second, tz_hours(environment));
}

}  // namespace desclink
