// DOS wildcards in file names: * and ?, without regard to case.
#include "common/wildcard.h"

#include "common/words.h"

namespace common {

bool dos_match(std::string_view pattern, std::string_view name) {
  // Greedy with one step back: on a mismatch the last * takes one more
  // character, which is enough, as a later * can only widen what it matches.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] != '*' && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace common
