// PARTGRAB's entry point: the real platform around run().
//
// PARTGRAB has no run-time error report: every failure it meets goes
// unnoticed and the exit code is 0, so run() is called without the run frame.
#include <csignal>

#include "common/linux/platform.h"
#include "partgrab/partgrab.h"

int main(int argc, char** argv) {
  // A closed pipe on the help text must not end the program by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  common::linux_host::RealPlatform real;
  common::Platform& os = real.platform();
  int code = partgrab::run(os, common::CommandTail::from_argv(argc, argv));
  (void)os.console.flush();
  return code;
}
