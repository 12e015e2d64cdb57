// WEEDOUT's rotation: the new list takes INF.SYS's place, the old lists move on.
#pragma once

#include <string>

#include "common/platform.h"

namespace weedout {

// The new list becomes INF.SYS, the old one INF.OLD, the one before INF.BAK;
// false when a step failed. `replaced`: whether the new list has INF.SYS's name.
bool rotate(common::Files& files, const std::string& user_dir, bool& replaced);

}  // namespace weedout
