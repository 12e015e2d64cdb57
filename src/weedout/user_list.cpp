// WEEDOUT: the ordered list of the active users.
#include "weedout/user_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "common/words.h"
#include "weedout/byte_sort.h"
#include "weedout/packed_key.h"

namespace weedout {

namespace {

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
  nodes_[n].user = user;
  nodes_[n].no = no;
  ++size_;
  // Once cases mix, finish() replays every insertion; nothing more to note.
  if (mixed_ || (mixed_ = mixes_cases(user))) return true;
  note_cases(user);
  // With byte order the head is the first node of the least key so far; a
  // key equal to it goes in directly behind it.
  const bool behind_head = n > 0 && packed(user) == packed(least_);
  nodes_[n].next = behind_head ? 1 : 0;
  if (n == 0 || packed(user) < packed(least_)) least_ = user;
  return true;
}

namespace {

// A lambda rather than a function, so that std::sort inlines it.
constexpr auto by_key_and_no = [](const UserRec& a, const UserRec& b) {
  const std::uint64_t ka = packed(a.user), kb = packed(b.user);
  return ka != kb ? ka < kb : a.no < b.no;
};

// Sorts `nodes` by key and NO, then links each run of equal keys as the
// insertion does: a node that went in behind the head (NEXT 1) follows the
// run's first node, any other goes to the front of its run. Gives the head.
std::uint32_t link_runs(UserRec* nodes, std::uint32_t n) {
  // The byte is taken from the packed key: indexing the node's bytes kept
  // the node in memory and stalled every swap.
  sort_by_bytes(nodes, nodes + n, 0, [](const UserRec& r) { return packed(r.user); }, by_key_and_no,
                [](UserRec* first, UserRec* last) { std::sort(first, last, by_key_and_no); });
  std::uint32_t top = UserList::none;
  std::uint32_t tail = UserList::none;  // last node of the runs linked so far
  std::uint32_t run = 0;
  while (run < n) {
    std::uint32_t end = run + 1;
    while (end < n && packed(nodes[end].user) == packed(nodes[run].user)) ++end;
    std::uint32_t first = run, last = run;
    nodes[run].next = UserList::none;
    for (std::uint32_t j = run + 1; j < end; ++j) {
      if (nodes[j].next == 1) {
        nodes[j].next = nodes[first].next;
        nodes[first].next = j;
        if (last == first) last = j;
      } else {
        nodes[j].next = first;
        first = j;
      }
    }
    if (tail == UserList::none) {
      top = first;
    } else {
      nodes[tail].next = first;
    }
    tail = last;
    run = end;
  }
  return top;
}

}  // namespace

void UserList::link_sorted() {
  linked_ = true;
  top_ = link_runs(nodes_, static_cast<std::uint32_t>(size_));
}

// Cases may mix at a position and still leave an order: where a letter's two
// cases meet, and no other byte of that position lies between them, taking
// the lower case for the upper changes no comparison (everything else there
// is below both or above both), and with that at every such position before()
// is byte order on the changed keys. Two letters in both cases at one
// position always straddle each other, so this holds at most one per position.
bool UserList::link_in_order() {
  const auto n = static_cast<std::uint32_t>(size_);
  std::array<std::array<std::uint64_t, 4>, 7> seen{};
  for (std::uint32_t x = 0; x < n; ++x)
    for (std::size_t i = 0; i < 7; ++i) seen[i][nodes_[x].user[i] >> 6] |= std::uint64_t{1} << (nodes_[x].user[i] & 63);
  auto present = [&](std::size_t i, unsigned b) { return (seen[i][b >> 6] >> (b & 63) & 1u) != 0; };
  std::array<std::uint8_t, 7> folds{};  // per position: the lower-case letter taken for its upper case, or 0
  for (std::size_t i = 0; i < 7; ++i) {
    for (unsigned up = 'A'; up <= 'Z'; ++up) {
      if (!present(i, up) || !present(i, up + 0x20)) continue;
      for (unsigned b = up + 1; b < up + 0x20; ++b)
        if (present(i, b)) return false;
      folds[i] = static_cast<std::uint8_t>(up + 0x20);
    }
  }
  // The changed keys, each with its node's index for NO, through the sort.
  std::vector<UserRec> keys(n);
  UserItem least{};
  for (std::uint32_t x = 0; x < n; ++x) {
    UserItem k = nodes_[x].user;
    for (std::size_t i = 0; i < 7; ++i)
      if (folds[i] != 0 && k[i] == folds[i]) k[i] = static_cast<std::uint8_t>(k[i] - 0x20);
    const bool behind_head = x > 0 && packed(k) == packed(least);
    if (x == 0 || packed(k) < packed(least)) least = k;
    keys[x] = UserRec{k, x, behind_head ? 1u : 0u};
  }
  std::uint32_t at = link_runs(keys.data(), n);
  top_ = at == none ? none : keys[at].no;
  while (at != none) {
    const std::uint32_t node = keys[at].no;
    at = keys[at].next;
    nodes_[node].next = at == none ? none : keys[at].no;
  }
  linked_ = true;
  return true;
}

bool UserList::finish() {
  if (mixed_) {
    try {
      if (in_order_ && link_in_order()) return true;
      const std::size_t upper_odd = odd_keys(true), lower_odd = odd_keys(false);
      if (std::min(upper_odd, lower_odd) <= few_limit_) {
        replay_few(upper_odd <= lower_odd);
      } else {
        replay();
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
  } else if (!linked_) {
    link_sorted();
  }
  return true;
}

}  // namespace weedout
