// WEEDOUT: which of FBB's two record layouts a user list has, told from the
// list itself and never guessed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "weedout/user_data.h"

namespace weedout {

// Lengths that both layouts fit: 19 DOS records are 18 of the 64-bit build.
inline constexpr std::size_t shared_block = 6840;
// How much of such a list is looked at: 380 DOS or 360 wide records.
inline constexpr std::size_t sample_bytes = 20 * shared_block;

enum class Fit : std::uint8_t { Dos, Wide, Either, Neither };

// The layouts whose records the length makes a whole number of (an empty
// list fits neither).
Fit fit_by_length(std::uint64_t length);

// Whether a record could have been written by FBB in that layout: erased
// (byte 0 is 0), or a call sign of 3 to 6 upper-case letters and digits with
// a digit and a letter, ended by a 0 within bytes 0 to 6, an SSID of 0 to 15,
// and a last connection of 0 or after 1980 (DOS knows no earlier date). In
// the wide layout the upper halves of the 8-byte numbers (message number,
// connection count, last connection, last YAPP date) are 0 as well.
bool could_be(Record user, const Layout& layout);

// Which layouts every record of `sample` (the list's first whole blocks of
// `shared_block` bytes) could be: one layout is the answer; Either or Neither
// means that the content cannot tell.
Fit fit_by_content(std::span<const std::byte> sample);

// The layout WEEDOUT_LAYOUT states: "360" or "380"; nothing for any other value.
std::optional<Layout> stated_layout(std::string_view setting);

}  // namespace weedout
