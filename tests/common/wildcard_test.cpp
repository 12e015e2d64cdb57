// The DOS wildcard matcher that both the real and the fake file layers use.
#include <gtest/gtest.h>

#include "common/wildcard.h"

namespace {

TEST(Wildcard, StarAndQuestionMark) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"MEDIUM.P01", "medium.p01", true},  // no regard to case
      {"MEDIUM.P??", "MEDIUM.P0A", true},
      {"MEDIUM.P??", "MEDIUM.P1", false},  // ? is exactly one character
      {"MEDIUM.P??", "MEDIUM.P100", false},
      {"*", "anything.at.all", true},
      {"*", "x", true},
      {"*.P01", "medium.p01", true},
      {"*.P01", "medium.p012", false},
      {"*.P01", ".p01", true},  // * may match nothing
      {"MEDIUM.*", "medium.", true},
      {"MEDIUM.*", "medium", false},
      {"*.*", "a.b.c", true},  // across the dot
      {"*.*", "nodot", false},
      {"M*M.P0?", "MEDIUM.P07", true},
      {"M*M.P0?", "MEDIUM.P7", false},
      {"*A*B", "xAyAzB", true},
      {"A*AB", "AAAB", true},     // the star gives back what the rest needs
      {"A*AB", "AAABX", false},
      {"*AB*CD", "ABABCCD", true},
      {"**", "x", true},
      {"*?", "x", true},
      {"*?", "", false},
      {"?*", "", false},
      {"", "", true},
      {"", "x", false},
      {"*X", "*AX", true},  // a star in the name is an ordinary character
      {"\xFF*", "\xFF" "a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(common::dos_match(c.pattern, c.name), c.match);
  }
}

}  // namespace
