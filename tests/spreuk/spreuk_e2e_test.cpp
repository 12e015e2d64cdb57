// DEDEZO as the sysop's batch file runs it: the built program on a scratch drive C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "spreuk/expected.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using spreuk_expected::record;

const std::string exe = e2e::program("dedezo");

// It holds a "$W" line but does not begin with DEDEZO's heading, so a run treats it as the sysop's
// own text and keeps a copy as nederlan.001.
const std::string old_text = "Welkom bij de BBS\r\n$W\r\nTot ziens\r\n";

// Drive C as FBB on Linux keeps it: lower-case names throughout.
struct Drive {
  e2e::TempDir c;
  // The directory has to exist before the text can be written into it. No list is made here: a
  // test that needs sayings writes fbb/spreuken.txt itself.
  Drive() {
    fs::create_directories(c / "fbb/system/lang");
    c.write("fbb/system/lang/nederlan.ent", old_text);
  }
  // Runs the program with this tree as drive C. Where libfaketime is missing, `when` has no effect
  // and the real clock picks the record, so a test that compares exact text uses a list in which
  // the draw cannot matter, such as one with a single record.
  e2e::Outcome run(std::vector<std::string> prefix = {}, std::string when = "1994-06-15 12:34:56") const {
    e2e::Run how{{}, c.path()};
    // This assignment replaces the whole map, so it comes before fake_time; anything that call
    // might add to the environment would otherwise be lost.
    how.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}};
    // A clock stopped at that moment, hundredths included.
    if (e2e::have_faketime()) e2e::fake_time(how, when, e2e::FakeClock::Stopped);
    how.prefix = prefix;
    return e2e::run(exe, how);
  }
};

TEST(DedezoE2e, TheSayingReplacesTheTextUnderItsOwnName) {
  Drive d;
  d.c.write("fbb/spreuken.txt", record("Oost west, thuis best."));
  d.c.write("fbb/system/lang/nederlan.ent", old_text);
  d.c.write("fbb/system/lang/english.ent", "Welcome\r\n");
  auto r = d.run();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::success);
  // The record is 60 bytes on disk, but its padding is trimmed: 60 bytes of heading, the 22 of the
  // saying and CR LF make 84.
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Oost west, thuis best.\r\n");
  // A directory is listed in no fixed order, so the names go into a set. Comparing the whole set
  // also proves that no nederlan.$$$ is left and that the neighbouring english.ent is still there.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(d.c / "fbb/system/lang")) names.insert(e.path().filename().string());
  // The sysop's own text, kept byte for byte beside the new one.
  EXPECT_EQ(names, (std::set<std::string>{"english.ent", "nederlan.001", "nederlan.ent", "nederlan.lck"}));
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.001"), old_text);
  EXPECT_EQ(r.err, "dedezo: the language text was not one of DEDEZO's: it is kept as " +
                       (d.c / "fbb/system/lang/nederlan.001").string() + "\n");
}

// The issue's own story: a link at NEDERLAN.$$$ to a file only root may
// touch. The link goes, the file keeps its bytes and its rights.
TEST(DedezoE2e, APlantedLinkAtTheNewTextIsNeverFollowed) {
  Drive d;
  d.c.write("fbb/spreuken.txt", record("Spreuk"));
  fs::permissions(d.c / "fbb/system/lang/nederlan.ent", fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read |
                                                             fs::perms::others_write);
  d.c.write("root-only", "geheim\n");
  fs::permissions(d.c / "root-only", fs::perms::owner_read | fs::perms::owner_write);
  // The link sits at the very name the run uses for its temporary file. Opening that name without
  // removing the link first would write the saying into root-only.
  fs::create_symlink(d.c / "root-only", d.c / "fbb/system/lang/nederlan.$$$");
  auto r = d.run();
  EXPECT_EQ(r.out, spreuk_expected::success);
  EXPECT_EQ(d.c.read("root-only"), "geheim\n");
  EXPECT_EQ(fs::status(d.c / "root-only").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
  // is_symlink looks at the entry itself. Had the planted link been renamed into place, reading
  // the text would still work, and this check would be the one to show it.
  EXPECT_FALSE(fs::is_symlink(d.c / "fbb/system/lang/nederlan.ent"));
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Spreuk\r\n");
  // symlink_status does not follow links, so a leftover link counts as existing even if its target
  // is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.c / "fbb/system/lang/nederlan.$$$")));
}

TEST(DedezoE2e, AFailedDirectorySyncShowsTheErrorScreen) {
  Drive d;
  d.c.write("fbb/spreuken.txt", record("Spreuk"));
  // The run is set up by hand because the sync failure has to be put into the Run before it
  // starts, and Drive::run gives no access to its own.
  e2e::Run how{{}, d.c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", d.c.path().string()}};
  e2e::fail_directory_syncs(how);
  auto r = e2e::run(exe, how);
  // A failed run also ends with code 0; the screen is what tells the sysop, so the output is the
  // check that counts.
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::error_screen);
}

TEST(DedezoE2e, TheNewTextKeepsTheOldOnesPermissions) {
  // FBB reads its text as its own user; a run under a tight umask must not lock it out.
  Drive d;
  d.c.write("fbb/spreuken.txt", record("Spreuk"));
  fs::permissions(d.c / "fbb/system/lang/nederlan.ent", fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read);
  // The program's path follows this prefix and so becomes $0 of the shell. Under umask 077 a newly
  // created file gets at most mode 0600, so the 0644 expected below can only come from carrying
  // over the old text's mode. The exec makes the program's exit code that of the run.
  auto r = d.run({"sh", "-c", "umask 077 && exec \"$0\""});
  EXPECT_EQ(r.out, spreuk_expected::success);
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Spreuk\r\n");
  EXPECT_EQ(fs::status(d.c / "fbb/system/lang/nederlan.ent").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(DedezoE2e, AFirstRunCreatesTheText) {
  // Drive is not used here, since it would already put a text in place and makes its names in
  // lower case. With an upper-case tree the files the run creates are upper case too.
  e2e::TempDir c;
  fs::create_directories(c / "FBB/SYSTEM/LANG");
  c.write("FBB/SPREUKEN.TXT", record("   Een"));
  e2e::Run how{{}, c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}};
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::success);
  EXPECT_EQ(c.read("FBB/SYSTEM/LANG/NEDERLAN.ENT"), spreuk_expected::heading + "   Een\r\n");
  EXPECT_EQ(e2e::read_file(c / "FBB/SYSTEM/LANG/NEDERLAN.LCK"), "");  // the lock file, left for the next run
  // Two entries: the text and the lock file. There was no earlier text, so no numbered copy may
  // appear.
  EXPECT_EQ(std::distance(fs::directory_iterator(c / "FBB/SYSTEM/LANG"), fs::directory_iterator()), 2);
}

TEST(DedezoE2e, TheTimeOfDayPicksTheSaying) {
  if (!e2e::have_faketime()) GTEST_SKIP() << "libfaketime missing";
  Drive d;
  d.c.write("fbb/spreuken.txt", record("een") + record("twee") + record("drie"));
  std::set<std::string> seen;
  for (const char* when : {"2024-01-01 08:00:00", "2024-01-01 08:00:01", "2024-01-01 08:00:02",
                           "2024-01-01 13:17:40", "2024-01-01 23:59:59", "2024-01-01 00:00:00"}) {
    // In the first round this run replaces the sysop's text, and the later runs replace DEDEZO's
    // own; the draw must depend on neither, only on the clock and the list.
    ASSERT_EQ(d.run({}, when).code, 0);
    std::string first = d.c.read("fbb/system/lang/nederlan.ent");
    ASSERT_EQ(d.run({}, when).code, 0);
    EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), first) << when;  // the same moment, the same saying
    // The heading is 60 bytes, so what remains is the saying and its CR LF, for example "een\r\n".
    seen.insert(first.substr(60));
  }
  // Six moments need not hit all three records, so two different sayings are enough to show that
  // the time matters.
  EXPECT_GE(seen.size(), 2u);
  for (const auto& s : seen) EXPECT_TRUE(s == "een\r\n" || s == "twee\r\n" || s == "drie\r\n") << s;
}

TEST(DedezoE2e, AHugeSparseListIsDrawnFrom) {
  Drive d;
  std::ofstream(d.c / "fbb/spreuken.txt").close();
  // This makes 1,000,000,000 whole records and a tail of 59 bytes, one short of another record.
  // The size is far beyond what a 32-bit offset can hold, yet the file takes almost no disk space.
  fs::resize_file(d.c / "fbb/spreuken.txt", 60'000'000'000ULL + 59);  // holes read as zero bytes
  auto r = d.run();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::success);
  // Trimming takes blanks, not zero bytes, so all 60 stay. Every record is the same, so the result
  // does not depend on the time of the run.
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + std::string(60, '\0') + "\r\n");
}

TEST(DedezoE2e, FailuresShowTheErrorScreenAndLeaveTheText) {
  struct Case {
    const char* name;
    // Called after the tree and a valid list are in place, so a case only has to break the one
    // thing it is about.
    std::function<void(const e2e::TempDir&)> setup;
  };
  const Case cases[] = {
      {"no language directory", [](const auto& c) { fs::remove(c / "fbb/system/lang/nederlan.ent"); fs::remove(c / "fbb/system/lang"); }},
      {"language text is a directory",
       [](const auto& c) {
         // The file has to go first: create_directory cannot make a directory at a name that a
         // file holds.
         fs::remove(c / "fbb/system/lang/nederlan.ent");
         fs::create_directory(c / "fbb/system/lang/nederlan.ent");
       }},
      {"list is a directory",
       [](const auto& c) {
         fs::remove(c / "fbb/spreuken.txt");
         fs::create_directory(c / "fbb/spreuken.txt");
       }},
      {"empty list", [](const auto& c) { c.write("fbb/spreuken.txt", ""); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Drive d;
    d.c.write("fbb/spreuken.txt", record("Spreuk"));
    k.setup(d.c);
    auto r = d.run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, spreuk_expected::error_screen);  // no bell and no clearing in a log
    // In the first two cases the text is gone or is a directory, so there are no old bytes to
    // compare.
    if (fs::is_regular_file(d.c / "fbb/system/lang/nederlan.ent")) {
      EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), old_text);
    }
    // The first case removes the directory, and iterating over a missing one would throw.
    // Elsewhere the text and the lock file are the only names allowed, so a leftover temporary or
    // numbered copy fails the test.
    if (fs::is_directory(d.c / "fbb/system/lang")) {
      for (const auto& e : fs::directory_iterator(d.c / "fbb/system/lang"))
        EXPECT_TRUE(e.path().filename() == "nederlan.ent" || e.path().filename() == "nederlan.lck") << e.path();
    }
  }
}

TEST(DedezoE2e, OnATerminalTheErrorScreenRingsAndClearsFirst) {
  if (!e2e::have("script")) GTEST_SKIP() << "script missing";
  e2e::TempDir c;  // no FBB directory at all
  e2e::Run how{{}, c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}, {"TERM", "xterm"}, {"LC_ALL", "C"}};
  // The prefix ends in -c, so the program's path becomes the command that script runs. With -e,
  // script returns that command's exit code, and the typescript goes to /dev/null.
  how.prefix = {"script", "-qe", "-O", "/dev/null", "-c"};  // the program on a pseudo-terminal
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  // The 20 bytes are the bell (1), cursor home (3), clear screen (4) and the first 12 characters
  // of the title.
  EXPECT_EQ(r.out.substr(0, 20), "\a\x1b[H\x1b[2JDEDEZO V1.01");
}

TEST(DedezoE2e, AMissingListIsCreatedEvenWhenTheLanguageDirectoryIsMissing) {
  e2e::TempDir c;
  fs::create_directory(c / "FBB");
  e2e::Run how{{}, c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", c.path().string()}};
  auto r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::error_screen);
  EXPECT_EQ(c.read("FBB/SPREUKEN.TXT"), "");
  // The new list is the single entry: the run does not create the missing SYSTEM directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(c / "FBB"), fs::directory_iterator()), 1);

  // Drive C not mapped at all, and no FBB: nothing anywhere.
  how.env = {{"SYSOPKIT_DRIVE_C", ""}, {"FBBCONF", (c / "no-fbb.conf").string()}};
  r = e2e::run(exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, spreuk_expected::error_screen);
  EXPECT_EQ(c.names(), (std::vector<std::string>{"FBB"}));
}

// FBB on Linux: no drive C, the files in the config directory that FBBCONF's
// configuration names.
struct FbbTree {
  e2e::TempDir root;
  FbbTree() {
    fs::create_directories(root / "etc/lang");
    root.write("etc/fbb.conf", "# FBB test tree\nconfig = " + (root / "etc").string() + "\ndata = " +
                                   (root / "var").string() + "\n");
    root.write("etc/lang/english.ent", "Welcome\n");
  }
  e2e::Outcome run(std::map<std::string, std::string> env = {}) const {
    e2e::Run how{{}, root.path()};
    how.env = {{"FBBCONF", (root / "etc/fbb.conf").string()}, {"SYSOPKIT_DRIVE_C", ""}};
    // The values are laid over the defaults key by key, so a test can map drive C and still have
    // FBBCONF pointing at this tree.
    for (auto& [k, v] : env) how.env[k] = v;
    return e2e::run(exe, how);
  }
  std::set<std::string> lang_names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "etc/lang")) names.insert(e.path().filename().string());
    return names;
  }
};

TEST(DedezoE2e, WithoutDriveCFbbsConfigDirectoryHoldsTheFiles) {
  struct Case {
    const char* list;
    const char* text;  // nullptr: none yet
    const char* text_after;
  };
  const Case cases[] = {
      {"etc/spreuken.txt", "etc/lang/nederlan.ent", "nederlan.ent"},
      {"etc/SPREUKEN.TXT", "etc/lang/NEDERLAN.ENT", "NEDERLAN.ENT"},  // any case, and it stays
      {"etc/Spreuken.txt", nullptr, "nederlan.ent"},                  // made as xfbbd opens it
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.list);
    FbbTree t;
    t.root.write(k.list, record("Oost west, thuis best."));
    if (k.text) t.root.write(k.text, old_text);
    auto r = t.run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, spreuk_expected::success);
    EXPECT_EQ(t.root.read(std::string("etc/lang/") + k.text_after), spreuk_expected::heading + "Oost west, thuis best.\r\n");
    // Names the run makes itself are lower case in this tree, even beside NEDERLAN.ENT; an
    // existing text keeps the spelling it had.
    std::set<std::string> names{"english.ent", k.text_after, "nederlan.lck"};
    if (k.text) names.insert("nederlan.001");
    EXPECT_EQ(t.lang_names(), names);
  }
}

TEST(DedezoE2e, AMappedDriveCWinsOverFbb) {
  FbbTree t;
  t.root.write("etc/spreuken.txt", record("FBB"));
  t.root.write("etc/lang/nederlan.ent", old_text);
  Drive d;
  d.c.write("fbb/spreuken.txt", record("DOS"));
  // Both trees are complete and could serve the run, so the saying that turns up, "DOS" or "FBB",
  // shows which one was chosen.
  auto r = t.run({{"SYSOPKIT_DRIVE_C", d.c.path().string()}});
  EXPECT_EQ(r.out, spreuk_expected::success);
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "DOS\r\n");
  EXPECT_EQ(t.root.read("etc/lang/nederlan.ent"), old_text);
}

TEST(DedezoE2e, ReadOnlyFilesForAnUnprivilegedUser) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  using fs::perms;
  {
    SCOPED_TRACE("a read-only list is read");
    Drive d;
    d.c.write("fbb/spreuken.txt", record("Alleen lezen"));
    fs::permissions(d.c / "fbb/spreuken.txt", perms::owner_read | perms::group_read | perms::others_read);
    // Root is not held back by permission bits, so the run goes through an unprivileged user to
    // make them count.
    auto r = d.run(e2e::as_unprivileged_reader());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, spreuk_expected::success);
    EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Alleen lezen\r\n");
  }
  for (const char* which : {"fbb/system/lang/nederlan.ent", "fbb/system/lang"}) {
    // A read-only text is not renamed over, though its directory would allow it;
    // a directory that takes no new file keeps its text.
    SCOPED_TRACE(which);
    Drive d;
    d.c.write("fbb/spreuken.txt", record("Spreuk"));
    // The remove option clears just the write bits, so the list and the text can still be read and
    // the refusal comes from writing alone.
    fs::permissions(d.c / which, perms::owner_write | perms::group_write | perms::others_write, fs::perm_options::remove);
    auto r = d.run(e2e::as_unprivileged_reader());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, spreuk_expected::error_screen);
    EXPECT_EQ(r.err, "dedezo: the system's reason: permission denied\n");
    EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), old_text);
    // Write permission is given back so that the scratch tree can be cleaned up by an ordinary
    // user as well.
    fs::permissions(d.c / "fbb/system/lang", perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(d.c.names().size(), 1u);
    // Where the directory takes no new file, not even the lock file is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.c / "fbb/system/lang"), fs::directory_iterator()),
              std::string(which) == "fbb/system/lang" ? 1 : 2);
  }
}

TEST(DedezoE2e, AFullOrClosedStandardOutputStillLeavesTheNewText) {
  // The program's path arrives as $0 and its arguments as "$@". Writes to /dev/full fail as on a
  // full disk.
  const std::vector<std::string> full{"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  for (const auto& redirect : {full, e2e::with_stdout_closed()}) {
    SCOPED_TRACE(redirect.back());
    Drive d;
    d.c.write("fbb/spreuken.txt", record("Spreuk"));
    auto r = d.run(redirect);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Spreuk\r\n");
  }
}

}  // namespace

namespace {

// Runs started at once, as cron and the sysop's hand may: every one makes its
// saying, one after the other, and the text is always one whole saying.
TEST(DedezoE2e, RunsAtOnceEachMakeTheirSaying) {
  Drive d;
  std::string list;
  for (int k = 1; k <= 7; ++k) list += record("Spreuk " + std::to_string(k));
  d.c.write("fbb/spreuken.txt", list);
  e2e::TempDir outs;
  e2e::Run how{{}, d.c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", d.c.path().string()}};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> pids;
    for (int i = 0; i < 10; ++i) {
      const std::string out = (outs / ("out" + std::to_string(i))).string();
      // Each run has its own output file, so its screen can be compared whole; O_TRUNC drops what
      // the previous round left there.
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      pids.push_back(e2e::spawn(exe, how, {.out = fd}));
      ::close(fd);
    }
    for (std::size_t i = 0; i < pids.size(); ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(outs.read("out" + std::to_string(i)), spreuk_expected::success) << "run " << i;
    }
    const std::string text = d.c.read("fbb/system/lang/nederlan.ent");
    EXPECT_EQ(text.substr(0, 60), spreuk_expected::heading);
    // Takes off the 60 bytes of heading and the final CR LF, 62 in all, then pads the saying back
    // to a record. "Spreuk 3" gives a text of 70 bytes, so 8 are cut out and padded to 60. A
    // mixture of two sayings would not be found in the list.
    EXPECT_TRUE(list.find(record(text.substr(60, text.size() - 62))) != std::string::npos) << text;
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.c / "fbb/system/lang/nederlan.$$$")));
    // The sysop's own text, kept once by whichever run replaced it first.
    EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.001"), old_text);
    // Of the fifty runs only the first to get the lock meets the sysop's text. A second copy would
    // mean that two runs had both seen it as still to be kept.
    EXPECT_FALSE(fs::exists(d.c / "fbb/system/lang/nederlan.002"));
  }
}

// A run that finds the lock held waits for it, and then makes its saying.
TEST(DedezoE2e, ASecondRunWaitsForTheFirst) {
  Drive d;
  d.c.write("fbb/spreuken.txt", record("Na het wachten"));
  // The test plays the first run by holding the lock file itself. A flock lock lasts until the
  // last descriptor of that open file is closed, so O_CLOEXEC matters: a program that inherited
  // the descriptor would keep the lock alive after the close below and wait for itself.
  const int lock = ::open((d.c / "fbb/system/lang/nederlan.lck").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  e2e::Run how{{}, d.c.path()};
  how.env = {{"SYSOPKIT_DRIVE_C", d.c.path().string()}};
  const int pid = e2e::spawn(exe, how);
  ::usleep(400'000);
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running; its pid here would mean that
  // it had finished in spite of the lock.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "it did not wait";
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), old_text);
  ::close(lock);
  // Closing the descriptor released the lock, so this wait can block until the run has made its
  // saying.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(d.c.read("fbb/system/lang/nederlan.ent"), spreuk_expected::heading + "Na het wachten\r\n");
}

}  // namespace
