// DOS wildcards in file names: * and ?, without regard to case.
#pragma once

#include <string_view>

namespace common {

// Whether `name` matches `pattern`: ? stands for exactly one character, *
// for any run of them (none included), and * may match across the dot, as
// Linux names need. Letters are compared without regard to case.
bool dos_match(std::string_view pattern, std::string_view name);

}  // namespace common
