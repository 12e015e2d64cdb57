// WEEDOUT's setup: the help, GETSTART and the user directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "weedout/report.h"
#include "weedout/user_data.h"

namespace weedout {

void show_help(Report& report);
// GETSTART: the argument rule and VALIDFROM; an exit code when the run ends here.
std::optional<Exit> get_start(common::Platform& os, Report& report, std::string_view argument, DateField& valid_from);
// USERDIR, from INIT.SRV or FBB's own configuration.
std::optional<Exit> find_user_dir(common::Platform& os, Report& report, std::string& user_dir);

}  // namespace weedout
