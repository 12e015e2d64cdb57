// WEEDOUT: the ordered list of the active users.
#include "weedout/user_list.h"

#include <algorithm>
#include <utility>

#include "weedout/packed_key.h"

namespace weedout {

namespace {

constexpr std::size_t first_capacity = 4096;

}  // namespace

void UserList::reserve(std::size_t nodes) {
  if (nodes > nodes_.size()) (void)grow(nodes);
}

bool UserList::grow(std::size_t capacity) {
  if (capacity > none) capacity = none;  // `none` itself is never an index
  return capacity > nodes_.size() && nodes_.grow(memory_, capacity, size_);
}

// Notes the letters of the key by case; true when one of them has been met
// in the other case at its position before. What is noted then no longer counts.
bool UserList::mixes_cases(const UserItem& user) {
  for (std::size_t i = 0; i < 7; ++i) {
    const std::uint8_t c = user[i];
    if (c >= 'a' && c <= 'z' && (upper_seen_[i] >> (c - 'a') & 1u)) return true;
    if (c >= 'A' && c <= 'Z' && (lower_seen_[i] >> (c - 'A') & 1u)) return true;
    if (c >= 'a' && c <= 'z') lower_seen_[i] |= 1u << (c - 'a');
    if (c >= 'A' && c <= 'Z') upper_seen_[i] |= 1u << (c - 'A');
  }
  return false;
}

bool UserList::add(const UserItem& user, std::uint32_t no) {
  if (size_ == nodes_.size() && !grow(size_ == 0 ? first_capacity : size_ * 2)) return false;
  auto n = static_cast<std::uint32_t>(size_);
  nodes_[n] = UserRec{user, no, 0};
  ++size_;
  // Once cases mix, finish() replays every insertion; nothing more to note.
  if (mixed_ || (mixed_ = mixes_cases(user))) return true;
  // With byte order the head is the first node of the least key so far; a
  // key equal to it goes in directly behind it.
  nodes_[n].next = n > 0 && packed(user) == packed(least_) ? 1 : 0;
  if (n == 0 || packed(user) < packed(least_)) least_ = user;
  return true;
}

// Sorts the nodes by key and NO, then links each run of equal keys as the
// insertion does: a node that went in behind the head (NEXT 1) follows the
// run's first node, any other goes to the front of its run.
void UserList::link_sorted() {
  UserRec* nodes = nodes_.begin();
  const auto n = static_cast<std::uint32_t>(size_);
  std::sort(nodes, nodes + n, [](const UserRec& a, const UserRec& b) {
    const std::uint64_t ka = packed(a.user), kb = packed(b.user);
    return ka != kb ? ka < kb : a.no < b.no;
  });
  top_ = none;
  std::uint32_t tail = none;  // last node of the runs linked so far
  for (std::uint32_t run = 0, end; run < n; run = end) {
    end = run + 1;
    while (end < n && packed(nodes[end].user) == packed(nodes[run].user)) ++end;
    std::uint32_t first = run, last = run;
    nodes[run].next = none;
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
    (tail == none ? top_ : nodes[tail].next) = first;
    tail = last;
  }
}

bool UserList::finish() {
  if (mixed_) return replay();
  link_sorted();
  return true;
}

}  // namespace weedout
