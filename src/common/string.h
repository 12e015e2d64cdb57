// Length-prefixed strings of a fixed capacity: values that do not fit are cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// String[N]: a length byte and up to N characters, N at most 255.
template <std::size_t N>
class String {
  static_assert(N >= 1 && N <= 255);

 public:
  static constexpr std::size_t capacity = N;

  constexpr String() = default;
  constexpr String(std::string_view text) { assign(text); }  // NOLINT: implicit by design

  constexpr void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() < N ? text.size() : N);
    for (std::size_t i = 0; i < length_; ++i) chars_[i] = text[i];
  }
  constexpr String& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  // Appends what still fits.
  constexpr void append(std::string_view text) {
    for (char c : text) {
      if (length_ == N) return;
      chars_[length_++] = c;
    }
  }
  constexpr void push_back(char c) { append(std::string_view(&c, 1)); }
  constexpr void pop_back() {
    if (length_ > 0) --length_;
  }
  constexpr void clear() { length_ = 0; }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  // 1-based, as the length byte is position 0; a position past the end reads as 0.
  constexpr char at1(std::size_t pos) const {
    if (pos < 1 || pos > length_ || pos > N) return '\0';
    return view()[pos - 1];
  }

  friend constexpr bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend constexpr bool operator==(const String& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

}  // namespace common
