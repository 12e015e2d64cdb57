// WEEDOUT: the ordered list of the active users, one small node each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/platform.h"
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
// mix, the order is no longer consistent and each further node is inserted
// by walking the list as it stands. The walk goes over blocks of keys in
// list order; a block whose keys all share a prefix that the new key leaves
// at some position is decided by the raw bytes there without reading it.
class UserList {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFF;

  explicit UserList(common::Memory& memory, std::size_t block_capacity = 256)
      : memory_(memory), block_capacity_(block_capacity < 2 ? 2 : block_capacity) {}

  // Room for `nodes` in one block, when it can be had; the list grows past it.
  void reserve(std::size_t nodes);
  // False when the memory for the node cannot be had.
  [[nodiscard]] bool add(const UserItem& user, std::uint32_t no);
  // Links up the list; call once after the last add().
  void finish();

  std::size_t size() const { return size_; }
  // USERTOP, then NEXT of each node; valid after finish().
  std::uint32_t top() const { return top_; }
  const UserRec& operator[](std::uint32_t i) const { return nodes_[i]; }
  // Whether the walking insertion took over (for tests and the curious).
  bool walked() const { return walking_; }

 private:
  // A key as the walk reads it: upper-cased in positions 1 to 7, and as it
  // stands, each as one number whose order is the byte order.
  struct Item {
    std::uint64_t folded;
    std::uint64_t raw;
    std::uint32_t node;
  };
  // A stretch of the list: its items in order, the folded prefix that they
  // all share (`common` bytes of `prefix`), and per position the least and
  // the greatest raw byte among them.
  struct Block {
    std::vector<Item> items;
    std::uint64_t prefix = 0;
    unsigned common = 8;
    std::array<std::uint8_t, 8> least{};
    std::array<std::uint8_t, 8> most{};
  };
  static Item item_of(const UserItem& user, std::uint32_t node);
  static bool item_before(const Item& a, const Item& b);
  static void note(Block& block, const Item& item);
  static void summarise(Block& block);

  bool grow(std::size_t capacity);
  bool mixes_cases(const UserItem& user) const;
  void note_cases(const UserItem& user);
  void link_sorted();
  void start_walking();
  void insert(const Item& item);
  void link_blocks();

  common::Memory& memory_;
  std::unique_ptr<std::byte[]> block_;
  UserRec* nodes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::uint32_t top_ = none;
  bool walking_ = false;
  bool linked_ = false;
  std::size_t block_capacity_;
  std::vector<Block> blocks_;           // while walking
  std::vector<std::uint32_t> chain_;    // the blocks in list order
  UserItem least_{};
  // Per key position 1 to 7: the letters met in lower and in upper case.
  std::array<std::uint32_t, 7> lower_seen_{};
  std::array<std::uint32_t, 7> upper_seen_{};
};

}  // namespace weedout
