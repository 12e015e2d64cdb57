// WEEDOUT: the list of the active users when only a few keys break byte order.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "weedout/packed_key.h"
#include "weedout/user_list.h"

namespace weedout {

// The replay for lists where cases mix but few keys do it.
//
// Keys without a letter of one case in positions 1 to 7 ("plain" keys)
// compare among themselves in byte order: where they first differ with case
// ignored they differ raw, and the raw bytes decide. Every other key is
// "odd". The list is then the head, followed by runs of plain nodes
// ("gaps") with one odd node or demoted head between each two ("pins"):
//
//   head, G0, P1, G1, P2, ..., Pm, Gm
//
// and each gap is in byte order. A plain key N's walk passes the nodes of a
// gap before N and stops at the first one that is not, so it stops in gap i
// at N's place in its order when the gap holds a key not below N; when it
// holds none, N passes the gap and stops in front of the next pin unless that
// pin sorts before N. So a plain node needs only each gap's greatest key and
// the pins: O(m) steps, and its place in the gap is its place in byte order.
// An odd node's walk is worked out over the nodes so far, once for each odd
// node: where it stops in a gap, at the least key of the gap that does not
// sort before it, the gap is cut in two by that key. A head that gives way
// goes to the front of G0, ahead of every node there, as the walks that
// went there while it was head put nothing below it there; an odd head that
// gives way becomes the first pin.
//
// Within a gap equal keys are in the order they came to the front of their
// run: newest first, a demoted head counted as coming at its demotion. So
// the list is one sort by (place in the sequence, key, arrival) at the end.
//
// Cost: O(n m) for the gaps, O(n) for each odd node, O(n log n) for the sort;
// the caller takes this path only for a bounded number of odd keys, so it is
// O(n log n) with a small constant: a list of upper-case calls with one
// lower-case call costs little more than the plain sort.
namespace {

constexpr std::uint16_t no_gap = 0xFFFF;

struct Gap {
  std::uint16_t id;
  bool empty = true;
  std::uint64_t greatest = 0;  // the greatest key in it, when not empty
};

struct Pin {
  std::uint64_t raw;
  std::uint64_t fold;
  std::uint32_t node;
};

// Whether a key has a letter of the case that plain keys lack.
bool is_odd(std::uint64_t raw, bool plain_upper) { return (plain_upper ? lower_letters(raw) : upper_letters(raw)) != 0; }

}  // namespace

std::size_t UserList::odd_keys(bool plain_upper) const {
  std::size_t odd = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    const std::uint64_t raw = packed(nodes_[i].user);
    odd += is_odd(raw, plain_upper);
  }
  return odd;
}

void UserList::replay_few(bool plain_upper) {
  const auto n = static_cast<std::uint32_t>(size_);
  linked_ = true;
  top_ = none;
  if (n == 0) return;

  std::vector<std::uint16_t> gap_of(n, no_gap);  // per node: the id of its gap; none for the head and pins
  std::vector<Gap> gaps{Gap{0}};                 // in list order
  std::vector<Pin> pins;                         // pins[i] stands between gaps[i] and gaps[i + 1]
  std::vector<std::pair<std::uint32_t, std::uint32_t>> demoted;  // NO of a demoted head, NO of the node that took its place
  std::uint16_t next_id = 1;

  std::uint32_t head = 0;
  std::uint64_t head_raw = packed(nodes_[0].user);
  std::uint64_t head_fold = folded(head_raw);

  std::vector<std::uint64_t> least;  // per gap id, in a cut
  std::vector<bool> found;           // per gap id: whether `least` holds a key
  for (std::uint32_t x = 1; x < n; ++x) {
    const std::uint64_t raw = packed(nodes_[x].user);
    const std::uint64_t fold = folded(raw);
    if (key_before(fold, raw, head_fold, head_raw)) {
      if (!is_odd(head_raw, plain_upper)) {
        gap_of[head] = gaps[0].id;
        if (gaps[0].empty) gaps[0] = Gap{gaps[0].id, false, head_raw};
        demoted.emplace_back(nodes_[head].no, nodes_[x].no);
      } else {
        pins.insert(pins.begin(), Pin{head_raw, head_fold, head});
        gaps.insert(gaps.begin(), Gap{next_id++});
      }
      head = x;
      head_raw = raw;
      head_fold = fold;
      continue;
    }
    if (!is_odd(raw, plain_upper)) {
      std::size_t g = 0;
      for (;; ++g) {
        Gap& gap = gaps[g];
        if (!gap.empty && gap.greatest >= raw) break;
        if (g == pins.size() || !key_before(pins[g].fold, pins[g].raw, fold, raw)) {
          gap.empty = false;
          gap.greatest = raw;
          break;
        }
      }
      gap_of[x] = gaps[g].id;
      continue;
    }
    // An odd node: per gap, the least key so far that does not sort before it.
    least.assign(next_id, ~std::uint64_t{0});
    found.assign(next_id, false);
    for (std::uint32_t y = 0; y < x; ++y) {
      const std::uint16_t id = gap_of[y];
      if (id == no_gap) continue;
      const std::uint64_t r = packed(nodes_[y].user);
      if (key_before(folded(r), r, fold, raw)) continue;
      if (!found[id] || r < least[id]) least[id] = r;
      found[id] = true;
    }
    std::size_t g = 0;
    while (!found[gaps[g].id] && g < pins.size() && key_before(pins[g].fold, pins[g].raw, fold, raw)) ++g;
    Gap after{next_id++};
    if (found[gaps[g].id]) {
      // The walk stops in gap g: its keys from least[] on go behind the new pin.
      const std::uint16_t id = gaps[g].id;
      const std::uint64_t cut = least[id];
      after.empty = false;
      after.greatest = gaps[g].greatest;
      gaps[g].empty = true;
      for (std::uint32_t y = 0; y < x; ++y) {
        if (gap_of[y] != id) continue;
        const std::uint64_t r = packed(nodes_[y].user);
        if (r >= cut) {
          gap_of[y] = after.id;
        } else if (gaps[g].empty || r > gaps[g].greatest) {
          gaps[g].empty = false;
          gaps[g].greatest = r;
        }
      }
    }
    pins.insert(pins.begin() + static_cast<std::ptrdiff_t>(g), Pin{raw, fold, x});
    gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(g) + 1, after);
  }

  // Each node's place in the sequence: the head 0, gap i 2i + 1, pin i 2i + 2.
  std::vector<std::uint32_t> place_of_gap(next_id);
  for (std::size_t i = 0; i < gaps.size(); ++i) place_of_gap[gaps[i].id] = static_cast<std::uint32_t>(2 * i + 1);
  for (std::uint32_t x = 0; x < n; ++x) {
    if (gap_of[x] != no_gap) nodes_[x].next = place_of_gap[gap_of[x]];
  }
  nodes_[head].next = 0;
  for (std::size_t i = 0; i < pins.size(); ++i) nodes_[pins[i].node].next = static_cast<std::uint32_t>(2 * i + 2);
  std::vector<std::uint16_t>().swap(gap_of);
  std::sort(demoted.begin(), demoted.end());
  // A node's arrival at the front of its run, on the scale of NO.
  auto arrival = [&](const UserRec& r) {
    auto at = std::lower_bound(demoted.begin(), demoted.end(), std::pair{r.no, std::uint32_t{0}});
    return at != demoted.end() && at->first == r.no ? at->second : r.no;
  };
  std::sort(nodes_, nodes_ + n, [&](const UserRec& a, const UserRec& b) {
    if (a.next != b.next) return a.next < b.next;
    const std::uint64_t ka = packed(a.user), kb = packed(b.user);
    if (ka != kb) return ka < kb;
    return arrival(a) > arrival(b);
  });
  for (std::uint32_t i = 0; i + 1 < n; ++i) nodes_[i].next = i + 1;
  nodes_[n - 1].next = none;
  top_ = 0;
}

}  // namespace weedout
