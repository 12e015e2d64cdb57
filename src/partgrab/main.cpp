// PARTGRAB's entry point: the real platform around run().
#include "common/run_frame.h"
#include "partgrab/partgrab.h"

namespace {
const common::About about{"partgrab", "FILE [COMMENT...]",
                          "Runs EXTRACT.BAT on a message that carries 7PLUS parts (an FBB message filter)."};
}  // namespace

// PARTGRAB tests none of its output: a help text that cannot be written
// still leaves with exit code 0.
int main(int argc, char** argv) {
  return common::run_main(about, partgrab::run, argc, argv, common::FinalFlush::Unchecked);
}
