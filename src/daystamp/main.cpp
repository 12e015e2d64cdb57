// DAYSTAMP's entry point: the real platform around run().
#include "common/run_frame.h"
#include "daystamp/daystamp.h"

int main(int argc, char** argv) { return common::run_main(daystamp::run, daystamp::frame, argc, argv); }
