// Capped strings.
#include <gtest/gtest.h>

#include "common/string.h"

namespace {

// Text beyond the capacity is dropped silently by construction, append and push_back alike; at1
// counts from 1 and gives a NUL byte past the end.
TEST(String, CutsToItsCapacity) {
  common::String<6> call("PA3ABCDEF");
  EXPECT_EQ(call.view(), "PA3ABC");
  call.assign("PE1");
  call.append("XYZW");
  EXPECT_EQ(call.view(), "PE1XYZ");
  call.pop_back();
  call.push_back('!');
  call.push_back('?');
  EXPECT_EQ(call.view(), "PE1XY!");
  EXPECT_EQ(call.at1(1), 'P');
  EXPECT_EQ(call.at1(7), '\0');
}

TEST(String, HoldsAFull255) {
  std::string long_text(300, 'x');
  common::String<255> s(long_text);
  EXPECT_EQ(s.size(), 255u);
}

}  // namespace
