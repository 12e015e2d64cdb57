// Which of FBB's label layouts a yapplbl.dat was written in, by its bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/fbb_records.h"

namespace host {

enum class LabelFileKind : std::uint8_t {
  Empty,          // no records: the file cannot tell
  Bits32,         // 160-byte records
  Bits64,         // 168-byte records
  NeitherLength,  // a length that is a whole number of neither
  CannotTell,     // a length of both, and records that both read alike
};

// A length that fits one layout only tells by itself. A length that fits
// both (a multiple of 3,360 bytes) is told by what stands where each layout
// puts its records: the layout whose every record is free (a zero first
// byte) or holds a virtual path ("X:\", printable, closed by a zero), a text
// and an owner closed by a zero, and that finds at least one such path,
// where the other layout does not.
LabelFileKind label_file_kind(std::string_view bytes);

}  // namespace host
