// MSGGATE's fixed texts.
#pragma once

#include <array>
#include <string_view>

namespace msggate::texts {

// Carries no directory, so it is looked up in the current one; run() opens it only once enough
// words were given.
inline constexpr std::string_view config_name = "MSGGATE.CFG";

// A blank line parts this from the help text; fewer strings than the stated 3 would print as empty
// lines.
inline constexpr std::array<std::string_view, 3> title = {
    "MSGGATE v1.00 - Message restricter for FBB",
    "Accepts, kills or archives each message by the call signs of its sender",
    "and recipient, as listed in MSGGATE.CFG.",
};

inline constexpr std::array<std::string_view, 3> help = {
    "This program is written for use with the MERAK BBS system, and is designed",
    "to be called as a message filter by that system.  It has been tested under",
    "FBB v5.14d, and found to work satisfactorily.",
};

}  // namespace msggate::texts
