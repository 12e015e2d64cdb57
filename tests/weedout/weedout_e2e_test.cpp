// WEEDOUT as the sysop's batch file runs it: the built program in a scratch directory.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

const std::string exe = e2e::program("weedout");

}  // namespace
