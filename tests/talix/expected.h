// TALIX's texts as the tests expect them, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace talix_expected {

// The prompt after each answer, for the user `call` (no SSID).
inline std::string prompt(std::string_view call) {
  std::string text = "\r\nTALIX Lijst: (.A,B,C,F,L,N,@,V,?. )  OK ";
  text += call;
  text += " >\r\n";
  return text;
}

inline std::string greeting(std::string_view call) {
  std::string text = "\r\nHallo  ";
  text += call;
  text += " OM welkom bij TALIX Calllijst\r\nType ?(enter) geeft u een helpscherm te zien.    \r\n\r\n";
  return text;
}

// PA3ABC's entry in full.
inline const std::string abc_long =
    "\r\nCall : PA3ABC Naam: Jan         Adresse: Amsterdam       \r\n"
    "@bbs : NLBBSX                   Lokator: JO21FW\r\n"
    "IpAdr: 27.137.12.34            Node   : NLABCD\r\n"
    "Info : Hallo daar\r\n\r\n";

inline std::string missing(std::string_view first_line) {
  std::string text(first_line);
  text += "\r\nIk kan niet zonder deze, waarschuw de Sysop !!\r\n";
  return text;
}
inline const std::string no_list = missing("*** *** File : TALIX.TXT niet gevonden!");
inline const std::string no_help = missing("***  File : TALIX.CFG niet gevonden!");

}  // namespace talix_expected
