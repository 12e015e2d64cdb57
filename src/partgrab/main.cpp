// PARTGRAB's entry point: the real platform around run().
#include "common/run_frame.h"
#include "partgrab/partgrab.h"

// PARTGRAB tests none of its output: a help text that cannot be written
// still leaves with exit code 0.
int main(int argc, char** argv) {
  return common::run_main(partgrab::run, argc, argv, common::FinalFlush::Unchecked);
}
