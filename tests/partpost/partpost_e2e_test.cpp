// PARTPOST as the sysop runs it: the built program over real 7PLUS part sets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "support/process.h"
#include "expected.h"

namespace {

namespace fs = std::filesystem;

const std::string exe = e2e::program("partpost");
const fs::path data = fs::path(SYSOPKIT_SOURCE_DIR) / "tests/partpost/data";

using namespace partpost_expected;

const std::string not_found = title_box + name_prompt + "\r\n7PLUS files not found\r\n";
const std::string disk_error = all_prompts + "\r\nDisk access error\r\n";
const std::string disk_error_at_count = title_box + name_prompt + "\r\nDisk access error\r\n";

// The real encoder's files, under their own (lower-case) names.
void copy_set(const e2e::TempDir& dir, std::string_view set, std::string_view into = "") {
  for (const auto& e : fs::directory_iterator(data / set))
    dir.write((fs::path(into) / e.path().filename()).string(), e2e::read_file(e.path()));
}

// 7P.DAT as it must be: parts name.p01 .. name.pNN (lower-case hex, as 7PLUS names them).
std::string expected_dat(const fs::path& set, std::string_view name, int count, std::string_view send,
                         std::string_view title) {
  std::string out;
  char number[16];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(number, sizeof number, "%02x", n);
    std::string part = e2e::read_file(set / (std::string(name) + ".p" + number));
    EXPECT_FALSE(part.empty());
    char line[32];
    std::snprintf(line, sizeof line, " P%02X/P%02X\r\n", n, count);
    out += std::string(send) + "\r\n" + std::string(title) + line + part + "\r\n***END\r\n";
  }
  return out;
}

TEST(PartpostE2e, RealPartSetsByTheirUpperCaseName) {
  struct Case {
    const char* set;
    const char* name;  // the encoder's name on disk
    const char* typed;
    int count;
  };
  const Case cases[] = {
      {"three", "medium", "MEDIUM", 3},
      {"three-crlf", "medium", "medium", 3},
      {"many", "manypart", "MANYPART", 18},  // p0a .. p0f, p10 .. p12 on disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    e2e::TempDir dir;
    copy_set(dir, c.set);
    e2e::Run how{{}, dir.path()};
    how.input = std::string(c.typed) + "\r\nsp 7PLUS @ WW\r\n" + c.name + ".bin 7PLUS\r\n";
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, all_prompts);
    EXPECT_EQ(dir.read("7P.DAT"),
              expected_dat(data / c.set, c.name, c.count, "sp 7PLUS @ WW", std::string(c.name) + ".bin 7PLUS"));
  }
}

TEST(PartpostE2e, PartsFromAnotherDriveAnd7PDatInTheCurrentDirectory) {
  for (const char* typed : {"C:\\FBB\\7PLUS\\MEDIUM", "c:/fbb/7plus/Medium", "../c/FBB/7plus/medium"}) {
    SCOPED_TRACE(typed);
    e2e::TempDir dir;
    copy_set(dir, "three", "c/fbb/7plus");
    fs::create_directory(dir / "work");
    dir.write("work/7p.dat", "an older run");
    e2e::Run how{{}, dir / "work"};
    how.env = {{"SYSOPKIT_DRIVE_C", (dir / "c").string()}};
    how.input = std::string(typed) + "\nS\nT\n";
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, all_prompts);
    EXPECT_EQ(dir.read("work/7p.dat"), expected_dat(data / "three", "medium", 3, "S", "T"));
    EXPECT_FALSE(dir.exists("c/fbb/7plus/7P.DAT"));
  }
}

TEST(PartpostE2e, EachPartAsItsDirectorySpellsIt) {
  e2e::TempDir dir;
  dir.write("medium.p01", "lower 1\n");
  dir.write("medium.P01", "exact 1\n");  // an exact spelling wins, else the first in byte order
  dir.write("MEDIUM.P01", "upper 1\n");
  dir.write("Medium.P02", "mixed 2\n");
  dir.write("medium.p02", "lower 2\n");
  dir.write("MeDiUm.p03", "odd 3\n");
  struct Case {
    const char* typed;
    std::string parts;
  };
  const Case cases[] = {
      {"medium", "exact 1\n|mixed 2\n|odd 3\n|"},
      {"MEDIUM", "upper 1\n|mixed 2\n|odd 3\n|"},
      {"Medium", "upper 1\n|mixed 2\n|odd 3\n|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    e2e::Run how{{}, dir.path()};
    how.input = std::string(c.typed) + "\nS\nT\n";
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 0);
    std::string got, dat = dir.read("7P.DAT");
    for (std::size_t at = 0; (at = dat.find("/P03\r\n", at)) != std::string::npos;) {
      at += 6;
      got += dat.substr(at, dat.find('\n', at) + 1 - at) + "|";
    }
    EXPECT_EQ(got, c.parts);
  }
}

TEST(PartpostE2e, NamesThatFindNoSet) {
  const std::string odd[] = {
      std::string("medium\0x", 8),  // must not find a file "medium"
      "$(touch made) `touch made`; touch made",
      std::string(10'000, 'M'),
      "medium.p01",
      "",
      "med?um",  // wildcards are characters of the name, never a pattern
      "*",
  };
  for (const auto& name : odd) {
    SCOPED_TRACE(name.substr(0, 40));
    e2e::TempDir dir;
    copy_set(dir, "three");
    dir.write("medium", "not a part");
    e2e::Run how{{}, dir.path()};
    how.input = name + "\nS\nT\n";
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, not_found);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"medium", "medium.p01", "medium.p02", "medium.p03"}));
  }

  e2e::TempDir dir;  // no input at all
  auto r = e2e::run(exe, {{}, dir.path()});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, not_found);
}

TEST(PartpostE2e, PartsThatCannotBeOpened) {
  e2e::TempDir dir;
  copy_set(dir, "three");
  fs::remove(dir / "medium.p02");
  fs::create_directory(dir / "MEDIUM.P02");  // a directory ends the set like a missing part
  e2e::Run how{{}, dir.path()};
  how.input = "MEDIUM\nS\nT\n";
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir.read("7P.DAT"), expected_dat(data / "three", "medium", 1, "S", "T"));

  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  fs::remove(dir / "7P.DAT");
  fs::permissions(dir / "medium.p01", fs::perms::none);
  how.prefix = e2e::as_unprivileged_reader();
  r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, disk_error_at_count);
  EXPECT_FALSE(dir.exists("7P.DAT"));

  // An unreadable part in the middle: no 7P.DAT that silently lacks it and the rest.
  fs::permissions(dir / "medium.p01", fs::perms::owner_read);
  fs::remove(dir / "MEDIUM.P02");
  fs::copy_file(data / "three" / "medium.p02", dir / "medium.p02");
  fs::permissions(dir / "medium.p02", fs::perms::none);
  dir.write("7P.DAT", "kept");
  r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, disk_error_at_count);
  EXPECT_EQ(dir.read("7P.DAT"), "kept");
}

TEST(PartpostE2e, A7PDatThatIsALinkIsReplacedNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::function<void(const e2e::TempDir&)> make;
  };
  const Case cases[] = {
      {"a hard link", [](const e2e::TempDir& d) { fs::create_hard_link(d / "victim", d / "7P.DAT"); }},
      {"a symbolic link", [](const e2e::TempDir& d) { fs::create_symlink(d / "victim", d / "7P.DAT"); }},
      {"a link to /dev/full", [](const e2e::TempDir& d) { fs::create_symlink("/dev/full", d / "7P.DAT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    copy_set(dir, "three");
    dir.write("victim", "not 7P.DAT");
    c.make(dir);
    e2e::Run how{{}, dir.path()};
    how.input = "MEDIUM\nS\nT\n";
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, all_prompts);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "7P.DAT")));
    EXPECT_EQ(dir.read("7P.DAT"), expected_dat(data / "three", "medium", 3, "S", "T"));
    EXPECT_EQ(dir.read("victim"), "not 7P.DAT");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"7P.DAT", "medium.p01", "medium.p02", "medium.p03", "victim"}));
  }
}

TEST(PartpostE2e, A7PDatThatCannotBeCreatedOverIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const e2e::TempDir&)> make;
    std::vector<std::string> prefix;
  };
  const Case cases[] = {
      {"a directory", [](const e2e::TempDir& d) { fs::create_directory(d / "7P.DAT"); }, {}},
      {"a FIFO", [](const e2e::TempDir& d) { ASSERT_EQ(::mkfifo((d / "7P.DAT").c_str(), 0644), 0); }, {}},
      {"read-only",
       [](const e2e::TempDir& d) {
         d.write("7P.DAT", "kept");
         fs::permissions(d / "7P.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       e2e::have_setpriv() ? e2e::as_unprivileged_reader() : std::vector<std::string>{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == std::string_view("read-only") && !e2e::have_setpriv()) continue;
    e2e::TempDir dir;
    copy_set(dir, "three");
    c.make(dir);
    const auto before = fs::symlink_status(dir / "7P.DAT").type();
    e2e::Run how{{}, dir.path()};
    how.input = "MEDIUM\nS\nT\n";
    how.prefix = c.prefix;
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, disk_error);
    EXPECT_EQ(fs::symlink_status(dir / "7P.DAT").type(), before);
    if (before == fs::file_type::regular) {
      EXPECT_EQ(dir.read("7P.DAT"), "kept");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"7P.DAT", "medium.p01", "medium.p02", "medium.p03"}));
  }
}

// A full disk: 7P.DAT's directory on a file system of two pages, in a mount
// namespace of the run's own. The old 7P.DAT stays as it was, and nothing
// else is left there.
TEST(PartpostE2e, AFullDiskLeavesTheOld7PDat) {
  if (!e2e::have("unshare") || e2e::run("/usr/bin/unshare", e2e::Run{{"-rm", "true"}}).code != 0)
    GTEST_SKIP() << "no mount namespace of our own can be had here";
  e2e::TempDir dir;
  copy_set(dir, "three", "parts");
  fs::create_directory(dir / "disk");
  dir.write("answers", "../parts/MEDIUM\nS\nT\n");
  // The new 7P.DAT (23 KB) needs more than the page left beside the old one.
  const std::string script =
      "mount -t tmpfs -o size=8k none disk || exit 77\n"
      "printf 'the run before' > disk/7p.dat\n"
      "cd disk && \"$0\" < ../answers > ../out; code=$?\n"
      "ls -a > ../names; cp 7p.dat ../kept; exit $code\n";
  auto r = e2e::run("/usr/bin/unshare", e2e::Run{{"-rm", "sh", "-c", script, exe}, dir.path()});
  if (r.code == 77) GTEST_SKIP() << "no file system of our own can be mounted here";
  EXPECT_EQ(r.code, 255) << r.err;
  EXPECT_EQ(dir.read("out"), disk_error);
  EXPECT_EQ(dir.read("kept"), "the run before");
  EXPECT_EQ(dir.read("names"), ".\n..\n7p.dat\n");
}

TEST(PartpostE2e, AClosedStandardOutputLeaves7PDatAlone) {
  e2e::TempDir dir;
  copy_set(dir, "three");
  dir.write("7P.DAT", "kept");
  e2e::Run how{{}, dir.path()};
  how.input = "MEDIUM\nS\nT\n";
  how.prefix = e2e::with_stdout_closed();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 101);
  EXPECT_EQ(dir.read("7P.DAT"), "kept");
}

}  // namespace
