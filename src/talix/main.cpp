// TALIX's entry point: the real platform around run().
#include "common/run_frame.h"
#include "talix/talix.h"

namespace {
int talix_run(common::Platform& os, const common::CommandTail& tail) { return talix::run(os, tail); }
}  // namespace

int main(int argc, char** argv) { return common::run_main(talix_run, argc, argv); }
