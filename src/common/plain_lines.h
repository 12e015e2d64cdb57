// The screen's text without a terminal: lines as they would stand in the window.
#pragma once

#include <string>
#include <string_view>

namespace common {

// A line that fills the window's width ends there, as the screen wraps it.
// The break waits for the next character, so a line end written right after
// a full line makes no empty line. Bells take no column.
class PlainLines {
 public:
  // A window from column `left` to `right` of the 80-column screen; an
  // impossible one changes nothing, as on the screen.
  void window(int left, int right);
  // `text` with the breaks the window's width makes.
  std::string wrap(std::string_view text);

 private:
  static constexpr int screen_width = 80;
  int width_ = screen_width;
  int column_ = 0;
};

}  // namespace common
