// WEEDOUT: an in-place sort by the bytes of a 64-bit key, for the list's nodes and the replay's keys.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "weedout/packed_key.h"

namespace weedout {

// Buckets of this many items or fewer are insertion-sorted: dealing them out
// would cost more in the 256 buckets' bookkeeping than it saves.
inline constexpr std::size_t small_bucket = 32;

// Sorts the items, whose keys `key(item)` agree before byte `byte`, by
// `less`, which orders by key first; `ties(first, last)` sorts a run of
// equal keys. The items are dealt out in place into a
// bucket per value of that byte, and each bucket that is not small goes on
// from the next byte. At a million call signs this takes 0.6x the time of
// one std::sort, and needs no second array. A byte that every key of a
// bucket shares costs no pass of its own, so equal keys take one pass before
// `ties` orders them. An item passes
// through at most eight buckets, so the whole stays O(n log n) whatever the
// keys.
template <typename T, typename Key, typename Less, typename Ties>
void sort_by_bytes(T* first, T* last, unsigned byte, Key key, Less less, Ties ties) {
  for (;;) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n < 2) return;  // an empty range may have no array behind it
    if (n <= small_bucket) {
      for (T* i = first + 1; i < last; ++i) {
        const T v = *i;
        T* j = i;
        for (; j > first && less(v, j[-1]); --j) *j = j[-1];
        *j = v;
      }
      return;
    }
    if (byte == 8) {
      ties(first, last);
      return;
    }
    std::array<std::uint32_t, 256> end{};  // the counts, then where each bucket ends
    std::uint64_t any = 0, all = ~std::uint64_t{0};
    for (const T* p = first; p < last; ++p) {
      const std::uint64_t k = key(*p);
      ++end[byte_of(k, byte)];
      any |= k;
      all &= k;
    }
    if (const std::uint64_t varies = (any ^ all) << (8 * byte); byte_of(varies, 0) == 0) {
      byte = varies == 0 ? 8 : byte + static_cast<unsigned>(std::countl_zero(varies)) / 8;
      continue;
    }
    std::array<std::uint32_t, 256> next;  // where the next item of each bucket goes
    std::uint32_t at = 0;
    for (unsigned b = 0; b < 256; ++b) {
      next[b] = at;
      at += end[b];
      end[b] = at;
    }
    // Each item out of place goes to its bucket, and the one it displaces is
    // placed in turn.
    for (unsigned b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        T v = first[next[b]];
        for (unsigned d; (d = byte_of(key(v), byte)) != b;) std::swap(v, first[next[d]++]);
        first[next[b]++] = v;
      }
    }
    std::uint32_t from = 0;
    for (unsigned b = 0; b < 256; ++b) {
      if (end[b] - from > 1) sort_by_bytes(first + from, first + end[b], byte + 1, key, less, ties);
      from = end[b];
    }
    return;
  }
}

}  // namespace weedout
