// Which running xfbbd uses a directory: on a /proc tree of the test's own,
// and on real processes named xfbbd.
#include "host/running_fbb.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// One process of a /proc tree: what a test leaves empty is not there, as
// /proc hides what another user's process holds.
struct Process {
  int pid;
  std::string exe;      // the executable link's target
  std::string comm;     // the name, with its line end
  std::string cmdline;  // words, zero-separated
  std::string environ;  // NAME=value, zero-separated; "-" for none readable
  std::string cwd;      // the current directory link's target
  std::vector<std::string> open;  // targets of fd/3, fd/4, ...
  std::string state = "S";
  bool own_root = false;  // a root link to the test's root tree
};

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct ProcTree {
  e2e::TempDir base;
  fs::path proc = base / "proc";
  fs::path root = base / "root";  // what a process with own_root sees as /
  ProcTree() {
    fs::create_directories(proc);
    fs::create_directories(root);
  }
  void add(const Process& p) const {
    const fs::path dir = proc / std::to_string(p.pid);
    fs::create_directories(dir / "fd");
    if (!p.exe.empty()) fs::create_symlink(p.exe, dir / "exe");
    put(dir / "comm", p.comm);
    put(dir / "cmdline", p.cmdline);
    put(dir / "stat", std::to_string(p.pid) + " (" + p.comm.substr(0, p.comm.find('\n')) + ") " + p.state + " 1 1");
    if (p.environ != "-") put(dir / "environ", p.environ);
    if (!p.cwd.empty()) fs::create_symlink(p.cwd, dir / "cwd");
    for (std::size_t i = 0; i < p.open.size(); ++i) fs::create_symlink(p.open[i], dir / "fd" / std::to_string(i + 3));
    if (p.own_root) fs::create_symlink(root, dir / "root");
  }
};

std::string env(std::string_view conf) { return "HOME=/root" + std::string(1, '\0') + "FBBCONF=" + std::string(conf) + std::string(1, '\0'); }

TEST(RunningFbb, EveryWayAnXfbbdUsesADirectory) {
  ProcTree t;
  const fs::path data = t.base / "srv/fbb/var";
  const fs::path elsewhere = t.base / "elsewhere";
  fs::create_directories(data);
  fs::create_directories(elsewhere);
  fs::create_directories(t.root / "var/ax25/fbb");
  fs::create_directory_symlink(data, t.base / "link-to-data");
  t.base.write("by-link.conf", "data = " + (t.base / "link-to-data").string() + "/\n");
  t.base.write("elsewhere.conf", "data = " + elsewhere.string() + "\n");
  t.base.write("relative.conf", "data = var\n");
  t.base.write("crlf.conf", "data = " + data.string() + "\r\n");
  t.base.write("srv/fbb/var/inf.sys", "");
  const std::string by_link = (t.base / "by-link.conf").string();
  const std::string other = (t.base / "elsewhere.conf").string();
  const std::string xfbbd = "/usr/sbin/xfbbd";
  const std::string nul(1, '\0');

  const Process processes[] = {
      // Its FBBCONF names the directory through a link, with a closing "/".
      {100, xfbbd, "xfbbd\n", xfbbd + nul, env(by_link), elsewhere.string(), {}},
      // Replaced on disk by an upgrade, and running as it was.
      {101, xfbbd + " (deleted)", "xfbbd\n", xfbbd + nul, env(by_link), elsewhere.string(), {}},
      // Not an xfbbd, though it sits in the directory.
      {102, "/bin/sleep", "sleep\n", "sleep" + nul, env(by_link), data.string(), {}},
      // Another user's: only its name is there to read.
      {103, "", "xfbbd\n", "", "-", "", {}},
      // Its executable hidden, its first word is xfbbd; it runs in the directory.
      {104, "", "fbb\n", xfbbd + nul + "-v" + nul, env(other), data.string(), {}},
      // It holds a file of the directory open.
      {105, xfbbd, "xfbbd\n", "", env(other), elsewhere.string(), {(data / "inf.sys").string(), "socket:[123]"}},
      // A relative data directory is taken from its current directory.
      {106, xfbbd, "xfbbd\n", "", env((t.base / "relative.conf").string()), (t.base / "srv/fbb").string(), {}},
      // Everything readable, and all of it elsewhere.
      {107, xfbbd, "xfbbd\n", "", env(other), elsewhere.string(), {(elsewhere / "x").string(), "/dev/null"}},
      // Ended, waiting for its parent.
      {108, "", "xfbbd\n", "", "-", "", {}, "Z"},
      // A CR LF configuration: the directory it uses ends in a CR, and is another.
      {109, xfbbd, "xfbbd\n", "", env((t.base / "crlf.conf").string()), elsewhere.string(), {}},
      // Without FBBCONF the default configuration, in its own root.
      {110, xfbbd, "xfbbd\n", "", "HOME=/" + nul, elsewhere.string(), {}, "S", true},
      // A deleted file once in the directory is not the directory's.
      {111, xfbbd, "xfbbd\n", "", env(other), elsewhere.string(), {(data / "old.sys").string() + " (deleted)"}},
  };
  for (const auto& p : processes) t.add(p);
  put(t.root / "etc/ax25/fbb/fbb.conf", "data = /var/ax25/fbb\n");

  for (const std::string& spelling : {data.string(), data.string() + "/", (t.base / "link-to-data").string() + "//"}) {
    SCOPED_TRACE(spelling);
    const host::FbbUse use = host::fbb_using(spelling, t.proc.string());
    EXPECT_EQ(use.users, (std::vector<int>{100, 101, 104, 105, 106}));
    EXPECT_EQ(use.unknown, std::vector<int>{103});
    EXPECT_FALSE(use.clear());
  }
  const host::FbbUse in_root = host::fbb_using((t.root / "var/ax25/fbb").string(), t.proc.string());
  EXPECT_EQ(in_root.users, std::vector<int>{110});
  const host::FbbUse crlf = host::fbb_using(data.string() + "\r", t.proc.string());
  EXPECT_TRUE(crlf.users.empty() && crlf.unknown.empty());  // no such directory, no user
}

// A real process named xfbbd (a copy of sleep), in the data directory, or
// elsewhere with its FBBCONF naming it, or elsewhere altogether.
TEST(RunningFbb, RealProcessesNamedXfbbd) {
  e2e::TempDir t;
  fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path data = t / "var";
  fs::create_directories(data);
  fs::create_directories(t / "run");
  fs::copy_file("/bin/sleep", t / "xfbbd");
  t.write("data.conf", "data = " + data.string() + "\n");
  t.write("other.conf", "data = " + (t / "run").string() + "\n");
  const std::string exe = (t / "xfbbd").string();

  struct Started {
    int pid;
    bool uses;
  };
  std::vector<Started> started;
  auto start = [&](const fs::path& cwd, const std::string& conf, bool uses) {
    e2e::Run how{{"30"}, cwd};
    how.env = {{"FBBCONF", (t / conf).string()}};
    started.push_back({e2e::spawn(exe, how), uses});
  };
  start(data, "other.conf", true);     // started in the data directory
  start(t / "run", "data.conf", true); // elsewhere, its configuration naming it
  start(t / "run", "other.conf", false);
  // Until each has become the program (exec done).
  for (const auto& s : started) {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(s.pid) + "/exe", ec) == t / "xfbbd") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  const host::FbbUse use = host::fbb_using(data.string() + "/");
  std::vector<int> expected;
  for (const auto& s : started)
    if (s.uses) expected.push_back(s.pid);
  EXPECT_EQ(use.users, expected);
  for (const auto& s : started) EXPECT_EQ(std::count(use.unknown.begin(), use.unknown.end(), s.pid), 0);

  // Seen by another user, whose rights do not reach these processes: each of them is unknown.
  if (::geteuid() == 0) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(1);
      const host::FbbUse seen = host::fbb_using(data.string());
      std::string out;
      for (const auto& s : started)
        out += std::count(seen.unknown.begin(), seen.unknown.end(), s.pid) ? "unknown " : "not unknown ";
      out += seen.users.empty() ? "|" : "| some users";
      (void)::write(report[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(report[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(got, "unknown unknown unknown |");
  }

  for (const auto& s : started) {
    ::kill(s.pid, SIGTERM);
    int status = 0;
    ::waitpid(s.pid, &status, 0);
  }
  const host::FbbUse after = host::fbb_using(data.string());
  for (const auto& s : started) EXPECT_EQ(std::count(after.users.begin(), after.users.end(), s.pid), 0);
}

}  // namespace
