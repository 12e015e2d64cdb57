// DESCLINK's screen texts and labels as the tests expect them, byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace desclink_expected {

inline const std::string title = " DESCLINK v1.01b - YAPP label hulpprogramma voor FBB          door sysopkit     ";
inline const std::string rule(80, '\xC4');

// The answer when `where` (the directory as shown, with its backslash) holds no DESCRIPT.ION.
inline std::string not_found(std::string_view where) {
  std::string text(where);
  text +=
      "DESCRIPT.ION niet gevonden.\r\n"
      "\r\n"
      " Gebruik 'em zo : \r\n"
      "\r\n"
      "                    DESCLINK c:\\fbb\\users\\packet\r\n"
      "\r\n"
      "De 4DOS omschrijvingen worden dan aan het bestand YAPPLBL.SYS\r\n"
      "toegevoegd in de directory waar DESCLINK.EXE zich bevind.\r\n"
      "Plaats DESCLINK.EXE in de FBB\\SYSTEM directory en start hem vanuit\r\n"
      "de directory waarvan de omschrijvingen moeten worden toegevoegd,\r\n"
      "of gebruik een batch-bestand.\r\n"
      "\r\n";
  return text;
}

// A label as FBB reads it, built from a zeroed record.
inline std::string label(std::string_view path, std::string_view text, std::uint32_t time) {
  std::string r(128, '\0');
  r.replace(0, std::min<std::size_t>(path.size(), 54), path.substr(0, 54));
  r.replace(54, 25, " 0 Console  QX7ZJW-0  09 ");
  r.replace(80, std::min<std::size_t>(text.size(), 40), text.substr(0, 40));
  for (int i = 0; i < 4; ++i) r[120 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  r.replace(124, 4, "\x4F\x15\x99\xD0");
  return r;
}

}  // namespace desclink_expected
