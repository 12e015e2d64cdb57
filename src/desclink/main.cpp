// DESCLINK's entry point: the real platform around run().
#include "common/run_frame.h"
#include "desclink/desclink.h"

namespace {
const common::About about{"desclink", "[DIRECTORY]",
                          "Adds a YAPP label to YAPPLBL.SYS for every file described in the directory's DESCRIPT.ION."};
int desclink_run(common::Platform& os, const common::CommandTail& tail) { return desclink::run(os, tail); }
}  // namespace

// The display is the program's screen, not its product: a display that cannot
// be written does not turn a run whose labels were written into a failure.
int main(int argc, char** argv) { return common::run_main(about, desclink_run, argc, argv, common::FinalFlush::Unchecked); }
