// Every program that writes, on a full disk and on a read-only file system
// (a tmpfs of the run's own, in a mount namespace of its own), and without
// the right to write: after the program's own report, one line on standard
// error names the system's reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

#include "support/process.h"
#include "weedout/expected.h"

namespace {

namespace fs = std::filesystem;

const fs::path source = SYSOPKIT_SOURCE_DIR;

struct Program {
  const char* name;
  std::map<std::string, std::string> files;  // below drive C
  std::string cwd;
  std::vector<std::string> args;
  std::optional<std::string> input = {};
};

std::vector<Program> writers() {
  const std::string init_srv = "# FBB\r\n5.15\r\nN0BBS\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\n";
  std::string users;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  for (int i = 0; i < 300; ++i) users += weedout_expected::record("PA" + std::to_string(1000 + i), now);
  return {
      {"weedout", {{"FBB/INIT.SRV", init_srv}, {"FBB/SYSTEM/INF.SYS", users}}, "FBB", {"13"}},
      {"dedezo", {{"FBB/SPREUKEN.TXT", std::string(60, 'x')}, {"FBB/SYSTEM/LANG/NEDERLAN.ENT", "oud\r\n"}}, "", {}},
      {"partpost",
       {{"medium.p01", e2e::read_file(source / "tests/partpost/data/three/medium.p01")},
        {"medium.p02", e2e::read_file(source / "tests/partpost/data/three/medium.p02")}},
       "",
       {},
       "medium\r\nSP ALL@EU\r\nTitel\r\n"},
      {"desclink", {{"area/DESCRIPT.ION", "readme.txt Lees dit\r\n"}, {"area/readme.txt", "x"}}, "area", {}},
  };
}

enum class Fault { FullDisk, ReadOnly };

// Runs `p` on a tmpfs that holds its files and is then filled up or made
// read-only; the mount goes with the run's namespace.
e2e::Outcome run_on_tmpfs(const Program& p, Fault fault) {
  e2e::TempDir dir;
  for (const auto& [name, bytes] : p.files) dir.write("tree/" + name, bytes);
  // DESCLINK keeps its labels beside itself.
  std::string exe = e2e::program(p.name);
  if (std::string_view(p.name) == "desclink") {
    fs::copy_file(exe, dir / "tree/desclink");
    exe = (dir / "mnt/desclink").string();
  }
  fs::create_directory(dir / "mnt");
  const std::string mnt = (dir / "mnt").string();
  // Room for the tree (a sanitizer's build of a program is large) and some to fill.
  std::uintmax_t room = 1 << 20;
  for (const auto& e : fs::recursive_directory_iterator(dir / "tree"))
    if (e.is_regular_file()) room += e.file_size() + 4096;
  std::string script = "mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs '" + mnt + "' && cp -a '" + (dir / "tree").string() +
                       "/.' '" + mnt + "/' || exit 99; ";
  script += fault == Fault::FullDisk ? "dd if=/dev/zero of='" + mnt + "/filler' bs=4k 2>/dev/null; "
                                     : "mount -o remount,ro '" + mnt + "' || exit 99; ";
  script += "cd '" + mnt + "/" + p.cwd + "' && exec \"$@\"";
  e2e::Run how{p.args, dir.path()};
  how.env["SYSOPKIT_DRIVE_C"] = mnt;
  how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
  how.input = p.input;
  how.prefix = {"timeout", "20", "unshare", "-m", "sh", "-c", script, "sh"};
  return e2e::run(exe, how);
}

std::string last_line(const std::string& text) {
  const std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// Root, and a mount namespace of its own to mount a tmpfs in.
bool may_mount() {
  if (::geteuid() != 0 || !e2e::have("unshare")) return false;
  e2e::TempDir dir;
  e2e::Run how{{"-c", "mount -t tmpfs tmpfs '" + dir.path().string() + "'"}};
  how.prefix = {"unshare", "-m"};
  return e2e::run("sh", how).code == 0;
}

TEST(CauseE2e, AFullDiskAndAReadOnlyFileSystemAreNamed) {
  if (!may_mount()) GTEST_SKIP() << "no mount namespace to make a tmpfs in";
  const std::pair<Fault, std::string> faults[] = {
      {Fault::FullDisk, "no space left on the device (the file system is full)"},
      {Fault::ReadOnly, "the file system is mounted read-only"},
  };
  for (const Program& p : writers()) {
    for (const auto& [fault, reason] : faults) {
      SCOPED_TRACE(std::string(p.name) + ": " + reason);
      const e2e::Outcome r = run_on_tmpfs(p, fault);
      ASSERT_NE(r.code, 99) << "the tmpfs could not be made: " << r.err;
      EXPECT_NE(r.code, 124) << "the run waited";
      EXPECT_EQ(last_line(r.err), std::string(p.name) + ": the system's reason: " + reason + "\n") << r.err;
      // Once: one hint for the run, however many calls failed.
      EXPECT_EQ(r.err.find("the system's reason"), r.err.rfind("the system's reason")) << r.err;
    }
  }
}

// The same runs where there is room: they succeed, and no reason is named.
TEST(CauseE2e, ARunThatSucceedsNamesNothing) {
  for (const Program& p : writers()) {
    SCOPED_TRACE(p.name);
    e2e::TempDir dir;
    for (const auto& [name, bytes] : p.files) dir.write(name, bytes);
    std::string exe = e2e::program(p.name);
    if (std::string_view(p.name) == "desclink") {
      fs::copy_file(exe, dir / "desclink");
      exe = (dir / "desclink").string();
    }
    e2e::Run how{p.args, dir / p.cwd};
    how.env["SYSOPKIT_DRIVE_C"] = dir.path().string();
    how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
    how.input = p.input;
    how.prefix = {"timeout", "20"};
    const e2e::Outcome r = e2e::run(exe, how);
    EXPECT_EQ(r.err.find("the system's reason"), std::string::npos) << r.err;
  }
}

}  // namespace
