// I/O-error walks: each program's typical run on the real file layer, with
// the k-th call of one system call failing, for every k the run reaches.
// Every run must end with one of the program's own outcomes, leave the files
// it protects whole, and claim success only with the undisturbed result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spreuk/expected.h"
#include "support/process.h"
#include "weedout/expected.h"

namespace {

namespace fs = std::filesystem;

// What the preload library reports when its fault fired.
struct Fired {
  bool fired = false;
  std::string function;  // open, openat, write, fsync, ...
  std::string target;    // the path, or the descriptor's file
  std::string kind;      // file, dir or other
  bool written = false;  // whether the program wrote through the descriptor
  bool is(std::string_view f) const { return function.find(f) != std::string::npos; }
};

struct Entry {
  std::string bytes;
  unsigned mode = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend void PrintTo(const Entry& e, std::ostream* os) {
    *os << "mode " << std::oct << e.mode << std::dec << ", " << e.bytes.size() << " bytes";
  }
};
// Every regular file of a tree by its path below the root, but the programs.
using Tree = std::map<std::string, Entry>;

Tree snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    // Files that name the tree (a configuration) compare across trees.
    std::string b = bytes.str();
    const std::string r = root.string();
    for (std::size_t at; (at = b.find(r)) != std::string::npos;) b.replace(at, r.size(), "<root>");
    tree[fs::relative(e.path(), root).string()] = {b, st.st_mode & 07777u};
  }
  return tree;
}

std::string octal(unsigned mode) {
  char s[16];
  std::snprintf(s, sizeof s, "%04o", mode);
  return s;
}

const Entry* find(const Tree& tree, const std::string& name) {
  auto it = tree.find(name);
  return it == tree.end() ? nullptr : &it->second;
}

std::string bytes_of(const Tree& tree, const std::string& name) {
  const Entry* e = find(tree, name);
  return e ? e->bytes : "<missing>";
}

// One program's typical run, and what it must keep whatever fails.
struct Walk {
  std::string program;
  // The executable to run, where a walk places a copy of its own; else the built one.
  std::function<std::string(const e2e::TempDir&)> copy;
  std::string exe(const e2e::TempDir& dir) const { return copy ? copy(dir) : e2e::program(program); }
  // Lays out a fresh tree (the files the program protects are mode 0600).
  std::function<void(const e2e::TempDir&)> lay_out;
  std::function<e2e::Run(const e2e::TempDir&)> how;
  // The exit codes of the program's own outcomes, and those of them that are
  // run-time error reports.
  std::set<int> codes;
  std::set<int> reports;
  // Whether the run says that it succeeded.
  std::function<bool(const e2e::Outcome&)> claims_success;
  // The files the run may change; every other file stays as it was.
  std::set<std::string> changes;
  // The program's own checks of the files it protects: before, undisturbed result, after.
  std::function<void(const Tree&, const Tree&, const Tree&)> keeps_whole = [](const Tree&, const Tree&, const Tree&) {};
  // Faults the program by design takes for a missing file, so that a success
  // may carry a smaller result.
  std::function<bool(const Fired&)> reads_as_missing = [](const Fired&) { return false; };
  // A closing the program leaves untested by design.
  std::function<bool(const Fired&)> close_unchecked = [](const Fired&) { return false; };
};

const std::vector<std::string> families = {"open", "read", "write", "fsync", "close",
                                           "rename", "link", "unlink", "fstat"};
// A full disk shows where a file is made or grows; an I/O error anywhere.
bool full_disk_shows(const std::string& family) {
  return family == "open" || family == "write" || family == "fsync" || family == "close" || family == "rename" ||
         family == "link";
}

// The output with the scratch tree's path as "<root>", so that runs in
// different trees compare.
e2e::Outcome without_root(e2e::Outcome r, const e2e::TempDir& dir) {
  const std::string root = dir.path().string();
  for (std::size_t at; (at = r.out.find(root)) != std::string::npos;) r.out.replace(at, root.size(), "<root>");
  return r;
}

// A run that sees no FBB of this machine.
e2e::Run without_fbb(e2e::Run how, const e2e::TempDir& dir) {
  if (!how.env.count("FBBCONF")) how.env["FBBCONF"] = (dir / "no-fbb.conf").string();
  return how;
}

e2e::Outcome run_faulted(const Walk& w, const e2e::TempDir& dir, const std::string& family, long k,
                         const std::string& error, Fired& fired) {
  e2e::TempDir scratch;
  e2e::Run how = without_fbb(w.how(dir), dir);
  std::string& preload = how.env["LD_PRELOAD"];
  preload = preload.empty() ? FAIL_CALL_LIBRARY : std::string(FAIL_CALL_LIBRARY) + ":" + preload;
  how.env["IOWALK_CALL"] = family;
  how.env["IOWALK_ROOT"] = std::filesystem::canonical(dir.path()).string();
  how.env["IOWALK_K"] = std::to_string(k);
  how.env["IOWALK_ERRNO"] = error;
  how.env["IOWALK_REPORT"] = (scratch / "fired").string();
  e2e::Outcome r = without_root(e2e::run(w.exe(dir), how), dir);
  fired = {};
  if (scratch.exists("fired")) {
    std::istringstream line(scratch.read("fired"));
    fired.fired = true;
    std::string wrote;
    line >> fired.function >> fired.target >> fired.kind >> wrote;
    fired.written = wrote == "written";
  }
  return r;
}

void walk(const Walk& w, const std::string& family) {
  Tree before, result;
  e2e::Outcome undisturbed;
  {
    e2e::TempDir dir;
    w.lay_out(dir);
    before = snapshot(dir.path());
    undisturbed = without_root(e2e::run(w.exe(dir), without_fbb(w.how(dir), dir)), dir);
    result = snapshot(dir.path());
    ASSERT_TRUE(w.claims_success(undisturbed)) << undisturbed.out << undisturbed.err;
  }
  int runs = 0;
  for (std::string error : {"EIO", "ENOSPC"}) {
    if (error == "ENOSPC" && !full_disk_shows(family)) continue;
    for (long k = 1;; ++k) {
      ASSERT_LT(k, 2000) << "the walk does not end";
      SCOPED_TRACE(w.program + ": call " + std::to_string(k) + " of " + family + " fails with " + error);
      e2e::TempDir dir;
      w.lay_out(dir);
      Fired fired;
      e2e::Outcome r = run_faulted(w, dir, family, k, error, fired);
      Tree after = snapshot(dir.path());
      if (!fired.fired) {
        // Past the last call: the run is the undisturbed one.
        EXPECT_EQ(r.code, undisturbed.code);
        EXPECT_EQ(r.out, undisturbed.out);
        EXPECT_EQ(after, result);
        break;
      }
      ++runs;
      SCOPED_TRACE("the failed call: " + fired.function + " " + fired.target + " (" + fired.kind + ")");
      EXPECT_TRUE(w.codes.count(r.code)) << "exit code " << r.code << "\n" << r.out << r.err;
      // A run-time error report names the exit code, unless the console itself failed.
      if (w.reports.count(r.code) && !fired.is("write")) {
        char report[32];
        std::snprintf(report, sizeof report, "Runtime error %03d at ", r.code);
        EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
      }
      for (const auto& [name, entry] : before) {
        if (!w.changes.count(name)) {
          EXPECT_TRUE(after.count(name) && after.at(name) == entry) << name << " changed";
        }
      }
      // Nothing new is left that others may read: the protected files are theirs alone.
      for (const auto& [name, entry] : after) {
        if (before.count(name) || result.count(name)) continue;
        EXPECT_EQ(entry.mode & 077, 0u) << name << " left with mode " << octal(entry.mode);
      }
      w.keeps_whole(before, result, after);
      // Whatever a failed run left, the next run goes through and leaves nothing more.
      e2e::Outcome again = without_root(e2e::run(w.exe(dir), without_fbb(w.how(dir), dir)), dir);
      EXPECT_TRUE(w.claims_success(again)) << "the run after it fails:\n" << again.out;
      for (const auto& [name, entry] : snapshot(dir.path())) {
        EXPECT_TRUE(before.count(name) || result.count(name)) << name << " left after the next run";
      }
      if (w.claims_success(r)) {
        // The same files with the same bytes and modes.
        if (!w.reads_as_missing(fired)) {
          EXPECT_EQ(after, result) << "success claimed with another result";
        }
        // Whatever reached the disk, a failed sync (of a file or of its directory) means it may not stay there.
        if (fired.is("sync")) ADD_FAILURE() << "a failed sync of " << fired.target << " reported as success";
        // So is a failed close of a file written to: its data may not have reached the disk.
        if (fired.is("close") && fired.written && fired.kind == "file" && !w.close_unchecked(fired))
          ADD_FAILURE() << "a failed close of " << fired.target << " reported as success";
      }
    }
  }
  std::printf("%s: %d faulted runs of %s\n", w.program.c_str(), runs, family.c_str());
}

// One test per program and system call, so that the walks run side by side.
class IoWalk : public ::testing::TestWithParam<std::string> {};

void run_walk(const Walk& w) { walk(w, IoWalk::GetParam()); }

void write_private(const e2e::TempDir& dir, const std::string& name, std::string_view bytes) {
  dir.write(name, bytes);
  fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
}

bool one_of(const Tree& t, const std::string& name, std::initializer_list<std::string> choices) {
  std::string b = bytes_of(t, name);
  for (const auto& c : choices)
    if (b == c) return true;
  return false;
}

// A label file holds every earlier record, then whole new ones in the order
// of the undisturbed run; a described file that cannot be opened gets none.
void labels_kept(const std::string& got, const std::string& all, const std::string& earlier, std::size_t size) {
  EXPECT_EQ(got.size() % size, 0u) << "a part of a label";
  EXPECT_TRUE(got.starts_with(earlier)) << "an earlier label lost";
  std::size_t at = earlier.size();
  for (std::size_t from = earlier.size(); from + size <= got.size(); from += size) {
    while (at + size <= all.size() && all.compare(at, size, got, from, size) != 0) at += size;
    EXPECT_LT(at, all.size()) << "a label that the run does not write";
    at += size;
  }
}

// WEEDOUT's run over `list`, with the lists before it in INF.OLD and INF.BAK;
// `only`, where given, limits the walk to the calls on paths holding it.
Walk weedout_walk(const std::string& list, const std::string& only = "") {
  const std::string sys = "FBB/SYSTEM/INF.SYS", old = "FBB/SYSTEM/INF.OLD", bak = "FBB/SYSTEM/INF.BAK";
  Walk w;
  w.program = "weedout";
  w.lay_out = [=](const e2e::TempDir& c) {
    c.write("FBB/INIT.SRV", "# FBB's setup\r\n5.15\r\nN0BBS\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\n");
    write_private(c, sys, list);
    write_private(c, old, "the list before");
    write_private(c, bak, "the list before that");
  };
  w.how = [only](const e2e::TempDir& c) {
    e2e::Run r{{"13"}, c / "FBB"};
    r.env["SYSOPKIT_DRIVE_C"] = c.path().string();
    if (!only.empty()) r.env["IOWALK_ONLY"] = only;
    return r;
  };
  // 11: a failed read of a running xfbbd's /proc entries leaves it unknown,
  // and the list is left alone.
  w.codes = {0, 1, 2, 3, 4, 5, 8, 11, 100, 101};
  w.reports = {100, 101};
  w.claims_success = [](const e2e::Outcome& r) {
    return r.code == 0 && r.out.ends_with("Finished.\r\n");
  };
  w.changes = {sys, old, bak};
  w.keeps_whole = [=](const Tree& before, const Tree& result, const Tree& after) {
    // INF.SYS is the old list or the new one; the old one is never lost.
    EXPECT_TRUE(one_of(after, sys, {bytes_of(before, sys), bytes_of(result, sys)})) << "INF.SYS neither old nor new";
    EXPECT_TRUE(bytes_of(after, sys) == list || bytes_of(after, old) == list) << "the old list is lost";
    EXPECT_TRUE(one_of(after, old, {"<missing>", bytes_of(before, old), list}));
    EXPECT_TRUE(one_of(after, bak, {"<missing>", bytes_of(before, bak), bytes_of(before, old)}));
  };
  return w;
}

TEST_P(IoWalk, Weedout) {
  using weedout_expected::record;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  run_walk(weedout_walk(record("PA3ABC", now - 86400, 'a') + record("", now, 'd') +
                        record("G0OLD", now - 30u * 7 * 86400, 'o') + record("ON4XYZ", now - 2 * 86400, 'b') +
                        record("DL1AA", now - 3 * 86400, 'c')));
}

// A list long enough to be gathered and written in two chunks: every outcome
// as above, for each call on the list files (the console's are walked above).
TEST_P(IoWalk, WeedoutLongList) {
  using weedout_expected::record;
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  std::string list;
  // 24,000 of them active.
  for (int i = 0; i < 27000; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "K%05d", (i * 7919) % 27000);
    list += record(call, i % 9 == 0 ? now - 30u * 7 * 86400 : now - 86400, static_cast<char>(i));
  }
  run_walk(weedout_walk(list, "/INF."));
}

TEST_P(IoWalk, Dedezo) {
  const std::string ent = "fbb/system/lang/nederlan.ent";
  Walk w;
  w.program = "dedezo";
  w.lay_out = [=](const e2e::TempDir& c) {
    // One saying, so that every draw gives the same text.
    c.write("fbb/spreuken.txt", spreuk_expected::record("Oost west, thuis best."));
    write_private(c, ent, "Welkom bij de BBS\r\n$W\r\nTot ziens\r\n");
  };
  w.how = [](const e2e::TempDir& c) {
    e2e::Run r{{}, c.path()};
    r.env["SYSOPKIT_DRIVE_C"] = c.path().string();
    return r;
  };
  // The saying and the error screen alike end with 0.
  w.codes = {0};
  w.claims_success = [](const e2e::Outcome& r) { return r.code == 0 && r.out == spreuk_expected::success; };
  w.changes = {ent};
  w.keeps_whole = [=](const Tree& before, const Tree& result, const Tree& after) {
    EXPECT_TRUE(one_of(after, ent, {bytes_of(before, ent), bytes_of(result, ent)}))
        << "NEDERLAN.ENT neither old nor new: " << bytes_of(after, ent);
  };
  run_walk(w);
}

TEST_P(IoWalk, Desclink) {
  const std::string labels = "fbb/system/YAPPLBL.SYS";
  const std::string earlier = std::string(128, 'E') + std::string(128, 'F');
  Walk w;
  w.program = "desclink";
  // The labels go beside the program: a copy of it in FBB's SYSTEM directory.
  w.copy = [](const e2e::TempDir& c) { return (c / "fbb/system/desclink").string(); };
  w.lay_out = [=](const e2e::TempDir& c) {
    fs::create_directories(c / "fbb/system");
    fs::copy_file(e2e::program("desclink"), c / "fbb/system/desclink");
    c.write("fbb/users/packet/descript.ion",
            "readme.txt Lees dit eerst\r\nweg.zip Bestaat niet\r\nsetup.exe Installatieprogramma\r\n");
    c.write("fbb/users/packet/readme.txt", "lees");
    c.write("fbb/users/packet/setup.exe", "MZ");
    // The labels carry the files' times: the same in every tree.
    for (const char* name : {"readme.txt", "setup.exe"})
      fs::last_write_time(c / "fbb/users/packet" / name, fs::file_time_type(std::chrono::seconds(1700000000)));
    write_private(c, labels, earlier);
  };
  w.how = [](const e2e::TempDir& c) {
    e2e::Run r{{"c:\\fbb\\users\\packet"}, c / "fbb/users/packet"};
    r.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}, {"TZ", "CET-1"}};
    return r;
  };
  w.codes = {0, 1, 2, 101};
  w.reports = {101};
  w.claims_success = [](const e2e::Outcome& r) {
    return r.code == 0 && r.out.find("4DOS omschrijvingen geplaatst in") != std::string::npos;
  };
  w.changes = {labels};
  w.keeps_whole = [=](const Tree&, const Tree& result, const Tree& after) {
    labels_kept(bytes_of(after, labels), bytes_of(result, labels), earlier, 128);
  };
  // The last closing of the label file is not looked at: the labels are written by then.
  w.close_unchecked = [](const Fired& f) { return f.target.ends_with("/YAPPLBL.SYS"); };
  // DESCLINK asks whether a described file exists by opening it.
  w.reads_as_missing = [](const Fired& f) {
    return (f.is("open") || f.is("fstat")) && f.target.find("/users/packet/") != std::string::npos &&
           f.target.find("descript.ion") == std::string::npos;
  };
  run_walk(w);
}

TEST_P(IoWalk, DesclinkOnFbb) {
  // No YAPPLBL.SYS beside the program: the labels go to FBB's yapplbl.dat,
  // written anew and renamed over the old one.
  const std::string dat = "var/yapplbl.dat";
  const std::string earlier = std::string(168, 'E');
  Walk w;
  w.program = "desclink";
  w.copy = [](const e2e::TempDir& c) { return (c / "tool/desclink").string(); };
  w.lay_out = [=](const e2e::TempDir& c) {
    const std::string r = c.path().string();
    fs::create_directories(c / "tool");
    fs::create_directories(c / "var/fbbdos/Packet");
    fs::copy_file(e2e::program("desclink"), c / "tool/desclink");
    c.write("etc/fbb.conf", "data = " + r + "/var\nfbbdos = *,*," + r + "/var/fbbdos,*,*,*,*,*\nyapp = " + r +
                                "/var/fbbdos/yapp\n");
    c.write("var/fbbdos/Packet/DESCRIPT.ION", "readme.txt Lees dit eerst\r\nsetup.exe Installatieprogramma\r\n");
    c.write("var/fbbdos/Packet/ReadMe.TXT", "lees");
    c.write("var/fbbdos/Packet/setup.exe", "MZ");
    for (const char* name : {"ReadMe.TXT", "setup.exe"})
      fs::last_write_time(c / "var/fbbdos/Packet" / name, fs::file_time_type(std::chrono::seconds(1700000000)));
    write_private(c, dat, earlier);
  };
  w.how = [](const e2e::TempDir& c) {
    e2e::Run r{{"c:\\PACKET"}, c.path()};
    r.env = {{"FBBCONF", (c / "etc/fbb.conf").string()}, {"TZ", "CET-1"}, {"FBB_WORD_SIZE", "64"}};
    // New labels are dated by the clock: every run of the walk at one instant.
    e2e::fake_time(r, "2024-06-15 12:00:00", e2e::FakeClock::Stopped);
    return r;
  };
  w.codes = {0, 1, 2, 101};
  w.reports = {101};
  w.claims_success = [](const e2e::Outcome& r) {
    return r.code == 0 && r.out.find("4DOS omschrijvingen geplaatst in") != std::string::npos;
  };
  w.changes = {dat};
  w.keeps_whole = [=](const Tree&, const Tree& result, const Tree& after) {
    labels_kept(bytes_of(after, dat), bytes_of(result, dat), earlier, 168);
  };
  w.reads_as_missing = [](const Fired& f) {
    return (f.is("open") || f.is("fstat")) && f.target.find("/Packet/") != std::string::npos &&
           f.target.find("DESCRIPT.ION") == std::string::npos;
  };
  run_walk(w);
}

TEST_P(IoWalk, Msggate) {
  Walk w;
  w.program = "msggate";
  w.lay_out = [](const e2e::TempDir& c) { c.write("msggate.cfg", "R PE1XYZ\r\nK PA3ABC\r\nH ON4AAA\r\n"); };
  w.how = [](const e2e::TempDir& c) { return e2e::Run{{"mail.txt", "P", "PA3ABC", "ALL", "1234"}, c.path()}; };
  // Kill is the verdict; the others are run-time error reports.
  w.codes = {1, 5, 100, 101, 103};
  w.reports = {5, 100, 101, 103};
  w.claims_success = [](const e2e::Outcome& r) { return r.code == 1 && r.out.empty(); };
  run_walk(w);
}

TEST_P(IoWalk, Partpost) {
  Walk w;
  w.program = "partpost";
  w.lay_out = [](const e2e::TempDir& c) {
    for (int n = 1; n <= 3; ++n) c.write("medium.p0" + std::to_string(n), " go_7+. 00" + std::to_string(n) + " of 003\r\n");
    c.write("7p.dat", "an older run");
  };
  w.how = [](const e2e::TempDir& c) {
    e2e::Run r{{}, c.path()};
    r.input = "medium\r\nsp 7PLUS @ WW\r\nmedium.bin\r\n";
    return r;
  };
  w.codes = {0, 255, 101};
  w.reports = {101};
  // A part that is there but cannot be opened is a disk error, never a
  // shorter set: a success carries all three parts.
  w.claims_success = [](const e2e::Outcome& r) { return r.code == 0 && r.out.ends_with("Processing...\r\n"); };
  w.changes = {"7p.dat"};
  // A run that fails leaves the old 7P.DAT; only a whole new one takes its place.
  w.keeps_whole = [](const Tree& before, const Tree& result, const Tree& after) {
    EXPECT_TRUE(one_of(after, "7p.dat", {bytes_of(before, "7p.dat"), bytes_of(result, "7p.dat")}))
        << "7P.DAT neither old nor new: " << bytes_of(after, "7p.dat").substr(0, 80);
  };
  run_walk(w);
}

TEST_P(IoWalk, Talix) {
  Walk w;
  w.program = "talix";
  w.lay_out = [](const e2e::TempDir& c) {
    c.write("talix.txt",
            " 15-06-1994\r\n"
            "PA3ABC Jan         Amsterdam       21FW BBSX 12.34  ABCD Hallo daar\r\n"
            "PE1XYZ -           -               -    -    -           -\r\n");
    c.write("talix.cfg", "@*\r\nHulp\r\n");
  };
  w.how = [](const e2e::TempDir& c) { return e2e::Run{{"PE1XYZ-0", "1", "0", "1", "C", "PA3ABC"}, c.path()}; };
  // Stay is the answer; a missing file leaves (0); the rest are run-time error reports.
  w.codes = {0, 1, 2, 5, 100, 101, 103};
  w.reports = {5, 100, 101, 103};
  w.claims_success = [](const e2e::Outcome& r) { return r.code == 1 && r.out.find("PA3ABC") != std::string::npos; };
  run_walk(w);
}

// A rename, replace or link is done, but its directory could not be opened to
// be made durable (a disk error, no descriptor left): that is no sync, and
// the call answers DiskWrite, as for a failed sync.
TEST(IoWalkDirectorySync, ADirectoryThatCannotBeOpenedIsNotSynced) {
  for (const std::string call : {"rename", "replace", "link"}) {
    for (const std::string error : {"EIO", "EMFILE"}) {
      SCOPED_TRACE(call + " " + error);
      e2e::TempDir dir;
      dir.write("area/from.txt", "x");
      e2e::Run how{{call, "area\\from.txt", "area\\to.txt"}, dir.path()};
      how.env["LD_PRELOAD"] = FAIL_CALL_LIBRARY;
      how.env["IOWALK_CALL"] = "open";
      how.env["IOWALK_ERRNO"] = error;
      how.env["IOWALK_ONLY"] = "area";
      how.env["IOWALK_REPORT"] = (dir / "fired").string();
      // The open that fails is the one of the directory: the calls before it
      // (the replaced file's own) are passed over.
      bool dir_failed = false;
      for (int k = 1; k <= 3 && !dir_failed; ++k) {
        fs::remove(dir / "fired");
        fs::remove(dir / "area/to.txt");
        if (!fs::exists(dir / "area/from.txt")) dir.write("area/from.txt", "x");
        how.env["IOWALK_K"] = std::to_string(k);
        const e2e::Outcome r = e2e::run(PLATFORM_PROBE, how);
        if (!fs::exists(dir / "fired") || dir.read("fired").find(" dir ") == std::string::npos) continue;
        dir_failed = true;
        EXPECT_EQ(r.out, "101\r\n");
        EXPECT_EQ(dir.read("area/to.txt"), "x");  // done all the same
      }
      EXPECT_TRUE(dir_failed) << "no open of the directory";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, IoWalk, ::testing::ValuesIn(families),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
