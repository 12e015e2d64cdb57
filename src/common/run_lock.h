// One run at a time over a file that a program reads, changes and replaces.
//
// Two runs over the same file (a cron run and one by hand) would share the
// temporary beside it, and the second would rename the first one's half
// written file into place. A run therefore holds an advisory lock for its
// whole read-modify-replace, on a lock file of its own beside the target:
// never on the target itself, which after the rename is another file. FBB
// never takes the lock and never waits for it.
//
// The lock file is made at the first run and left in place for good:
// removing it would let a run that has just opened the old one lock a file
// that nobody else sees. A lock dies with the process that held it, so a
// killed run never blocks the next.
//
// Usage:
//
//   common::RunLock lock = common::RunLock::take(os.files, target, common::WhenHeld::Wait);
//   if (lock.busy()) ...      // another run still holds it: say so, change nothing
//   if (lock.failed()) ...    // lock.error(): the lock file could not be opened or made
//   ... read the target, write the temporary, sync it ...
//   if (auto e = common::replace_written(os.files, temporary_file, temporary, target); failed(e)) ...
//   // the lock goes with `lock`, at the end of its scope
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/closing.h"
#include "common/dos_error.h"
#include "common/platform.h"

namespace common {

// What a run does while another run holds the lock.
enum class WhenHeld : std::uint8_t {
  Refuse,  // give up at once: working on the first run's result would be wrong
  Wait,    // wait for it, then work on the first run's result
};

// How long WhenHeld::Wait waits: a run of these programs takes well under a second.
inline constexpr std::chrono::milliseconds lock_wait{10'000};

// The lock file beside `target`: its name with the extension LCK, in the
// case of the name (INF.SYS: INF.LCK; lang/nederlan.ent: lang/nederlan.lck).
std::string lock_path_for(std::string_view target);

class RunLock {
 public:
  // Locks the lock file beside `target`, waiting as `when_held` says.
  static RunLock take(Files& files, std::string_view target, WhenHeld when_held,
                      std::chrono::milliseconds wait = lock_wait);

  bool held() const { return held_ != nullptr; }
  bool busy() const { return !held_ && error_ == DosError::None; }
  bool failed() const { return error_ != DosError::None; }
  DosError error() const { return error_; }
  // Lets the lock go before the end of the scope.
  void release() { held_.reset(); }

 private:
  LockHandle held_;
  DosError error_ = DosError::None;
};

// The last steps of a replacement: `written` is the open temporary at
// `temporary`, written in full and synced. Closes it and renames it over
// `target`, but only while `temporary` still names that file. Another run
// that has taken the name since is never renamed into place: the answer is
// then FileNotFound and its file is left as it is. On any other failure the
// temporary is erased.
DosError replace_written(Files& files, Closing& written, std::string_view temporary, std::string_view target);

}  // namespace common
