// WEEDOUT: a user's key packed into one number, for the list's sort and replay.
#pragma once

#include <bit>
#include <cstdint>

#include "weedout/user_data.h"

namespace weedout {

// The key as one number whose order is the byte order of the key.
inline std::uint64_t packed(const UserItem& k) {
  auto v = std::bit_cast<std::uint64_t>(k);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Byte `i` (from 0) of a packed key.
inline std::uint8_t byte_of(std::uint64_t key, unsigned i) { return static_cast<std::uint8_t>(key >> (56 - 8 * i)); }

// The first byte at which two packed keys differ, or 8.
inline unsigned first_difference(std::uint64_t a, std::uint64_t b) {
  std::uint64_t d = a ^ b;
  return d == 0 ? 8 : static_cast<unsigned>(std::countl_zero(d)) / 8;
}

}  // namespace weedout
