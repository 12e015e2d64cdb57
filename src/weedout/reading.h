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
#include "weedout/user_list.h"

namespace weedout {

struct Counts {
  std::uint64_t count = 0;  // COUNT
  std::uint64_t erased = 0;
  std::uint64_t purged = 0;
  std::uint64_t records = 0;  // all of INF.SYS's
};

// INF.SYS as the reading pass sees it.
struct ListFile {
  const std::string& path;
  std::uint64_t length;  // 0 where its size is unknown
  Layout layout;
  std::string stated;  // the setting that states the layout, "FBB_WORD_SIZE=64"; empty if none
};

std::optional<Exit> choose_layout(common::Platform& os, Report& report, common::File& source, std::uint64_t length,
                                  const std::string& list_path, Layout& layout, std::string& stated);
// Reads INF.SYS through `buffer` (whole records): the kinds and counts of the
// records, and the active users in `list` in key order.
std::optional<Exit> read_pass(Report& report, common::File& source, const ListFile& file, std::span<std::byte> buffer,
                              DateField valid_from, UserList& list, Counts& counts);

}  // namespace weedout
