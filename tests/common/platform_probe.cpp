// A tiny program over the real platform, for tests that need a real terminal or clock.
//   platform_probe console   writes a few CP437 bytes through the console
//   platform_probe setdate Y M D   tries to set the date, then prints the date it reads back
#include <cstdio>
#include <string>

#include "common/run_frame.h"

namespace {

int probe(common::Platform& os, const common::CommandTail& tail) {
  if (tail.word(1) == "console") {
    common::must(os.console.write_line("box \xDA\xC4\xBF \xCD\xCD rule"), {9, 1});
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
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return common::run_main(probe, argc, argv); }
