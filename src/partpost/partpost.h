// PARTPOST: builds 7P.DAT, one DieBox message per 7PLUS part file.
#pragma once

#include <array>
#include <string>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace partpost {

// A part number: two upper-case hex digits, "01" to "FF".
using PartNumber = std::array<char, 2>;

// The next part number: "09" gives "0A", "0F" gives "10", "FF" wraps to "00".
PartNumber advance(PartNumber number);

// The credit line of the title box, its hidden bytes restored.
std::string restore_credit();

// Takes no arguments; asks its questions on standard input.
int run(common::Platform& os, const common::CommandTail& tail);
// Output that cannot be flushed at the end is a write error, as any console write is.
inline constexpr common::Frame frame{.segment = 0x0009, .final_flush = common::FinalFlush::Checked};

}  // namespace partpost
