// WEEDOUT: memory for a run of plain objects, had from the platform.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "common/platform.h"

namespace weedout {

// Room for `size()` objects of a plain type, from common::Memory, so that
// any block of the run can be refused (ERROR 9). Undefined until written.
template <typename T>
class Room {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  // False, and empty, when the memory cannot be had.
  [[nodiscard]] bool take(common::Memory& memory, std::size_t count) {
    block_ = memory.allocate(count * sizeof(T));
    size_ = block_ ? count : 0;
    return block_ != nullptr;
  }
  // Room for `count`, the first `keep` objects kept; false, with nothing
  // changed, when it cannot be had.
  [[nodiscard]] bool grow(common::Memory& memory, std::size_t count, std::size_t keep) {
    Room more;
    if (!more.take(memory, count)) return false;
    if (keep > 0) std::memcpy(static_cast<void*>(more.begin()), begin(), keep * sizeof(T));
    *this = std::move(more);
    return true;
  }
  void free() {
    block_.reset();
    size_ = 0;
  }
  // A new array of bytes holds objects of a plain type from the start.
  T* begin() const { return reinterpret_cast<T*>(block_.get()); }
  T* end() const { return begin() + size_; }
  T& operator[](std::size_t i) const { return begin()[i]; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::byte[]> block_;
  std::size_t size_ = 0;
};

}  // namespace weedout
