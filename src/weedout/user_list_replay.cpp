// WEEDOUT: the list of the active users once cases mix: the insertions replayed through an index.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "common/words.h"
#include "weedout/byte_sort.h"
#include "weedout/ordered_list.h"
#include "weedout/packed_key.h"
#include "weedout/slices.h"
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
// along the list (order maintenance, in two levels: see ordered_list.h): a
// node gets the middle of the gap between its neighbours in its group of at
// most 64 nodes, a group without a gap there is spaced out again, and a full
// one is split, its new half labelled among the groups as in Bender et al.,
// "Two simplified algorithms for maintaining order in a list".
//
// Bound: the sort (in place by byte: a key passes through at most eight
// buckets of its folded bytes and four of its node's) takes O(n log n), and
// the blocks one linear sweep of it.
// Each insertion then costs at most eight block look-ups (a bit count over
// the block starts by the node's rank), eight counts over at most 256 classes,
// 16 ranges of at most 13 comparisons, eight class updates of at most 64
// buckets each (a block never has more than 256 classes), and an amortised
// O(1) nodes relabelled, with O(log n) groups relabelled per split.
// So the replay is O(n log n) for every list, whatever its cases, duplicates
// and SSID bytes: nothing in it depends on how far a walk would have gone.
// Memory is O(n): 16 bytes a node for the labels and links (and 24 per 32
// nodes for the groups), 1 for the mask
// of its blocks, 4 for its rank, 2 for the block starts, and 7 a
// class; a node adds at most one class at each position, and only where its
// block holds more than one fold of keys.
namespace {

constexpr std::uint32_t no_node = UserList::none;
static_assert(OrderedList::none == no_node);
// Classes per bucket.
constexpr std::uint32_t bucket_size = 4;
// Ranges of the nodes that the index's linear steps take side by side.
constexpr std::size_t key_slices = 4;

// std::popcount without a popcnt instruction to count on is a library call;
// this is a few instructions in line.
unsigned bits_set(std::uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555;
  v = (v & 0x3333333333333333) + ((v >> 2) & 0x3333333333333333);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>((v * 0x0101010101010101) >> 56);
}

// Per 64 ranks: which ones start a block that holds classes, and how many
// such blocks start before them.
struct Start {
  std::uint64_t bits = 0;
  std::uint32_t before = 0;
};

// The classes of one key position.
struct Position {
  std::vector<Start> starts;          // per 64 ranks
  std::vector<std::uint32_t> base;    // each block's first class; one more at the end
  std::vector<std::uint8_t> raw;      // per class: its raw byte, ascending within a block
  std::vector<std::uint32_t> first;   // per class: its node nearest the front
  std::vector<std::uint32_t> bucket;  // per bucket of classes: the nearest of their firsts
  // Per bucket: the nearest of the firsts from its first class to the end of
  // that class's block, so that a range that runs to the end of its block
  // takes one comparison past its first bucket boundary.
  std::vector<std::uint32_t> tail;
};

class Index {
 public:
  // Nodes are known here by their rank in the keys' order with case ignored,
  // so that the nodes of one block, which one insertion looks at, lie close
  // together in memory. Equal keys rank in reading order, which is mostly
  // their order in the list too, so that spacing out labels walks memory
  // that is close together.
  // With `side_by_side`, the steps that split run on threads of their own
  // where they can be had.
  Index(const UserRec* nodes, std::uint32_t n, bool side_by_side) : rank_(n), parts_(n, 0) {
    std::vector<std::uint64_t> raw(n);  // per rank
    // A list read in its order already (as a sorted list is) needs no sort,
    // nor the room for one. Until it turns out not to be, the ranks are the
    // nodes.
    std::array<bool, key_slices> out_of_order{};
    run_slices(key_slices, side_by_side, [&](std::size_t s) {
      const std::uint32_t end = static_cast<std::uint32_t>(std::uint64_t{n} * (s + 1) / key_slices);
      std::uint32_t i = static_cast<std::uint32_t>(std::uint64_t{n} * s / key_slices);
      std::uint64_t last = i > 0 ? folded(packed(nodes[i - 1].user)) : 0;
      bool out = false;
      for (; i < end; ++i) {
        raw[i] = packed(nodes[i].user);
        rank_[i] = i;
        const std::uint64_t fold = folded(raw[i]);
        out |= fold < last;
        last = fold;
      }
      out_of_order[s] = out;
    });
    if (std::find(out_of_order.begin(), out_of_order.end(), true) != out_of_order.end()) {
      struct Key {
        std::uint64_t fold;
        std::uint32_t node;
      };
      std::vector<Key> keys(n);
      for (std::uint32_t i = 0; i < n; ++i) keys[i] = {folded(packed(nodes[i].user)), i};
      // In place by the bytes of the folded key, and equal keys by the bytes
      // of their node: keys equal with case ignored can be most of the list
      // (one call in both cases, its SSIDs cycling).
      const auto by_node = [](const Key& a, const Key& b) { return a.node < b.node; };
      const auto ties = [&](Key* first, Key* last) {
        sort_by_bytes(first, last, 4, [](const Key& k) -> std::uint64_t { return k.node; }, by_node,
                      [&](Key* f, Key* l) { std::sort(f, l, by_node); });
      };
      sort_by_bytes(keys.data(), keys.data() + n, 0, [](const Key& k) { return k.fold; },
                    [](const Key& a, const Key& b) { return a.fold != b.fold ? a.fold < b.fold : a.node < b.node; }, ties);
      for (std::uint32_t k = 0; k < n; ++k) {
        rank_[keys[k].node] = k;
        raw[k] = packed(nodes[keys[k].node].user);
      }
    }
    // The blocks of each position from a sweep of its own, side by side;
    // then, per rank, the positions where its block holds classes.
    // Memory that a thread frees stays with that thread's part of the C
    // library's heap, so the room the sweeps fill is had here first, as much
    // as they may take: a block that holds classes at p holds a difference at
    // p, and its classes are at most two (a letter in both cases) for each
    // such difference and one more. Room not filled is never touched, and
    // costs nothing. What needs the number of classes is had after them.
    std::array<std::array<std::uint32_t, 8>, key_slices> differences{};  // per slice and position
    run_slices(key_slices, side_by_side, [&](std::size_t s) {
      const std::uint32_t end = static_cast<std::uint32_t>(std::uint64_t{n} * (s + 1) / key_slices);
      for (std::uint32_t k = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::uint64_t{n} * s / key_slices), 1); k < end; ++k)
        ++differences[s][std::min(first_difference(folded(raw[k - 1]), folded(raw[k])), 7u)];
    });
    std::array<std::vector<std::uint64_t>, 8> holds;  // per position: a bit per rank
    for (unsigned p = 0; p < 8; ++p) {
      std::size_t at_p = 0;
      for (const auto& slice : differences) at_p += slice[p];
      positions_[p].starts.assign(n / 64 + 1, {});
      positions_[p].base.reserve(at_p + 2);
      positions_[p].raw.reserve(4 * at_p + 2);
      holds[p].assign(n / 64 + 1, 0);
    }
    run_slices(8, side_by_side, [&](std::size_t p) { find_blocks(static_cast<unsigned>(p), raw, holds[p]); });
    for (Position& at : positions_) {
      at.first.assign(at.raw.size(), no_node);
      at.bucket.assign((at.raw.size() + bucket_size - 1) / bucket_size, no_node);
      at.tail.assign(at.bucket.size(), no_node);
    }
    std::vector<std::uint64_t>().swap(raw);  // gone before the list takes its room
    const std::size_t words = n / 64 + 1;
    run_slices(key_slices, side_by_side, [&](std::size_t s) {
      for (std::size_t w = words * s / key_slices; w < words * (s + 1) / key_slices; ++w) {
        for (unsigned p = 0; p < 8; ++p) {
          for (std::uint64_t bits = holds[p][w]; bits != 0; bits &= bits - 1)
            parts_[w * 64 + static_cast<unsigned>(std::countr_zero(bits))] |= static_cast<std::uint8_t>(1u << p);
        }
      }
    });
    list_ = OrderedList(n);
    run_slices(key_slices, side_by_side, [&](std::size_t s) { list_.clear(s, key_slices); });
  }

  std::uint32_t rank(std::uint32_t node) const { return rank_[node]; }
  std::uint32_t node(std::uint32_t rank) const { return node_[rank]; }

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

  // Where nodes `xs` with keys `raws` are in the blocks. Neither the list nor
  // the classes' firsts play a part, so batches are looked up ahead, on a
  // thread of their own where one can be had (see LookAhead). At a million
  // users each step is a cache miss, so the batch goes through it in stages,
  // each prefetching what the next one reads, and the misses overlap instead
  // of queueing.
  void locate(const std::uint32_t* xs, const std::uint64_t* raws, Spots* spots, std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t x = xs[k];
      for (unsigned p = 0; p < 8; ++p) {
        spots[k].own[p] = no_node;
        if (parts_[x] >> p & 1u) __builtin_prefetch(&positions_[p].starts[x / 64]);
      }
    }
    // The block starts at the last start at or before the node's rank; its
    // number waits in `end` for the next stage.
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t x = xs[k];
      for (unsigned p = 0; p < 8; ++p) {
        if (!(parts_[x] >> p & 1u)) continue;
        const Position& at = positions_[p];
        const Start& word = at.starts[x / 64];
        const auto block = word.before + static_cast<unsigned>(bits_set(word.bits & (~std::uint64_t{0} >> (63 - x % 64)))) - 1;
        spots[k].own[p] = 0;
        spots[k].end[p] = block;
        __builtin_prefetch(&at.base[block]);
      }
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      for (unsigned p = 0; p < 8; ++p) {
        if (spots[k].own[p] == no_node) continue;
        const Position& at = positions_[p];
        const std::uint32_t block = spots[k].end[p];
        spots[k].start[p] = at.base[block];
        spots[k].end[p] = at.base[block + 1];
        __builtin_prefetch(&at.raw[spots[k].start[p]]);
      }
    }
    // The raw bytes of a block are a line or two; counting those below the
    // key's byte costs less than the mispredicted steps of a binary search.
    for (std::uint32_t k = 0; k < count; ++k) {
      for (unsigned p = 0; p < 8; ++p) {
        if (spots[k].own[p] == no_node) continue;
        const Position& at = positions_[p];
        const std::uint8_t* r = at.raw.data();
        const std::uint32_t end = spots[k].end[p];
        const std::uint8_t mine = byte_of(raws[k], p);
        // Every key's own raw byte is among its block's classes.
        const std::uint32_t own = below(r, spots[k].start[p], end, mine);
        std::uint32_t from = p < 7 ? own + 1 : own;
        std::uint32_t cut = from;
        if (p < 7 && mine >= 'A' && mine <= 'Z') {
          // Its lower case ties with it here and is decided further on.
          cut = below(r, from, end, mine + 0x20u);
          from = cut < end && r[cut] == mine + 0x20u ? cut + 1 : cut;
        }
        spots[k].own[p] = own;
        spots[k].cut[p] = cut;
        spots[k].resume[p] = from;
      }
    }
  }

  // Makes ready what inserting the located nodes reads: first the classes'
  // firsts and buckets, then (once those are in) the labels of the firsts
  // above each node's own, the nearest ones one by one and the rest by
  // bucket. These change with every insertion, so this runs on the inserting
  // thread; what changes after a prefetch only costs a miss.
  void prefetch_classes(const Spots* spots, std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      for (unsigned p = 0; p < 8; ++p) {
        if (spots[k].own[p] == no_node) continue;
        const Position& at = positions_[p];
        __builtin_prefetch(&at.first[spots[k].own[p]]);
        __builtin_prefetch(&at.bucket[spots[k].own[p] / bucket_size]);
        __builtin_prefetch(&at.tail[spots[k].resume[p] / bucket_size]);
      }
    }
  }
  void prefetch_labels(const Spots* spots, std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      for (unsigned p = 0; p < 8; ++p) {
        const std::uint32_t own = spots[k].own[p];
        if (own == no_node) continue;
        const Position& at = positions_[p];
        const std::uint32_t cut = spots[k].cut[p], end = spots[k].end[p];
        std::uint32_t c = p < 7 ? own + 1 : own;
        for (; c < cut && c % bucket_size != 0; ++c) list_.prefetch(at.first[c]);
        for (; c + bucket_size <= cut; c += bucket_size) list_.prefetch(at.bucket[c / bucket_size]);
        for (; c < cut; ++c) list_.prefetch(at.first[c]);
        for (c = spots[k].resume[p]; c < end && c % bucket_size != 0; ++c) list_.prefetch(at.first[c]);
        if (c < end) list_.prefetch(at.tail[c / bucket_size]);
      }
    }
  }

  // Inserts node `x` with key `raw`, found at `spots`, where the walk from
  // the head would put it.
  void insert(std::uint32_t x, std::uint64_t raw, const Spots& spots) {
    if (head_ == no_node) {
      head_ = x;
      head_raw_ = raw;
      head_spots_ = spots;
      return;
    }
    const std::uint64_t fold = folded(raw);
    if (key_before(fold, raw, folded(head_raw_), head_raw_)) {
      // The old head becomes the first node behind the new one.
      list_.insert_after(list_.front(), head_);
      note(head_, head_spots_);
      head_ = x;
      head_raw_ = raw;
      head_spots_ = spots;
      return;
    }
    std::uint32_t stop = no_node;
    for (unsigned p = 0; p < 8; ++p) {
      const std::uint32_t own = spots.own[p];
      if (own == no_node) continue;
      const Position& at = positions_[p];
      stop = nearer(stop, nearest(at, p < 7 ? own + 1 : own, spots.cut[p]));
      stop = nearer(stop, nearest_to_end(at, spots.resume[p], spots.end[p]));
    }
    list_.insert_after(stop == no_node ? list_.tail() : list_.prev(stop), x);
    note(x, spots);
  }

  std::uint32_t head() const { return head_; }

  // The list from the head on, as NEXT links of the nodes. The ranks are
  // turned back into nodes only now, with the classes gone.
  void link(UserRec* nodes) {
    for (Position& at : positions_) at = Position{};
    std::vector<std::uint8_t>().swap(parts_);
    node_.resize(rank_.size());
    for (std::uint32_t x = 0; x < rank_.size(); ++x) node_[rank_[x]] = x;
    // The ranks are not asked for any more: their room takes the list's
    // order behind the head.
    const std::size_t behind = list_.next(list_.front()) == no_node ? 0 : rank_.size() - 1;
    list_.in_order(rank_.data());
    std::uint32_t last = head_;
    for (std::size_t k = 0; k < behind; ++k) {
      nodes[node_[last]].next = node_[rank_[k]];
      last = rank_[k];
    }
    nodes[node_[last]].next = no_node;
  }

 private:
  // `x` has just gone in: it may be the nearest of its classes.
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
  static std::uint32_t below(const std::uint8_t* r, std::uint32_t from, std::uint32_t to, unsigned b) {
    std::uint32_t c = from;
    for (std::uint32_t k = from; k < to; ++k) c += r[k] < b ? 1 : 0;
    return c;
  }

  // The node nearest the front among the classes [from, to).
  std::uint32_t nearest(const Position& at, std::uint32_t from, std::uint32_t to) const {
    std::uint32_t best = no_node;
    for (; from < to && from % bucket_size != 0; ++from) best = nearer(best, at.first[from]);
    for (; from + bucket_size <= to; from += bucket_size) best = nearer(best, at.bucket[from / bucket_size]);
    for (; from < to; ++from) best = nearer(best, at.first[from]);
    return best;
  }

  // The same for [from, end) where `end` is the end of the block.
  std::uint32_t nearest_to_end(const Position& at, std::uint32_t from, std::uint32_t end) const {
    std::uint32_t best = no_node;
    for (; from < end && from % bucket_size != 0; ++from) best = nearer(best, at.first[from]);
    return from < end ? nearer(best, at.tail[from / bucket_size]) : best;
  }

  // One sweep of the keys in their order finds the blocks of position p:
  // two neighbours share the blocks of the positions up to their first
  // difference with case ignored, and the blocks of the positions past it
  // end between them. A block at p < 7 holds classes when such a difference
  // falls at p inside it; at position 8 when it holds two keys or more.
  // Sets the bit in `holds` of each rank in a block that holds classes;
  // the starts and `holds` come cleared, sized for every rank.
  void find_blocks(unsigned p, const std::vector<std::uint64_t>& raw, std::vector<std::uint64_t>& holds) {
    const auto n = static_cast<std::uint32_t>(raw.size());
    Position& at = positions_[p];
    std::uint32_t open = 0;  // where the block began
    bool parts = false;
    std::array<std::uint64_t, 4> seen{};  // the raw bytes met in the block
    auto close = [&](std::uint32_t e) {
      const std::uint32_t s = open;
      open = e;
      const std::array<std::uint64_t, 4> bytes = seen;
      seen = {};
      if (!parts) return;
      parts = false;
      set_bits(holds, s, e);
      at.starts[s / 64].bits |= std::uint64_t{1} << (s % 64);
      at.base.push_back(static_cast<std::uint32_t>(at.raw.size()));
      for (unsigned w = 0; w < 4; ++w)
        for (std::uint64_t bits = bytes[w]; bits != 0; bits &= bits - 1)
          at.raw.push_back(static_cast<std::uint8_t>(w * 64 + static_cast<unsigned>(std::countr_zero(bits))));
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
    at.base.push_back(static_cast<std::uint32_t>(at.raw.size()));
    std::uint32_t before = 0;
    for (auto& word : at.starts) {
      word.before = before;
      before += static_cast<std::uint32_t>(std::popcount(word.bits));
    }
  }

  // Bits [from, to) of `bits`.
  static void set_bits(std::vector<std::uint64_t>& bits, std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    const std::uint32_t first = from / 64, last = (to - 1) / 64;
    const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    if (first == last) {
      bits[first] |= head & tail;
      return;
    }
    bits[first] |= head;
    for (std::uint32_t w = first + 1; w < last; ++w) bits[w] = ~std::uint64_t{0};
    bits[last] |= tail;
  }

  std::vector<std::uint32_t> node_;   // per rank, once the list is built
  std::vector<std::uint32_t> rank_;   // per node
  std::vector<std::uint8_t> parts_;   // per rank: the positions where its block holds classes
  std::array<Position, 8> positions_;
  OrderedList list_{0};
  std::uint32_t head_ = no_node;
  std::uint64_t head_raw_ = 0;
  Spots head_spots_{};
};

// The nodes in reading order, batch by batch, each looked up in the index.
// Where `side_by_side` allows and threads can be had, they look up to
// `ring - 1` batches ahead of the one in use, so that the inserting thread
// only prepares and inserts; else each batch is looked up when it is asked
// for. The batches come out the same either way.
class LookAhead {
 public:
  static constexpr std::uint32_t batch_size = 64;

  struct Batch {
    std::uint32_t count = 0;
    std::array<std::uint32_t, batch_size> xs;   // the nodes by rank
    std::array<std::uint64_t, batch_size> raws;  // and their keys
    std::array<Index::Spots, batch_size> spots;
    // The number of the batch it holds, plus one, once it is ready.
    std::atomic<std::uint32_t> ready{0};
  };

  LookAhead(const Index& index, const UserRec* nodes, std::uint32_t n, bool side_by_side)
      : index_(index), nodes_(nodes), n_(n), batches_(new Batch[side_by_side ? ring : 1]) {
    if (!side_by_side || n <= batch_size) return;
    for (std::uint32_t t = 0; t < lookers; ++t) {
      try {
        threads_[t] = std::thread([this, t] { look_up(t); });
      } catch (const std::exception&) {
        // Each batch the threads would have taken is looked up when asked for.
        break;
      }
    }
  }
  ~LookAhead() {
    stop_ = true;
    done_.fetch_add(1);  // wakes the threads that sleep
    done_.notify_all();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // The next batch, valid until the next call.
  const Batch& next() {
    const std::uint32_t b = next_++;
    const bool ahead = threads_[0].joinable();
    if (ahead) {
      done_.store(b, std::memory_order_release);  // every batch before this one
      // A thread a ring ahead sleeps; half a ring on, it has room again.
      if (b % (ring / 2) == 0) done_.notify_all();
    }
    Batch& batch = batches_[ahead ? b % ring : 0];
    if (!threads_[b % lookers].joinable()) {
      fill(batch, b);
      return batch;
    }
    wait_for([&] { return batch.ready.load(std::memory_order_acquire) == b + 1; });
    return batch;
  }

  // The batch `later` batches after the one next() gave last, where looked
  // up already; it stays until next() has passed it. Without the threads,
  // none.
  const Batch* peek(std::uint32_t later) const {
    const std::uint32_t b = next_ - 1 + later;
    if (!threads_[0].joinable() || later >= ring || !threads_[b % lookers].joinable() ||
        std::uint64_t{b} * batch_size >= n_)
      return nullptr;
    const Batch& batch = batches_[b % ring];
    return batch.ready.load(std::memory_order_acquire) == b + 1 ? &batch : nullptr;
  }

 private:
  static constexpr std::uint32_t ring = 16;
  // Threads that look up: one alone, slowed down by the inserting thread's
  // misses, at times fell behind it.
  static constexpr std::uint32_t lookers = 2;

  // Batches t, t + lookers, t + 2 * lookers and so on.
  void look_up(std::uint32_t t) {
    for (std::uint32_t b = t; std::uint64_t{b} * batch_size < n_; b += lookers) {
      // The slot is free once the batch a ring before this one is done with;
      // till then the thread sleeps, as it may for most of a list whose
      // insertions take long.
      for (std::uint32_t done = done_.load(std::memory_order_acquire); b >= done + ring;
           done = done_.load(std::memory_order_acquire)) {
        if (stop_) return;
        done_.wait(done, std::memory_order_acquire);
      }
      if (stop_) return;
      Batch& batch = batches_[b % ring];
      fill(batch, b);
      batch.ready.store(b + 1, std::memory_order_release);
    }
  }

  void fill(Batch& batch, std::uint32_t b) const {
    const std::uint32_t from = b * batch_size;
    batch.count = std::min(batch_size, n_ - from);
    for (std::uint32_t k = 0; k < batch.count; ++k) {
      batch.xs[k] = index_.rank(from + k);
      batch.raws[k] = packed(nodes_[from + k].user);
    }
    index_.locate(batch.xs.data(), batch.raws.data(), batch.spots.data(), batch.count);
  }

  // The inserting thread's wait for a batch is short: the look-ups run
  // ahead of it.
  template <typename Ready>
  static void wait_for(const Ready& ready) {
    for (unsigned spins = 0; !ready(); ++spins) {
      if (spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        std::this_thread::yield();
      }
    }
  }

  const Index& index_;
  const UserRec* nodes_;
  std::uint32_t n_;
  std::unique_ptr<Batch[]> batches_;
  std::uint32_t next_ = 0;                // the batch next() gives next
  std::atomic<std::uint32_t> done_{0};    // the batches the inserting thread is done with
  std::atomic<bool> stop_{false};
  std::array<std::thread, lookers> threads_;
};

}  // namespace

void UserList::replay() {
  const auto n = static_cast<std::uint32_t>(size_);
  const bool side_by_side = n >= side_by_side_from_ && std::thread::hardware_concurrency() > 1;
  Index index(nodes_, n, side_by_side);
  {
    LookAhead ahead(index, nodes_, n, side_by_side);
    // The prefetches for a batch go out while the two before it are
    // inserted, where the look-ups are that far ahead: the classes two
    // batches ahead, the labels one batch ahead.
    std::uint32_t classes_from = 0, labels_from = 0;  // the first batches not prefetched for
    for (std::uint32_t b = 0; std::uint64_t{b} * LookAhead::batch_size < n; ++b) {
      const LookAhead::Batch& batch = ahead.next();
      auto prefetch = [&](const LookAhead::Batch& of, std::uint32_t at, bool labels) {
        if (classes_from <= at) index.prefetch_classes(of.spots.data(), of.count), classes_from = at + 1;
        if (labels && labels_from <= at) index.prefetch_labels(of.spots.data(), of.count), labels_from = at + 1;
      };
      prefetch(batch, b, true);
      if (const LookAhead::Batch* soon = ahead.peek(1)) prefetch(*soon, b + 1, true);
      if (const LookAhead::Batch* later = ahead.peek(2)) prefetch(*later, b + 2, false);
      for (std::uint32_t k = 0; k < batch.count; ++k) index.insert(batch.xs[k], batch.raws[k], batch.spots[k]);
    }
  }
  top_ = none;
  if (index.head() != none) {
    index.link(nodes_);
    top_ = index.node(index.head());
  }
  linked_ = true;
}

}  // namespace weedout
