// One run at a time over a file, and the checked last step of a replacement.
#include "common/run_lock.h"

#include <algorithm>

#include "common/hint.h"

namespace common {

std::string lock_path_for(std::string_view target) {
  const std::size_t separator = target.find_last_of("/\\:");
  const std::size_t name_at = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view name = target.substr(name_at);
  // Dot and case are looked for in the name alone, so a dot in a directory does no harm: a.b/inf
  // gives a.b/inf.lck. Only the last extension goes: x.tar.gz gives x.tar.lck.
  const std::size_t dot = name.rfind('.');
  // One capital, or no small letter at all, is enough for the capital extension: Inf.sys gives
  // Inf.LCK.
  const bool lower = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                     std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string path(target.substr(0, name_at + (dot == std::string_view::npos ? name.size() : dot)));
  path += lower ? ".lck" : ".LCK";
  return path;
}

RunLock RunLock::take(Files& files, std::string_view target, WhenHeld when_held, std::chrono::milliseconds wait) {
  RunLock lock;
  auto held = files.lock(lock_path_for(target), when_held == WhenHeld::Wait ? wait : std::chrono::milliseconds(0));
  if (!held)
    lock.error_ = held.error();
  else
    lock.held_ = std::move(*held);
  return lock;
}

DosError replace_written(Files& files, Closing& written, std::string_view temporary, std::string_view target) {
  // Asked before the close, because only an open file can answer it.
  auto ours = written.file->is_at(temporary);
  // Only a clear no leaves without the erase; an error in asking goes on to the close and the
  // erase below.
  if (ours && !*ours) {
    (void)written.close();
    hint(std::string(temporary) + " was taken by another program before it could replace " + std::string(target) +
         "; " + std::string(target) + " is as it was");
    return DosError::FileNotFound;
  }
  DosError e = ours ? DosError::None : ours.error();
  // The close runs even after an error, but its result counts only when nothing failed before.
  if (DosError c = written.close(); !failed(e)) e = c;
  if (!failed(e)) e = files.replace(temporary, target);
  if (failed(e)) (void)files.erase(temporary);
  return e;
}

}  // namespace common
