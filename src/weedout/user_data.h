// WEEDOUT: the user record as it reads it, the key order and the date test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/platform.h"
#include "host/fbb_records.h"

namespace weedout {

// Where a user list's records keep what WEEDOUT reads: FBB's own layouts
// (host::user_record_32, host::user_record_64). The call sign is at bytes 0
// to 7 in both; the last connection is a little-endian count of seconds since
// 1970 whose width follows FBB's `long`.
using Layout = host::UserRecordLayout;

// USERITEM: bytes 0 to 7, the call sign with its SSID byte, the sort key.
using UserItem = std::array<std::uint8_t, 8>;
// DATEFIELD: seconds since 1970, least significant byte first.
using DateField = std::uint32_t;

// USERDATA: one record of INF.SYS, copied unchanged; `record_size` bytes.
using Record = std::span<const std::byte>;

UserItem call_sign_of(Record user);
// The unsigned little-endian number of `width` bytes at `offset`.
std::uint64_t number_at(Record user, std::size_t offset, std::size_t width);
// LASTCONNECT, unsigned, as wide as the layout keeps it.
std::uint64_t last_connect_of(Record user, const Layout& layout);

// The user's FBB flags (host::user_flag_...).
std::uint16_t flags_of(Record user, const Layout& layout);
// A date as YYYY-MM-DD, from seconds since 1970 as FBB stamps them.
std::string date_of(std::uint64_t seconds);

enum class Kind : std::uint8_t { Dead, Outdated, Active };

// Whether key `a` sorts strictly before `b`: positions 1 to 7 are passed over
// while they match without regard to case; the first one that differs, or
// position 8, decides by the raw byte. Not a consistent order once keys mix
// cases: "A" < "B" < "a", yet "A" and "a" tie.
bool before(const UserItem& a, const UserItem& b);

// The date is compared at 64 bits, so a wide time past 2^32 is never out of date.
Kind kind_of(Record user, const Layout& layout, DateField valid_from);

// VALIDFROM for a date and a number of weeks: midnight at the start of the
// day 7 * weeks days back, or 0 when that falls before 1970 or weeks is 0.
DateField valid_from_for(const common::DosDate& today, std::int32_t weeks);

}  // namespace weedout
