// DESCLINK: the Dutch report of a failed file operation, and the beep.
#include "desclink/io_report.h"

#include "desclink/texts.h"

namespace desclink {

namespace {

// Five tones of 10 ms each, then the speaker off: a terminal has one bell.
constexpr int tones_per_pass = 5;
constexpr int tone_ms = 10;

}  // namespace

std::string_view io_text(int code) {
  for (const auto& entry : texts::error_texts)
    if (entry.code == code) return entry.text;
  return texts::unknown_error;
}

std::string report_message(int code, std::string_view name) {
  std::string message = "(";
  message += io_text(code);
  message += ")\r\n";
  message += texts::last_file;
  message += name;
  return message;
}

void beep(common::Platform& os, int count) {
  for (int pass = 0; pass <= count; ++pass) {
    os.console.bell();
    os.keyboard.delay(tones_per_pass * tone_ms);
  }
}

int io_report(common::Platform& os, std::uint16_t saved_cursor, int code, std::string_view name) {
  auto& screen = os.screen;
  beep(os, 5);
  // The display is the console's own: nothing is left to report a failure of it to.
  (void)screen.write_line();
  screen.set_colours(common::colour_white, common::colour_black);
  (void)screen.write_line(report_message(code, name));
  screen.set_colours(common::colour_light_grey, common::colour_black);
  (void)screen.write(texts::enter_prompt);
  (void)os.keyboard.wait_key("\r", texts::enter_wait_seconds);
  screen.set_cursor_shape(saved_cursor);
  (void)screen.write_line();
  return to_int(Exit::IoFailed);
}

}  // namespace desclink
