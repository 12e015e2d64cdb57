// DESCLINK: a file's local DOS time as seconds since 1970, zone from TZ.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/platform.h"

namespace desclink {

// TZHOURS: the hours east of UTC of the zone that TZ names, by a fixed table
// of names (compared whole, after upper-casing); any other value counts as 0.
std::int8_t tz_hours(std::optional<std::string_view> tz);
std::int8_t tz_hours(common::Environment& environment);

// ISLEAP: every fourth year, without the century rule (2100 is one).
constexpr bool is_leap(std::uint16_t year) { return year % 4 == 0; }

// UNIXTIME: seconds since 1 January 1970 00:00 UTC, taken modulo 2^32. A day
// or month of 0 adds nothing for it; a month past December adds the twelve
// months of the year and no more.
std::uint32_t unix_time(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                        std::uint16_t minute, std::uint16_t second, std::int8_t zone_hours);
// With the zone read from TZ on every call.
std::uint32_t unix_time(common::Environment& environment, const common::DosDateTime& stamp);

}  // namespace desclink
