// DAYSTAMP's entry point: the real platform around run().
#include "common/run_frame.h"
#include "daystamp/daystamp.h"

namespace {
const common::About about{"daystamp", "CALL-SSID LEVEL FLAGS RECORD DD/MM/YY|YYMMDD",
                          "Sets the system date from a date a BBS user types (an FBB PG program)."};
}  // namespace

// DAYSTAMP tests none of its output: text that cannot be written still
// leaves with exit code 0.
int main(int argc, char** argv) {
  return common::run_main(about, daystamp::run, argc, argv, common::FinalFlush::Unchecked);
}
