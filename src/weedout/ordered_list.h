// WEEDOUT: the replay's list in order, with labels that tell in O(1) which of two nodes is nearer the front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace weedout {
// Only the replay includes this; in an unnamed namespace the compiler
// inlines the list into it as freely as if it were written there.
namespace {

// The list in order, with labels that grow from front to back. One extra
// node at index n stands for the head's place and keeps label 0.
class OrderedList {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;

  // The room for n nodes, untouched until clear() takes it.
  explicit OrderedList(std::uint32_t n) : at_(std::make_unique_for_overwrite<Links[]>(n + std::size_t{1})), size_(n + std::size_t{1}), tail_(n) {
    at_[n] = Links{0, none, none};
  }

  // Share s of `shares` of the room made ready for use; the shares may be
  // cleared side by side, so that the pages are had on several cores.
  void clear(std::size_t s, std::size_t shares) {
    for (std::size_t x = (size_ - 1) * s / shares; x < (size_ - 1) * (s + 1) / shares; ++x) at_[x] = Links{0, none, none};
  }

  std::uint32_t front() const { return static_cast<std::uint32_t>(size_ - 1); }
  std::uint32_t tail() const { return tail_; }
  std::uint32_t next(std::uint32_t x) const { return at_[x].next; }
  std::uint32_t prev(std::uint32_t x) const { return at_[x].prev; }
  bool nearer(std::uint32_t a, std::uint32_t b) const { return at_[a].label < at_[b].label; }
  void prefetch(std::uint32_t x) const {
    if (x != none) __builtin_prefetch(&at_[x].label);
  }

  void insert_after(std::uint32_t a, std::uint32_t y) {
    const std::uint32_t b = at_[a].next;
    if (room_after(a) < 2) spread(a);
    const std::uint64_t gap = room_after(a);
    // At the back, a step of an even share of the labels leaves room for all
    // that may follow there, and the nodes appended there never crowd a
    // range of labels by themselves, so that spreads near the back stay short.
    at_[y].label = at_[a].label + (b == none ? std::min(gap / 2, top_label / size_) : gap / 2);
    at_[y].next = b;
    at_[y].prev = a;
    at_[a].next = y;
    if (b == none) tail_ = y;
    else at_[b].prev = y;
  }

 private:
  static constexpr std::uint64_t top_label = ~std::uint64_t{0};

  std::uint64_t room_after(std::uint32_t a) const { return (at_[a].next == none ? top_label : at_[at_[a].next].label) - at_[a].label; }

  // Spaces out the smallest range of 2^i labels around `a` that holds fewer
  // than (2 / 1.4)^i nodes, the new one counted; such a range always exists
  // for up to 8e9 nodes, and each node is moved O(log n) times amortised.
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
      if (static_cast<double>(count + 1) >= limit) continue;
      const std::uint64_t step = size_less_1 / (count + 1);
      std::uint64_t label = lo;
      for (std::uint32_t x = first;; x = at_[x].next, label += step) {
        at_[x].label = label;
        if (x == last) break;
      }
      return;
    }
  }

  // A node's label and links side by side: the label that a comparison has
  // just fetched brings the links that inserting in front of it needs.
  struct Links {
    std::uint64_t label;
    std::uint32_t next;
    std::uint32_t prev;
  };
  std::unique_ptr<Links[]> at_;
  std::size_t size_;
  std::uint32_t tail_;
};

}  // namespace
}  // namespace weedout
