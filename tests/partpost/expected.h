// PARTPOST's screen texts as the tests expect them, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace partpost_expected {

inline std::string box_line(std::string_view inside) {
  std::string line = "\xB3";
  line += inside;
  line += "\xB3\r\n";
  return line;
}

inline std::string make_title_box() {
  std::string box = "\r\n\xDA";
  box += std::string(34, '\xC4');
  box += "\xBF\r\n";
  box += box_line("       PARTPOST for DieBox        ");
  box += box_line("       7 PLUS SEND PROGRAM        ");
  box += box_line(" Made by the sysopkit developers  ");
  box += box_line("See PARTPOST.DOC for more details ");
  box += "\xC0";
  box += std::string(34, '\xC4');
  box += "\xD9\r\n";
  return box;
}

inline const std::string title_box = make_title_box();
inline const std::string name_prompt = "\r\nEnter the 7PLUS files name whithout extension:\r\n";
inline const std::string all_prompts = title_box + name_prompt +
                                       "\r\nEnter the send command of the 7PLUS files:\r\n"
                                       "\r\nEnter the title of the messages:\r\n"
                                       "\r\n\r\nProcessing...\r\n";

}  // namespace partpost_expected
