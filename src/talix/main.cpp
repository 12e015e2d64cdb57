// TALIX's entry point: the real platform around run().
#include "common/run_frame.h"
#include "talix/talix.h"

namespace {
// The four words before COMMAND are those get_host_params reads in its FourWords form; the user's
// own line starts at the fifth.
const common::About about{"talix", "CALL-SSID LEVEL FLAGS RECORD [COMMAND...]",
                          "Call-list lookup service for BBS users, in Dutch (an FBB PG program)."};
int talix_run(common::Platform& os, const common::CommandTail& tail) { return talix::run(os, tail); }
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, talix_run, argc, argv); }
