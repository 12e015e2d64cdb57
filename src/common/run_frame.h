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
// program (its frame's segment), the second the call site within it.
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

// A program's entry: every program has `int run(Platform&, const CommandTail&)`.
using Program = std::function<int(Platform&, const CommandTail&)>;

// Whether output that cannot be flushed at the end ends the run with error
// 101, or goes unnoticed (for a program that tests none of its output).
enum class FinalFlush : std::uint8_t { Checked, Unchecked };

// What the frame must know of a program besides its entry. Each program
// declares its own as `frame`, beside its run(); docs/platform.md lists the
// segments.
struct Frame {
  std::uint16_t segment;  // of every Place the program reports, and of the final flush
  FinalFlush final_flush;
};

// The offset of a failed final flush; a program's own call sites count from 1.
inline constexpr std::uint16_t final_flush_offset = 0x0000;

// Runs a program; a RunError becomes "Runtime error NNN at SSSS:OOOO." and
// its number the exit code. The console is flushed at the end either way.
int run_frame(const Program& program, const Frame& frame, Platform& platform, const CommandTail& tail);

// What `--help` and `--version` tell about a program.
struct About {
  std::string_view name;      // the executable's and the manual's name: "weedout"
  std::string_view synopsis;  // the arguments after the name: "weeks"
  std::string_view summary;   // one line: what the program does
  std::string_view options = {};  // the program's own options, a line each as "  --name     what it does\n"
};

// `--help` or `--version` as the only argument: the text on standard output,
// exit code 0, and the program does not run (no file is touched). Else nothing.
std::optional<std::string> standard_option_text(const About& about, int argc, char** argv);

}  // namespace common
