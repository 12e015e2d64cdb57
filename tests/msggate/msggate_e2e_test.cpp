// MSGGATE as FBB starts it: the built program in a scratch directory.
#include <gtest/gtest.h>

#include "expected.h"
#include "support/process.h"

namespace {

// The tests here start this built program in a fresh scratch directory that is also its working
// directory, so the table it finds is the one the test has put there. The verdict comes back as
// the exit code: 0 accept, 1 kill, 2 archive. Standard output stays empty unless the help or a
// run-time error report is due.
const std::string exe = e2e::program("msggate");

TEST(MsggateE2e, VerdictsAsExitCodes) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> args;
    int code;
  };
  // The third and fourth words, sender and recipient, are what the table is matched against; a
  // fifth word may follow or be left out.
  const Case cases[] = {
      {"accept, crlf", "R N0CALL\r\nK N1SPAM\r\n", {"/tmp/m.txt", "B", "n0call", "ALL", "7"}, 0},
      {"kill by recipient, lf", "R N0CALL\nK N1SPAM\n", {"m", "P", "Q0X", "n1spam", "8"}, 1},
      {"archive by default, cr", "R N0CALL\rK N1SPAM\r", {"m", "P", "Q0X", "Q0Y", "9"}, 2},
      {"hold reported as archive", "h N0CALL\r\n", {"m", "B", "N0CALL", "ALL", "10"}, 2},
      {"last match wins", "R N0CALL\r\nK N0CALL\r\n", {"m", "B", "N0CALL", "ALL"}, 1},
      {"FBB's CR on the last word", "K N1SPAM\r\n", {"m", "B", "Q0X", "N1SPAM\r"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("msggate.cfg", c.table);  // FBB on Linux keeps lower-case names
    auto r = e2e::run(exe, {c.args, dir.path()});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, "");
  }
}

TEST(MsggateE2e, HelpWithFewerThanFourWords) {
  e2e::TempDir dir;
  auto r = e2e::run(exe, {{"a", "b", "c"}, dir.path()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, msggate_expected::help_bytes);
}

TEST(MsggateE2e, MissingOrUnreadableTable) {
  e2e::TempDir dir;
  auto r = e2e::run(exe, {{"m", "B", "N0CALL", "ALL"}, dir.path()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "Runtime error 002 at 0003:0002.\r\n");

  // The report gives the code in three digits, then a position: 0003:0002 when the open fails,
  // 0003:0003 when a read fails.
  std::filesystem::create_directory(dir / "MSGGATE.CFG");  // a directory where the file should be
  r = e2e::run(exe, {{"m", "B", "N0CALL", "ALL"}, dir.path()});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at 0003:0002.\r\n");

  // A table that opens but cannot be read: the process's own memory from address 0.
  std::filesystem::remove(dir / "MSGGATE.CFG");
  // Address 0 is not mapped, so the open succeeds and the first read fails, which moves the error
  // from 5 to 100.
  std::filesystem::create_symlink("/proc/self/mem", dir / "msggate.cfg");
  r = e2e::run(exe, {{"m", "B", "N0CALL", "ALL"}, dir.path()});
  EXPECT_EQ(r.code, 100);
  EXPECT_EQ(r.out, "Runtime error 100 at 0003:0003.\r\n");
}

TEST(MsggateE2e, UnreadableForAnUnprivilegedUser) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  e2e::TempDir dir;
  dir.write("MSGGATE.CFG", "R N0CALL\r\n");
  // Root passes over permission bits, so the program has to run as another user for this to deny
  // anything.
  std::filesystem::permissions(dir / "MSGGATE.CFG", std::filesystem::perms::none);
  e2e::Run how{{"m", "B", "N0CALL", "ALL"}, dir.path()};
  how.prefix = e2e::as_unprivileged_reader();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at 0003:0002.\r\n");
}

TEST(MsggateE2e, AClosedStandardOutputIsAWriteError) {
  e2e::TempDir dir;
  // With no words the program goes straight to writing the help, and that is the write that fails.
  e2e::Run how{{}, dir.path()};
  how.prefix = e2e::with_stdout_closed();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 101);
}

}  // namespace
