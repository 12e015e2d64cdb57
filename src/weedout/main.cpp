// WEEDOUT's entry point: the real platform around run().
#include "common/run_frame.h"
#include "weedout/weedout.h"

namespace {
const common::About about{"weedout", "WEEKS",
                          "Sorts FBB's user list INF.SYS and purges users not seen for WEEKS weeks."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, weedout::run, argc, argv); }
