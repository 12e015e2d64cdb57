// WEEDOUT: sorts FBB's user list by call sign and purges the users who have
// not connected for a given number of weeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace weedout {

// The mark a pass writes when its count reaches n, or nothing.
std::string progress_mark(std::uint64_t n);

// How much of the list is held in memory at a time while it is written out
// in key order; the records stay on disk.
struct Buffers {
  std::size_t read_records = 728;      // one read of INF.SYS, about 256 KB
  std::size_t write_records = 23301;   // one chunk of INF.$$$, about 8 MB, or a twelfth of a longer list
};

int run(common::Platform& os, const common::CommandTail& tail);
// Output that cannot be flushed at the end is a write error, as any console write is.
inline constexpr common::Frame frame{.segment = 0x0002, .final_flush = common::FinalFlush::Checked};
// run() with buffers of other sizes (tests make them small), and the running
// programs looked for under `proc` (tests give a tree of their own).
int run_with(common::Platform& os, const common::CommandTail& tail, const Buffers& buffers,
             std::string_view proc = "/proc");

}  // namespace weedout
