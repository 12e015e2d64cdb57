// MSGGATE: a message filter that answers by a table of call signs.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace msggate {

// STATUS: the verdict as the table sets it; HOLD goes out as ARCHIVE.
enum class Status : std::uint8_t { Accept = 0, Kill = 1, Archive = 2, Hold = 3 };

// The status a table line's action letter gives.
Status status_of(char action);

int run(common::Platform& os, const common::CommandTail& tail);
// Output that cannot be flushed at the end is a write error, as any console write is.
inline constexpr common::Frame frame{.segment = 0x0003, .final_flush = common::FinalFlush::Checked};

}  // namespace msggate
