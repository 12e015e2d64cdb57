// DESCLINK's entry point: the real platform around run().
#include "common/run_frame.h"
#include "desclink/desclink.h"

int main(int argc, char** argv) { return common::run_main(desclink::run, desclink::frame, argc, argv); }
