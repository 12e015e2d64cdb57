// The run-time error report: the one way a program ends on a failure it does not handle.
#include "common/run_frame.h"

#include <cstdio>

namespace common {

namespace {
// What GNU programs say under their version line.
constexpr std::string_view licence_text =
    "Copyright (C) 2026 the sysopkit developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
}  // namespace

std::optional<std::string> standard_option_text(const About& about, int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  std::string_view option = argv[1];
  std::string text;
  if (option == "--version") {
    text.append(about.name).append(" (sysopkit) ").append(SYSOPKIT_VERSION).append("\n");
    text.append(licence_text);
    return text;
  }
  if (option != "--help") return std::nullopt;
  text.append("Usage: ").append(about.name);
  if (!about.synopsis.empty()) text.append(" ").append(about.synopsis);
  text.append("\n").append(about.summary).append("\n");
  text.append(about.options);
  text.append("  --help     show this help and exit\n");
  text.append("  --version  show the version and exit\n");
  text.append("The manual: man ").append(about.name).append("\n");
  return text;
}

int run_frame(const Program& program, const Frame& frame, Platform& platform, const CommandTail& tail) {
  try {
    int code = program(platform, tail);
    // Output the program wrote but that never reached the console is a failure too.
    if (failed(platform.console.flush()) && frame.final_flush == FinalFlush::Checked)
      throw RunError{DosError::DiskWrite, Place{frame.segment, final_flush_offset}};
    return code;
  } catch (const RunError& e) {
    char report[48];
    std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", to_int(e.code), e.place.segment,
                  e.place.offset);
    (void)platform.console.write_line(report);
    (void)platform.console.flush();
    return to_int(e.code);
  }
}

}  // namespace common
