// What every program does alike: --help and --version alone, and the hints
// on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Runs the command-line programs as child processes in scratch directories and checks exit code,
// standard output and standard error. One fixture lays out a tree in which each program has
// something to work on, and a snapshot taken before and after the runs shows whether anything was
// touched. The other tests build their own run description and reuse it from one call to the next,
// so arguments and environment set earlier stay in force until overwritten.
const char* const programs[] = {"daystamp", "dedezo", "desclink", "msggate", "partgrab", "partpost", "talix", "weedout"};

// Every file below `top` with its bytes and last-write time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const e2e::TempDir& top) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
    std::string name = fs::relative(entry.path(), top.path()).string();
    // The write time is kept beside the bytes, so a file rewritten with identical contents still
    // compares as different. Directories get an entry too, which makes an added or removed empty
    // one show up.
    if (entry.is_regular_file())
      files[name] = {top.read(name), entry.last_write_time()};
    else
      files[name] = {"<dir>", entry.last_write_time()};
  }
  return files;
}

// A drive C holding every file any of the programs reads or writes, and the
// program beside them, so that a run that went ahead would change something.
struct Bbs {
  e2e::TempDir c;
  Bbs() {
    fs::create_directories(c / "FBB/SYSTEM/LANG");
    c.write("FBB/SPREUKEN.TXT", std::string(60, 'x'));
    c.write("FBB/SYSTEM/LANG/NEDERLAN.ENT", "old text\r\n");
    // The fifth line carries the real path of the scratch SYSTEM directory, with its closing
    // slash; the four before it are filler.
    c.write("FBB/SYSTEM/INIT.SRV", "a\r\nb\r\nc\r\nd\r\n" + (c.path() / "FBB/SYSTEM/").string() + "\r\n");
    c.write("FBB/SYSTEM/INF.SYS", std::string(360, 'A'));
    c.write("FBB/SYSTEM/DESCRIPT.ION", "inf.sys the list\r\n");
    c.write("FBB/SYSTEM/MSGGATE.CFG", "K N0CALL\r\n");
    // If this script were run, it would leave a file RAN behind, which the snapshot comparison
    // would catch.
    c.write("FBB/SYSTEM/EXTRACT.BAT", "echo ran > RAN\n");
    // Files named after the options themselves: a program that took the option for a file name
    // would find its input here and carry on.
    c.write("FBB/SYSTEM/--help", " go_7+. part\r\n");
    c.write("FBB/SYSTEM/--help.P01", "part\r\n");
    c.write("FBB/SYSTEM/--version", " go_7+. part\r\n");
    c.write("FBB/SYSTEM/TALIX.TXT", "x1994\r\n");
    c.write("FBB/SYSTEM/TALIX.CFG", "@*\r\nhelp\r\n");
    for (const char* p : programs) fs::copy_file(e2e::program(p), c / "FBB/SYSTEM" / p);
  }
  e2e::Outcome run(const char* program, std::string option) const {
    e2e::Run how({std::move(option)}, c / "FBB/SYSTEM");
    // Nothing creates this fbb.conf, so a configuration installed on the machine cannot influence
    // the result.
    how.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}, {"FBBCONF", (c / "fbb.conf").string()}};
    // Answers for a program that goes on to prompt, so that it proceeds and gives itself away
    // instead of stopping at end of input.
    how.input = "--help.P01\nSP ALL\ntitle\n";
    return e2e::run((c / "FBB/SYSTEM" / program).string(), how);
  }
};

TEST(StandardOptions, HelpAndVersionAloneAnswerOnStandardOutputAndTouchNoFile) {
  Bbs bbs;
  // Must follow the constructor, which copies the programs in, and precede the first run.
  auto before = snapshot(bbs.c);
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    auto help = bbs.run(program, "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(help.out.rfind("Usage: " + std::string(program), 0), 0u) << help.out;
    EXPECT_NE(help.out.find("The manual: man " + std::string(program) + "\n"), std::string::npos) << help.out;
    auto version = bbs.run(program, "--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string(program) + " (sysopkit) " SYSOPKIT_VERSION "\n"
                           "Copyright (C) 2026 the sysopkit developers\n"
                           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
  }
  // One comparison covers both runs of all eight programs, so a difference here does not tell
  // which program caused it.
  EXPECT_EQ(snapshot(bbs.c), before);
}

TEST(StandardOptions, OnlyAsTheOneArgument) {
  // With a second word the program reads its words as ever: MSGGATE's help
  // for fewer than four, WEEDOUT's bad number.
  Bbs bbs;
  e2e::Run how({"--help", "x"}, bbs.c / "FBB/SYSTEM");
  auto msggate = e2e::run(e2e::program("msggate"), how);
  EXPECT_EQ(msggate.code, 0);
  EXPECT_NE(msggate.out.find("message filter"), std::string::npos) << msggate.out;
  // A lone argument this time, but in capitals: the option is matched by case, so WEEDOUT takes
  // the word as its number of weeks and ends with 6.
  how.args = {"--HELP"};
  auto weedout = e2e::run(e2e::program("weedout"), how);
  EXPECT_EQ(weedout.code, 6);
  EXPECT_NE(weedout.out.find("Syntax:  WEEDOUT weeks"), std::string::npos);
}

TEST(StandardOptions, AnAnswerThatCannotBeWrittenIsAFailure) {
  e2e::Run how({"--version"});
  how.prefix = e2e::with_stdout_closed();
  EXPECT_EQ(e2e::run(e2e::program("talix"), how).code, 101);
}

TEST(Hints, AnUnmappedDriveNamesItsVariableOnStandardErrorOnly) {
  e2e::TempDir dir;
  e2e::Run how({}, dir.path());
  // No FBB to fall back on either, whatever this machine has installed.
  how.env = {{"SYSOPKIT_DRIVE_C", ""}, {"FBBCONF", (dir / "no-fbb.conf").string()}};
  // An empty SYSOPKIT_DRIVE_C counts as not mapped, as the second expected line shows.
  auto r = e2e::run(e2e::program("dedezo"), how);
  // The configuration tried comes first: on FBB for Linux that is what is missing.
  EXPECT_EQ(r.err, "dedezo: no FBB configuration could be read at " + (dir / "no-fbb.conf").string() +
                       " (FBBCONF); set FBBCONF to FBB's fbb.conf, or SYSOPKIT_DRIVE_C for a DOS-style tree\n"
                       "dedezo: drive C: is not mapped; set SYSOPKIT_DRIVE_C to the directory that stands for it\n");
  EXPECT_EQ(r.out.find("SYSOPKIT"), std::string::npos);
  EXPECT_NE(r.out.find("Controleer dat alle files"), std::string::npos);

  // A drive named in INIT.SRV; a mapped drive gives none.
  dir.write("INIT.SRV", "1\r\n2\r\n3\r\n4\r\nd:\\fbb\\\r\n");
  how.args = {"13"};
  r = e2e::run(e2e::program("weedout"), how);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("weedout: drive D: is not mapped; set SYSOPKIT_DRIVE_D"), std::string::npos) << r.err;
  // Only the mapping is added; the arguments and INIT.SRV stay the same, so the hint's
  // disappearance is due to it alone.
  how.env["SYSOPKIT_DRIVE_D"] = dir.path().string();
  r = e2e::run(e2e::program("weedout"), how);
  EXPECT_EQ(r.err.find("SYSOPKIT_DRIVE_D"), std::string::npos) << r.err;
}

TEST(Hints, WeedoutsError1NamesTheInitSrvAndTheFbbConfigurationItTried) {
  e2e::TempDir dir;
  e2e::Run how({"13"}, dir.path());
  // The message is compared whole, so the directory is resolved first in case the scratch path
  // runs through a symbolic link.
  const std::string where = fs::canonical(dir.path()).string();
  struct Case {
    const char* fbbconf;
    std::string tried;
  };
  const Case cases[] = {
      {"/nowhere/fbb.conf", "/nowhere/fbb.conf (FBBCONF)"},
      {"", "\"\" (FBBCONF is set but empty)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tried);
    // Overwrites the value of the previous case; the last one, the empty string, also stays in
    // force for the run after the loop.
    how.env["FBBCONF"] = c.fbbconf;
    auto r = e2e::run(e2e::program("weedout"), how);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "weedout: ERROR 1: no INIT.SRV in " + where + ", and no FBB configuration could be read at " +
                         c.tried + "; run weedout where INIT.SRV is, or set FBBCONF to FBB's fbb.conf\n");
    EXPECT_TRUE(r.out.ends_with("ERROR 1: Configuration file missing.\r\n")) << r.out;
  }

  // Skipping leaves the test here, after both cases above have been checked.
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  dir.write("INIT.SRV", "1\r\n");
  fs::permissions(dir / "INIT.SRV", fs::perms::none);
  // Root would open the file despite its empty mode, so the run has to give up its privileges for
  // the open to fail.
  how.prefix = e2e::as_unprivileged_reader();
  auto r = e2e::run(e2e::program("weedout"), how);
  EXPECT_EQ(r.code, 1);
  // With INIT.SRV present but unreadable, the message gives the reason for the failed open and no
  // longer mentions an FBB configuration.
  EXPECT_EQ(r.err, "weedout: ERROR 1: INIT.SRV in " + where +
                       " cannot be opened (DOS error 5)\nweedout: the system's reason: permission denied\n");
}

}  // namespace
