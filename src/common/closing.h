// Closing: an open file that is closed on every way out of its scope.
#pragma once

#include <utility>

#include "common/dos_error.h"
#include "common/platform.h"

namespace common {

// Holds an open file. close() closes it where the result matters and hands
// the result on, so the caller keeps the first failure; on any other way out
// (an early return, a run-time error) the file is closed and the result lost.
struct Closing {
  FileHandle file;

  explicit Closing(FileHandle opened) : file(std::move(opened)) {}
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;
  ~Closing() {
    if (file) (void)file->close();
  }

  DosError close() {
    if (!file) return DosError::None;
    DosError e = file->close();
    file.reset();
    return e;
  }
};

}  // namespace common
