// PARTPOST's entry point: the real platform around run().
#include "common/run_frame.h"
#include "partpost/partpost.h"

namespace {
const common::About about{"partpost", "",
                          "Builds 7P.DAT, one message per 7PLUS part, for a DieBox BBS; asks three questions."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, partpost::run, argc, argv); }
