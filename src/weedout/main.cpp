// WEEDOUT's entry point: the real platform around run().
#include "common/run_frame.h"
#include "weedout/weedout.h"

int main(int argc, char** argv) { return common::run_main(weedout::run, weedout::frame, argc, argv); }
