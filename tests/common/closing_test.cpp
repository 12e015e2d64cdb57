// The closing guard: a file closed once on every way out.
#include <gtest/gtest.h>

#include "common/closing.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

int closes(const fake::FakeFiles& fs) {
  int n = 0;
  for (const auto& call : fs.log) n += call == "close A.TXT";
  return n;
}

TEST(Closing, ClosesOnceWhetherClosedByHandOrLeftBehind) {
  fake::FakeFiles fs;
  fs.put("A.TXT", "abc");
  fs.fail_close("A.TXT", DosError::FileNotOpen);
  {
    common::Closing file{std::move(fs.open("A.TXT", common::OpenMode::Read).value())};
    EXPECT_EQ(file.close(), DosError::FileNotOpen);
    EXPECT_EQ(file.close(), DosError::None);  // nothing left to close
  }
  EXPECT_EQ(closes(fs), 1);
  {
    common::Closing file{std::move(fs.open("A.TXT", common::OpenMode::Read).value())};
  }
  EXPECT_EQ(closes(fs), 2);
  EXPECT_EQ(fs.open_files, 0u);
}

}  // namespace
