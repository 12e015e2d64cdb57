// The real platform: this process's standard streams, clock, files and children.
#pragma once

#include <memory>

#include "common/platform.h"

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
