// Every program over the shared layer's promises: no wait on a FIFO, no
// death by a closed pipe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <csignal>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path source = SYSOPKIT_SOURCE_DIR;
const std::string bulletin = e2e::read_file(source / "tests/partgrab/data/bulletin_five_parts.mes");
const std::string part1 = e2e::read_file(source / "tests/partpost/data/three/medium.p01");
const std::string part2 = e2e::read_file(source / "tests/partpost/data/three/medium.p02");
const std::string init_srv = "# FBB\r\n5.15\r\nN0BBS\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\n";
const std::string one_user = std::string(360, '\0');  // a dead record: the run needs no date

struct Case {
  const char* name;
  const char* program;
  std::map<std::string, std::string> files;  // below the drive C directory
  std::string at;                            // the file that becomes a FIFO
  std::string cwd;
  std::vector<std::string> args;
  std::optional<std::string> input = {};
  // A temporary: a FIFO there is a leftover, removed, and the run goes on as
  // if nothing had been there. Else it must answer as for a directory there.
  bool temporary = false;
  // Where a directory is answered otherwise than a file that cannot be
  // opened: how the run with the FIFO ends, and its exit code.
  const char* answer = nullptr;
  int answer_code = 0;
};

TEST(NoWaitE2e, AFifoWhereAFileIsExpectedIsAFileThatCannotBeOpened) {
  const Case cases[] = {
      {"MSGGATE.CFG", "msggate", {{"m.mes", "x\r\n"}}, "MSGGATE.CFG", "", {"m.mes", "B", "N0CALL", "ALL", "1"}},
      {"PARTGRAB's message file", "partgrab", {{"EXTRACT.BAT", "echo ran >> ran.log\n"}}, "m.mes", "",
       {"m.mes", "B", "N0CALL", "ALL", "1"}},
      {"EXTRACT.BAT", "partgrab", {{"m.mes", bulletin}}, "EXTRACT.BAT", "", {"m.mes", "B", "N0CALL", "ALL", "1"}},
      {"TALIX.TXT", "talix", {{"TALIX.CFG", "@*\r\nHulp\r\n"}}, "TALIX.TXT", "", {"PE1XYZ-0", "0", "0", "0"}},
      {"TALIX.CFG", "talix", {{"TALIX.TXT", " 15-06-1994\r\n"}}, "TALIX.CFG", "", {"PE1XYZ-0", "0", "0", "0"}},
      {"INIT.SRV", "weedout", {{"FBB/SYSTEM/INF.SYS", one_user}}, "FBB/INIT.SRV", "FBB", {"0"}},
      {"INF.SYS", "weedout", {{"FBB/INIT.SRV", init_srv}}, "FBB/SYSTEM/INF.SYS", "FBB", {"0"}},
      {"INF.$$$", "weedout", {{"FBB/INIT.SRV", init_srv}, {"FBB/SYSTEM/INF.SYS", one_user}}, "FBB/SYSTEM/INF.$$$",
       "FBB", {"0"}, {}, true},
      {"DESCRIPT.ION", "desclink", {{"area/readme.txt", "x"}}, "area/DESCRIPT.ION", "area", {}},
      {"YAPPLBL.SYS", "desclink", {{"area/DESCRIPT.ION", "readme.txt Lees dit\r\n"}, {"area/readme.txt", "x"}},
       "YAPPLBL.SYS", "area", {}},
      {"a described file", "desclink", {{"area/DESCRIPT.ION", "readme.txt Lees dit\r\n"}}, "area/readme.txt", "area", {}},
      {"the sayings", "dedezo", {{"FBB/SYSTEM/LANG/NEDERLAN.ENT", "oud\r\n"}}, "FBB/SPREUKEN.TXT", "", {}},
      {"NEDERLAN.ENT", "dedezo", {{"FBB/SPREUKEN.TXT", std::string(60, 'x')}},
       "FBB/SYSTEM/LANG/NEDERLAN.ENT", "", {}},
      {"NEDERLAN.$$$", "dedezo",
       {{"FBB/SPREUKEN.TXT", std::string(60, 'x')}, {"FBB/SYSTEM/LANG/NEDERLAN.ENT", "oud\r\n"}},
       "FBB/SYSTEM/LANG/NEDERLAN.$$$", "", {}, {}, true},
      // A directory there ends the set as a missing part does; a part that
      // cannot be opened is a disk error.
      {"a part file", "partpost", {{"medium.p01", part1}}, "medium.p02", "", {}, "medium\r\nSP ALL@EU\r\nTitel\r\n",
       false, "\r\nDisk access error\r\n", 255},
      {"7P.DAT", "partpost", {{"medium.p01", part1}, {"medium.p02", part2}}, "7P.DAT", "", {},
       "medium\r\nSP ALL@EU\r\nTitel\r\n"},
      {"7P.$$$", "partpost", {{"medium.p01", part1}, {"medium.p02", part2}}, "7P.$$$", "", {},
       "medium\r\nSP ALL@EU\r\nTitel\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    // The same tree for both runs, whatever the first one changed.
    auto lay_out = [&] {
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename() != "desclink") fs::remove_all(e.path());
      fs::create_directories((dir / c.at).parent_path());
      for (const auto& [name, bytes] : c.files) {
        fs::create_directories((dir / name).parent_path());
        dir.write(name, bytes);
      }
    };
    // DESCLINK keeps its labels beside itself.
    std::string exe = e2e::program(c.program);
    if (std::string_view(c.program) == "desclink") {
      fs::copy_file(exe, dir / "desclink");
      exe = (dir / "desclink").string();
    }
    e2e::Run how{c.args, dir / c.cwd};
    how.env["SYSOPKIT_DRIVE_C"] = dir.path().string();
    // Never this machine's FBB: DESCLINK without a label file beside it looks for one.
    how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
    how.input = c.input;
    // A program that waits after all is ended, and the case fails, instead of the whole test hanging.
    how.prefix = {"timeout", "20"};
    lay_out();
    if (!c.temporary) fs::create_directory(dir / c.at);
    const e2e::Outcome want = e2e::run(exe, how);
    lay_out();
    ASSERT_EQ(::mkfifo((dir / c.at).c_str(), 0644), 0);
    const e2e::Outcome got = e2e::run(exe, how);
    EXPECT_NE(got.code, 124) << "waited on the FIFO";
    if (c.answer != nullptr) {
      EXPECT_EQ(got.code, c.answer_code);
      EXPECT_TRUE(got.out.ends_with(c.answer)) << got.out;
    } else {
      EXPECT_EQ(got.code, want.code);
      EXPECT_EQ(got.out, want.out);
    }
    if (c.temporary) {
      EXPECT_EQ(got.code, 0);
      EXPECT_FALSE(dir.exists(c.at)) << "the leftover stays";
    } else {
      EXPECT_TRUE(fs::is_fifo(dir / c.at));
    }
    EXPECT_FALSE(dir.exists("ran.log")) << "EXTRACT.BAT ran";
  }
}

// Standard output a pipe whose reader has gone: a write error, never the
// signal. The programs that report a failed console end with 101; those
// whose console failures go unnoticed end as they would have; --help and
// --version, whose answer is all they do, end with 101.
TEST(ClosedPipeE2e, NoProgramDiesOfSigpipe) {
  const struct {
    const char* program;
    int code;
  } cases[] = {
      {"msggate", 101}, {"talix", 101}, {"weedout", 101}, {"partpost", 101},
      {"partgrab", 0},  {"dedezo", 0},  {"daystamp", 0},  {"desclink", 2},
  };
  for (const auto& c : cases) {
    for (const char* option : {static_cast<const char*>(nullptr), "--help", "--version"}) {
      SCOPED_TRACE(std::string(c.program) + " " + (option ? option : ""));
      e2e::TempDir dir;
      const std::string exe = e2e::program(c.program);
      int out[2];
      ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
      ::close(out[0]);
      e2e::Run how({}, dir.path());
      if (option) how.args.push_back(option);
      how.env["SYSOPKIT_DRIVE_C"] = dir.path().string();
      how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
      // Started with SIGPIPE at its default, as a shell would start it.
      pid_t pid = e2e::spawn(exe, how, {.out = out[1]});
      ::close(out[1]);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, option ? 101 : c.code);
    }
  }
}

}  // namespace
