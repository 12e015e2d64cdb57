// The keyboard and the full-screen text display, as interfaces: the real ones
// live in common/linux, the fakes in tests/support.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/dos_error.h"

namespace common {

enum class KeyWait : std::uint8_t { Key, TimeOut, EndOfInput };

struct KeyPress {
  KeyWait end = KeyWait::TimeOut;
  char key = '\xFF';  // the key when `end` is Key; 255 otherwise, as DOS programs expect
};

// What a byte from the keyboard counts as: CR and LF are both Enter ('\r'),
// letters a to z are read as upper case.
constexpr char key_of(char byte) {
  if (byte == '\n') return '\r';
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
  return byte;
}

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits at most `limit_seconds` for a key of `keys` (compared after key_of);
  // other keys are read and dropped. Whole seconds are counted to the nearest,
  // so the wait ends half a second before the limit; a limit of 0 or less ends
  // at once without reading. The end of input ends the wait at once.
  virtual KeyPress wait_key(std::string_view keys, int limit_seconds) = 0;
  // Lets the user read the screen before the program goes on.
  virtual void delay(int milliseconds) = 0;
  // Ctrl-Break off: an interrupt from the keyboard no longer ends the run.
  virtual void break_off() = 0;
};

// DOS text colours: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey; 8 to 15 are their high-intensity forms (15 white).
inline constexpr std::uint8_t colour_black = 0;
inline constexpr std::uint8_t colour_blue = 1;
inline constexpr std::uint8_t colour_light_grey = 7;
inline constexpr std::uint8_t colour_white = 15;
inline constexpr std::uint8_t high_intensity = 8;

// The video BIOS cursor shapes: start and end scan line; 2000 hex hides it.
inline constexpr std::uint16_t normal_cursor_shape = 0x0607;
inline constexpr std::uint16_t hidden_cursor_shape = 0x2000;

// A text screen of 80 columns and 25 rows with a text window, as DOS programs
// draw it. Rows and columns count from 1. On a terminal the text goes out in
// code page 437 through the console (and is shown as the console shows it);
// elsewhere the same text goes out as plain CR LF lines and everything else
// is left out.
class Screen {
 public:
  virtual ~Screen() = default;
  // Clears the window with the current background; the cursor goes to its top left.
  virtual void clear() = 0;
  // Foreground 0 to 15, background 0 to 7.
  virtual void set_colours(std::uint8_t foreground, std::uint8_t background) = 0;
  // The colours the screen had at program start.
  virtual void normal_colours() = 0;
  // Later text goes into these rows and columns and scrolls inside them; the
  // cursor goes to the window's top left. Values past the screen are cut to it.
  virtual void window(int left, int top, int right, int bottom) = 0;
  // Within the window.
  virtual void go_to(int column, int row) = 0;
  virtual std::uint16_t cursor_shape() = 0;
  virtual void set_cursor_shape(std::uint16_t shape) = 0;
  // Text wraps at the window's right edge; CR and LF move as on DOS.
  virtual DosError write(std::string_view text) = 0;
  DosError write_line(std::string_view text = {});
};

// For bundles built without a keyboard: the input has ended, so every wait
// ends at once; delays and Ctrl-Break do nothing.
Keyboard& no_keyboard();
// For bundles built without a display: nothing is shown.
Screen& no_screen();

}  // namespace common
