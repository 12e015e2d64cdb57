// TALIX's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "talix/talix.h"

namespace {
const common::About about{"talix", "CALL-SSID LEVEL FLAGS RECORD [COMMAND...]",
                          "Call-list lookup service for BBS users, in Dutch (an FBB PG program)."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, talix::run, talix::frame, argc, argv); }
