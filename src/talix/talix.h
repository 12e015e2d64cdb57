// TALIX: the call-list service that FBB starts anew for every line a user types.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/platform.h"
#include "common/string.h"
#include "common/words.h"
#include "talix/session.h"

namespace talix {

int run(common::Platform& os, const common::CommandTail& tail);
// The same, reading TALIX.TXT `scan_bytes` at a time.
int run(common::Platform& os, const common::CommandTail& tail, std::size_t scan_bytes);

// Whether a file of that name can be opened for reading.
bool exist(common::Files& files, std::string_view name);

// The user's line from the fifth word on: single blanks between the words.
common::String<255> cmd_text_of(const common::CommandTail& tail);

}  // namespace talix
