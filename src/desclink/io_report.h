// DESCLINK: the Dutch report of a failed file operation, and the beep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace desclink {

// The Dutch text for a result code; codes without one get the default.
std::string_view io_text(int code);

// "(text)", CR LF, "Laatst aangeroepen bestand: " and the name: two screen lines.
std::string report_message(int code, std::string_view name);

// BEEP: n + 1 passes of five short tones.
void beep(common::Platform& os, int count);

// IOREPORT: beep, the report in high intensity, a wait of at most a minute
// for Enter, the cursor back as it was. Returns the exit code the run ends with.
[[nodiscard]] int io_report(common::Platform& os, std::uint16_t saved_cursor, int code, std::string_view name);

}  // namespace desclink
