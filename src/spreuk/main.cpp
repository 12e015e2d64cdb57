// DEDEZO's entry point: the real platform around run().
#include "common/linux/platform.h"
#include "spreuk/spreuk.h"

namespace {
const common::About about{"dedezo", "",
                          "Makes a random saying from SPREUKEN.TXT the whole of FBB's Dutch text NEDERLAN.ENT."};
}  // namespace

int main(int argc, char** argv) { return common::run_main(about, spreuk::run, spreuk::frame, argc, argv); }
