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

bool UserList::finish() {
  if (mixed_) {
    try {
      replay();
    } catch (const std::bad_alloc&) {
      return false;
    }
  } else if (!linked_) {
    link_sorted();
  }
  return true;
}

}  // namespace weedout
