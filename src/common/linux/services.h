// The real services that RealPlatform bundles, one file each, and the host
// helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "common/platform.h"

namespace common::linux_host {

std::unique_ptr<Console> make_console();  // standard output (console.cpp)
std::unique_ptr<LineInput> make_input();  // standard input, line by line (console.cpp)
std::unique_ptr<Files> make_files();      // files.cpp
std::unique_ptr<Shell> make_shell();      // COMMAND.COM's batch files (shell.cpp)

// All of `data` to `fd`, resumed after a signal; defined in platform.cpp.
DosError write_all(int fd, const char* data, std::size_t size);
// A host time as DOS stamps it, in local time; defined in platform.cpp.
DosDateTime dos_stamp(std::time_t t);

// The system's reason for a failed call, kept where it is one a sysop can
// act on (a full disk, a used-up quota, a read-only file system, a denied
// permission), so that a failed run can name it; defined in platform.cpp.
void note_cause(int error);
// That reason as a hint, when one was noted.
std::optional<std::string> cause_hint();

}  // namespace common::linux_host
