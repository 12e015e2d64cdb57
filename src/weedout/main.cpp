// WEEDOUT's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "weedout/weedout.h"

namespace {
// Adjacent literals join with nothing between them, so each line break within a text needs its own
// \n.
const common::About about{
    "weedout", "[--dry-run] [--keep-flagged] WEEKS",
    "Sorts FBB's user list INF.SYS and purges users not seen for WEEKS weeks;\n"
    "each purged user is named on standard error once the new list is in place.",
    "  --dry-run       read and sort the list, show the report and whom it would purge;\n"
    "                  write, create and rename nothing\n"
    "  --keep-flagged  keep the users FBB flags as sysop (S) or excluded from purging (E)\n"};
}  // namespace

// run and its frame are handed over, not called here; what run_main returns becomes the exit
// status.
int main(int argc, char** argv) { return common::run_main(about, weedout::run, weedout::frame, argc, argv); }
