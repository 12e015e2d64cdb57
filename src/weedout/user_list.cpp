// WEEDOUT: the ordered list of the active users.
#include "weedout/user_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "common/words.h"

namespace weedout {

namespace {

// The key as one number whose order is the byte order of the key.
std::uint64_t packed(const UserItem& k) {
  auto v = std::bit_cast<std::uint64_t>(k);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Byte `i` (from 0) of a packed key.
std::uint8_t byte_of(std::uint64_t key, unsigned i) { return static_cast<std::uint8_t>(key >> (56 - 8 * i)); }

// The first byte at which two packed keys differ, or 8.
unsigned first_difference(std::uint64_t a, std::uint64_t b) {
  std::uint64_t d = a ^ b;
  return d == 0 ? 8 : static_cast<unsigned>(std::countl_zero(d)) / 8;
}

constexpr std::size_t first_capacity = 4096;

}  // namespace

void UserList::reserve(std::size_t nodes) {
  if (nodes > capacity_) (void)grow(nodes);
}

bool UserList::grow(std::size_t capacity) {
  if (capacity > none) capacity = none;  // `none` itself is never an index
  if (capacity <= capacity_) return false;
  auto block = memory_.allocate(capacity * sizeof(UserRec));
  if (!block) return false;
  // A fresh byte array holds UserRec objects implicitly; copy the old ones over.
  auto* nodes = reinterpret_cast<UserRec*>(block.get());
  if (size_ > 0) std::memcpy(static_cast<void*>(nodes), nodes_, size_ * sizeof(UserRec));
  block_ = std::move(block);
  nodes_ = nodes;
  capacity_ = capacity;
  return true;
}

bool UserList::mixes_cases(const UserItem& user) const {
  for (std::size_t i = 0; i < 7; ++i) {
    std::uint8_t c = user[i];
    if (c >= 'a' && c <= 'z' && (upper_seen_[i] >> (c - 'a') & 1u)) return true;
    if (c >= 'A' && c <= 'Z' && (lower_seen_[i] >> (c - 'A') & 1u)) return true;
  }
  return false;
}

void UserList::note_cases(const UserItem& user) {
  for (std::size_t i = 0; i < 7; ++i) {
    std::uint8_t c = user[i];
    if (c >= 'a' && c <= 'z') lower_seen_[i] |= 1u << (c - 'a');
    if (c >= 'A' && c <= 'Z') upper_seen_[i] |= 1u << (c - 'A');
  }
}

bool UserList::add(const UserItem& user, std::uint32_t no) {
  if (size_ == capacity_ && !grow(capacity_ == 0 ? first_capacity : capacity_ * 2)) return false;
  auto n = static_cast<std::uint32_t>(size_);
  if (walking_ || mixes_cases(user)) {
    // The blocks grow in std::vector; memory that runs out there is the same
    // shortage as for the nodes.
    try {
      if (!walking_) start_walking();
      insert(item_of(user, n));
    } catch (const std::bad_alloc&) {
      return false;
    }
    nodes_[n].user = user;
    nodes_[n].no = no;
    ++size_;
    return true;
  }
  nodes_[n].user = user;
  nodes_[n].no = no;
  ++size_;
  note_cases(user);
  // With byte order the head is the first node of the least key so far; a
  // key equal to it goes in directly behind it.
  const bool behind_head = n > 0 && packed(user) == packed(least_);
  nodes_[n].next = behind_head ? 1 : 0;
  if (n == 0 || packed(user) < packed(least_)) least_ = user;
  return true;
}

// Sorts the nodes by key and reading order, then links each run of equal keys
// as the insertion does: a node that went in behind the head follows the run's
// first node, any other goes to the front of its run.
void UserList::link_sorted() {
  linked_ = true;
  auto n = static_cast<std::uint32_t>(size_);
  std::sort(nodes_, nodes_ + n, [](const UserRec& a, const UserRec& b) {
    std::uint64_t ka = packed(a.user), kb = packed(b.user);
    return ka != kb ? ka < kb : a.no < b.no;
  });
  top_ = none;
  std::uint32_t tail = none;  // last node of the runs linked so far
  std::uint32_t run = 0;
  while (run < n) {
    std::uint32_t end = run + 1;
    while (end < n && packed(nodes_[end].user) == packed(nodes_[run].user)) ++end;
    std::uint32_t first = run, last = run;
    nodes_[run].next = none;
    for (std::uint32_t j = run + 1; j < end; ++j) {
      if (nodes_[j].next == 1) {
        nodes_[j].next = nodes_[first].next;
        nodes_[first].next = j;
        if (last == first) last = j;
      } else {
        nodes_[j].next = first;
        first = j;
      }
    }
    if (tail == none) {
      top_ = first;
    } else {
      nodes_[tail].next = first;
    }
    tail = last;
    run = end;
  }
}

UserList::Item UserList::item_of(const UserItem& user, std::uint32_t node) {
  UserItem folded = user;
  for (std::size_t i = 0; i < 7; ++i) folded[i] = static_cast<std::uint8_t>(common::upper(static_cast<char>(folded[i])));
  return {packed(folded), packed(user), node};
}

// before() on items: the first position whose upper-cased bytes differ, or
// position 8, decides by the raw byte.
bool UserList::item_before(const Item& a, const Item& b) {
  unsigned at = first_difference(a.folded, b.folded);
  if (at == 8) return false;  // equal without regard to case, and at position 8 as they stand
  return byte_of(a.raw, at) < byte_of(b.raw, at);
}

void UserList::note(Block& block, const Item& item) {
  if (block.items.size() == 1) {
    block.prefix = item.folded;
    block.common = 8;
    for (unsigned i = 0; i < 8; ++i) block.least[i] = block.most[i] = byte_of(item.raw, i);
    return;
  }
  block.common = std::min(block.common, first_difference(block.prefix, item.folded));
  for (unsigned i = 0; i < 8; ++i) {
    block.least[i] = std::min(block.least[i], byte_of(item.raw, i));
    block.most[i] = std::max(block.most[i], byte_of(item.raw, i));
  }
}

void UserList::summarise(Block& block) {
  std::vector<Item> items;
  items.swap(block.items);
  for (const Item& item : items) {
    block.items.push_back(item);
    note(block, item);
  }
}

// The list the sort has built so far, cut into half-full blocks.
void UserList::start_walking() {
  link_sorted();
  walking_ = true;
  for (std::uint32_t at = top_; at != none; at = nodes_[at].next) {
    if (chain_.empty() || blocks_[chain_.back()].items.size() >= block_capacity_ / 2) {
      blocks_.emplace_back();
      blocks_.back().items.reserve(block_capacity_ + 1);
      chain_.push_back(static_cast<std::uint32_t>(blocks_.size() - 1));
    }
    Block& block = blocks_[chain_.back()];
    block.items.push_back(item_of(nodes_[at].user, at));
    note(block, block.items.back());
  }
}

// The walking insertion: in front of the head when the key sorts before it,
// else in front of the first node after the head whose key does not sort
// before the new one, else at the end.
void UserList::insert(const Item& item) {
  std::size_t place_block = 0, place = 0;
  if (chain_.empty()) {
    blocks_.emplace_back();
    blocks_.back().items.reserve(block_capacity_ + 1);
    chain_.push_back(static_cast<std::uint32_t>(blocks_.size() - 1));
  } else if (!item_before(item, blocks_[chain_[0]].items[0])) {
    bool found = false;
    for (std::size_t c = 0; c < chain_.size() && !found; ++c) {
      const Block& block = blocks_[chain_[c]];
      std::size_t from = c == 0 ? 1 : 0;  // the head itself is passed over
      if (c > 0) {
        unsigned at = first_difference(block.prefix, item.folded);
        if (at < block.common) {
          // Every key here shares the new one's upper-cased bytes before
          // `at` and differs from it at `at`: the raw byte there decides.
          std::uint8_t mine = byte_of(item.raw, at);
          if (block.most[at] < mine) continue;
          if (block.least[at] > mine) {
            place_block = c;
            place = 0;
            found = true;
            break;
          }
        }
      }
      for (std::size_t j = from; j < block.items.size(); ++j) {
        if (!item_before(block.items[j], item)) {
          place_block = c;
          place = j;
          found = true;
          break;
        }
      }
    }
    if (!found) {
      place_block = chain_.size() - 1;
      place = blocks_[chain_[place_block]].items.size();
    }
  }

  Block& block = blocks_[chain_[place_block]];
  block.items.insert(block.items.begin() + static_cast<std::ptrdiff_t>(place), item);
  note(block, item);
  if (block.items.size() > block_capacity_) {
    Block second;
    second.items.reserve(block_capacity_ + 1);
    std::size_t half = block.items.size() / 2;
    second.items.assign(block.items.begin() + static_cast<std::ptrdiff_t>(half), block.items.end());
    block.items.resize(half);
    summarise(block);
    summarise(second);
    blocks_.push_back(std::move(second));
    chain_.insert(chain_.begin() + static_cast<std::ptrdiff_t>(place_block) + 1,
                  static_cast<std::uint32_t>(blocks_.size() - 1));
  }
}

void UserList::link_blocks() {
  top_ = none;
  std::uint32_t last = none;
  for (std::uint32_t c : chain_) {
    for (const Item& item : blocks_[c].items) {
      if (last == none) {
        top_ = item.node;
      } else {
        nodes_[last].next = item.node;
      }
      last = item.node;
    }
  }
  if (last != none) nodes_[last].next = none;
  blocks_.clear();
  chain_.clear();
}

void UserList::finish() {
  if (walking_) {
    link_blocks();
  } else if (!linked_) {
    link_sorted();
  }
}

}  // namespace weedout
