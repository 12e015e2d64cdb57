// The COMMAND.COM layer that PARTGRAB starts: "/C NAME ARGUMENT" runs NAME.BAT
// from the current directory with ARGUMENT as its one parameter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/linux/platform.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Runs the real interpreter layer inside a scratch directory.
class CommandInterpreter : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so the old one is saved before the move.
  // The script logs its argument count and then each argument, with a bar after each; its exit
  // code 3 shows that the script's own result comes back.
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_.path());
    dir_.write("extract.bat", "printf '%s|' \"$#\" \"$@\" >> runs.log\nexit 3\n");
  }
  // Runs before the members are destroyed, so the process has left the scratch directory by the
  // time dir_ goes away.
  void TearDown() override { fs::current_path(home_); }
  std::optional<int> run(std::string_view program, std::string_view tail) {
    return real_.platform().shell.run(program, tail);
  }
  // A missing log reads as empty, which lets a test compare "nothing ran" like any other result.
  std::string log() { return dir_.exists("runs.log") ? dir_.read("runs.log") : ""; }

  e2e::TempDir dir_;
  fs::path home_;
  common::linux_host::RealPlatform real_;
};

TEST_F(CommandInterpreter, TheRestOfTheTailIsOneUnparsedArgument) {
  struct Case {
    const char* tail;
    const char* log;
  };
  // A tail without an argument must give "0|"; an empty argument passed by mistake would show as
  // "1||".
  const Case cases[] = {
      {"/C EXTRACT m.mes", "1|m.mes|"},
      {"/c extract m.mes", "1|m.mes|"},
      {"/C EXTRACT.BAT m.mes", "1|m.mes|"},
      {"/C EXTRACT my message.mes", "1|my message.mes|"},
      {"/C EXTRACT a  b ", "1|a  b |"},
      {"/C EXTRACT x; touch HARM", "1|x; touch HARM|"},
      {"/C EXTRACT $(touch HARM) `touch HARM` && touch HARM | touch HARM > HARM",
       "1|$(touch HARM) `touch HARM` && touch HARM | touch HARM > HARM|"},
      {"/C EXTRACT \"quoted\" 'too' \\", "1|\"quoted\" 'too' \\|"},
      {"/C EXTRACT", "0|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // The script appends, so an old log would add to the next case's result.
    fs::remove(dir_ / "runs.log");
    EXPECT_EQ(run("COMMAND.COM", c.tail), std::optional<int>(3));
    EXPECT_EQ(log(), c.log);
    EXPECT_FALSE(dir_.exists("HARM"));
  }
}

TEST_F(CommandInterpreter, OnlyABatchFileOfTheCurrentDirectory) {
  fs::create_directory(dir_ / "sub");
  dir_.write("sub/other.bat", "touch HARM\n");
  for (const char* tail : {"/C OTHER m", "/C sub/OTHER m", "/C SUB\\OTHER m", "/C ../EXTRACT m", "EXTRACT m", "/C  "}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(run("COMMAND.COM", tail), std::nullopt);
  }
  // The tail is one that works with COMMAND.COM, so the refusal comes from the program name alone.
  EXPECT_EQ(run("OTHER.COM", "/C EXTRACT m"), std::nullopt);
  EXPECT_EQ(log(), "");
  EXPECT_FALSE(dir_.exists("HARM"));
  EXPECT_FALSE(dir_.exists("sub/HARM"));
}

}  // namespace
