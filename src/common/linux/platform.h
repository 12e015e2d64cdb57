// The real platform: this process's standard streams, clock, files and children.
#pragma once

#include <memory>

#include "common/platform.h"
#include "common/run_frame.h"

namespace common::linux_host {

// Owns the real services; platform() hands out the bundle.
class RealPlatform {
 public:
  RealPlatform();
  ~RealPlatform();
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;
  Platform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace common::linux_host

namespace common {

// A program's main(): `--help` and `--version`, else the program in the run
// frame on the real platform. Hints noted during the run go to standard
// error, "name: text", after it.
int run_main(const About& about, const Program& program, const Frame& frame, int argc, char** argv);

}  // namespace common
