// DAYSTAMP: sets the system date from a DD/MM/YY or YYMMDD date on the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/string.h"
#include "common/words.h"

namespace daystamp {

int run(common::Platform& os, const common::CommandTail& tail);
// DAYSTAMP tests none of its output: text that cannot be written still
// leaves with exit code 0.
inline constexpr common::Frame frame{.segment = 0x0008, .final_flush = common::FinalFlush::Unchecked};

// The field texts cut from the date word, as typed.
struct Fields {
  common::String<2> day;
  common::String<2> month;
  common::String<2> year;
};

// DD?MM?YY (eight characters, any separators) or YYMMDD (six); nothing for
// any other length.
std::optional<Fields> cut_fields(std::string_view date_word);

// DD/MM/YY: day and month with a leading zero, the last two digits of the year.
std::string show_date(const common::DosDate& date);

}  // namespace daystamp
