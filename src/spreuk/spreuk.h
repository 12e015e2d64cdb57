// DEDEZO: draws a saying from SPREUKEN.TXT and makes it FBB's NEDERLAN.ENT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace spreuk {

using Record = std::array<std::byte, 60>;

// The record number R, 1 to n (n at least 1), drawn by a generator seeded
// from the time of day: the same hundredth of a second draws the same record.
std::uint64_t draw_record(std::uint64_t n, const common::DosTime& now);

// The heading, the record without its trailing blanks, CR LF.
std::string output_line(const Record& record);

// Exit code 0, after the saying and after the error screen alike.
int run(common::Platform& os, const common::CommandTail& tail);
// Console failures lead to the error screen inside the run; none is left to report after it.
inline constexpr common::Frame frame{.segment = 0x0007, .final_flush = common::FinalFlush::Unchecked};

}  // namespace spreuk
