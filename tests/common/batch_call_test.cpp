// Which batch file COMMAND.COM's "/C NAME ARGUMENT" names, and with what argument.
#include <gtest/gtest.h>

#include "common/batch_call.h"

namespace {

// Each row is one command line. A refused row expects no value at all, as for COMMAND without its
// .COM, /K in place of /C, or a name with a slash or backslash in it.
TEST(BatchCall, NameAndUnparsedArgument) {
  struct Case {
    const char* program;
    const char* tail;
    // When false, the row's file and argument are placeholders that are not compared.
    bool call;
    const char* file;
    // No argument and an empty one differ: "/C EXTRACT" gives nullopt, "/C EXTRACT " gives "".
    std::optional<std::string> argument;
  };
  const Case cases[] = {
      {"COMMAND.COM", "/C EXTRACT m.mes", true, "EXTRACT.BAT", "m.mes"},
      {"command.com", "/c extract m.mes", true, "extract.BAT", "m.mes"},
      {"COMMAND.COM", "  /C   EXTRACT m.mes", true, "EXTRACT.BAT", "m.mes"},
      {"COMMAND.COM", "/CEXTRACT m.mes", true, "EXTRACT.BAT", "m.mes"},
      {"COMMAND.COM", "/C EXTRACT.BAT m.mes", true, "EXTRACT.BAT", "m.mes"},
      {"COMMAND.COM", "/C RUN.SH x", true, "RUN.SH", "x"},  // an extension of its own stays
      {"COMMAND.COM", "/C EXTRACT a  b ", true, "EXTRACT.BAT", "a  b "},
      {"COMMAND.COM", "/C EXTRACT x; rm -rf $(pwd)", true, "EXTRACT.BAT", "x; rm -rf $(pwd)"},
      {"COMMAND.COM", "/C EXTRACT ", true, "EXTRACT.BAT", ""},  // a blank: an empty argument
      {"COMMAND.COM", "/C EXTRACT", true, "EXTRACT.BAT", std::nullopt},
      {"COMMAND.COM", "/C", false, "", std::nullopt},
      {"COMMAND.COM", "/C   ", false, "", std::nullopt},
      {"COMMAND.COM", "", false, "", std::nullopt},
      {"COMMAND.COM", "EXTRACT m", false, "", std::nullopt},
      {"COMMAND.COM", "/K EXTRACT m", false, "", std::nullopt},
      {"COMMAND.COM", "/C sub/EXTRACT m", false, "", std::nullopt},
      {"COMMAND.COM", "/C SUB\\EXTRACT m", false, "", std::nullopt},
      {"COMMAND.COM", "/C ../EXTRACT m", false, "", std::nullopt},
      {"OTHER.COM", "/C EXTRACT m", false, "", std::nullopt},
      {"COMMAND", "/C EXTRACT m", false, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.tail);
    auto got = common::parse_batch_call(c.program, c.tail);
    // Stops the whole test at the first wrong row, so later rows go unchecked; it also makes the
    // dereference below depend on a value being there.
    ASSERT_EQ(got.has_value(), c.call);
    if (!got) continue;
    EXPECT_EQ(got->file, c.file);
    // Compared as optionals, so nullopt does not pass for an empty string.
    EXPECT_EQ(got->argument, c.argument);
  }
}

}  // namespace
