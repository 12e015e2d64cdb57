// DAYSTAMP's texts as the tests expect them, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace daystamp_expected {

// The title and the date before, as every run begins.
inline std::string head(std::string_view today) {
  std::string text = "DAYSTAMP v1.4 - Set the system date\r\n\r\nToday's date is: ";
  text += today;
  text += "\r\n\r\n";
  return text;
}

// The date after a run that set it.
inline std::string after(std::string_view today) {
  std::string text = "\r\nToday's date is now: ";
  text += today;
  text += "\r\n\r\n";
  return text;
}

// The date after a run whose date the clock did not take.
inline std::string not_set(std::string_view today) {
  std::string text = "\r\nThe system date could not be set, today's date is still: ";
  text += today;
  text += "\r\n\r\n";
  return text;
}

}  // namespace daystamp_expected
