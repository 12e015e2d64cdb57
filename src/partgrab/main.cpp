// PARTGRAB's entry point: the real platform around run().
#include "common/run_frame.h"
#include "partgrab/partgrab.h"

int main(int argc, char** argv) { return common::run_main(partgrab::run, partgrab::frame, argc, argv); }
