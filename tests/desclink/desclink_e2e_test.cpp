// DESCLINK end to end: the built program, copied into a scratch FBB SYSTEM directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "expected.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

using desclink_expected::label;
using desclink_expected::title;

// Both rows fill the screen's width, so each is a line of its own.
const std::string head = title + "\r\n" + desclink_expected::rule + "\r\n";

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void set_mtime(const fs::path& file, std::time_t utc) {
  timespec times[2] = {{utc, 0}, {utc, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// FBB's tree on drive C, with DESCLINK in SYSTEM and a file area below USERS.
struct Tree {
  e2e::TempDir dir;
  fs::path system = dir / "fbb" / "system";
  fs::path area = dir / "fbb" / "users" / "packet";
  std::string exe = (system / "desclink").string();
  Tree() {
    fs::create_directories(system);
    fs::create_directories(area);
    fs::copy_file(e2e::program("desclink"), exe);
  }
  void put(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // One described file and a YAPPLBL.SYS the run may read but not write: the I/O report's story.
  void describe_one_with_read_only_labels() {
    put(area / "DESCRIPT.ION", "a.txt tekst\r\n");
    put(area / "a.txt", "");
    put(system / "YAPPLBL.SYS", "");
    fs::permissions(system / "YAPPLBL.SYS", fs::perms::owner_read);
  }
  std::string labels() const { return dir.read("fbb/system/YAPPLBL.SYS"); }
  e2e::Run how(std::vector<std::string> args) const {
    e2e::Run r{std::move(args), area};
    // No FBB of this machine's: the labels go beside the program.
    r.env = {{"SYSOPKIT_DRIVE_C", dir.path().string()}, {"TZ", "CET-1"}, {"FBBCONF", (dir / "no-fbb.conf").string()}};
    return r;
  }
};

TEST(DesclinkE2e, LabelsForADosPathOnFbbsLowerCaseTree) {
  Tree t;
  t.put(t.area / "descript.ion", "readme.txt Lees dit eerst\r\nweg.zip Bestaat niet\nsetup.exe   Installatieprogramma\r\n");
  t.put(t.area / "readme.txt", "lees");
  t.put(t.area / "setup.exe", "MZ");
  set_mtime(t.area / "readme.txt", 771679840);  // 12:30:40 local (CET-1) on 15 June 1994
  set_mtime(t.area / "setup.exe", 771679841);   // DOS keeps two-second steps
  auto r = e2e::run(t.exe, t.how({"c:\\fbb\\users\\packet"}));
  EXPECT_EQ(r.code, 0);
  const std::string home = t.system.string() + "/";
  EXPECT_EQ(r.out, head +
                       "readme.txt    Lees dit eerst\r\n"
                       "weg.zip       Bestaat niet\r\n"
                       "setup.exe       Installatieprogramma\r\n"
                       "\r\n"
                       "4DOS omschrijvingen geplaatst in " + home + "YAPPLBL.SYS\r\n");
  EXPECT_EQ(t.labels(), label("C:\\FBB\\USERS\\PACKET\\README.TXT", "Lees dit eerst", 771679840) +
                            label("C:\\FBB\\USERS\\PACKET\\SETUP.EXE", "Installatieprogramma", 771679840));

  // A second run appends the same labels again.
  r = e2e::run(t.exe, t.how({"c:\\fbb\\users\\packet"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(t.labels().size(), 4u * 128);
}

TEST(DesclinkE2e, AHostPathIsUpperCasedAndStillFound) {
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst\r\n");
  t.put(t.area / "a.txt", "");
  set_mtime(t.area / "a.txt", 0);
  auto r = e2e::run(t.exe, t.how({t.area.string()}));
  EXPECT_EQ(r.code, 0);
  // Midnight local time, an hour before the epoch in UTC: the count wraps.
  EXPECT_EQ(t.labels(), label(upper(t.area.string()) + "\\A.TXT", "tekst", 0));
}

TEST(DesclinkE2e, NoDescriptIonGivesTheUsageAndTwo) {
  Tree t;
  t.put(t.area / "plain", "");
  for (const std::string& arg : {std::string("c:\\fbb\\nergens"), std::string("plain")}) {
    SCOPED_TRACE(arg);
    auto r = e2e::run(t.exe, t.how({arg}));
    EXPECT_EQ(r.code, 2);
    const std::string where = arg == "plain" ? "" : "C:\\FBB\\NERGENS\\";
    EXPECT_EQ(r.out, head + desclink_expected::not_found(where));
    EXPECT_FALSE(t.dir.exists("fbb/system/YAPPLBL.SYS"));
  }
}

// The file area on a file system mounted read-only (a bind mount in a mount
// namespace of the run's own): the usage text and 2 as before, and a hint
// that names the cause.
TEST(DesclinkE2e, OnAReadOnlyFileSystemTheUsageAndAHintWhy) {
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace to be had";
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst\r\n");
  t.put(t.area / "a.txt", "");
  auto how = t.how({"c:\\fbb\\users\\packet"});
  const std::string area = t.area.string();
  how.prefix = {"unshare", "-m", "sh", "-c",
                "mount --bind \"$AREA\" \"$AREA\" && mount -o remount,bind,ro \"$AREA\" && exec \"$0\" \"$@\""};
  how.env["AREA"] = area;
  auto r = e2e::run(t.exe, how);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, head + desclink_expected::not_found("C:\\FBB\\USERS\\PACKET\\"));
  EXPECT_NE(r.err.find("C:\\FBB\\USERS\\PACKET\\DESCRIPT.ION is er wel, maar het bestandssysteem is alleen-lezen"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(t.dir.exists("fbb/system/YAPPLBL.SYS"));
}

TEST(DesclinkE2e, AReadOnlyLabelFileIsReportedInDutchAndLeftAlone) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst\r\n");
  t.put(t.area / "a.txt", "");
  t.put(t.system / "YAPPLBL.SYS", std::string(128, 'K'));
  fs::permissions(t.system / "YAPPLBL.SYS", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto how = t.how({"c:\\fbb\\users\\packet"});
  how.prefix = e2e::as_unprivileged_reader();
  how.input = "xyz\r";
  auto r = e2e::run(t.exe, how);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, head +
                       "\r\n"
                       "(Toegang tot bestand geweigerd)\r\n"
                       "Laatst aangeroepen bestand: " + t.system.string() + "/YAPPLBL.SYS\r\n"
                       "<Enter>\r\n");
  EXPECT_EQ(t.labels(), std::string(128, 'K'));
}

TEST(DesclinkE2e, AnUnwritableDisplayDoesNotFailTheRun) {
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst\r\n");
  t.put(t.area / "a.txt", "");
  auto how = t.how({"c:\\fbb\\users\\packet"});
  how.prefix = e2e::with_stdout_closed();
  auto r = e2e::run(t.exe, how);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(t.labels().size(), 128u);
}

// FBB on Linux dates a new label by the instant it is made: the clock of a
// run stands at 12:00 on 15 June 2024 in Amsterdam, 10:00 UTC, and no zone
// rule of DESCLINK's own may move that.
constexpr std::uint32_t label_now = 1718445600;
void clock_at_label_now(e2e::Run& run) {
  run.env["TZ"] = "Europe/Amsterdam";
  e2e::fake_time(run, "2024-06-15 12:00:00", e2e::FakeClock::Stopped);
}

// A 168-byte record of FBB's yapplbl.dat, as DESCLINK writes it.
std::string fbb_label(std::string_view path, std::string_view text, std::uint32_t time) {
  std::string r(168, '\0');
  r.replace(0, path.size(), path);
  r.replace(80, text.size(), text);
  r.replace(120, 6, "QX7ZJW");
  for (int i = 0; i < 4; ++i) r[136 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  return r;
}

TEST(DesclinkE2e, OnFbbForLinuxTheLabelsGoToYapplblDatInFbbsOwnNames) {
  if (!e2e::have_faketime()) GTEST_SKIP() << "libfaketime missing";
  e2e::TempDir dir;
  const fs::path root = dir.path();
  const fs::path area = root / "var" / "fbbdos" / "Packet";
  const fs::path yapp = root / "var" / "fbbdos" / "yapp";
  fs::create_directories(root / "etc");
  fs::create_directories(root / "tool");
  fs::create_directories(area);
  fs::create_directories(yapp);
  const std::string exe = (root / "tool" / "desclink").string();
  fs::copy_file(e2e::program("desclink"), exe);
  const std::string r = root.string();
  dir.write("etc/fbb.conf", "data = " + r + "/var\nfbbdos = *,*," + r + "/var/fbbdos,*,*,*,*,*\nyapp = " + r +
                                "/var/fbbdos/yapp\n");
  std::ofstream(area / "DESCRIPT.ION", std::ios::binary) << "readme.txt Lees dit eerst\r\n";
  std::ofstream(area / "ReadMe.TXT", std::ios::binary) << "lees";
  std::ofstream(yapp / "descript.ion", std::ios::binary) << "yread.txt Voor YAPP\r\n";
  std::ofstream(yapp / "yread.txt", std::ios::binary) << "y";
  set_mtime(area / "ReadMe.TXT", 771679840);
  set_mtime(yapp / "yread.txt", 771679840);
  auto how = [&](std::vector<std::string> args, const fs::path& cwd) {
    e2e::Run run{std::move(args), cwd};
    // The layout stated: the test runs alike with or without an xfbbd installed.
    run.env = {{"FBBCONF", (root / "etc" / "fbb.conf").string()}, {"FBB_WORD_SIZE", "64"}};
    clock_at_label_now(run);
    return run;
  };
  const std::string dat = "var/yapplbl.dat";
  const std::string packet_label = fbb_label("C:\\\\Packet\\ReadMe.TXT", "Lees dit eerst", label_now);

  // A link planted at the new file's name is removed, never written through.
  dir.write("secret", "root's own");
  fs::permissions(root / "secret", fs::perms::owner_read);
  fs::create_symlink(root / "secret", root / "var/yapplbl.$$$");

  // From inside the area, without an argument: the names as the disk spells them.
  auto run = e2e::run(exe, how({}, area));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, head + "readme.txt    Lees dit eerst\r\n\r\n4DOS omschrijvingen geplaatst in " + r +
                         "/var/yapplbl.dat\r\n");
  EXPECT_EQ(dir.read(dat), packet_label);
  EXPECT_EQ(dir.read("secret"), "root's own");
  EXPECT_EQ(fs::status(root / "secret").permissions() & fs::perms::mask, fs::perms::owner_read);
  EXPECT_FALSE(fs::is_symlink(root / dat));

  // The same area by FBB's drive path, and the YAPP folder by its Linux path.
  run = e2e::run(exe, how({"c:\\PACKET"}, root));
  EXPECT_EQ(run.code, 0) << run.out;
  run = e2e::run(exe, how({yapp.string()}, root));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(dir.read(dat), packet_label + fbb_label("C:\\yapp\\\\yread.txt", "Voor YAPP", label_now));
  EXPECT_FALSE(dir.exists("tool/YAPPLBL.SYS"));
  EXPECT_FALSE(dir.exists("var/yapplbl.$$$"));
}

// DESCLINK for the packet area on a terminal of 80 by 25 of the kind `term`,
// behind `prefix`; `keys` are typed once it asks for Enter.
e2e::Outcome on_terminal(const Tree& t, const char* term, std::vector<std::string> prefix = {},
                         std::string keys = {}) {
  auto how = t.how({"c:\\fbb\\users\\packet"});
  how.env["TERM"] = term;
  how.env["LC_ALL"] = "C";
  how.prefix = std::move(prefix);
  std::vector<e2e::Keys> script;
  // Typed only once the wait reads the terminal raw: before that the
  // terminal itself would echo them.
  if (!keys.empty()) script.push_back({"<Enter>", std::move(keys), true});
  return e2e::run_on_terminal(t.exe, how, {}, script);
}

TEST(DesclinkE2e, OnATerminalTheTitleStaysAboveTheTextWindow) {
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst \x1b[2J\r\n");
  t.put(t.area / "a.txt", "");
  auto s = on_terminal(t, "xterm");
  EXPECT_EQ(s.code, 0);
  const std::string& o = s.out;
  // Cursor hidden first; plain colours and a cleared screen before the title.
  EXPECT_EQ(o.find("\x1b[?25l"), 0u) << o;
  const std::size_t clear = o.find("\x1b(B\x1b[m\x1b[H\x1b[2J");  // sgr0 right before the clear
  ASSERT_NE(clear, std::string::npos) << o;
  const std::size_t title_at = o.find("\x1b[1m\x1b[37m\x1b[44m" + title + "\r\n");
  ASSERT_NE(title_at, std::string::npos) << o;
  EXPECT_LT(clear, title_at);
  // The rule in high-intensity white on black fills the second row; the line break leaves the third empty.
  const std::size_t rule_at = o.find("\x1b[1m\x1b[37m\x1b[40m" + std::string(80, '\xC4') + "\r\n\r\n", title_at);
  ASSERT_NE(rule_at, std::string::npos) << o;
  // Light grey text in the window of rows 4 to 24, from its top left; a control byte is shown, not obeyed.
  const std::size_t window = o.find("\x1b[37m\x1b[40m\x1b[4;24r\x1b[4;1Ha.txt         tekst ?[2J\r\n\r\n", rule_at);
  ASSERT_NE(window, std::string::npos) << o;
  EXPECT_NE(o.find("\x1b[1m\x1b[37m\x1b[40m4DOS omschrijvingen geplaatst in " + t.system.string() +
                       "/YAPPLBL.SYS\r\n",
                   window),
            std::string::npos);
  // The terminal is left whole: scrolling region reset around a saved cursor, cursor shown.
  EXPECT_NE(o.find("\x1b" "7\x1b[1;25r\x1b" "8", window), std::string::npos);
  EXPECT_EQ(o.substr(o.size() - 12), "\x1b[?12l\x1b[?25h");
  EXPECT_EQ(t.labels().size(), 128u);
}

TEST(DesclinkE2e, OnATerminalTheReportBeepsAndEnterEndsIt) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  Tree t;
  t.describe_one_with_read_only_labels();
  auto s = on_terminal(t, "xterm",
                       e2e::as_unprivileged_reader(),
                       "x\r");
  EXPECT_EQ(s.code, 1);
  EXPECT_NE(s.out.find("\x1b[4;1H\a\a\a\a\a\a\r\n\x1b(B\x1b[m\x1b[1m\x1b[37m\x1b[40m(Toegang tot bestand geweigerd)\r\n"
                       "Laatst aangeroepen bestand: " + t.system.string() + "/YAPPLBL.SYS\r\n"),
            std::string::npos)
      << s.out;
  // The key typed during the wait is swallowed; the cursor comes back before the last line end.
  EXPECT_NE(s.out.find("\x1b[37m\x1b[40m<Enter>\x1b[?12l\x1b[?25h\r\n"), std::string::npos) << s.out;
  EXPECT_EQ(s.out.substr(s.out.find("<Enter>")).find('x'), std::string::npos);
}

// The window changes size while DESCLINK waits for Enter: the wait goes on
// (the signal is no key and no end), Enter still ends it, and the scrolling
// region given back is the whole of the terminal as it is now.
TEST(DesclinkE2e, AResizeDuringTheKeyWaitChangesNothing) {
  if (!e2e::have_setpriv()) GTEST_SKIP() << "setpriv missing";
  Tree t;
  t.describe_one_with_read_only_labels();
  auto how = t.how({"c:\\fbb\\users\\packet"});
  how.env["TERM"] = "xterm";
  how.env["LC_ALL"] = "C";
  how.prefix = e2e::as_unprivileged_reader();
  e2e::Terminal term(t.exe, how);
  ASSERT_TRUE(term.read_until("<Enter>"));
  ASSERT_TRUE(term.wait_for_raw_mode());
  const std::size_t waiting = term.out().size();
  term.resize({40, 100});  // the terminal sends SIGWINCH
  EXPECT_TRUE(term.wait_until_settled());
  term.type("\r");
  int status = term.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << term.out();
  // The cause of the refusal follows, once the terminal is given back.
  EXPECT_EQ(term.out().substr(waiting), "\x1b[?12l\x1b[?25h\r\n\x1b\x37\x1b[1;40r\x1b\x38\x1b(B\x1b[m\x1b[?12l\x1b[?25h"
                                        "desclink: the system's reason: permission denied\n");
  EXPECT_EQ(term.modes(), term.modes_at_start());
}

TEST(DesclinkE2e, ATerminalThatCannotPlaceTheCursorGetsThePlainLines) {
  Tree t;
  t.put(t.area / "DESCRIPT.ION", "a.txt tekst\r\n");
  t.put(t.area / "a.txt", "");
  auto s = on_terminal(t, "dumb");
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.out, head +
                       "a.txt         tekst\r\n"
                       "\r\n"
                       "4DOS omschrijvingen geplaatst in " + t.system.string() + "/YAPPLBL.SYS\r\n");
}

}  // namespace

namespace {

// Several spellings of one name in the area: the name as DESCRIPT.ION writes
// it wins where the disk has it so, else the first spelling in byte order.
TEST(DesclinkE2e, OfSeveralSpellingsTheExactOneElseTheFirstInByteOrder) {
  if (!e2e::have_faketime()) GTEST_SKIP() << "libfaketime missing";
  e2e::TempDir dir;
  const fs::path root = dir.path();
  const fs::path area = root / "fbbdos" / "packet";
  fs::create_directories(area);
  dir.write("fbb.conf", "data = " + root.string() + "\nfbbdos = *,*," + root.string() + "/fbbdos,*,*,*,*,*\n");
  for (const char* name : {"readme.txt", "ReadMe.txt", "README.TXT", "notes.txt"}) {
    std::ofstream(area / name, std::ios::binary) << name;
    set_mtime(area / name, 771679840);
  }
  e2e::Run run{{area.string()}, root};
  run.env = {{"FBBCONF", (root / "fbb.conf").string()}, {"FBB_WORD_SIZE", "64"}};
  clock_at_label_now(run);
  std::ofstream(area / "descript.ion", std::ios::binary) << "ReadMe.txt precies\r\nNOTES.TXT enige\r\nnergens.txt geen\r\n";
  auto r = e2e::run(e2e::program("desclink"), run);
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string notes = fbb_label("C:\\\\packet\\notes.txt", "enige", label_now);
  EXPECT_EQ(dir.read("yapplbl.dat"), fbb_label("C:\\\\packet\\ReadMe.txt", "precies", label_now) + notes);
  // FBB's listing knows one label for the three: it takes the spelling found.
  std::ofstream(area / "descript.ion", std::ios::binary) << "readme.TXT eerste\r\n";
  r = e2e::run(e2e::program("desclink"), run);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir.read("yapplbl.dat"), fbb_label("C:\\\\packet\\README.TXT", "eerste", label_now) + notes);
}

}  // namespace

namespace {

// The 32-bit FBB (i386, armhf): xfbbd's own labels stay whole and ours get
// its 160-byte records; the same from scratch where the setting says so.
TEST(DesclinkE2e, ThirtyTwoBitLabelsFromTheFileOrTheSetting) {
  if (!e2e::have_faketime()) GTEST_SKIP() << "libfaketime missing";
  e2e::TempDir dir;
  const fs::path root = dir.path();
  const fs::path area = root / "fbbdos" / "packet";
  fs::create_directories(area);
  dir.write("fbb.conf", "data = " + root.string() + "\nfbbdos = *,*," + root.string() + "/fbbdos,*,*,*,*,*\n");
  std::ofstream(area / "a.txt", std::ios::binary) << "a";
  set_mtime(area / "a.txt", 771679840);
  std::ofstream(area / "descript.ion", std::ios::binary) << "a.txt Een tekst\r\n";
  auto label32 = [](std::string_view path, std::string_view text, std::uint32_t time, std::uint32_t index) {
    std::string r(160, '\0');
    r.replace(0, path.size(), path);
    r.replace(80, text.size(), text);
    r.replace(120, 6, "QX7ZJW");
    for (int i = 0; i < 4; ++i) r[128 + i] = static_cast<char>((index >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) r[132 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
    return r;
  };
  std::string own = label32("C:\\\\packet\\sysop.zip", "Van de sysop", 1700000000, 99);
  own.replace(120, 8, std::string("PA3ABC\0\0", 8));
  e2e::Run run{{area.string()}, root};
  run.env = {{"FBBCONF", (root / "fbb.conf").string()}};
  clock_at_label_now(run);

  dir.write("yapplbl.dat", own);
  auto r = e2e::run(e2e::program("desclink"), run);
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string ours = label32("C:\\\\packet\\a.txt", "Een tekst", label_now, 0);
  EXPECT_EQ(dir.read("yapplbl.dat"), own + ours);

  fs::remove(root / "yapplbl.dat");
  run.env["FBB_WORD_SIZE"] = "32";
  r = e2e::run(e2e::program("desclink"), run);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir.read("yapplbl.dat"), ours);

  // A setting the file contradicts: nothing written.
  dir.write("yapplbl.dat", own);
  run.env["FBB_WORD_SIZE"] = "64";
  r = e2e::run(e2e::program("desclink"), run);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("FBB_WORD_SIZE=64 klopt niet met"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("yapplbl.dat"), own);
}

}  // namespace

namespace {

// Two DESCLINKs at once over two areas of one FBB: the second waits for the
// first and works on its result, so both runs' labels are in the file.
TEST(DesclinkE2e, TwoRunsAtOnceKeepEachOthersLabels) {
  e2e::TempDir dir;
  const fs::path root = dir.path();
  dir.write("fbb.conf", "data = " + root.string() + "\nfbbdos = *,*," + root.string() + "/fbbdos,*,*,*,*,*\n");
  const int files = 1500;
  for (const char* area : {"een", "twee"}) {
    fs::create_directories(root / "fbbdos" / area);
    std::string descript;
    for (int i = 0; i < files; ++i) {
      std::string name = std::to_string(i);
      name.insert(0, 1, 'f').append(".zip");
      std::ofstream(root / "fbbdos" / area / name, std::ios::binary) << "x";
      descript.append(name).append(" Bestand\r\n");
    }
    std::ofstream(root / "fbbdos" / area / "DESCRIPT.ION", std::ios::binary) << descript;
  }
  // Two areas, and one area twice: its second run relabels the same files.
  const std::vector<std::vector<const char*>> pairs = {{"een", "twee"}, {"een", "een"}};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const auto& areas = pairs[round % 2];
    fs::remove(root / "yapplbl.dat");
    std::vector<int> pids;
    for (const char* area : areas) {
      e2e::Run run{{(root / "fbbdos" / area).string()}, root};
      run.env = {{"FBBCONF", (root / "fbb.conf").string()}, {"FBB_WORD_SIZE", "64"}};
      pids.push_back(e2e::spawn(e2e::program("desclink"), run));
    }
    for (int pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string labels = dir.read("yapplbl.dat");
    const bool same = areas[0] == std::string_view(areas[1]);
    EXPECT_EQ(labels.size(), (same ? 1u : 2u) * files * 168);
    for (const char* area : areas)
      EXPECT_NE(labels.find("C:\\\\" + std::string(area) + "\\f1499.zip"), std::string::npos) << area;
  }
}

}  // namespace

namespace {

// A drive path whose ".." climbs out of its drive names a directory on no
// FBB drive: refused, nothing written, whatever the lengths of the paths.
TEST(DesclinkE2e, ADrivePathThatClimbsOutOfItsDriveIsRefused) {
  e2e::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "var" / "fbbdos" / "packet");
  fs::create_directories(root / "el");
  dir.write("fbb.conf", "data = " + root.string() + "\nfbbdos = *,*," + root.string() + "/var/fbbdos,*,*,*,*,*\n");
  std::ofstream(root / "el" / "DESCRIPT.ION", std::ios::binary) << "a.txt tekst\r\n";
  std::ofstream(root / "el" / "a.txt", std::ios::binary) << "a";
  for (const char* arg : {"c:\\..\\..\\el", "C:\\packet\\..\\..\\..\\el"}) {
    SCOPED_TRACE(arg);
    e2e::Run run{{arg}, root};
    run.env = {{"FBBCONF", (root / "fbb.conf").string()}, {"FBB_WORD_SIZE", "64"}};
    auto r = e2e::run(e2e::program("desclink"), run);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(root.string() + "/el ligt niet op een FBB drive"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.exists("yapplbl.dat"));
  }
}

}  // namespace

namespace {

TEST(DesclinkE2e, TheHelpNamesTheLabelFileOfEachKindOfTree) {
  auto r = e2e::run(e2e::program("desclink"), e2e::Run{{"--help"}});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("on FBB for Linux to FBB's yapplbl.dat"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("on a DOS tree to YAPPLBL.SYS"), std::string::npos) << r.out;
}

}  // namespace
