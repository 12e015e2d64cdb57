// Which running xfbbd uses a directory: a list that a live xfbbd keeps in
// memory and writes back at every disconnect must not be rewritten under it.
//
// An xfbbd is a process whose executable is named xfbbd, or, where that link
// may not be read (another user's process), whose name (/proc/PID/comm) or
// first command-line word is. It uses a directory when that directory is
//  - its data directory: `data` of the configuration it reads (its own
//    FBBCONF, else the default file), taken from its current directory where
//    relative, as xfbbd takes it;
//  - its current directory; or
//  - the directory of a file it holds open.
// Directories compare as the same directory on disk, so a symlinked path or
// a closing "/" makes no difference. An xfbbd that cannot be read whole is
// looked at once more a quarter of a second later (one that is starting or
// ending cannot always be); one that ended meanwhile uses nothing.
//
// Usage:
//
//   host::FbbUse use = host::fbb_using("/var/ax25/fbb");
//   if (!use.users.empty()) ...    // refuse: name use.users
//   if (!use.unknown.empty()) ...  // refuse too: what these use could not be read
//
// Reads /proc directly: a fact of the host, not a DOS service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct FbbUse {
  std::vector<int> users;    // the xfbbd processes that use the directory
  std::vector<int> unknown;  // xfbbd processes whose directories could not all be read
  bool clear() const { return users.empty() && unknown.empty(); }
};

// Every running xfbbd, looked at under `proc` (the proc file system's root;
// tests give a tree of their own), for `directory`, a host path. A directory
// that does not exist is used by none.
FbbUse fbb_using(std::string_view directory, std::string_view proc = "/proc");

}  // namespace host
