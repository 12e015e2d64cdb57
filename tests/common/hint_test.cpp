// Hints for the sysop: each text once, in the order noted, however many.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "common/hint.h"

namespace {

TEST(Hint, EachTextOnceInTheOrderNoted) {
  (void)common::take_hints();
  for (const char* text : {"b", "a", "b", "c", "a"}) common::hint(text);
  EXPECT_EQ(common::take_hints(), (std::vector<std::string>{"b", "a", "c"}));
  common::hint("b");  // taken: a new run's hint again
  EXPECT_EQ(common::take_hints(), (std::vector<std::string>{"b"}));
}

// One hint a record (WEEDOUT names each purged user of a long list): noting
// them must not take a look through every hint before it. 200,000 take well
// under a second; a look through the list for each took half a minute.
TEST(Hint, ALongListOfHintsIsNotedInLinearTime) {
  (void)common::take_hints();
  const auto start = std::chrono::steady_clock::now();
  char text[64];
  for (int i = 0; i < 200'000; ++i) {
    std::snprintf(text, sizeof text, "purged K%06d, last connected 1993-03-15 (record %06d)", i, i);
    common::hint(text);
  }
  common::hint("purged K000000, last connected 1993-03-15 (record 000000)");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto all = common::take_hints();
  EXPECT_EQ(all.size(), 200'000u);
  EXPECT_EQ(all.back(), "purged K199999, last connected 1993-03-15 (record 199999)");
  EXPECT_LT(seconds, 5.0);
}

}  // namespace
