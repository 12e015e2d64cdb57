// DEDEZO's entry point: the real platform around run().
#include "common/run_frame.h"
#include "spreuk/spreuk.h"

namespace {
const common::About about{"dedezo", "",
                          "Makes a random saying from SPREUKEN.TXT the whole of FBB's Dutch text NEDERLAN.ENT."};
int dedezo_run(common::Platform& os, const common::CommandTail& tail) { return spreuk::run(os, tail); }
}  // namespace

// Console failures lead to the error screen inside the run; none is left to report after it.
int main(int argc, char** argv) { return common::run_main(about, dedezo_run, argc, argv, common::FinalFlush::Unchecked); }
