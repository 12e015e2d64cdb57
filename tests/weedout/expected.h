// WEEDOUT's user records and report rule as the tests expect them, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace weedout_expected {

constexpr std::uint32_t cut_off = 732240000;  // 16 March 1993 00:00, 13 weeks before 15 June 1993
inline const std::string rule = "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";

// A 360-byte record; the bytes that WEEDOUT does not read carry `fill`, so
// that a copy shows whether it is the whole record.
inline std::string record(std::string_view call, std::uint32_t last, char fill = 'x') {
  std::string r(360, fill);
  for (std::size_t i = 0; i < 8; ++i) r[i] = i < call.size() ? call[i] : '\0';
  for (int i = 0; i < 4; ++i) r[80 + i] = static_cast<char>(last >> (8 * i) & 0xFF);
  return r;
}

}  // namespace weedout_expected
