// The state of one TALIX run, shared by the frame, the searches and the commands.
#pragma once

#include <cstddef>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/string.h"
#include "common/words.h"
#include "talix/host_params.h"
#include "talix/talix.h"

namespace talix {

// Filled in steps: run_with sets scan_bytes and params, dispatch sets cmd_text and cmd_char, and a
// search command sets key just before it calls search().
struct Session {
  Session(common::Platform& platform, const common::CommandTail& words) : os(platform), tail(words) {}

  // Both references are only borrowed, so the platform and the command words must outlive the
  // session.
  common::Platform& os;
  const common::CommandTail& tail;
  HostParams params;
  // Stays empty on the first run of a visit, which welcomes the user and never reaches dispatch.
  common::String<255> cmd_text;
  // The first character of cmd_text in upper case, so "c" and "C" choose the same command.
  char cmd_char = '\0';
  common::String<255> key;
  std::size_t scan_bytes = default_scan_bytes;

  // A view into params, valid as long as the session; empty when the first word had no "-".
  std::string_view user_call() const { return param_call(params); }
  // Console writes that fail end the run with the report.
  void write(std::string_view bytes, common::Place at) const { common::must(os.console.write(bytes), at); }
  void write_line(std::string_view bytes, common::Place at) const { common::must(os.console.write_line(bytes), at); }
};

// Call sites for the run-time error report.
namespace place {
// Each step has a number of its own within the segment, so a report tells which one failed; a new
// place needs an unused number.
inline constexpr common::Place check{frame.segment, 0x0001};
inline constexpr common::Place welcome{frame.segment, 0x0002};
inline constexpr common::Place prompt{frame.segment, 0x0003};
inline constexpr common::Place dispatch{frame.segment, 0x0004};
inline constexpr common::Place list_open{frame.segment, 0x0005};
inline constexpr common::Place list_read{frame.segment, 0x0006};
inline constexpr common::Place list_close{frame.segment, 0x0007};
inline constexpr common::Place entry{frame.segment, 0x0008};
inline constexpr common::Place not_found{frame.segment, 0x0009};
// Also used when cmd_call refuses an argument that is no call sign.
inline constexpr common::Place usage{frame.segment, 0x000A};
inline constexpr common::Place leave{frame.segment, 0x000B};
inline constexpr common::Place version{frame.segment, 0x000C};
inline constexpr common::Place date_open{frame.segment, 0x000D};
inline constexpr common::Place date_read{frame.segment, 0x000E};
inline constexpr common::Place date_close{frame.segment, 0x000F};
inline constexpr common::Place help_open{frame.segment, 0x0010};
inline constexpr common::Place help_read{frame.segment, 0x0011};
inline constexpr common::Place help_close{frame.segment, 0x0012};
inline constexpr common::Place help_text{frame.segment, 0x0013};
}  // namespace place

}  // namespace talix
