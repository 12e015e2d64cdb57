// DAYSTAMP's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "daystamp/daystamp.h"

namespace {
const common::About about{"daystamp", "CALL-SSID LEVEL FLAGS RECORD DD/MM/YY|YYMMDD",
                          "Sets the system date from a date a BBS user types (an FBB PG program)."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, daystamp::run, daystamp::frame, argc, argv); }
