// The user list built the plain way, as the reference for the fast one: each
// key is inserted by walking the list from its head.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace plain {

using Key = std::array<std::uint8_t, 8>;

inline std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Positions 1 to 7 pass while equal without regard to case; the raw byte at
// the position reached decides.
inline bool before(const Key& a, const Key& b) {
  int i = 0;
  while (i < 7 && upper(a[i]) == upper(b[i])) ++i;
  return a[i] < b[i];
}

// The indexes of `keys` in list order after inserting them one by one.
inline std::vector<std::uint32_t> insertion_order(const std::vector<Key>& keys) {
  constexpr std::uint32_t none = 0xFFFFFFFF;
  std::vector<std::uint32_t> next(keys.size(), none);
  std::uint32_t top = none;
  for (std::uint32_t n = 0; n < keys.size(); ++n) {
    if (top == none) {
      top = n;
    } else if (before(keys[n], keys[top])) {
      next[n] = top;
      top = n;
    } else {
      std::uint32_t at = top;
      while (next[at] != none && before(keys[next[at]], keys[n])) at = next[at];
      next[n] = next[at];
      next[at] = n;
    }
  }
  std::vector<std::uint32_t> order;
  for (std::uint32_t at = top; at != none; at = next[at]) order.push_back(at);
  return order;
}

}  // namespace plain
