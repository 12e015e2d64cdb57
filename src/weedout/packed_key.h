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

// Bytes 1 to 7 upper-cased, byte 8 as it stands (it is never a letter to the
// key order); all bytes at once.
inline std::uint64_t folded(std::uint64_t raw) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t high = 0x80 * ones;
  const std::uint64_t low7 = raw & ~high;  // no carry leaves a byte below
  const std::uint64_t from_a = (low7 + (0x80 - std::uint64_t{'a'}) * ones) & high;
  const std::uint64_t past_z = (low7 + (0x80 - std::uint64_t{'z'} - 1) * ones) & high;
  const std::uint64_t lower = from_a & ~past_z & ~raw & ~std::uint64_t{0xFF};
  return raw - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// The first byte at which two packed keys differ, or 8.
inline unsigned first_difference(std::uint64_t a, std::uint64_t b) {
  std::uint64_t d = a ^ b;
  return d == 0 ? 8 : static_cast<unsigned>(std::countl_zero(d)) / 8;
}

// before(a, b) on packed keys given with their folded forms: the first
// position where they differ without regard to case decides by raw byte.
inline bool key_before(std::uint64_t fa, std::uint64_t ra, std::uint64_t fb, std::uint64_t rb) {
  const unsigned at = first_difference(fa, fb);
  return at < 8 && byte_of(ra, at) < byte_of(rb, at);
}

}  // namespace weedout
