// The command tail, its words, upper-casing and the number reading rule.
#include "common/words.h"

namespace common {

std::string upper(std::string_view text) {
  std::string out(text);
  upper_in_place(out);
  return out;
}

void upper_in_place(std::string& text) {
  for (char& c : text) c = upper(c);
}

namespace {

// Gives -1 for any other character, which read_number takes as the end of a valid number and
// rejects the whole text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Empty text, blanks alone and a lone sign all end here, so text[i] below is in range.
  if (i == text.size()) return std::nullopt;

  if (text[i] == '$') {
    // A 32-bit pattern of at most eight significant digits: $FFFFFFFF is -1.
    ++i;
    if (i == text.size()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      int d = hex_digit(text[i]);
      if (d < 0) return std::nullopt;
      // Leading zeros do not count: $000000001 has nine digits but one significant, and reads as
      // 1.
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    // Unsigned negation wraps modulo 2^32: -$1 becomes $FFFFFFFF, which is -1.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  std::int64_t value = 0;
  // The negative side reaches one further, so -2147483648 is read while 2147483648 is refused.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value stays far below the 64-bit limit however long the text is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

CommandTail::CommandTail(std::string text) : text_(std::move(text)) {
  std::string_view all(text_);
  std::size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && static_cast<unsigned char>(all[i]) <= 32) ++i;
    std::size_t start = i;
    while (i < all.size() && static_cast<unsigned char>(all[i]) > 32) ++i;
    // Trailing blanks leave i equal to start at the end of the text; no empty word is stored for
    // them.
    if (i > start) words_.emplace_back(start, i - start);
  }
}

// Skips argv[0]. Quoting done in the shell is lost: one argument "A B" becomes two words.
CommandTail CommandTail::from_argv(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return CommandTail(std::move(text));
}

CommandTail CommandTail::from_words(std::span<const std::string_view> args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  return CommandTail(std::move(text));
}

// The view points into text_, so it must not outlive this object.
std::string_view CommandTail::word(std::size_t n) const {
  if (n < 1 || n > words_.size()) return {};
  return std::string_view(text_).substr(words_[n - 1].first, words_[n - 1].second);
}

}  // namespace common
