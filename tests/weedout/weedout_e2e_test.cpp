// WEEDOUT as the sysop's batch file runs it: the built program in a scratch
// directory laid out as drive C, the date set from outside with libfaketime.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "expected.h"
#include "plain_insertion.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string exe = e2e::program("weedout");
using weedout_expected::cut_off;
using weedout_expected::record;
using weedout_expected::rule;

using e2e::have_faketime;

// Drive C with FBB's directories; INIT.SRV in C:\FBB names C:\FBB\SYSTEM\.
struct Bbs {
  e2e::TempDir c;
  std::string list_name;  // as FBB keeps it
  bool limit_file_size = false;
  explicit Bbs(std::string name = "inf.sys") : list_name(std::move(name)) {
    c.write("FBB/INIT.SRV", "# FBB's setup\r\n5.15\r\nN0BBS\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\n");
    fs::create_directories(c / "FBB/SYSTEM");
  }
  void list(std::string_view bytes) const { c.write("FBB/SYSTEM/" + list_name, bytes); }
  std::string file(std::string_view name) const { return c.read("FBB/SYSTEM/" + std::string(name)); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(c / "FBB/SYSTEM")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  e2e::Run how(std::vector<std::string> args, std::string date = "1993-06-15 12:00:00") const {
    e2e::Run r{std::move(args), c / "FBB"};
    r.env["SYSOPKIT_DRIVE_C"] = c.path().string();
    r.env["FBBCONF"] = (c / "no-fbb.conf").string();  // never this machine's FBB
    r.env["WEEDOUT_LAYOUT"] = "";
    r.env["FBB_WORD_SIZE"] = "";
    e2e::fake_time(r, date);
    return r;
  }
};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The report from its fourth line on; the first line carries the version.
std::string after_title(const std::string& out) {
  EXPECT_NE(out.substr(0, out.find("\r\n")).find("v1.04"), std::string::npos);
  std::size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = out.find("\r\n", at) + 2;
  return out.substr(at);
}

TEST(WeedoutE2e, SortsPurgesAndRotatesLowerCaseNames) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs;
  const std::string a = record("PA3ABC", cut_off, 'a'), b = record("ON4XYZ", cut_off + 86400, 'b');
  const std::string list = a + record("", cut_off, 'd') + record("G0OLD", cut_off - 1, 'o') + b;
  bbs.list(list);
  auto r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(after_title(r.out),
            "\r\n"
            "Calculating earliest valid date: OK.\r\n"
            "Locating user list: ...... Found.\r\n"
            "Opening current user list: OK.\r\n"
            "Reading and sorting the user records:\r\n"
            "    Done.\r\n"
            "\r\n"
            "User maintenance statistics:\r\n"
            "        2 active user records found.\r\n"
            "        1 outdated user records purged.\r\n"
            "        1 dead user records erased.\r\n" +
                rule + "\r\n        4 total user records processed.\r\n" + rule +
                "\r\n"
                "\r\n"
                "Opening the new user list file: OK.\r\n"
                "Writing out the sorted user records:\r\n"
                "    Done.\r\n"
                "2 user records written.\r\n"
                "Closing files: OK.\r\n"
                "Renaming files: Done.\r\n"
                "Finished.\r\n");
  EXPECT_TRUE(bbs.file("inf.sys") == b + a);
  EXPECT_TRUE(bbs.file("inf.old") == list);
  EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.old", "inf.sys"}));

  // The next run: the list before last becomes inf.bak, in lower case too.
  r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(bbs.file("inf.bak") == list);
  EXPECT_TRUE(bbs.file("inf.old") == b + a);
  EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.bak", "inf.lck", "inf.old", "inf.sys"}));
}

TEST(WeedoutE2e, LinuxPathAndUpperCaseNames) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs("INF.SYS");
  bbs.c.write("FBB/INIT.SRV", "1\n2\n3\n4\n" + (bbs.c / "FBB/SYSTEM").string() + "/\n");
  bbs.list(record("K2", cut_off) + record("K1", cut_off));
  auto r = e2e::run(exe, bbs.how({"$D"}));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(bbs.file("INF.SYS") == record("K1", cut_off) + record("K2", cut_off));
  EXPECT_EQ(bbs.names(), (std::vector<std::string>{"INF.LCK", "INF.OLD", "INF.SYS"}));
}

TEST(WeedoutE2e, HelpAndBadWeeks) {
  Bbs bbs;
  bbs.list(record("N0CALL", cut_off));
  const std::string help_start = "Syntax:  WEEDOUT weeks\r\n\r\n  where  weeks   is the number";
  auto r = e2e::run(exe, bbs.how({}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(after_title(r.out).rfind("\r\n" + help_start, 0), 0u);
  EXPECT_TRUE(after_title(r.out).ends_with("number, otherwise ErrorLevel is set to 0.\r\n"));
  for (std::string bad : {"x", "-1", "32768", "5a"}) {
    r = e2e::run(exe, bbs.how({bad}));
    EXPECT_EQ(r.code, 6) << bad;
    EXPECT_EQ(after_title(r.out).rfind("\r\nCalculating earliest valid date: " + help_start, 0), 0u) << bad;
  }
  EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.sys"}));
}

TEST(WeedoutE2e, Errors) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  const std::string begin =
      "\r\nCalculating earliest valid date: OK.\r\nLocating user list: ...... Found.\r\nOpening current user list: ";
  struct Case {
    const char* name;
    std::function<void(Bbs&)> setup;
    std::string date;
    int code;
    std::string report;  // after the title
  };
  // Two active users read and counted, up to the new list.
  const std::string counted = begin + "OK.\r\nReading and sorting the user records:\r\n    Done.\r\n\r\n"
                              "User maintenance statistics:\r\n        2 active user records found.\r\n" + rule +
                              "\r\n        2 total user records processed.\r\n" + rule + "\r\n\r\n";
  const Case cases[] = {
      {"no INIT.SRV", [](Bbs& b) { fs::remove(b.c / "FBB/INIT.SRV"); }, "1993-06-15 12:00:00", 1,
       "\r\nCalculating earliest valid date: OK.\r\nLocating user list: FAILED.\r\nERROR 1: Configuration file missing.\r\n"},
      {"no list", [](Bbs& b) { fs::remove(b.c / "FBB/SYSTEM/inf.sys"); }, "1993-06-15 12:00:00", 2,
       begin + "FAILED.\r\nERROR 2: Can't open C:\\FBB\\SYSTEM\\INF.SYS"},
      {"361 bytes", [](Bbs& b) { b.list(record("A", cut_off) + "A"); }, "1993-06-15 12:00:00", 3,
       begin + "OK.\r\nReading and sorting the user records:\r\n   FAILURE.\r\nERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n"
       "Its length of 361 bytes is no whole number of 360-byte (DOS; 32-bit FBB) or 380-byte (64-bit FBB) user records.\r\n"},
      {"INF.$$$ a directory", [](Bbs& b) { fs::create_directory(b.c / "FBB/SYSTEM/INF.$$$"); }, "1993-06-15 12:00:00", 4,
       counted + "Opening the new user list file: FAILED.\r\nERROR 4: Can't create C:\\FBB\\SYSTEM\\INF.$$$\r\n"},
      {"a full disk", [](Bbs& b) { b.limit_file_size = true; }, "1993-06-15 12:00:00", 5,
       counted + "Opening the new user list file: OK.\r\nWriting out the sorted user records:\r\n   FAILED.\r\nERROR 5: Can't close files.\r\n"},
      {"after 2099", [](Bbs&) {}, "2100-01-01 12:00:00", 7,
       "\r\nCalculating earliest valid date: FAILED.\r\nERROR 7: This program can't work after December 31st AD 2099.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 32-bit time_t (armhf) holds no date past 2038, nor can faketime give one.
    if (sizeof(std::time_t) < 8 && std::string_view(c.date) >= "2038") continue;
    Bbs bbs;
    bbs.list(record("B", cut_off) + record("A", cut_off));
    c.setup(bbs);
    auto before = bbs.file("inf.sys");
    auto how = bbs.how({"13"}, c.date);
    // No file may grow past 512 bytes (one record and a part): the second
    // record's write fails as on a full disk.
    if (bbs.limit_file_size) how.prefix = {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, c.code);
    auto out = after_title(r.out);
    EXPECT_EQ(out, c.report);
    EXPECT_EQ(bbs.file("inf.sys"), before);
    EXPECT_FALSE(bbs.c.exists("FBB/SYSTEM/inf.old"));
  }
}

TEST(WeedoutE2e, ReadOnlyListForAnUnprivilegedUser) {
  if (!e2e::have_setpriv() || !have_faketime()) GTEST_SKIP() << "setpriv or faketime missing";
  Bbs bbs;
  bbs.list(record("N0CALL", cut_off));
  fs::permissions(bbs.c / "FBB/SYSTEM/inf.sys", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto how = bbs.how({"13"});
  auto prefix = e2e::as_unprivileged_reader();
  how.prefix.insert(how.prefix.begin(), prefix.begin(), prefix.end());
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("Opening current user list: FAILED.\r\nERROR 2: Can't open C:\\FBB\\SYSTEM\\INF.SYS"));
}

// With standard output closed the files that the run opens must not take its
// place: the report would land in the user list.
TEST(WeedoutE2e, ClosedStandardOutputChangesNoFile) {
  Bbs bbs;
  const std::string list = record("B", cut_off) + record("A", cut_off);
  bbs.list(list);
  // Without libfaketime, which may take the free handle itself; weeks 0 reads no date.
  auto how = bbs.how({"0"});
  how.env.erase("LD_PRELOAD");
  how.prefix = e2e::with_stdout_closed();
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 101);
  EXPECT_EQ(bbs.file("inf.sys"), list);
  EXPECT_EQ(bbs.names(), std::vector<std::string>{"inf.sys"});
}

// A failed rename is reported, and the rotation stops at it.
TEST(WeedoutE2e, RenameFailureIsReported) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs;
  const std::string list = record("B", cut_off) + record("A", cut_off);
  bbs.list(list);
  bbs.c.write("FBB/SYSTEM/inf.old", record("OLD", 1));
  bbs.c.write("FBB/SYSTEM/INF.BAK/keep", "a directory in the way");
  fs::permissions(bbs.c / "FBB/SYSTEM/inf.sys", fs::perms::owner_read | fs::perms::owner_write);
  auto r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 8);
  EXPECT_TRUE(r.out.ends_with("Closing files: OK.\r\nRenaming files: FAILED.\r\nERROR 8: Can't rename files.\r\n"));
  EXPECT_EQ(bbs.file("inf.sys"), list);
  EXPECT_EQ(bbs.file("inf.old"), record("OLD", 1));
  // INF.BAK, the first of the INF entries, is spelled in upper case, and so the new file is too.
  EXPECT_EQ(bbs.file("INF.$$$"), record("A", cut_off) + record("B", cut_off));
  EXPECT_EQ(mode_of(bbs.c / "FBB/SYSTEM/INF.$$$"), 0600u);  // left behind, and no more readable than the list
}

// A link planted at INF.$$$ (here to a file only root may read) is removed,
// never written through; the new list has the old one's rights, also when
// the run ends at a full disk with INF.$$$ left behind.
TEST(WeedoutE2e, APlantedLinkAtTheNewListIsNeverFollowed) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  for (bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "full disk" : "whole run");
    Bbs bbs;
    const std::string list = record("B", cut_off) + record("A", cut_off);
    bbs.list(list);
    fs::permissions(bbs.c / "FBB/SYSTEM/inf.sys", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    bbs.c.write("shadow", "root:secret\n");
    fs::permissions(bbs.c / "shadow", fs::perms::owner_read);
    fs::create_symlink(bbs.c / "shadow", bbs.c / "FBB/SYSTEM/inf.$$$");
    auto how = bbs.how({"13"});
    if (full_disk) how.prefix = {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, full_disk ? 5 : 0) << r.out;
    EXPECT_EQ(bbs.c.read("shadow"), "root:secret\n");
    EXPECT_EQ(mode_of(bbs.c / "shadow"), 0400u);
    const char* fresh = full_disk ? "inf.$$$" : "inf.sys";
    EXPECT_FALSE(fs::is_symlink(bbs.c / "FBB/SYSTEM" / fresh));
    EXPECT_EQ(mode_of(bbs.c / "FBB/SYSTEM" / fresh), 0640u);
    if (!full_disk) {
      EXPECT_TRUE(bbs.file("inf.sys") == record("A", cut_off) + record("B", cut_off));
      EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.old", "inf.sys"}));
    }
  }
}

// The new list took its name, but the directory did not reach the disk:
// a crash could still bring the old names back, so that is no "Finished.".
TEST(WeedoutE2e, AFailedDirectorySyncIsReported) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs;
  bbs.list(record("B", cut_off) + record("A", cut_off));
  auto how = bbs.how({"13"});
  e2e::fail_directory_syncs(how);
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 8);
  EXPECT_TRUE(r.out.ends_with("Closing files: OK.\r\nRenaming files: FAILED.\r\nERROR 8: Can't rename files.\r\n")) << r.out;
  EXPECT_TRUE(bbs.file("inf.sys") == record("A", cut_off) + record("B", cut_off));
}

TEST(WeedoutE2e, ListsPastSixtyFiveThousandRecords) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs;
  const int n = 70000;
  std::string list, want;
  auto call = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "K%06d", i);
    return std::string(text);
  };
  for (int i = n; i >= 1; --i) list += record(call(i), cut_off, static_cast<char>(i));
  for (int i = 1; i <= n; ++i) want += record(call(i), cut_off, static_cast<char>(i));
  bbs.list(list);
  auto r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("....:....    70000\r\n Done.\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("\r\n70000 user records written.\r\n"), std::string::npos);
  EXPECT_TRUE(bbs.file("inf.sys") == want);
}

// A long list in random order with outdated and dead records among the
// active ones, in more than eight chunks: every active record in key order,
// each with its own bytes.
TEST(WeedoutE2e, ALongShuffledListWithGapsComesOutWhole) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  const int n = 240000;
  std::vector<int> calls(n);
  for (int i = 0; i < n; ++i) calls[i] = i;
  std::shuffle(calls.begin(), calls.end(), std::mt19937(7));
  auto call_of = [&](int i) {
    char call[8];
    std::snprintf(call, sizeof call, "N%06d", calls[i]);
    return std::string(call);
  };
  auto dead = [](int i) { return i % 13 == 0; };
  auto outdated = [](int i) { return i % 5 == 0; };
  auto record_of = [&](int i) {
    return record(dead(i) ? "" : call_of(i), outdated(i) ? cut_off - 1 : cut_off, static_cast<char>(i * 7));
  };
  std::string list;
  list.reserve(std::size_t{360} * n);
  std::vector<int> kept;
  for (int i = 0; i < n; ++i) {
    list += record_of(i);
    if (!dead(i) && !outdated(i)) kept.push_back(i);
  }
  std::sort(kept.begin(), kept.end(), [&](int a, int b) { return calls[a] < calls[b]; });
  std::string want;
  want.reserve(std::size_t{360} * kept.size());
  for (int i : kept) want += record_of(i);
  Bbs bbs;
  bbs.list(list);
  auto r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\r\n" + std::to_string(kept.size()) + " user records written.\r\n"), std::string::npos);
  EXPECT_TRUE(bbs.file("inf.sys") == want);
}

// Lists of more than one chunk get INF.$$$ before they are read, and zeros
// are written into it while they are read: it never outgrows the new list,
// and a run that ends in the reading pass leaves none.
TEST(WeedoutE2e, TheNewListMadeBeforeReadingFitsOrGoes) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  const int n = 30000;
  auto call = [](int i) {
    char text[8];
    std::snprintf(text, sizeof text, "K%06d", (i * 7919) % n);
    return std::string(text);
  };
  struct Case {
    const char* name;
    int active;         // the first ones; the rest are outdated
    std::string tail;   // bytes past the last record
    bool console_fails; // past its first 512 bytes, while the list is read
    int code;
  };
  const Case cases[] = {
      {"most of the list outdated, at its end", 8000, "", false, 0},
      {"an incomplete last record", n, std::string(100, 'x'), false, 3},
      {"a console that fails while the list is read", n, "", true, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string list;
    std::vector<int> kept;
    for (int i = 0; i < n; ++i) {
      list += record(call(i), i < c.active ? cut_off : cut_off - 1, static_cast<char>(i));
      if (i < c.active) kept.push_back(i);
    }
    list += c.tail;
    std::sort(kept.begin(), kept.end(), [&](int a, int b) { return call(a) < call(b); });
    std::string want;
    for (int i : kept) want += record(call(i), cut_off, static_cast<char>(i));
    Bbs bbs;
    bbs.list(list);
    auto how = bbs.how({"13"});
    // Standard output into a file that may not grow past 512 bytes; the
    // zeros meet the same limit and stop.
    if (c.console_fails) how.prefix = {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\" > ../report.txt"};
    auto r = e2e::run(exe, how);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (c.code == 0) {
      EXPECT_TRUE(bbs.file("inf.sys") == want);
      EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.old", "inf.sys"}));
    } else {
      EXPECT_TRUE(bbs.file("inf.sys") == list);
      EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.sys"}));
    }
  }
}

// SIGKILL at any moment leaves a whole list in INF.SYS, the old or the new,
// and the old one is kept wherever INF.SYS already holds the new.
// The lists that once made the walk slow, long enough to be written in two
// chunks, against the plain insertion.
TEST(WeedoutE2e, AdversarialListsGiveThePlainInsertionsOrder) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  const int n = 25000;  // no multiple of 19, so the length says 360-byte records
  auto lower = [](std::string call) {
    for (auto& ch : call) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return call;
  };
  std::mt19937 rng(5);
  auto random_call = [&] {
    std::string call = {static_cast<char>('A' + rng() % 26), static_cast<char>('A' + rng() % 26), static_cast<char>('0' + rng() % 10)};
    for (unsigned k = 1 + rng() % 3; k > 0; --k) call += static_cast<char>('A' + rng() % 26);
    return call;
  };
  struct Case {
    const char* name;
    std::function<std::string(int)> key;  // eight bytes
  };
  const Case cases[] = {
      {"one lower-case call at record 100",
       [&](int i) { return (i == 99 ? lower(random_call()) : random_call()).append(8, '\0').substr(0, 8); }},
      {"half the calls lower case, ascending",
       [&](int i) {
         char call[8];
         std::snprintf(call, sizeof call, "K%05d", i);
         return (i % 2 ? lower(call) : std::string(call)).append(8, '\0').substr(0, 8);
       }},
      {"one call in both cases, the SSID byte cycling",
       [&](int i) { return std::string(i % 2 ? "pa3abc" : "PA3ABC", 6) + '\0' + static_cast<char>(i / 2 % 256); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string list;
    std::vector<plain::Key> keys;
    std::vector<std::string> records;
    for (int i = 0; i < n; ++i) {
      std::string key = c.key(i);
      records.push_back(record(key, cut_off, static_cast<char>(i)));
      plain::Key k;
      for (int b = 0; b < 8; ++b) k[b] = static_cast<std::uint8_t>(key[b]);
      keys.push_back(k);
      list += records.back();
    }
    std::string want;
    for (auto at : plain::insertion_order(keys)) want += records[at];
    Bbs bbs;
    bbs.list(list);
    auto r = e2e::run(exe, bbs.how({"13"}));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(bbs.file("inf.sys") == want);
  }
}

TEST(WeedoutE2e, KilledAtAnyMomentNothingIsLost) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  std::mt19937 rng(5);
  std::string old_list, new_list;
  {
    std::vector<std::string> calls;
    for (int i = 0; i < 20000; ++i) {
      char call[8];
      std::snprintf(call, sizeof call, "K%d", 100000 + i);
      calls.push_back(call);
    }
    std::vector<std::string> sorted = calls;
    std::shuffle(calls.begin(), calls.end(), rng);
    for (auto& c : calls) old_list += record(c, cut_off, c.back());
    for (auto& c : sorted) new_list += record(c, cut_off, c.back());
  }
  // The program itself, with no prefix, so that the kill reaches it.
  auto start = [](const Bbs& bbs) { return e2e::spawn(exe, bbs.how({"13"})); };
  // How long a whole run takes here.
  auto t0 = std::chrono::steady_clock::now();
  {
    Bbs bbs;
    bbs.list(old_list);
    int status = 0;
    ::waitpid(start(bbs), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(bbs.file("inf.sys") == new_list);
  }
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

  int old_seen = 0, new_seen = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bbs bbs;
    bbs.list(old_list);
    bbs.c.write("FBB/SYSTEM/inf.old", record("OLDER", 1));
    // A list only its owner may read: the users' passwords are in it.
    fs::permissions(bbs.c / "FBB/SYSTEM/inf.sys", fs::perms::owner_read | fs::perms::owner_write);
    pid_t pid = start(bbs);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (whole + whole / 4 + 1)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string sys = bbs.file("inf.sys");
    ASSERT_TRUE(sys == old_list || sys == new_list) << "inf.sys holds " << sys.size() << " bytes";
    for (const char* name : {"inf.sys", "inf.$$$"}) {
      if (bbs.c.exists("FBB/SYSTEM/" + std::string(name))) {
        EXPECT_EQ(mode_of(bbs.c / "FBB/SYSTEM" / name), 0600u) << name;
      }
    }
    if (sys == new_list) {
      ++new_seen;
      EXPECT_TRUE(bbs.file("inf.old") == old_list);
    } else {
      ++old_seen;
      EXPECT_TRUE(bbs.file("inf.old") == record("OLDER", 1) || bbs.file("inf.bak") == record("OLDER", 1));
    }
  }
  // Both ends were met, so the kills fell across the run.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}


// FBB on Linux: no INIT.SRV, the list is `inf.sys` in the data directory of
// the configuration that FBBCONF names, in the 64-bit build's layout.
TEST(WeedoutE2e, FbbsOwnListWithoutInitSrv) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  using weedout_expected::fbb_user;
  using weedout_expected::wide;
  e2e::TempDir root;
  root.write("etc/fbb.conf", "# FBB\ndata = " + (root / "var").string() + "\n");
  const std::string a = fbb_user(wide, "PA3ABC", cut_off), b = fbb_user(wide, "ON4XYZ", cut_off + 86400);
  const std::string list = a + fbb_user(wide, "G0OLD", cut_off - 1) + b;
  root.write("var/inf.sys", list);
  fs::create_directories(root / "work");
  e2e::Run how{{"13"}, root / "work"};
  how.env["FBBCONF"] = (root / "etc/fbb.conf").string();
  how.env["WEEDOUT_LAYOUT"] = "";
  how.env["FBB_WORD_SIZE"] = "";
  e2e::fake_time(how, "1993-06-15 12:00:00");
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Locating user list: " + (root / "etc/fbb.conf").string() + ": data = " + (root / "var").string() +
                       "/ Found.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(root.read("var/inf.sys") == b + a);
  EXPECT_TRUE(root.read("var/inf.old") == list);

  // Eighteen erased records fit both layouts and tell neither: refused, nothing changed.
  const std::string erased(6840, '\0');
  root.write("var/inf.sys", erased);
  r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 10);
  EXPECT_NE(r.out.find("Opening current user list: FAILED.\r\nERROR 10: Can't tell the record layout of " +
                       (root / "var").string() + "/INF.SYS\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(root.read("var/inf.sys") == erased);
  EXPECT_TRUE(root.read("var/inf.old") == list);
  EXPECT_FALSE(root.exists("var/inf.$$$"));
}

// The purged users on standard error; a list that a running xfbbd uses is
// refused, naming its PID, with nothing changed.
TEST(WeedoutE2e, PurgedUsersNamedAndALiveListRefused) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  Bbs bbs;
  const std::string list = record("PA3ABC", cut_off, 'a') + record("G0OLD", cut_off - 1, 'o');
  bbs.list(list);
  // A stand-in for FBB: a program named xfbbd whose current directory is the list's.
  fs::copy_file("/bin/sleep", bbs.c / "xfbbd");
  const int pid = e2e::spawn((bbs.c / "xfbbd").string(), e2e::Run{{"30"}, bbs.c / "FBB/SYSTEM"});
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 200 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() != "xfbbd"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto r = e2e::run(exe, bbs.how({"13"}));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(r.code, 11);
  EXPECT_NE(r.out.find("Opening current user list: FAILED.\r\nERROR 11: FBB is running on this user list (xfbbd, PID " +
                       std::to_string(pid) + "). Stop FBB first. Nothing changed.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(bbs.file("inf.sys") == list);
  EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.sys"}));

  // FBB stopped: the run goes, and names whom it purged.
  r = e2e::run(exe, bbs.how({"13"}));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.err, "weedout: purged G0OLD, last connected 1993-03-15 (record 2)\n");
  EXPECT_TRUE(bbs.file("inf.sys") == record("PA3ABC", cut_off, 'a'));
}

// Two runs at once, as a cron run and one by hand meet: the second is
// refused at once and changes nothing, or starts after the first has ended;
// never a "Finished." over a list that is not whole. A lock that another
// process holds refuses a run the same way.
TEST(WeedoutE2e, TwoRunsAtOnceLeaveOneWholeList) {
  if (!have_faketime()) GTEST_SKIP() << "faketime missing";
  std::vector<std::string> calls;
  for (int i = 0; i < 20000; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "K%d", 100000 + i);
    calls.push_back(call);
  }
  std::string new_list, old_list;
  for (const auto& c : calls) new_list += record(c, cut_off, c.back());
  std::shuffle(calls.begin(), calls.end(), std::mt19937(7));
  for (const auto& c : calls) old_list += record(c, cut_off, c.back());
  old_list += record("G0OLD", cut_off - 1);
  const std::string purged = "weedout: purged G0OLD, last connected 1993-03-15 (record 20001)\n";
  const std::string refused = "ERROR 12: Another WEEDOUT is at work on this user list. Nothing changed.\r\n";

  {
    Bbs bbs;
    bbs.list(old_list);
    const int held = ::open((bbs.c / "FBB/SYSTEM/inf.lck").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto r = e2e::run(exe, bbs.how({"13"}));
    ::close(held);
    EXPECT_EQ(r.code, 12);
    EXPECT_TRUE(r.out.ends_with(refused)) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(bbs.file("inf.sys") == old_list);
    EXPECT_EQ(bbs.names(), (std::vector<std::string>{"inf.lck", "inf.sys"}));
  }

  e2e::TempDir outs;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bbs bbs;
    bbs.list(old_list);
    int pids[2];
    for (int i = 0; i < 2; ++i) {
      const int out = ::open((outs / ("out" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int err = ::open((outs / ("err" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      pids[i] = e2e::spawn(exe, bbs.how({"13"}), {.out = out, .err = err});
      ::close(out);
      ::close(err);
    }
    int codes[2];
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      codes[i] = WEXITSTATUS(status);
      const std::string out = outs.read("out" + std::to_string(i));
      const std::string err = e2e::without_foreign_preload_notes(outs.read("err" + std::to_string(i)));
      if (codes[i] == 0) {
        EXPECT_TRUE(out.ends_with("Finished.\r\n")) << out;
        EXPECT_EQ(err, purged);
      } else {
        EXPECT_EQ(codes[i], 12) << out;
        EXPECT_TRUE(out.ends_with(refused)) << out;
        EXPECT_EQ(err, "");
      }
    }
    ASSERT_TRUE(codes[0] == 0 || codes[1] == 0);
    EXPECT_TRUE(bbs.file("inf.sys") == new_list);
    // One run: the old list is INF.OLD. Two, one after the other: the second
    // found the first one's list and moved the old one on to INF.BAK.
    EXPECT_TRUE(bbs.file(codes[0] == codes[1] ? "inf.bak" : "inf.old") == old_list);
    EXPECT_FALSE(bbs.c.exists("FBB/SYSTEM/inf.$$$"));
  }
}

}  // namespace
