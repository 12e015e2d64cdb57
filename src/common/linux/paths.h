// DOS paths onto the host's directories: drive letters, separators, case.
#pragma once

#include <string>
#include <string_view>

#include "common/dos_error.h"

namespace common::linux_host {

enum class Purpose : std::uint8_t {
  Existing,  // the last component must exist
  New,       // the last component may be new: it then follows the stem-case rule
};

// The host path for a DOS path. Both separators work; X: maps through the
// environment variable SYSOPKIT_DRIVE_X; every component is matched exactly
// first, else without regard to case (the first such entry in byte order).
DosResult<std::string> resolve(std::string_view dos_path, Purpose purpose);

// The spelling a new entry `name` gets in host directory `dir`: lower case
// when an entry with the same stem has an all-lower-case stem.
std::string new_name_case(const std::string& dir, std::string_view name);

DosError from_errno(int error, DosError otherwise);

}  // namespace common::linux_host
