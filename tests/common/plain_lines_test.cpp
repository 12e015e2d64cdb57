// The screen's text without a terminal: breaks where the window's width wraps a line.
#include <gtest/gtest.h>

#include <vector>

#include "common/plain_lines.h"

namespace {

// Feeds each case's writes in order through one fresh PlainLines and compares the joined results
// with the expected text. A full line breaks only when another printing character follows, so a
// line end arriving there adds no empty line.
TEST(PlainLines, BreaksWhereTheWindowWraps) {
  struct Case {
    const char* name;
    std::pair<int, int> window;  // left and right; {0, 0}: none set
    std::vector<std::string> writes;
    std::string out;
  };
  // Exactly the 80 columns that fit when no window is set, so one more character forces a break.
  const std::string full(80, '-');
  const Case cases[] = {
      {"a short line", {0, 0}, {"abc\r\n"}, "abc\r\n"},
      {"a full line then its end: no empty line", {0, 0}, {full + "\r\n"}, full + "\r\n"},
      {"one more character breaks", {0, 0}, {full + "x"}, full + "\r\nx"},
      {"the break waits across writes", {0, 0}, {full, "x"}, full + "\r\nx"},
      {"a lone LF ends the line too", {0, 0}, {"ab\n" + full + "x"}, "ab\n" + full + "\r\nx"},
      {"bells take no column", {0, 0}, {"\a" + full + "\a\r\n"}, "\a" + full + "\a\r\n"},
      {"a window's width", {3, 7}, {"abcdefgh"}, "abcde\r\nfgh"},
      {"a full window line then its end", {1, 5}, {"abcde\r\nfg"}, "abcde\r\nfg"},
      {"an impossible window changes nothing", {7, 3}, {full + "x"}, full + "\r\nx"},
      {"a window past the screen changes nothing", {1, 81}, {full + "x"}, full + "\r\nx"},
      {"a window from column 0 changes nothing", {0, 5}, {"abcdefgh"}, "abcdefgh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    common::PlainLines lines;
    // Both edges count: {3, 7} is 7 - 3 + 1 = 5 columns, so "abcdefgh" breaks after "e".
    if (c.window != std::pair{0, 0}) lines.window(c.window.first, c.window.second);
    std::string out;
    // The same object must take every write, since the column reached carries over.
    for (const auto& w : c.writes) out += lines.wrap(w);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
