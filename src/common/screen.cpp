// The keyboard and screen services: what every implementation shares.
#include "common/screen.h"

namespace common {

DosError Screen::write_line(std::string_view text) {
  DosError e = write(text);
  // The first error is the answer, and the line end is then not tried.
  if (failed(e)) return e;
  return write("\r\n");
}

namespace {

class NoKeyboard final : public Keyboard {
 public:
  KeyPress wait_key(std::string_view, int limit_seconds) override {
    // A limit of 0 is a time-out, as with a real keyboard, while 30 gives the end of input at
    // once; either way the key keeps its default of 255.
    return {limit_seconds <= 0 ? KeyWait::TimeOut : KeyWait::EndOfInput};
  }
  void delay(int) override {}
  void break_off() override {}
};

class NoScreen final : public Screen {
 public:
  void clear() override {}
  void set_colours(std::uint8_t, std::uint8_t) override {}
  void normal_colours() override {}
  void window(int, int, int, int) override {}
  void go_to(int, int) override {}
  std::uint16_t cursor_shape() override { return normal_cursor_shape; }
  void set_cursor_shape(std::uint16_t) override {}
  DosError write(std::string_view) override { return DosError::None; }
};

}  // namespace

Keyboard& no_keyboard() {
  // Made at the first call and shared by later ones, so the reference stays valid after the
  // return.
  static NoKeyboard keyboard;
  return keyboard;
}

Screen& no_screen() {
  static NoScreen screen;
  return screen;
}

}  // namespace common
