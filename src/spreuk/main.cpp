// DEDEZO's entry point: the real platform around run().
#include "common/run_frame.h"
#include "spreuk/spreuk.h"

int main(int argc, char** argv) { return common::run_main(spreuk::run, spreuk::frame, argc, argv); }
