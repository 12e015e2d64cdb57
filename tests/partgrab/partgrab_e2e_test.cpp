// PARTGRAB as FBB starts it: the built program, a real EXTRACT.BAT and real 7PLUS messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/process.h"
#include "expected.h"

namespace {

namespace fs = std::filesystem;

const std::string exe = e2e::program("partgrab");

// Reads a sample message from the source tree, so the result doesn't depend on where the tests are
// started.
std::string data(std::string_view name) {
  return e2e::read_file(fs::path(SYSOPKIT_SOURCE_DIR) / "tests/partgrab/data" / name);
}

// Notes each run as "<number of arguments>:<first argument>".
constexpr const char* logging_script = "printf '%s:%s\\n' \"$#\" \"$1\" >> runs.log\n";

// xfbbd's words for a filter: FILE TYPE SENDER RECIPIENT, and always 0.
e2e::Run filter(const e2e::TempDir& dir, std::string file) {
  return e2e::Run({std::move(file), "B", "N0CALL", "ALL", "0"}, dir.path());
}

// No log and an empty log both read as "", the expected result when nothing was started.
std::string runs_log(const e2e::TempDir& dir) { return dir.exists("runs.log") ? dir.read("runs.log") : ""; }

TEST(PartgrabE2e, RealMessagesStartExtractOnceOrNever) {
  struct Case {
    const char* file;
    bool marker;
  };
  // A message with a marker must leave exactly one log line, even the one with five parts; a
  // second start would add another line and fail the comparison.
  const Case cases[] = {
      {"bulletin_part_line21.mes", true},   {"bulletin_part_line21.lf.mes", true},
      {"bulletin_five_parts.mes", true},    {"personal_err_report.mes", true},
      {"manypart.p01", true},               {"manypart.err", true},
      {"bulletin_no_marker.mes", false},    {"bulletin_go_mid_line.mes", false},
      {"bulletin_near_miss.mes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    e2e::TempDir dir;
    dir.write("EXTRACT.BAT", logging_script);
    dir.write(c.file, data(c.file));
    auto r = e2e::run(exe, filter(dir, c.file));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(runs_log(dir), c.marker ? "1:" + std::string(c.file) + "\n" : "");
  }
}

TEST(PartgrabE2e, ExtractBatIsFoundInAnyCaseAndRunEitherWay) {
  struct Case {
    const char* name;
    const char* script;
    fs::perms mode;
  };
  const auto plain = fs::perms::owner_read | fs::perms::owner_write;
  const auto exec = plain | fs::perms::owner_exec;
  // The kernel can't execute a script that lacks a #! line, so the third case works only if a
  // shell is given the file. The plain files have no execute bit at all and must run just the
  // same.
  const Case cases[] = {
      {"EXTRACT.BAT", logging_script, plain},
      {"extract.bat", logging_script, plain},
      {"Extract.Bat", logging_script, exec},                        // executable, no #! line
      {"extract.bat", "#!/bin/sh\nprintf '%s:%s\\n' \"$#\" \"$1\" >> runs.log\n", exec},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write(c.name, c.script);
    fs::permissions(dir / c.name, c.mode);
    dir.write("m_1.mes", " go_7+.\r\n");
    auto r = e2e::run(exe, filter(dir, "m_1.mes"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(runs_log(dir), "1:m_1.mes\n");
  }
}

// A message file whose name would do harm if a shell ever read it.
TEST(PartgrabE2e, TheMessageNameRunsNothingExtra) {
  // ${IFS} stands for a blank, because a real one would split the name into two words before any
  // shell could see it. The other names would be redirected, expanded, or taken for an option if
  // they were read as shell text.
  const std::string names[] = {
      "m;touch${IFS}HARM",   "m&&touch${IFS}HARM", "m|touch${IFS}HARM", "$(touch${IFS}HARM)",
      "`touch${IFS}HARM`",   "m>HARM",             "m'\"x",             "*",
      "-c",                  "--help",             "$HOME",             "m$(echo)\x80\xff.mes",
      std::string(200, 'n') + ".mes",  // past DOS's 126-character command tail, passed whole
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    e2e::TempDir dir;
    dir.write("EXTRACT.BAT", logging_script);
    dir.write(name, " go_7+.\r\n");
    auto r = e2e::run(exe, filter(dir, name));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(runs_log(dir), "1:" + name + "\n");
    // The directory may hold these three files and nothing else, so a file made under any name is
    // noticed, not just HARM. The list is sorted because the comparison depends on order.
    std::vector<std::string> left{"EXTRACT.BAT", name, "runs.log"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.names(), left) << "no other file was made";
  }
}

TEST(PartgrabE2e, BlanksSplitTheWordsAndRunNothingExtra) {
  // Words split at blanks, as on DOS: the first word is the message file.
  e2e::TempDir dir;
  dir.write("EXTRACT.BAT", logging_script);
  dir.write("m", " go_7+.\r\n");
  // The first host argument holds several words in itself. The log's count of 1 shows that the
  // batch file gets the message name alone, without the words after it.
  auto r = e2e::run(exe, {{"m ; touch HARM", "$(touch HARM)"}, dir.path()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs_log(dir), "1:m\n");
  EXPECT_FALSE(dir.exists("HARM"));
}

TEST(PartgrabE2e, DosPathsAreResolvedAndPassedAsGiven) {
  e2e::TempDir dir;
  fs::create_directories(dir / "fbb/mail");
  dir.write("fbb/mail/m_4711.mes", data("bulletin_part_line21.mes"));
  fs::create_directory(dir / "filter");
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(dir / "filter/EXTRACT.BAT") << logging_script;
  e2e::Run how = filter(dir, "C:\\FBB\\MAIL\\M_4711.MES");
  // The working directory is moved away from the message, to show that EXTRACT.BAT is looked for
  // in the current directory and not beside the message.
  how.cwd = dir / "filter";
  // Drive C: is mapped to the scratch directory, and the upper-case DOS path has to find the
  // lower-case fbb/mail/m_4711.mes below it.
  how.env["SYSOPKIT_DRIVE_C"] = dir.path().string();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  // The batch file receives the DOS path as it was given, not the host path it was resolved to.
  EXPECT_EQ(dir.read("filter/runs.log"), "1:C:\\FBB\\MAIL\\M_4711.MES\n");

  // FBB on Linux names its temporary copy of the body by an absolute path.
  fs::create_directories(dir / "var/binmail");
  dir.write("var/binmail/temp.01", data("bulletin_five_parts.mes"));
  std::string temp = (dir / "var/binmail/temp.01").string();
  // The script appends, so the first run's line has to go before the second run is checked.
  fs::remove(dir / "filter/runs.log");
  EXPECT_EQ(e2e::run(exe, {{temp, "P", "N1USR", "N0SYS", "0"}, dir / "filter"}).code, 0);
  EXPECT_EQ(dir.read("filter/runs.log"), "1:" + temp + "\n");
}

TEST(PartgrabE2e, ExitCodeZeroWhateverHappens) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no EXTRACT.BAT
    const char* message_file;
    bool make_message;
  };
  // The first four cases leave the log empty because their scripts, if there is one, write nothing
  // to it; in the last, an empty log means the batch file was not started. The literal "\x7f" is
  // kept apart from "ELF" because E is a hex digit and would be read as part of the escape.
  const Case cases[] = {
      {"EXTRACT.BAT missing", nullptr, "m.mes", true},
      {"EXTRACT.BAT fails", "exit 7\n", "m.mes", true},
      {"EXTRACT.BAT killed", "kill -9 $$\n", "m.mes", true},
      {"EXTRACT.BAT is not a script", "\x7f" "ELF\x01\x01garbage(\n", "m.mes", true},
      {"message missing", logging_script, "nosuch.mes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    if (c.script) dir.write("EXTRACT.BAT", c.script);
    if (c.make_message) dir.write(c.message_file, " go_7+.\r\n");
    auto r = e2e::run(exe, filter(dir, c.message_file));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(runs_log(dir), "");
  }

  // A directory where the message should be: nothing started.
  e2e::TempDir dir;
  dir.write("EXTRACT.BAT", logging_script);
  // The name exists but can't be read as a file, and the batch file is in place, so the empty log
  // shows that it was not started.
  fs::create_directory(dir / "m.mes");
  EXPECT_EQ(e2e::run(exe, filter(dir, "m.mes")).code, 0);
  EXPECT_EQ(runs_log(dir), "");
}

TEST(PartgrabE2e, UnreadableMessageStartsNothing) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  e2e::TempDir dir;
  dir.write("EXTRACT.BAT", logging_script);
  dir.write("m.mes", " go_7+.\r\n");
  // Only the message loses its permissions; an empty log therefore points to the message and not
  // to an unreadable EXTRACT.BAT. The run is made as another user because root would read the file
  // anyway.
  fs::permissions(dir / "m.mes", fs::perms::none);
  e2e::Run how = filter(dir, "m.mes");
  how.prefix = e2e::as_unprivileged_reader();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs_log(dir), "");
}

TEST(PartgrabE2e, WaitsForExtractWithTheDefaultSignals) {
  e2e::TempDir dir;
  // SIGPIPE (bit 0x1000 of SigIgn) must not reach the script ignored.
  dir.write("EXTRACT.BAT",
            "sleep 0.3\n"
            "sed -n 's/^SigIgn:\\t//p' /proc/$$/status > ignored\n"
            "echo done > runs.log\n");
  dir.write("m.mes", " go_7+.\r\n");
  // The script sleeps before it writes, so if the program returned early, runs.log would not exist
  // yet when it is checked.
  auto r = e2e::run(exe, filter(dir, "m.mes"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(runs_log(dir), "done\n") << "PARTGRAB ended before EXTRACT.BAT";
  // The mask is in hexadecimal, with signal n at bit n - 1; SIGPIPE is 13, so its bit is 1 << 12,
  // or 0x1000.
  unsigned long long ignored = std::stoull(dir.read("ignored"), nullptr, 16);
  EXPECT_EQ(ignored & 0x1000, 0u);
}

TEST(PartgrabE2e, HelpShowsTheProgramsOwnPath) {
  e2e::TempDir dir;
  auto r = e2e::run(exe, {{}, dir.path()});
  EXPECT_EQ(r.code, 0);
  // The path is compared in canonical form, with links and relative parts resolved, so the program
  // must print it that way too.
  EXPECT_EQ(r.out, partgrab_expected::help_bytes(fs::canonical(exe).string()));
}

TEST(PartgrabE2e, HelpOnAClosedOrBrokenOutputStillEndsWithZero) {
  e2e::TempDir dir;
  e2e::Run closed{{}, dir.path()};
  closed.prefix = e2e::with_stdout_closed();
  EXPECT_EQ(e2e::run(exe, closed).code, 0);
  e2e::Run broken{{}, dir.path()};
  // The word after bash's -c script becomes $0, here the program to run. true ends without
  // reading, which breaks the pipe, and PIPESTATUS[0] picks the program's own code; the pipeline's
  // plain status would be that of true, 0 in any case.
  broken.prefix = {"bash", "-c", "\"$0\" | true; exit ${PIPESTATUS[0]}"};
  EXPECT_EQ(e2e::run(exe, broken).code, 0);
}

}  // namespace

namespace {

// The sample tree's EXTRACT.BAT, as the README shows it to sysops.
// xfbbd hands every message over in one of a few scratch files it reuses, so
// the sample must give each copy a name of its own.
TEST(PartgrabE2e, TheSampleExtractBatKeepsEveryMessageWithParts) {
  e2e::TempDir dir;
  // The sample is run in a copy, so the 7PLUS directory and its contents don't end up in the
  // source tree.
  fs::copy(fs::path(SYSOPKIT_SOURCE_DIR) / "examples/bbs", dir.path(), fs::copy_options::recursive);
  fs::path system = dir / "FBB/SYSTEM";
  // A DOS-style tree: no FBB configuration, whatever this machine has in /etc.
  auto in_system = [&](std::vector<std::string> args) {
    e2e::Run how(std::move(args), system);
    how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
    return how;
  };
  // This message must start nothing, and it has to go first: the later runs create 7PLUS, after
  // which its absence could not be checked.
  auto r = e2e::run(exe, in_system({"../MAIL/M_4712.MES", "B", "N1CALL", "ALL", "0"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(fs::exists(system / "7PLUS"));

  const std::string messages[] = {dir.read("FBB/MAIL/M_4717.MES"), data("bulletin_part_line21.mes")};
  for (const auto& m : messages) {
    // Both messages arrive under the same name, the second overwriting the first, so a sample that
    // kept that name would end up with one copy.
    dir.write("FBB/MAIL/temp.01", m);
    r = e2e::run(exe, in_system({"../MAIL/temp.01", "B", "N0CALL", "7PLUS", "0"}));
    EXPECT_EQ(r.code, 0);
  }
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(system / "7PLUS"))
    if (e.path().filename() != "EXTRACT.LOG") copies.push_back(e.path().filename().string());
  std::sort(copies.begin(), copies.end());
  // An ASSERT, because the next line reads copies[0] and copies[1].
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> kept{dir.read("FBB/SYSTEM/7PLUS/" + copies[0]), dir.read("FBB/SYSTEM/7PLUS/" + copies[1])};
  // The names of the copies don't tell which message came first, so the contents are matched in
  // either order.
  EXPECT_TRUE(std::is_permutation(kept.begin(), kept.end(), std::begin(messages)));
  for (const auto& c : copies) {
    // The mode must be exactly 0640: the owner reads and writes, the group reads, others get
    // nothing.
    EXPECT_EQ(fs::status(system / "7PLUS" / c).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  const std::string log = dir.read("FBB/SYSTEM/7PLUS/EXTRACT.LOG");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  // The blank before and the line end after make sure that the whole name closes a log line, not
  // just a part of it.
  for (const auto& c : copies) EXPECT_NE(log.find(" " + c + "\n"), std::string::npos) << log;
}

}  // namespace
