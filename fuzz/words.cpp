// The command tail's words: split at every byte of code 32 or less, and
// joined again by from_words to the same words.
#include <string>
#include <vector>

#include "common/words.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(fuzz::as_text(data, size));
  // The expected words are views into text, so text must stay alive and unchanged until the last
  // comparison.
  std::vector<std::string_view> want;
  std::string_view rest(text);
  for (;;) {
    std::size_t i = 0;
    while (i < rest.size() && static_cast<unsigned char>(rest[i]) <= 32) ++i;
    rest.remove_prefix(i);
    // Blanks at the end leave nothing here, so no empty word is added: " a  b " gives just "a" and
    // "b".
    if (rest.empty()) break;
    std::size_t n = 0;
    while (n < rest.size() && static_cast<unsigned char>(rest[n]) > 32) ++n;
    want.push_back(rest.substr(0, n));
    rest.remove_prefix(n);
  }

  common::CommandTail tail(text);
  fuzz::check(tail.text() == text, "text kept");
  fuzz::check(tail.count() == want.size(), "word count");
  for (std::size_t n = 0; n < want.size(); ++n) fuzz::check(tail.word(n + 1) == want[n], "word");
  // Words count from 1, so 0 and count + 1 are the nearest numbers outside the range.
  fuzz::check(tail.word(0).empty() && tail.word(want.size() + 1).empty(), "a missing word reads as empty");

  common::CommandTail again = common::CommandTail::from_words(want);
  fuzz::check(again.count() == want.size(), "from_words count");
  for (std::size_t n = 0; n < want.size(); ++n) fuzz::check(again.word(n + 1) == want[n], "from_words word");

  std::string up = common::upper(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both sides are compared as int after promotion from char, so a byte from 128 up must come
    // back unchanged whether char is signed or not.
    fuzz::check(up[i] == (c >= 'a' && c <= 'z' ? c - 32 : c), "upper changes only a to z");
  }
  return 0;
}
