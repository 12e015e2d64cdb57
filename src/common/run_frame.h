// The run-time error report: the one way a program ends on a failure it does not handle.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos_error.h"
#include "common/platform.h"
#include "common/words.h"

namespace common {

// Where a failure happened, shown as SSSS:OOOO: the first group names the
// program's stage, the second the call site within it.
struct Place {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

struct RunError {
  DosError code;
  Place place;
};

[[noreturn]] inline void abort_run(DosError code, Place place) { throw RunError{code, place}; }

// Unwraps a result or ends the run with the report.
template <typename T>
T must(DosResult<T>&& result, Place place) {
  if (!result) abort_run(result.error(), place);
  return std::move(result).value();
}
inline void must(DosError error, Place place) {
  if (failed(error)) abort_run(error, place);
}

using Program = std::function<int(Platform&, const CommandTail&)>;

// Whether output that cannot be flushed at the end ends the run with error
// 101, or goes unnoticed (for a program that tests none of its output).
enum class FinalFlush : std::uint8_t { Checked, Unchecked };

// Runs a program; a RunError becomes "Runtime error NNN at SSSS:OOOO." and
// its number the exit code. The console is flushed at the end either way.
int run_frame(const Program& program, Platform& platform, const CommandTail& tail,
              FinalFlush final_flush = FinalFlush::Checked);

// What `--help` and `--version` tell about a program.
struct About {
  std::string_view name;      // the executable's and the manual's name: "weedout"
  std::string_view synopsis;  // the arguments after the name: "weeks"
  std::string_view summary;   // one line: what the program does
};

// `--help` or `--version` as the only argument: the text on standard output,
// exit code 0, and the program does not run (no file is touched). Else nothing.
std::optional<std::string> standard_option_text(const About& about, int argc, char** argv);

// The real platform around run_frame; defined in common/linux. Hints noted
// during the run go to standard error, "name: text", after it.
int run_main(const About& about, const Program& program, int argc, char** argv,
             FinalFlush final_flush = FinalFlush::Checked);

}  // namespace common
