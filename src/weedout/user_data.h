// WEEDOUT: the user record as it reads it, the key order and the date test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform.h"

namespace weedout {

// USERDATA: one record of INF.SYS, copied unchanged.
inline constexpr std::size_t record_size = 360;
// USERITEM: bytes 0 to 7, the call sign with its SSID byte, the sort key.
using UserItem = std::array<std::uint8_t, 8>;
// DATEFIELD: seconds since 1970, least significant byte first.
using DateField = std::uint32_t;

using Record = std::span<const std::byte, record_size>;

UserItem call_sign_of(Record user);
// LASTCONNECT: bytes 80 to 83.
DateField last_connect_of(Record user);

enum class Kind : std::uint8_t { Dead, Outdated, Active };

// Whether key `a` sorts strictly before `b`: positions 1 to 7 are passed over
// while they match without regard to case; the first one that differs, or
// position 8, decides by the raw byte. Not a consistent order once keys mix
// cases: "A" < "B" < "a", yet "A" and "a" tie.
bool before(const UserItem& a, const UserItem& b);

bool out_of_date(Record user, DateField valid_from);
Kind kind_of(Record user, DateField valid_from);

// VALIDFROM for a date and a number of weeks: midnight at the start of the
// day 7 * weeks days back, or 0 when that falls before 1970 or weeks is 0.
DateField valid_from_for(const common::DosDate& today, std::int32_t weeks);

}  // namespace weedout
