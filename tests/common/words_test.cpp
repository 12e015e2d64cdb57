// The number reading rule, command-line words and upper-casing.
#include <gtest/gtest.h>

#include "common/words.h"

namespace {

using common::CommandTail;
using common::read_number;

// Number texts are read whole or refused, a command line is split into words counted from 1, and
// upper-casing touches ASCII letters only. The command tail can come from one string or from argv,
// and both ways lead to the same splitting.
TEST(ReadNumber, FollowsTheRule) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  // Decimal values must fit 32 signed bits, so 2147483648 is refused but -2147483648 is not. Hex
  // takes eight significant digits as a bit pattern, which makes $FFFFFFFF -1.
  const Case cases[] = {
      {"13", 13},
      {"  13", 13},
      {"+7", 7},
      {"-1", -1},
      {"$D", 13},
      {"$d", 13},
      {"-$10", -16},
      {"+$a", 10},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$000000001", 1},  // leading zeros do not count toward the eight digits
      {"007", 7},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"5a", std::nullopt},
      {"13 ", std::nullopt},  // trailing blanks are not skipped
      {"\t13", std::nullopt},
      {"1.5", std::nullopt},
      {"x", std::nullopt},
      {"$G", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_number(c.text), c.expected);
  }
}

TEST(CommandTail, SplitsAtEveryControlByteAndBlank) {
  CommandTail tail("  one\ttwo\r\nthree \x01 four\r");
  ASSERT_EQ(tail.count(), 4u);
  EXPECT_EQ(tail.word(1), "one");
  EXPECT_EQ(tail.word(2), "two");
  EXPECT_EQ(tail.word(3), "three");
  EXPECT_EQ(tail.word(4), "four");
  // Positions outside 1 to count, 0 included, give an empty word.
  EXPECT_EQ(tail.word(5), "");
  EXPECT_EQ(tail.word(0), "");
}

TEST(CommandTail, JoinsArgvWithBlanks) {
  // FBB leaves the user's CR on the last word, and hands an empty line over as "\r".
  char a0[] = "talix", a1[] = "PA3ABC-1", a2[] = "1", a3[] = "0", a4[] = "0", a5[] = "C PA3ABC\r", a6[] = "\r";
  char* argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
  CommandTail tail = CommandTail::from_argv(7, argv);
  EXPECT_EQ(tail.text(), "PA3ABC-1 1 0 0 C PA3ABC\r \r");
  // The program name is left out, "C PA3ABC\r" splits into two words and the lone "\r" adds none:
  // six in all.
  ASSERT_EQ(tail.count(), 6u);
  EXPECT_EQ(tail.word(5), "C");
  EXPECT_EQ(tail.word(6), "PA3ABC");
}

TEST(CommandTail, CopiesKeepTheirWords) {
  CommandTail a("first second");
  CommandTail b = a;
  // Replacing the source shows that the copy's words do not depend on the text of the original.
  a = CommandTail("x");
  EXPECT_EQ(b.word(2), "second");
}

TEST(Upper, ChangesOnlyAToZ) {
  // The backquote and the brace sit just outside a to z in ASCII, so they catch a range that is
  // one too wide.
  EXPECT_EQ(common::upper(std::string_view("pa3abc-1 \x82\xe9z{`")), "PA3ABC-1 \x82\xe9Z{`");
}

}  // namespace
