// The screen's text without a terminal: lines as they would stand in the window.
#include "common/plain_lines.h"

namespace common {

void PlainLines::window(int left, int right) {
  if (left >= 1 && left <= right && right <= screen_width) width_ = right - left + 1;
}

std::string PlainLines::wrap(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    if (ch == '\r' || ch == '\n') {
      column_ = 0;
    } else if (ch != '\a') {
      if (column_ == width_) {
        out.append("\r\n");
        column_ = 0;
      }
      ++column_;
    }
    out.push_back(ch);
  }
  return out;
}

}  // namespace common
