// The number rule against a plain reading of it: blanks, a sign, then
// decimal digits or "$" and at most eight significant hex digits.
#include <cstdint>
#include <optional>
#include <string>

#include "common/words.h"
#include "fuzz_input.h"

namespace {

std::optional<std::int32_t> plain_number(std::string_view t) {
  t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
  bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  bool hex = !t.empty() && t[0] == '$';
  if (hex) t.remove_prefix(1);
  // Tested before the zeros are stripped: here empty means a bare sign or "$", which is no number,
  // while further down empty means zero.
  if (t.empty()) return std::nullopt;
  std::string_view digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (t.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
  t.remove_prefix(std::min(t.find_first_not_of('0'), t.size()));
  // Ten decimal digits fit in 64 bits, so stoll cannot go out of range.
  if (t.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::int64_t v = t.empty() ? 0 : std::stoll(std::string(t), nullptr, hex ? 16 : 10);
  if (hex) {
    auto bits = static_cast<std::uint32_t>(v);
    // Hex digits are a bit pattern without a range test: "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
    // gives 1. Negating as unsigned wraps instead of overflowing.
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  // Negated before the range test, so -2147483648 passes and 2147483648 does not.
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  fuzz::check(common::read_number(text) == plain_number(text), "read_number differs from the plain rule");
  return 0;
}
