// TALIX: the call-list service that FBB starts anew for every line a user types.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/string.h"
#include "common/words.h"

namespace talix {

// How much of TALIX.TXT a search reads at a time.
inline constexpr std::size_t default_scan_bytes = 32 * 1024;
struct Buffers {
  std::size_t scan_bytes = default_scan_bytes;
};

int run(common::Platform& os, const common::CommandTail& tail);
// Output that cannot be flushed at the end is a write error, as any console write is.
inline constexpr common::Frame frame{.segment = 0x0005, .final_flush = common::FinalFlush::Checked};
// run() with buffers of other sizes: tests make them small.
int run_with(common::Platform& os, const common::CommandTail& tail, const Buffers& buffers);

// Whether a file of that name can be opened for reading.
bool exist(common::Files& files, std::string_view name);

// The user's line from the fifth word on: single blanks between the words.
common::String<255> cmd_text_of(const common::CommandTail& tail);

}  // namespace talix
