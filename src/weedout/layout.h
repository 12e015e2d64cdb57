// WEEDOUT: which of FBB's two record layouts a user list has, told from the
// list itself and never guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "weedout/user_data.h"

namespace weedout {

// Lengths that both layouts fit: 19 records of the 32-bit build (and DOS) are
// 18 of the 64-bit build.
inline constexpr std::size_t shared_block = 6840;
// How much of a list is looked at: 380 records of 360 bytes or 360 of 380.
inline constexpr std::size_t sample_bytes = 20 * shared_block;

// Dos: the 360-byte records of DOS and the 32-bit builds; Wide: the 380-byte
// ones of the 64-bit builds.
enum class Fit : std::uint8_t { Dos, Wide, Either, Neither };

// The layouts whose records the length makes a whole number of (an empty
// list fits neither).
Fit fit_by_length(std::uint64_t length);

// Whether a record could have been written by FBB in that layout: erased
// (byte 0 is 0), or a call sign of 3 to 6 upper-case letters and digits with
// a digit and a letter (or SYSOP or WP, which FBB registers as users too),
// ended by a 0 within bytes 0 to 6 (the SSID byte after it may hold any value),
// and a last connection of 0 or after 1980 (DOS knows no earlier date). In
// the wide layout the upper halves of the 8-byte numbers (message number,
// connection count, last connection, last YAPP date) are 0 as well.
bool could_be(Record user, const Layout& layout);

// Which layouts every record of `sample` (the list's first whole blocks of
// `shared_block` bytes) could be: one layout is the answer; Either or Neither
// means that the content cannot tell.
Fit fit_by_content(std::span<const std::byte> sample);

// What the environment states of the layout: FBB_WORD_SIZE (32 or 64, FBB's
// word size, which DESCLINK reads too) or WEEDOUT_LAYOUT (360 or 380, the
// older form). An empty value states nothing.
struct Statement {
  const Layout* layout = nullptr;  // nothing stated
  std::string setting;             // as the sysop wrote it, "FBB_WORD_SIZE=64"
  std::string error;               // a wrong value, or two settings that disagree
};
Statement stated_layout(const std::optional<std::string>& word_size, const std::optional<std::string>& weedout_layout);

// Whether the records show the other layout than the one stated: every one
// of them reads as a user in the other layout and not all of them in this.
bool contradicts(const Layout& stated, Fit by_content);

}  // namespace weedout
