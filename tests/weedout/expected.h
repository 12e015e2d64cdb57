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

// Where FBB keeps a user's fields in its two layouts.
struct FbbLayout {
  std::size_t size, width;  // record size; width of the message number, counts and times
  std::size_t last_message, connections, last_connect, last_yapp, flags, paging, first_name, home, password;
};
inline constexpr FbbLayout dos{360, 4, 72, 76, 80, 84, 88, 92, 139, 270, 338};
inline constexpr FbbLayout wide{380, 8, 72, 80, 88, 96, 104, 108, 159, 290, 358};

inline void put_number(std::string& r, std::size_t at, std::size_t width, std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) r[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A user's record as FBB writes it: zeros but for the call sign, the counts,
// the times, the flags, a first name, a home BBS and a password.
inline std::string fbb_user(const FbbLayout& l, std::string_view call, std::uint64_t last, std::uint32_t connections = 7,
                            std::string_view first_name = "Jan") {
  std::string r(l.size, '\0');
  r.replace(0, call.size(), call);
  put_number(r, l.last_message, l.width, 1000 + connections);
  put_number(r, l.connections, l.width, connections);
  put_number(r, l.last_connect, l.width, last);
  put_number(r, l.last_yapp, l.width, last);
  put_number(r, l.flags, 2, 0x0104);
  r[l.paging] = 20;
  r.replace(l.first_name, first_name.size(), first_name);
  r.replace(l.home, 5, "N0BBS");
  r.replace(l.password, 6, "geheim");
  return r;
}

}  // namespace weedout_expected
