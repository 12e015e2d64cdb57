// TALIX's commands: the five searches, farewell, version and help.
#pragma once

#include <optional>
#include <string_view>

#include "host/host.h"
#include "talix/session.h"

namespace talix {

// What a command leaves to the frame: nothing (the prompt follows), or an
// end of the run with this exit code.
using Outcome = std::optional<host::Service>;

void cmd_call(Session& s);
void cmd_name(Session& s);
void cmd_place(Session& s);
void cmd_locator(Session& s);
void cmd_bbs(Session& s);
host::Service cmd_leave(Session& s);
void cmd_version(Session& s);
void cmd_help(Session& s);

// Prints the first section of TALIX.CFG headed "@" and `key`; nothing when there is none.
void show_section(Session& s, char key);

// Whether a C command line names a call sign: two letters, then a digit in
// the third or fourth place of the argument.
bool is_call(std::string_view text);

}  // namespace talix
