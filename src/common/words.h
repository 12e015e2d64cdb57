// The command tail, its words, upper-casing and the number reading rule.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// Only a to z change; every other byte stays as it is.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string_view text);
void upper_in_place(std::string& text);

// The number reading rule: leading blanks, an optional sign, then decimal
// digits or "$" and hex digits, to the end of the text; signed 32-bit.
std::optional<std::int32_t> read_number(std::string_view text);

// DOS hands a program one command tail; we rebuild it from argv.
class CommandTail {
 public:
  CommandTail() = default;
  explicit CommandTail(std::string text);
  static CommandTail from_argv(int argc, char** argv);
  static CommandTail from_words(std::span<const std::string_view> args);

  const std::string& text() const { return text_; }
  // Words split at every byte of code 32 or less, no quoting.
  std::size_t count() const { return words_.size(); }
  // 1-based; a missing word reads as empty.
  std::string_view word(std::size_t n) const;

 private:
  std::string text_;
  // Offsets, not views, so that copies stay valid.
  std::vector<std::pair<std::size_t, std::size_t>> words_;
};

}  // namespace common
