// PARTGRAB in process: the marker scan, the command tail, the help.
#include <gtest/gtest.h>

#include "partgrab/partgrab.h"
#include "support/fake_platform.h"
#include "expected.h"

namespace {

using common::DosError;

const std::string started = "COMMAND.COM /C EXTRACT MSG.TXT";

// The runs of the command interpreter for one message; the exit code must be 0.
std::vector<std::string> runs_for(std::string_view message, std::string_view words = "MSG.TXT B N0CALL ALL 7") {
  fake::FakePlatform os;
  os.files.put("MSG.TXT", message);
  EXPECT_EQ(partgrab::run(os.platform, common::CommandTail(std::string(words))), 0);
  EXPECT_EQ(os.console.out, "") << "a filter run writes nothing";
  return os.shell.runs;
}

std::string lines(int n, std::string_view end = "\r\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + " of the bulletin, go_ not at the start" + std::string(end);
  return s;
}

TEST(Partgrab, MarkerLines) {
  struct Case {
    const char* name;
    std::string message;
    bool found;
  };
  const std::string long_line(300, 'x');
  const Case cases[] = {
      {"lower case, 20 lines down", lines(19) + " go_7+. 001 of 003 MEDIUM.BIN\r\n" + lines(3), true},
      {"upper case", " GO_7+. 001 of 001\r\n", true},
      {"mixed case", " Go_text. MEDIUM.ERR\r\n", true},
      {"exactly the four characters", " go_", true},
      {"last line, no line end", lines(5) + " go_info. X.7IX", true},
      {"lf lines", lines(5, "\n") + " go_7+.\n", true},
      {"cr lines", lines(5, "\r") + " go_7+.\r", true},
      {"after an empty line", "\r\n go_7+.\r\n", true},
      {"after a line cut at 255", long_line + "\r\n go_7+.\r\n", true},
      {"go_ in column 1", "go_7+. 001 of 003\r\n", false},
      {"two blanks", "  go_7+. 001 of 003\r\n", false},
      {"tab before it", "\tgo_7+. 001 of 003\r\n", false},
      {"shorter than four", " go\r\n", false},
      {"mid line", "see the go_7+. line\r\n", false},
      {"hyphen, not underscore", " go-kart\r\n", false},
      {"in the cut-off rest of a long line", std::string(255, 'x') + " go_7+.\r\n", false},
      {"empty message", "", false},
      {"no marker at all", lines(50), false},
      {"after Ctrl-Z", lines(2) + "\x1a go_7+.\r\n", false},
      {"Ctrl-Z inside the marker", " go\x1a_7+.\r\n", false},
      {"NUL before it", std::string("\0 go_\r\n", 6), false},
      {"high bytes upper-case nothing", "\xa0GO_\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto runs = runs_for(c.message);
    EXPECT_EQ(runs, c.found ? std::vector<std::string>{started} : std::vector<std::string>{});
  }
}

TEST(Partgrab, LongLineThenMarkerAfterTheCutRest) {
  // The rest of a cut line is skipped, but its line end still ends it.
  EXPECT_EQ(runs_for(std::string(100000, 'y') + "\n go_7+.\n").size(), 1u);
}

TEST(Partgrab, FiveMarkersStartTheInterpreterOnce) {
  std::string message;
  for (int i = 1; i <= 5; ++i) message += lines(3) + " go_7+. 00" + std::to_string(i) + " of 005\r\n";
  EXPECT_EQ(runs_for(message), std::vector<std::string>{started});
}

TEST(Partgrab, TheTailCarriesOnlyTheFirstWordAsGiven) {
  fake::FakePlatform os;
  os.files.put("C:\\FBB\\MAIL\\m_4711.mes", " go_7+.\r\n");
  (void)partgrab::run(os.platform, common::CommandTail("c:\\fbb\\mail\\m_4711.mes B N0CALL ALL 4711 a comment"));
  EXPECT_EQ(os.shell.runs, std::vector<std::string>{"COMMAND.COM /C EXTRACT c:\\fbb\\mail\\m_4711.mes"});
}

TEST(Partgrab, NothingStartedWhenTheMessageCannotBeOpened) {
  for (DosError e : {DosError::FileNotFound, DosError::PathNotFound, DosError::AccessDenied, DosError::TooManyOpenFiles}) {
    SCOPED_TRACE(common::to_int(e));
    fake::FakePlatform os;
    os.files.put("MSG.TXT", " go_7+.\r\n");
    os.files.fail_open("MSG.TXT", e);
    EXPECT_EQ(partgrab::run(os.platform, common::CommandTail("MSG.TXT")), 0);
    EXPECT_TRUE(os.shell.runs.empty());
    EXPECT_EQ(os.console.out, "");
  }
  fake::FakePlatform os;
  EXPECT_EQ(partgrab::run(os.platform, common::CommandTail("NOSUCH.MES B A B")), 0);
  EXPECT_TRUE(os.shell.runs.empty());
}

TEST(Partgrab, AReadErrorEndsTheScanButTheLineInHandCounts) {
  // The reader takes 64 KB at a time: the marker's first four characters
  // arrive in the first read, the rest of its line would come in the second.
  const std::size_t first_read = 64 * 1024;
  std::string before(first_read - 6, 'z');
  before += "\r\n";
  std::string message = before + " go_7+. 001 of 001 SMALL.BIN\r\n";
  fake::FakePlatform os;
  os.files.put("MSG.TXT", message);
  os.files.fail_read("MSG.TXT", DosError::DiskRead, first_read);
  EXPECT_EQ(partgrab::run(os.platform, common::CommandTail("MSG.TXT")), 0);
  EXPECT_EQ(os.shell.runs, std::vector<std::string>{started});

  // A marker that only a later read would bring is never seen.
  fake::FakePlatform late;
  late.files.put("MSG.TXT", std::string(first_read, 'z') + "\r\n go_7+.\r\n");
  late.files.fail_read("MSG.TXT", DosError::DiskRead, first_read);
  EXPECT_EQ(partgrab::run(late.platform, common::CommandTail("MSG.TXT")), 0);
  EXPECT_TRUE(late.shell.runs.empty());
}

// Notes how many files are open when the interpreter starts.
class WatchingShell final : public common::Shell {
 public:
  explicit WatchingShell(fake::FakeFiles& files) : files_(files) {}
  std::optional<int> run(std::string_view, std::string_view) override {
    open_at_start = files_.open_files;
    return std::nullopt;  // as if COMMAND.COM could not be started
  }
  std::optional<std::size_t> open_at_start;

 private:
  fake::FakeFiles& files_;
};

TEST(Partgrab, TheMessageIsClosedBeforeTheInterpreterStarts) {
  fake::FakePlatform os;
  WatchingShell shell(os.files);
  common::Platform platform{os.console, os.clock, os.files, os.environment, os.input, shell, os.memory};
  os.files.put("MSG.TXT", " go_7+.\r\n");
  os.files.fail_close("MSG.TXT", DosError::DiskWrite);  // and a failed close is ignored
  EXPECT_EQ(partgrab::run(platform, common::CommandTail("MSG.TXT")), 0);
  EXPECT_EQ(shell.open_at_start, std::optional<std::size_t>(0));
}

TEST(Partgrab, HowTheInterpreterEndsIsNotLookedAt) {
  for (std::optional<int> code : {std::optional<int>(0), std::optional<int>(1), std::optional<int>(255), std::optional<int>()}) {
    fake::FakePlatform os;
    os.shell.exit_code = code;
    os.files.put("MSG.TXT", " go_7+.\r\n");
    EXPECT_EQ(partgrab::run(os.platform, common::CommandTail("MSG.TXT")), 0);
    EXPECT_EQ(os.shell.runs.size(), 1u);
  }
}

const std::string help_bytes = partgrab_expected::help_bytes("C:\\FBB\\PARTGRAB.EXE");

TEST(Partgrab, HelpWithoutArguments) {
  for (const char* tail : {"", "   ", "\t\r"}) {
    SCOPED_TRACE(tail);
    fake::FakePlatform os;
    os.environment.path = "C:\\FBB\\PARTGRAB.EXE";
    EXPECT_EQ(partgrab::run(os.platform, common::CommandTail(tail)), 0);
    EXPECT_EQ(os.console.out, help_bytes);
    EXPECT_TRUE(os.files.log.empty());
    EXPECT_TRUE(os.shell.runs.empty());
  }
  // An empty path, as DOS before version 3 reports it.
  fake::FakePlatform old_dos;
  old_dos.environment.path = "";
  (void)partgrab::run(old_dos.platform, common::CommandTail());
  EXPECT_NE(old_dos.console.out.find("\r\nSyntax:   file comment\r\n"), std::string::npos);
}

TEST(Partgrab, AFailingConsoleStillEndsWithZero) {
  fake::FakePlatform os;
  os.console.fail_after(40);
  EXPECT_EQ(partgrab::run(os.platform, common::CommandTail()), 0);
}

TEST(Partgrab, AnyBytesInTheMessage) {
  std::string message;
  for (int i = 0; i < 200000; ++i) message.push_back(static_cast<char>((i * 131 + i / 7) % 256));
  // Byte 26 ends the text early; without it the scan runs to the end.
  std::string no_ctrl_z = message;
  for (char& c : no_ctrl_z)
    if (c == 26) c = 'q';
  EXPECT_TRUE(runs_for(message).empty());
  EXPECT_TRUE(runs_for(no_ctrl_z).empty());
  EXPECT_EQ(runs_for(no_ctrl_z + "\r go_\r").size(), 1u);
}

}  // namespace
