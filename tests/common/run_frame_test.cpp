// The run-time error report.
#include <gtest/gtest.h>

#include "common/run_frame.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

// Small programs run inside a frame, through the fake platform's run or run_frame directly, and
// each test compares the exit code and often the console text. An error handed to must, or met by
// the final flush, becomes both the exit code and the number in the report line.
constexpr common::Frame checked{.segment = 0x0001, .final_flush = common::FinalFlush::Checked};

TEST(RunFrame, ReportsAFailureWithItsNumberAndPlace) {
  struct Case {
    DosError error;
    common::Place place;
    const char* report;
  };
  // The number is decimal, padded to three digits, and the place is two four-digit hex words, so
  // FileNotFound at {0x0001, 0x0002} prints 002 and 0001:0002.
  const Case cases[] = {
      {DosError::FileNotFound, {0x0001, 0x0002}, "Runtime error 002 at 0001:0002.\r\n"},
      {DosError::DiskWrite, {0x00AB, 0x0C0D}, "Runtime error 101 at 00AB:0C0D.\r\n"},
      {DosError::FileNotOpen, {0xFFFF, 0x0001}, "Runtime error 103 at FFFF:0001.\r\n"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform os;
    int code = os.run(
        [&](common::Platform& p, const common::CommandTail&) {
          (void)p.console.write("before ");
          // must does not come back on an error: the exit code below is the error's number, not
          // the 0 returned next.
          common::must(c.error, c.place);
          return 0;
        },
        checked, "");
    EXPECT_EQ(code, common::to_int(c.error));
    EXPECT_EQ(os.console.out, std::string("before ") + c.report);
  }
}

TEST(RunFrame, AnUnwrittenConsoleIsAWriteError) {
  fake::FakePlatform os;
  // Not one byte is accepted. The program discards the result of its write and returns 0, yet the
  // run ends with 101.
  os.console.fail_after(0);
  int code = os.run([](common::Platform& p, const common::CommandTail&) {
    (void)p.console.write("lost");
    return 0;
  }, checked, "");
  EXPECT_EQ(code, 101);
}

// Takes every write; the first flush fails, as a disk that fills up shows at the end.
class FullAtTheEnd final : public common::Console {
 public:
  DosError write(std::string_view bytes) override {
    out += bytes;
    return DosError::None;
  }
  // The old count is compared, so only the first flush fails and a later one, after the report is
  // written, can succeed.
  DosError flush() override { return flushes++ == 0 ? DosError::DiskWrite : DosError::None; }
  std::string out;
  int flushes = 0;
};

TEST(RunFrame, AFailedFinalFlushIsReportedInTheProgramsSegmentUnlessUnchecked) {
  struct Case {
    common::Frame frame;
    int code;
    const char* out;
  };
  // With a checked flush, 101 replaces the program's own 7 and the offset is 0000; unchecked, the
  // 7 survives and nothing is reported.
  const Case cases[] = {
      {{.segment = 0x0004, .final_flush = common::FinalFlush::Checked}, 101, "text\r\nRuntime error 101 at 0004:0000.\r\n"},
      {{.segment = 0x0007, .final_flush = common::FinalFlush::Checked}, 101, "text\r\nRuntime error 101 at 0007:0000.\r\n"},
      {{.segment = 0x0004, .final_flush = common::FinalFlush::Unchecked}, 7, "text\r\n"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform os;
    FullAtTheEnd console;
    // Built by hand so that this console stands in for the fake one while everything else still
    // comes from os.
    common::Platform p{console, os.clock, os.files, os.environment, os.input, os.shell, os.memory};
    int code = common::run_frame(
        [](common::Platform& pl, const common::CommandTail&) {
          (void)pl.console.write_line("text");
          return 7;
        },
        c.frame, p, common::CommandTail(""));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(console.out, c.out);
  }
}

TEST(RunFrame, MustPassesAValueThrough) {
  fake::FakePlatform os;
  os.files.put("A.TXT", "abc");
  int code = os.run([](common::Platform& p, const common::CommandTail&) {
    // The fake finds A.TXT under a lower-case name. The three bytes of "abc" become exit code 3.
    auto f = common::must(p.files.open("a.txt", common::OpenMode::Read), {1, 1});
    return static_cast<int>(common::must(f->size(), {1, 2}));
  }, checked, "");
  EXPECT_EQ(code, 3);
}

}  // namespace
