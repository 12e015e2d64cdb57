// PARTGRAB's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "partgrab/partgrab.h"

namespace {
const common::About about{"partgrab", "FILE [COMMENT...]",
                          "Runs EXTRACT.BAT on a message that carries 7PLUS parts (an FBB message filter)."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, partgrab::run, partgrab::frame, argc, argv); }
