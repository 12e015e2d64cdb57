// TALIX's entry point: the real platform around run().
#include "common/run_frame.h"
#include "talix/talix.h"

int main(int argc, char** argv) { return common::run_main(talix::run, talix::frame, argc, argv); }
