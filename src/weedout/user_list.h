// WEEDOUT: the ordered list of the active users, one small node each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/platform.h"
#include "weedout/room.h"
#include "weedout/user_data.h"

namespace weedout {

// USERREC: the key and the position of an active record; the record itself
// stays on disk.
struct UserRec {
  UserItem user;
  std::uint32_t no = 0;  // NO: position in INF.SYS counted from 1, 32 bits wide
  // NEXT: index of the next node. Until the links are built it says whether
  // the node went in directly behind the head (1) or not (0).
  std::uint32_t next = 0;
};

// The list that inserting each node as it is read gives: in front of the
// first node after the head whose key does not sort before it (the head
// itself only gives way to a key that sorts before it). Equal keys at
// positions 1, 2, 3 thus come out 1, 3, 2.
//
// As long as no position of the keys has met a letter in both cases, the key
// order is plain byte order and the list is built at the end by one sort,
// with the equal keys placed as the insertion would place them. Once cases
// mix, before() is no consistent order, and finish() replays the insertions
// through an index that finds each node's place without walking the list
// (user_list_replay.cpp): O(n log n) whatever the keys.
class UserList {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;

  explicit UserList(common::Memory& memory) : memory_(memory) {}

  // Room for `nodes` in one block, when it can be had; the list grows past it.
  void reserve(std::size_t nodes);
  // False when the memory for the node cannot be had.
  [[nodiscard]] bool add(const UserItem& user, std::uint32_t no);
  // Links up the list; call once after the last add(). False when the memory
  // for the replay cannot be had; the list is then not to be used.
  [[nodiscard]] bool finish();

  std::size_t size() const { return size_; }
  // USERTOP, then NEXT of each node; valid after finish().
  std::uint32_t top() const { return top_; }
  const UserRec& operator[](std::uint32_t i) const { return nodes_[i]; }
  // Whether the cases mixed, so that the insertions were replayed.
  bool walked() const { return mixed_; }

 private:
  bool grow(std::size_t capacity);
  bool mixes_cases(const UserItem& user);
  void link_sorted();
  bool replay();

  common::Memory& memory_;
  Room<UserRec> nodes_;
  std::size_t size_ = 0;
  std::uint32_t top_ = none;
  bool mixed_ = false;
  UserItem least_{};
  // Per key position 1 to 7: the letters met in lower and in upper case.
  std::array<std::uint32_t, 7> lower_seen_{};
  std::array<std::uint32_t, 7> upper_seen_{};
};

}  // namespace weedout
