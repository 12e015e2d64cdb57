// WEEDOUT's console report, which every stage writes to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "common/run_frame.h"
#include "weedout/texts.h"
#include "weedout/weedout.h"

namespace weedout {

using texts::Exit;

// Call sites for the run-time error report.
inline constexpr common::Place at_console{frame.segment, 0x0001};
inline constexpr common::Place at_config{frame.segment, 0x0002};

// The console, where every failure ends the run with the report.
class Report {
 public:
  explicit Report(common::Console& console) : console_(console) {}
  void say(std::string_view text) { common::must(console_.write(text), at_console); }
  void line(std::string_view text = {}) { common::must(console_.write_line(text), at_console); }
  void flush() { common::must(console_.flush(), at_console); }
  // "FAILED." and the error's line; gives the run's exit.
  Exit fail(std::string_view error, Exit exit) {
    line(texts::failed);
    line(error);
    return exit;
  }
  // `head` ("FAILED." or "FAILURE."), then the error with the file it names.
  Exit fail_on(std::string_view head, std::string_view error, std::string_view path, Exit exit) {
    line(head);
    say(error);
    line(path);
    return exit;
  }

 private:
  common::Console& console_;
};

// A count right-aligned in nine columns.
std::string right9(std::uint64_t n);

}  // namespace weedout
