// The values FBB passes to a service on its command line.
#pragma once

#include <cstdint>

#include "common/string.h"
#include "common/words.h"

namespace talix {

// HOSTPARAMS, in FBB's order. The four-parameter form (the one TALIX uses)
// leaves NUMBER4 at 0 and takes NUMBER5 from parameter 4.
struct HostParams {
  common::String<6> user_call;
  std::int16_t ssid = 0;
  std::uint8_t step = 0;
  std::int16_t number3 = 0;
  std::int16_t number4 = 0;
  std::int16_t number5 = 0;
  std::int16_t fixed_count = 0;
  std::uint8_t number6 = 0;
};

enum class ParamForm : std::uint8_t { SixWords = 1, FourWords = 2 };

// Fills the record from the command line. Missing or unreadable numbers are
// 0 and nothing is reported; a first word without "-" gives an empty call.
// Any other form than the two fills the call, SSID, step and NUMBER3 only.
HostParams get_host_params(int form, const common::CommandTail& tail);
inline HostParams get_host_params(ParamForm form, const common::CommandTail& tail) {
  return get_host_params(static_cast<int>(form), tail);
}

inline std::string_view param_call(const HostParams& p) { return p.user_call.view(); }
inline std::uint8_t param_step(const HostParams& p) { return p.step; }

// Whether this run is the first of a visit: the step word read whole is 0.
// FBB on Linux counts a visit's lines past 255, so the 256th, 512th, ...
// line has a STEP of 0 in its low 8 bits and is still a later run.
bool starts_visit(const common::CommandTail& tail);

}  // namespace talix
