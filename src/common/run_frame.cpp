// The run-time error report: the one way a program ends on a failure it does not handle.
#include "common/run_frame.h"

#include <cstdio>

namespace common {

DosError Console::write_line(std::string_view bytes) {
  DosError e = write(bytes);
  if (failed(e)) return e;
  return write("\r\n");
}

std::optional<std::string> standard_option_text(const About& about, int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  std::string_view option = argv[1];
  std::string text;
  if (option == "--version") {
    text.append(about.name).append(" (sysopkit) ").append(SYSOPKIT_VERSION).append("\n");
    return text;
  }
  if (option != "--help") return std::nullopt;
  text.append("Usage: ").append(about.name);
  if (!about.synopsis.empty()) text.append(" ").append(about.synopsis);
  text.append("\n").append(about.summary).append("\n");
  text.append("  --help     show this help and exit\n");
  text.append("  --version  show the version and exit\n");
  text.append("The manual: man ").append(about.name).append("\n");
  return text;
}

int run_frame(const Program& program, Platform& platform, const CommandTail& tail, FinalFlush final_flush) {
  try {
    int code = program(platform, tail);
    // Output the program wrote but that never reached the console is a failure too.
    if (failed(platform.console.flush()) && final_flush == FinalFlush::Checked)
      throw RunError{DosError::DiskWrite, Place{0xFFFF, 0x0001}};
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
