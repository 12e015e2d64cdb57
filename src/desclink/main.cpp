// DESCLINK's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "desclink/desclink.h"

namespace {
const common::About about{"desclink", "[DIRECTORY]",
                          "Adds a YAPP label to YAPPLBL.SYS for every file described in the directory's DESCRIPT.ION."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, desclink::run, desclink::frame, argc, argv); }
