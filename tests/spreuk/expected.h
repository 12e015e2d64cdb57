// DEDEZO's texts as the tests expect them, built from the glyphs column by column.
#pragma once

#include <string>

namespace spreuk_expected {

inline std::string rep(char c, std::size_t n) { return std::string(n, c); }

const char light = '\xC4', double_line = '\xCD', bullet = '\xF9', dot = '\xFA';

inline const std::string heading = rep(light, 2) + double_line + " Spreuk van het uur, " + double_line +
                                   rep(light, 16) + " " + rep(light, 2) + " " + light + " " + bullet + "  " + bullet +
                                   "  " + dot + "   " + dot + "$W";

inline const std::string title = "DEDEZO V1.01 - Spreuk van het uur voor FBB\r\n";
inline const std::string success = title + "\xFE Nieuwe Spreuk is aangemaakt.........\r\n";
inline const std::string error_screen = title + "\r\n" + rep(light, 2) + double_line + " ERROR " + double_line +
                                        rep(light, 35) + " " + rep(light, 2) + " " + light + " " + bullet + "  " +
                                        bullet + "  " + dot + "  " + dot + "\r\n" +
                                        "Controleer dat alle files in de juist directory's staan\r\n\r\n";

// A 60-byte record: the text padded with blanks.
inline std::string record(std::string text) {
  text.resize(60, ' ');
  return text;
}

}  // namespace spreuk_expected
