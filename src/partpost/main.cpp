// PARTPOST's entry point: the real platform around run().
#include "common/run_frame.h"
#include "partpost/partpost.h"

int main(int argc, char** argv) { return common::run_main(partpost::run, partpost::frame, argc, argv); }
