// DESCLINK's entry point: the real platform around run().
#include "common/run_frame.h"
#include "desclink/desclink.h"

namespace {
int desclink_run(common::Platform& os, const common::CommandTail& tail) { return desclink::run(os, tail); }
}  // namespace

// The display is the program's screen, not its product: a display that cannot
// be written does not turn a run whose labels were written into a failure.
int main(int argc, char** argv) { return common::run_main(desclink_run, argc, argv, common::FinalFlush::Unchecked); }
