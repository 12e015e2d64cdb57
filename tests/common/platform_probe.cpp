// A tiny program over the real platform, for tests that need a real terminal or clock.
//   platform_probe console   writes a few CP437 bytes through the console
//   platform_probe setdate Y M D   tries to set the date, then prints the date it reads back
//   platform_probe guard     creates GUARD.TXT and writes console text while it is open
//   platform_probe wait N      shows "<Enter>", waits at most N seconds for Enter, prints how the wait ended
//   platform_probe erase NAME   erases a file and prints the DOS error number
//   platform_probe rename|replace|link FROM TO   does that and prints the DOS error number
//   platform_probe fbb-using DIR   prints the running xfbbd processes that use DIR ("users 12 34")
//                                  and those whose use cannot be read ("unknown 56")
//   platform_probe lines     reads lines of at most 5 characters to the end of input, each shown as [line]
//   platform_probe screen [hold]   draws a title and a scrolling window; with hold, Ctrl-Break
//                              off and a wait for Enter before the cursor is restored
#include <cstdio>
#include <string>

#include "common/linux/platform.h"
#include "host/running_fbb.h"

namespace {

int probe(common::Platform& os, const common::CommandTail& tail) {
  if (tail.word(1) == "console") {
    common::must(os.console.write_line("box \xDA\xC4\xBF \xCD\xCD rule"), {9, 1});
    return 0;
  }
  if (tail.word(1) == "guard") {
    // A data file opened while standard output is closed, and console text after it.
    auto file = common::must(os.files.create("GUARD.TXT"), {9, 3});
    (void)os.console.write_line("console text");
    (void)os.console.flush();
    common::must(file->write(std::string_view("data")), {9, 4});
    common::must(file->close(), {9, 5});
    return 0;
  }
  if (tail.word(1) == "setdate") {
    auto n = [&](std::size_t i) { return common::read_number(tail.word(i)).value_or(0); };
    bool set = os.clock.set_date(n(2), n(3), n(4));
    auto d = os.clock.today();
    char line[64];
    std::snprintf(line, sizeof line, "%s %04d-%02d-%02d", set ? "set" : "unchanged", d.year, d.month, d.day);
    common::must(os.console.write_line(line), {9, 2});
    return 0;
  }
  if (tail.word(1) == "lines") {
    while (auto line = os.input.read_line(5)) common::must(os.console.write_line("[" + *line + "]"), {9, 11});
    return 0;
  }
  if (tail.word(1) == "erase") {
    common::must(os.console.write_line(std::to_string(common::to_int(os.files.erase(tail.word(2))))), {9, 10});
    return 0;
  }
  if (tail.word(1) == "rename" || tail.word(1) == "replace" || tail.word(1) == "link") {
    const std::string how(tail.word(1)), from(tail.word(2)), to(tail.word(3));
    const common::DosError e = how == "rename"    ? os.files.rename(from, to)
                               : how == "replace" ? os.files.replace(from, to)
                                                  : os.files.link(from, to);
    common::must(os.console.write_line(std::to_string(common::to_int(e))), {9, 11});
    return 0;
  }
  if (tail.word(1) == "fbb-using") {
    const host::FbbUse use = host::fbb_using(tail.word(2));
    std::string users = "users", unknown = "unknown";
    for (int pid : use.users) users.append(1, ' ').append(std::to_string(pid));
    for (int pid : use.unknown) unknown.append(1, ' ').append(std::to_string(pid));
    common::must(os.console.write_line(users), {9, 12});
    common::must(os.console.write_line(unknown), {9, 13});
    return 0;
  }
  if (tail.word(1) == "wait") {
    common::must(os.console.write("<Enter>"), {9, 3});
    auto got = os.keyboard.wait_key("\r", common::read_number(tail.word(2)).value_or(0));
    char line[32];
    if (got.end == common::KeyWait::Key)
      std::snprintf(line, sizeof line, "\r\nkey %02X", static_cast<unsigned char>(got.key));
    else
      std::snprintf(line, sizeof line, "\r\n%s", got.end == common::KeyWait::TimeOut ? "timeout" : "end");
    common::must(os.console.write_line(line), {9, 4});
    return 0;
  }
  if (tail.word(1) == "screen") {
    auto& screen = os.screen;
    std::uint16_t saved = screen.cursor_shape();
    screen.set_cursor_shape(common::hidden_cursor_shape);
    screen.normal_colours();
    screen.clear();
    screen.set_colours(common::colour_white, common::colour_blue);
    common::must(screen.write("TITLE"), {9, 5});
    screen.set_colours(common::colour_white, common::colour_black);
    common::must(screen.write(std::string(80, '\xC4')), {9, 6});  // ─ wraps onto the next row
    common::must(screen.write_line(), {9, 7});
    screen.set_colours(common::colour_light_grey, common::colour_black);
    screen.window(1, 4, 80, 24);
    for (int i = 1; i <= 30; ++i) common::must(screen.write_line("line " + std::to_string(i)), {9, 8});
    common::must(screen.write_line("from a file \x1b[2J"), {9, 8});
    if (tail.word(2) == "hold") {
      os.keyboard.break_off();
      common::must(screen.write("<Enter>"), {9, 9});
      os.keyboard.wait_key("\r", 60);
    }
    screen.set_cursor_shape(saved);
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const common::About about{"platform_probe", "COMMAND [ARGUMENT...]", "Exercises the real platform for its tests."};
  return common::run_main(about, probe, {.segment = 0x0001, .final_flush = common::FinalFlush::Checked}, argc, argv);
}
