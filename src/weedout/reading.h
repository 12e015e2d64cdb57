// WEEDOUT's reading pass: the layout of INF.SYS, every record's kind, the
// counts and the list of the active users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/platform.h"
#include "weedout/layout.h"
#include "weedout/report.h"
#include "weedout/room.h"
#include "weedout/user_list.h"

namespace weedout {

struct Counts {
  std::uint64_t count = 0;  // COUNT
  std::uint64_t erased = 0;
  std::uint64_t purged = 0;
  std::uint64_t records = 0;  // all of INF.SYS's
};

// What decides a record's kind besides its own bytes.
struct Rules {
  DateField valid_from;  // VALIDFROM
  bool keep_flagged;     // an outdated user flagged sysop or excluded from purging stays
};

// A purged user, as the run names them.
struct PurgedUser {
  UserItem call;
  std::uint64_t last_connect;
  std::uint64_t no;  // record in INF.SYS, from 1
};

class PurgedUsers {
 public:
  explicit PurgedUsers(common::Memory& memory) : memory_(memory) {}
  // False when the memory cannot be had.
  [[nodiscard]] bool add(const PurgedUser& user) {
    if (size_ == room_.size() && !room_.grow(memory_, size_ == 0 ? 64 : 2 * size_, size_)) return false;
    room_[size_++] = user;
    return true;
  }
  std::span<const PurgedUser> all() const { return {room_.begin(), size_}; }

 private:
  common::Memory& memory_;
  Room<PurgedUser> room_;
  std::size_t size_ = 0;
};

// "PA3ABC, last connected 2026-09-14 (record 12)".
std::string purge_line(const PurgedUser& user);

// INF.SYS as the reading pass sees it.
struct ListFile {
  const std::string& path;
  std::uint64_t length;  // 0 where its size is unknown
  Layout layout;
  std::string stated;  // the setting that states the layout, "FBB_WORD_SIZE=64"; empty if none
};

// The layout of `file`, and the setting that states it.
std::optional<Exit> choose_layout(common::Platform& os, Report& report, common::File& source, ListFile& file);
// Reads INF.SYS through `buffer` (whole records): the kinds and counts of the
// records, the active users in `list` in key order and the purged ones in `purged`.
std::optional<Exit> read_pass(Report& report, common::File& source, const ListFile& file, std::span<std::byte> buffer,
                              const Rules& rules, UserList& list, Counts& counts, PurgedUsers& purged);

}  // namespace weedout
