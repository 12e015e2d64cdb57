// DESCLINK's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "desclink/desclink.h"

namespace {
// Passes run(), its frame and this description to common::run_main, whose result becomes the exit
// code of the process; the labelling itself is done in run().
const common::About about{"desclink", "[DIRECTORY]",
                          "Adds a YAPP label for every file described in the directory's DESCRIPT.ION:\n"
                          "on FBB for Linux to FBB's yapplbl.dat (its data directory),\n"
                          "on a DOS tree to YAPPLBL.SYS beside the program."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, desclink::run, desclink::frame, argc, argv); }
