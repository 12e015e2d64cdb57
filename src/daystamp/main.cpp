// DAYSTAMP's entry point: the real platform around run().
#include "common/run_frame.h"
#include "daystamp/daystamp.h"

// DAYSTAMP tests none of its output: text that cannot be written still
// leaves with exit code 0.
int main(int argc, char** argv) {
  return common::run_main(daystamp::run, argc, argv, common::FinalFlush::Unchecked);
}
