// TALIX as FBB starts it: the built program in a scratch directory.
#include <gtest/gtest.h>

#include "expected.h"
#include "support/process.h"

namespace {

// Runs the built program once per user line, as the BBS does, and compares its output bytes and
// exit code. Each test fills a fresh directory with a call list and a help file, or leaves one
// out, and starts the program there, so no state passes between tests. The expected texts come
// from expected.h; the exit code is 1 when the visit goes on, 2 on a disconnect and 0 when the
// program leaves or lacks a file.
const std::string exe = e2e::program("talix");

const std::string list =
    " 15-06-1994\r\n"
    "PA3ABC Jan         Amsterdam       21FW BBSX 12.34  ABCD Hallo daar\r\n"
    "PE1XYZ -           -               -    -    -           -\r\n";
const std::string prompt = talix_expected::prompt("PE1XYZ");

e2e::Outcome visit(const e2e::TempDir& dir, std::vector<std::string> words) {
  // The caller's call comes first, so words[0] is the step and words[3] onward is the command.
  std::vector<std::string> args = {"PE1XYZ-0"};
  args.insert(args.end(), words.begin(), words.end());
  return e2e::run(exe, {args, dir.path()});
}

TEST(TalixE2e, AVisitAsFbbRunsIt) {
  e2e::TempDir dir;
  dir.write("talix.txt", list);  // FBB on Linux keeps lower-case names
  dir.write("talix.cfg", "@*\r\nHulp\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string out;
    int code;
  };
  const Case cases[] = {
      {"greeting",
       {"0", "0", "0"},
       talix_expected::greeting("PE1XYZ") + prompt,
       1},
      {"FBB's CR on the last word",
       {"1", "0", "1", "C", "PA3ABC\r"},
       talix_expected::abc_long + prompt,
       1},
      {"an empty line arrives as a lone CR", {"2", "0", "2", "\r"}, "***  Oeps..?\r\n" + prompt, 1},
      {"help", {"3", "0", "3", "?\r"}, "Hulp\r\n" + prompt, 1},
      {"B disconnects", {"4", "0", "4", "B\r"}, "", 2},
      {"F leaves", {"5", "0", "5", "F\r"}, "Yodie  PE1XYZ  U bent terug in de BBS.\r\n", 0},
  };
  // All cases share one directory, whose files stay as written above.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = visit(dir, c.words);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, c.code);
  }
}

TEST(TalixE2e, MissingOrUnusableFiles) {
  e2e::TempDir dir;
  auto r = visit(dir, {"0", "0", "0"});
  // Both files are missing here, and the list is the one reported.
  EXPECT_EQ(r.out, talix_expected::no_list);
  EXPECT_EQ(r.code, 0);

  dir.write("TALIX.TXT", list);
  std::filesystem::create_directory(dir / "TALIX.CFG");  // a directory is no help file
  r = visit(dir, {"1", "0", "0", "V"});
  EXPECT_EQ(r.out, talix_expected::no_help);
  EXPECT_EQ(r.code, 0);
}

TEST(TalixE2e, UnreadableForAnUnprivilegedUser) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  e2e::TempDir dir;
  dir.write("TALIX.TXT", list);
  dir.write("TALIX.CFG", "@*\r\n");
  // Without any permission bits the file exists but cannot be opened, which must read like a
  // missing list.
  std::filesystem::permissions(dir / "TALIX.TXT", std::filesystem::perms::none);
  e2e::Run how{{"PE1XYZ-0", "0", "0", "0"}, dir.path()};
  how.prefix = e2e::as_unprivileged_reader();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.out, talix_expected::no_list);
  EXPECT_EQ(r.code, 0);
}

TEST(TalixE2e, AClosedStandardOutputIsAWriteError) {
  e2e::TempDir dir;
  dir.write("TALIX.TXT", list);
  dir.write("TALIX.CFG", "");
  e2e::Run how{{"PE1XYZ-0", "1", "0", "0", "N", "jan"}, dir.path()};
  how.prefix = e2e::with_stdout_closed();
  auto r = e2e::run(exe, how);
  // The answer cannot be written, so the run must end with 101 instead of the usual 1.
  EXPECT_EQ(r.code, 101);
}

}  // namespace
