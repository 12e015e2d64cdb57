// PARTGRAB: a message filter that hands messages carrying 7PLUS parts to EXTRACT.BAT.
#pragma once

#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace partgrab {

// Whether a line begins a 7PLUS part or one of its companion files: its first
// four characters, upper-cased, are " GO_".
bool is_marker(std::string_view line);

// Reads the message line by line up to the first marker line. A read error
// ends the scan, but the line in hand is still tested.
bool has_marker(common::File& message);

// Always 0: FBB takes that as "accept", whatever happened.
int run(common::Platform& os, const common::CommandTail& tail);
// PARTGRAB tests none of its output: a help text that cannot be written
// still leaves with exit code 0.
inline constexpr common::Frame frame{.segment = 0x0004, .final_flush = common::FinalFlush::Unchecked};

}  // namespace partgrab
