// Hints for the sysop on standard error, where a failure alone would leave
// him guessing (an unmapped drive letter, a missing configuration file).
// Standard output is the program's product and never gets one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// Notes a hint; the same text is kept once. A program's run never waits on
// them: the real platform writes them after the run, so a full screen or a
// prompt is not broken up by them.
void hint(std::string_view text);

// A program whose exit code does not tell that the run failed (one that
// ends with 0 after its error screen) says so here: the real platform then
// names the system's reason for the failure, where it knows one.
void note_failed_run();
bool take_failed_run();

// The hints noted so far, in order, and taking them out.
const std::vector<std::string>& hints();
std::vector<std::string> take_hints();

}  // namespace common
