// WEEDOUT: the replay's list in order, with labels that tell in O(1) which of two nodes is nearer the front.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace weedout {
// Only the replay includes this; in an unnamed namespace the compiler
// inlines the list into it as freely as if it were written there.
namespace {

// Labels that grow from front to back along a list of `n` places, for the
// groups of OrderedList below. A new place gets the middle of the gap behind
// the one it follows; where there is no gap, the smallest aligned range of
// labels around it that is sparse enough is spaced out again (Bender et al.,
// "Two simplified algorithms for maintaining order in a list").
class Labels {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;

  // Place 0 (n >= 1) is the first, with label 0.
  explicit Labels(std::uint32_t n) : at_(std::make_unique<Links[]>(n)), size_(n) {}

  std::uint64_t label(std::uint32_t x) const { return at_[x].label; }
  std::uint32_t next(std::uint32_t x) const { return at_[x].next; }

  void insert_after(std::uint32_t a, std::uint32_t y) {
    const std::uint32_t b = at_[a].next;
    if (room_after(a) < 2) spread(a);
    const std::uint64_t gap = room_after(a);
    // At the back, a step of an even share of the labels leaves room for all
    // that may follow there, and the places appended there never crowd a
    // range of labels by themselves, so that spreads near the back stay short.
    at_[y].label = at_[a].label + (b == none ? std::min(gap / 2, top_label / size_) : gap / 2);
    at_[y].next = b;
    at_[y].prev = a;
    at_[a].next = y;
    if (b != none) at_[b].prev = y;
  }

 private:
  static constexpr std::uint64_t top_label = ~std::uint64_t{0};

  std::uint64_t room_after(std::uint32_t a) const { return (at_[a].next == none ? top_label : at_[at_[a].next].label) - at_[a].label; }

  // Spaces out the smallest range of 2^i labels around `a` that holds fewer
  // than (2 / 1.4)^i places, the new one counted, and leaves a gap of at
  // least 2 behind each; such a range always exists for up to 8e9 places,
  // and each place is moved O(log n) times amortised.
  void spread(std::uint32_t a) {
    std::uint32_t first = a, last = a;
    std::uint64_t count = 1;
    double limit = 1;
    for (unsigned i = 1; i <= 64; ++i) {
      limit *= 2.0 / 1.4;
      const std::uint64_t size_less_1 = i == 64 ? top_label : (std::uint64_t{1} << i) - 1;
      const std::uint64_t lo = at_[a].label & ~size_less_1;
      const std::uint64_t hi = lo + size_less_1;
      while (at_[first].prev != none && at_[at_[first].prev].label >= lo) first = at_[first].prev, ++count;
      while (at_[last].next != none && at_[at_[last].next].label <= hi) last = at_[last].next, ++count;
      if (static_cast<double>(count + 1) >= limit || size_less_1 / (count + 1) < 2) continue;
      const std::uint64_t step = size_less_1 / (count + 1);
      std::uint64_t label = lo;
      for (std::uint32_t x = first;; x = at_[x].next, label += step) {
        at_[x].label = label;
        if (x == last) break;
      }
      return;
    }
  }

  struct Links {
    std::uint64_t label = 0;
    std::uint32_t next = none;
    std::uint32_t prev = none;
  };
  std::unique_ptr<Links[]> at_;
  std::uint32_t size_;
};

// The list in order, in two levels: the nodes fall into groups of
// consecutive nodes, at most `most` each, whose order the labels above
// keep, and each node has a label of 32 bits within its group. A node that
// goes in joins the group of the node it follows; where its group has no
// gap left there, the group's labels are spaced out again, and a group
// that grows past `most` is split in two halves. Either walks one group,
// so an insertion moves O(1) nodes amortised: walking the list is a chain
// of cache misses once it no longer fits in the cache, which the labels of
// one level, spaced out over ranges of the whole list, made the cost of the
// replay on a large list in random order.
// One extra node at index n stands for the head's place, first of all.
class OrderedList {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;

  // The room for n nodes, untouched until clear() takes it. A group other
  // than the first starts with most / 2 nodes or more, hence the room for
  // the groups.
  explicit OrderedList(std::uint32_t n)
      : at_(std::make_unique_for_overwrite<Node[]>(n + std::size_t{1})),
        size_(n + std::size_t{1}),
        groups_(most_groups(n)),
        group_(std::make_unique<Group[]>(most_groups(n))),
        tail_(n) {
    at_[n] = Node{0, 0, none, none};
    group_[0] = Group{n, 1};
  }

  // Share s of `shares` of the room made ready for use; the shares may be
  // cleared side by side, so that the pages are had on several cores.
  void clear(std::size_t s, std::size_t shares) {
    for (std::size_t x = (size_ - 1) * s / shares; x < (size_ - 1) * (s + 1) / shares; ++x) at_[x] = Node{0, 0, none, none};
  }

  std::uint32_t front() const { return static_cast<std::uint32_t>(size_ - 1); }
  std::uint32_t tail() const { return tail_; }
  std::uint32_t next(std::uint32_t x) const { return at_[x].next; }
  std::uint32_t prev(std::uint32_t x) const { return at_[x].prev; }
  bool nearer(std::uint32_t a, std::uint32_t b) const {
    const Node& x = at_[a];
    const Node& y = at_[b];
    return x.group == y.group ? x.local < y.local : groups_.label(x.group) < groups_.label(y.group);
  }
  void prefetch(std::uint32_t x) const {
    if (x != none) __builtin_prefetch(&at_[x]);
  }

  // The nodes behind the front, in order, into `out`. A walk along the list
  // is a chain of cache misses; several groups are walked side by side
  // instead, so that their misses overlap.
  void in_order(std::uint32_t* out) const {
    constexpr std::size_t side = 16;
    struct Walk {
      std::uint32_t at, left;
      std::uint32_t* to;
    };
    std::array<Walk, side> walks{};
    std::size_t placed = 0;
    std::uint32_t g = 0;
    while (g != Labels::none) {
      std::size_t open = 0;
      for (; open < side && g != Labels::none; ++open, g = groups_.next(g)) {
        std::uint32_t first = group_[g].first, count = group_[g].count;
        if (first == front()) first = at_[first].next, --count;
        walks[open] = Walk{first, count, out + placed};
        placed += count;
      }
      for (bool more = true; more;) {
        more = false;
        for (std::size_t w = 0; w < open; ++w) {
          if (walks[w].left == 0) continue;
          *walks[w].to++ = walks[w].at;
          walks[w].at = at_[walks[w].at].next;
          more |= --walks[w].left > 0;
        }
      }
    }
  }

  void insert_after(std::uint32_t a, std::uint32_t y) {
    const std::uint32_t g = at_[a].group;
    if (room_after(a) < 2) space_out(g);
    const std::uint32_t b = at_[a].next;
    const std::uint64_t gap = room_after(a);
    // At the back of its group, a step of an even share of the labels
    // leaves room for the group to fill up there.
    const bool last = b == none || at_[b].group != g;
    at_[y] = Node{g, static_cast<std::uint32_t>(at_[a].local + (last ? std::min(gap / 2, top_local / most) : gap / 2)), b, a};
    at_[a].next = y;
    if (b == none) tail_ = y;
    else at_[b].prev = y;
    if (++group_[g].count > most) split(g);
  }

 private:
  static constexpr std::uint32_t most = 64;
  static constexpr std::uint64_t top_local = std::uint64_t{1} << 32;

  static std::uint32_t most_groups(std::uint32_t n) { return static_cast<std::uint32_t>((n + std::size_t{1}) / (most / 2) + 2); }

  struct Node {
    std::uint32_t group;
    std::uint32_t local;
    std::uint32_t next;
    std::uint32_t prev;
  };
  struct Group {
    std::uint32_t first = none;
    std::uint32_t count = 0;
  };

  // The labels from `a`'s to the next node's in the group, or to the top.
  std::uint64_t room_after(std::uint32_t a) const {
    const std::uint32_t b = at_[a].next;
    return (b == none || at_[b].group != at_[a].group ? top_local : at_[b].local) - at_[a].local;
  }

  // Gives the `count` nodes from `first` on the group `g` and labels spaced
  // evenly over its range; returns the node behind them.
  std::uint32_t label(std::uint32_t first, std::uint32_t count, std::uint32_t g) {
    const std::uint64_t step = top_local / (count + std::uint64_t{1});
    std::uint32_t x = first;
    for (std::uint32_t k = 0; k < count; ++k, x = at_[x].next) {
      at_[x].group = g;
      at_[x].local = static_cast<std::uint32_t>(step * k);
    }
    return x;
  }

  void space_out(std::uint32_t g) { (void)label(group_[g].first, group_[g].count, g); }

  // The second half of group g becomes a group of its own behind it.
  void split(std::uint32_t g) {
    const std::uint32_t h = groups_used_++;
    const std::uint32_t keep = group_[g].count / 2;
    groups_.insert_after(g, h);
    group_[h] = Group{label(group_[g].first, keep, g), group_[g].count - keep};
    group_[g].count = keep;
    space_out(h);
  }

  std::unique_ptr<Node[]> at_;
  std::size_t size_;
  Labels groups_;
  std::unique_ptr<Group[]> group_;
  std::uint32_t groups_used_ = 1;
  std::uint32_t tail_;
};

}  // namespace
}  // namespace weedout
