// WEEDOUT: the list of the active users once cases mix: the insertions replayed through an index.
#include <algorithm>
#include <array>
#include <bit>

#include "weedout/packed_key.h"
#include "weedout/room.h"
#include "weedout/user_list.h"

namespace weedout {

// The replay of the insertions once cases mix.
//
// before(x, N) is decided at the first position p where x and N differ with
// the case of letters ignored (or at position 8): x is before N when its raw
// byte there is smaller. So the nodes x that do NOT sort before N, the ones
// at which N's walk stops, fall into eight groups, one per p: x agrees with
// N without regard to case in the positions before p, and its raw byte at p
// is above N's there without being the other case of N's letter (for p = 8:
// the raw byte is N's or above). A group is a range of "classes": keys that
// share the upper-cased bytes before p and the raw byte at p. N stops in
// front of the class member nearest the front, so each class keeps only that
// node, and N's place is the nearest of at most 16 ranges of classes.
//
// The classes come from the keys sorted with case ignored: keys agreeing in
// the positions before p are a block of that order, and only blocks whose keys
// differ at p (at position 8, blocks of two or more keys) can hold a group.
// A block has at most 256 classes, one per raw byte, kept in buckets of 4;
// each bucket also knows the nearest of its block's classes from it to the
// block's end. So a range that runs to the end of its block costs at most 4
// comparisons; the one range that does not, the bytes between a letter's two
// cases (31 at most), costs at most 13.
//
// Which of two nodes is nearer the front is answered by labels that grow
// along the list (order maintenance): a node gets the middle of the gap
// behind the one it follows, and where there is no gap a range of labels
// around it is spaced out again, as in Bender et al., "Two simplified
// algorithms for maintaining order in a list".
//
// Bound: the sort is O(n log n) and finding the blocks eight linear sweeps
// of it. Each insertion then costs eight block look-ups (a bit count over the
// block starts), eight counts over at most 256 classes, 16 ranges of at most
// 13 comparisons, eight class updates of at most 64 buckets each, and
// O(log n) labels respaced amortised: O(n log n) for every list, whatever
// its cases, duplicates and SSID bytes. Memory is O(n): at most 33 bytes a
// node at a time, and 13 a class; a node adds at most one class a position.
namespace {

constexpr std::uint32_t no_node = UserList::none;
constexpr std::uint32_t bucket_size = 4;

// The nodes in list order, with labels that grow from front to back. Place
// n, the front, is first of all: every node goes in behind it.
class OrderedList {
 public:
  bool take(common::Memory& memory, std::uint32_t n) {
    if (!at_.take(memory, n + std::size_t{1})) return false;
    tail_ = n;
    at_[n] = Links{0, no_node, no_node};
    return true;
  }

  std::uint32_t front() const { return static_cast<std::uint32_t>(at_.size() - 1); }
  std::uint32_t tail() const { return tail_; }
  std::uint32_t next(std::uint32_t x) const { return at_[x].next; }
  std::uint32_t prev(std::uint32_t x) const { return at_[x].prev; }
  bool nearer(std::uint32_t a, std::uint32_t b) const { return at_[a].label < at_[b].label; }

  void insert_after(std::uint32_t a, std::uint32_t y) {
    if (room_after(a) < 2) spread(a);
    const std::uint32_t b = at_[a].next;
    const std::uint64_t gap = room_after(a);
    // At the back, a step of an even share of the labels leaves room for all
    // that may follow there, so that the places appended there never crowd a
    // range of labels by themselves.
    at_[y] = Links{at_[a].label + (b == no_node ? std::min(gap / 2, top_label / at_.size()) : gap / 2), b, a};
    at_[a].next = y;
    if (b == no_node) tail_ = y;
    else at_[b].prev = y;
  }

 private:
  static constexpr std::uint64_t top_label = ~std::uint64_t{0};

  std::uint64_t room_after(std::uint32_t a) const {
    return (at_[a].next == no_node ? top_label : at_[at_[a].next].label) - at_[a].label;
  }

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
      while (at_[first].prev != no_node && at_[at_[first].prev].label >= lo) first = at_[first].prev, ++count;
      while (at_[last].next != no_node && at_[at_[last].next].label <= hi) last = at_[last].next, ++count;
      if (static_cast<double>(count + 1) >= limit || size_less_1 / (count + 1) < 2) continue;
      const std::uint64_t step = size_less_1 / (count + 1);
      std::uint64_t label = lo;
      for (std::uint32_t x = first; x != at_[last].next; x = at_[x].next, label += step) at_[x].label = label;
      return;
    }
  }

  struct Links {
    std::uint64_t label;
    std::uint32_t next;
    std::uint32_t prev;
  };
  Room<Links> at_;
  std::uint32_t tail_ = 0;
};

// Per 64 ranks: which ones start a block that holds classes, and how many
// such blocks start before them.
struct Start {
  std::uint64_t bits;
  std::uint32_t before;
};

// The classes of one key position.
struct Position {
  Room<Start> starts;          // per 64 ranks
  Room<std::uint32_t> base;    // each block's first class; one more at the end
  Room<std::uint8_t> raw;      // per class: its raw byte, ascending within a block
  Room<std::uint32_t> first;   // per class: its node nearest the front
  Room<std::uint32_t> bucket;  // per bucket of classes: the nearest of their firsts
  // Per bucket: the nearest of the firsts from its first class to the end of
  // that class's block, so that a range that runs to the end of its block
  // takes one comparison past its first bucket boundary.
  Room<std::uint32_t> tail;
  std::uint32_t blocks = 0;
  std::uint32_t classes = 0;
};

// Per position, where the key's block holds classes: the class of its raw
// byte (own, or no_node elsewhere), its block's classes [start, end), and
// the classes at which its walk stops there: [own + 1, cut) and
// [resume, end), the other case of its letter left out between them; at
// position 8, [own, end).
struct Spots {
  std::array<std::uint32_t, 8> own;
  std::array<std::uint32_t, 8> start;
  std::array<std::uint32_t, 8> end;
  std::array<std::uint32_t, 8> cut;
  std::array<std::uint32_t, 8> resume;
};

class Index {
 public:
  explicit Index(common::Memory& memory) : memory_(memory) {}

  // Nodes are known here by their rank in the keys' order with case ignored,
  // so that the nodes of one block, which one insertion looks at, lie close
  // together in memory. False when the memory cannot be had.
  bool build(const UserRec* nodes, std::uint32_t n) {
    struct Key {
      std::uint64_t fold;
      std::uint32_t node;
    };
    Room<Key> keys;
    Room<std::uint64_t> raw;  // per rank
    if (!keys.take(memory_, n) || !rank_.take(memory_, n) || !node_.take(memory_, n) || !parts_.take(memory_, n) ||
        !raw.take(memory_, n))
      return false;
    for (std::uint32_t i = 0; i < n; ++i) keys[i] = {folded(packed(nodes[i].user)), i};
    // Equal keys rank in reading order, which is mostly their order in the
    // list too, so that spacing out labels walks memory that is close together.
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.fold != b.fold ? a.fold < b.fold : a.node < b.node; });
    for (std::uint32_t k = 0; k < n; ++k) {
      node_[k] = keys[k].node;
      rank_[keys[k].node] = k;
      raw[k] = packed(nodes[keys[k].node].user);
      parts_[k] = 0;
    }
    keys.free();
    // A block that holds classes at p holds a difference at p, and its
    // classes are at most two (a letter in both cases) for each such
    // difference and one more.
    std::array<std::uint32_t, 8> differences{};
    for (std::uint32_t k = 1; k < n; ++k) ++differences[std::min(first_difference(folded(raw[k - 1]), folded(raw[k])), 7u)];
    for (unsigned p = 0; p < 8; ++p) {
      Position& at = positions_[p];
      if (!at.starts.take(memory_, n / 64 + 1) || !at.base.take(memory_, differences[p] + 2) ||
          !at.raw.take(memory_, 4 * std::size_t{differences[p]} + 2))
        return false;
      std::fill(at.starts.begin(), at.starts.end(), Start{0, 0});
      find_blocks(p, raw);
      const std::size_t buckets = (at.classes + bucket_size - 1) / bucket_size;
      if (!at.first.take(memory_, at.classes) || !at.bucket.take(memory_, buckets) || !at.tail.take(memory_, buckets))
        return false;
      std::fill(at.first.begin(), at.first.end(), no_node);
      std::fill(at.bucket.begin(), at.bucket.end(), no_node);
      std::fill(at.tail.begin(), at.tail.end(), no_node);
    }
    raw.free();
    return list_.take(memory_, n);
  }

  std::uint32_t rank(std::uint32_t node) const { return rank_[node]; }

  // Inserts the node of rank `x` with key `raw` where the walk from the head
  // would put it.
  void insert(std::uint32_t x, std::uint64_t raw) {
    if (head_ == no_node || key_before(folded(raw), raw, folded(head_raw_), head_raw_)) {
      // A new head goes in front. The head is no place where a walk stops,
      // so it joins its classes only once another takes its place.
      list_.insert_after(list_.front(), x);
      if (head_ != no_node) note(head_, locate(head_, head_raw_));
      head_ = x;
      head_raw_ = raw;
      return;
    }
    const Spots spots = locate(x, raw);
    std::uint32_t stop = no_node;
    for (unsigned p = 0; p < 8; ++p) {
      const std::uint32_t own = spots.own[p];
      if (own == no_node) continue;
      stop = nearer(stop, nearest(positions_[p], p < 7 ? own + 1 : own, spots.cut[p], false));
      stop = nearer(stop, nearest(positions_[p], spots.resume[p], spots.end[p], true));
    }
    list_.insert_after(stop == no_node ? list_.tail() : list_.prev(stop), x);
    note(x, spots);
  }

  // The list from the head on, as NEXT links of the nodes; gives the head's node.
  std::uint32_t link(UserRec* nodes) const {
    if (head_ == no_node) return no_node;
    for (std::uint32_t r = head_; r != list_.tail(); r = list_.next(r)) nodes[node_[r]].next = node_[list_.next(r)];
    nodes[node_[list_.tail()]].next = no_node;
    return node_[head_];
  }

 private:
  Spots locate(std::uint32_t x, std::uint64_t raw) const {
    Spots spots;
    const unsigned parts = parts_[x];
    for (unsigned p = 0; p < 8; ++p) {
      spots.own[p] = no_node;
      if (!(parts >> p & 1u)) continue;
      const Position& at = positions_[p];
      // The block starts at the last start at or before the node's rank.
      const Start& word = at.starts[x / 64];
      const std::uint32_t block =
          word.before + static_cast<std::uint32_t>(std::popcount(word.bits & (~std::uint64_t{0} >> (63 - x % 64)))) - 1;
      const std::uint8_t* r = at.raw.begin();
      const std::uint32_t end = at.base[block + 1];
      const std::uint8_t mine = byte_of(raw, p);
      // Every key's own raw byte is among its block's classes.
      const std::uint32_t own = below(r, at.base[block], end, mine);
      std::uint32_t from = p < 7 ? own + 1 : own;
      std::uint32_t cut = from;
      if (p < 7 && mine >= 'A' && mine <= 'Z') {
        // Its lower case ties with it here and is decided further on.
        cut = below(r, from, end, mine + 0x20u);
        from = cut < end && r[cut] == mine + 0x20u ? cut + 1 : cut;
      }
      spots.own[p] = own;
      spots.start[p] = at.base[block];
      spots.end[p] = end;
      spots.cut[p] = cut;
      spots.resume[p] = from;
    }
    return spots;
  }

  // `x` is now a place where walks may stop: it may be the nearest of its classes.
  void note(std::uint32_t x, const Spots& spots) {
    for (unsigned p = 0; p < 8; ++p) {
      const std::uint32_t c = spots.own[p];
      if (c == no_node) continue;
      Position& at = positions_[p];
      // Where x is not nearer than its class's first, it is nearer than
      // none of the bucket and tails that hold it either.
      if (nearer(at.first[c], x) != x) continue;
      at.first[c] = x;
      at.bucket[c / bucket_size] = nearer(at.bucket[c / bucket_size], x);
      // The tails of the block's buckets up to x's; each holds the next, so
      // the first that x does not replace ends the walk.
      for (std::uint32_t b = c / bucket_size; b * bucket_size >= spots.start[p]; --b) {
        if (nearer(at.tail[b], x) != x) break;
        at.tail[b] = x;
        if (b == 0) break;
      }
    }
  }

  std::uint32_t nearer(std::uint32_t a, std::uint32_t b) const {
    if (a == no_node) return b;
    if (b == no_node) return a;
    return list_.nearer(b, a) ? b : a;
  }

  // How many of the raw bytes [from, to) are below `b`, counted from `from`.
  // A block's bytes are a line or two: counting them costs less than the
  // mispredicted steps of a binary search.
  static std::uint32_t below(const std::uint8_t* r, std::uint32_t from, std::uint32_t to, unsigned b) {
    std::uint32_t c = from;
    for (std::uint32_t k = from; k < to; ++k) c += r[k] < b ? 1 : 0;
    return c;
  }

  // The node nearest the front among the classes [from, to); where `to` is
  // the end of the block, one tail stands for all buckets from the first whole one.
  std::uint32_t nearest(const Position& at, std::uint32_t from, std::uint32_t to, bool to_end) const {
    std::uint32_t best = no_node;
    for (; from < to && from % bucket_size != 0; ++from) best = nearer(best, at.first[from]);
    if (to_end) return from < to ? nearer(best, at.tail[from / bucket_size]) : best;
    for (; from + bucket_size <= to; from += bucket_size) best = nearer(best, at.bucket[from / bucket_size]);
    for (; from < to; ++from) best = nearer(best, at.first[from]);
    return best;
  }

  // One sweep of the keys in their order finds the blocks of position p:
  // two neighbours share the blocks of the positions up to their first
  // difference with case ignored, and the blocks of the positions past it
  // end between them. A block at p < 7 holds classes when such a difference
  // falls at p inside it; at position 8 when it holds two keys or more.
  void find_blocks(unsigned p, const Room<std::uint64_t>& raw) {
    const auto n = static_cast<std::uint32_t>(raw.size());
    Position& at = positions_[p];
    std::uint32_t open = 0;  // where the block began
    bool parts = false;
    std::array<std::uint64_t, 4> seen{};  // the raw bytes met in the block
    auto close = [&](std::uint32_t end) {
      if (parts) {
        for (std::uint32_t k = open; k < end; ++k) parts_[k] |= static_cast<std::uint8_t>(1u << p);
        at.starts[open / 64].bits |= std::uint64_t{1} << (open % 64);
        at.base[at.blocks++] = at.classes;
        for (unsigned w = 0; w < 4; ++w)
          for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
            at.raw[at.classes++] = static_cast<std::uint8_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits)));
      }
      open = end;
      seen = {};
      parts = false;
    };
    std::uint64_t last = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint64_t fold = folded(raw[k]);
      if (k > 0) {
        const unsigned d = first_difference(last, fold);
        if (d < p) close(k);
        if (std::min(d, 7u) == p) parts = true;
      }
      const std::uint8_t r = byte_of(raw[k], p);
      seen[r >> 6] |= std::uint64_t{1} << (r & 63);
      last = fold;
    }
    close(n);
    at.base[at.blocks] = at.classes;
    std::uint32_t before = 0;
    for (Start& word : at.starts) {
      word.before = before;
      before += static_cast<std::uint32_t>(std::popcount(word.bits));
    }
  }

  common::Memory& memory_;
  Room<std::uint32_t> rank_;  // per node
  Room<std::uint32_t> node_;  // per rank
  Room<std::uint8_t> parts_;  // per rank: the positions where its block holds classes
  std::array<Position, 8> positions_;
  OrderedList list_;
  std::uint32_t head_ = no_node;
  std::uint64_t head_raw_ = 0;
};

}  // namespace

bool UserList::replay() {
  const auto n = static_cast<std::uint32_t>(size_);
  Index index(memory_);
  if (!index.build(nodes_.begin(), n)) return false;
  for (std::uint32_t i = 0; i < n; ++i) index.insert(index.rank(i), packed(nodes_[i].user));
  top_ = index.link(nodes_.begin());
  return true;
}

}  // namespace weedout
