// MSGGATE's entry point: the real platform around run().
#include "common/run_frame.h"
#include "msggate/msggate.h"

int main(int argc, char** argv) { return common::run_main(msggate::run, msggate::frame, argc, argv); }
