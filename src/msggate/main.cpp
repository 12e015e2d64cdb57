// MSGGATE's entry point: the real platform around run().
#include "common/run_frame.h"
#include "msggate/msggate.h"

namespace {
const common::About about{"msggate", "FILE TYPE SENDER RECIPIENT [NUMBER]",
                          "Accepts, kills or archives a message by the call signs in MSGGATE.CFG (an FBB message filter)."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, msggate::run, argc, argv); }
