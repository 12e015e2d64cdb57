// DOS error numbers and the small result type that carries them.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace common {

// DOS's own numbers: they become run-time error reports and exit codes.
enum class [[nodiscard]] DosError : std::uint8_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  DiskRead = 100,
  DiskWrite = 101,
  FileNotOpen = 103,
};

constexpr int to_int(DosError e) { return static_cast<int>(e); }
constexpr bool failed(DosError e) { return e != DosError::None; }

// A value, or the DOS error that kept us from it.
template <typename T>
class [[nodiscard]] DosResult {
 public:
  DosResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  DosResult(DosError error) : error_(error) {}      // NOLINT
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  DosError error() const { return value_ ? DosError::None : error_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  T& operator*() { return *value_; }

 private:
  std::optional<T> value_;
  DosError error_ = DosError::None;
};

}  // namespace common
