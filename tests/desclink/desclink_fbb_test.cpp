// DESCLINK on FBB for Linux, in-process: xfbbd's yapplbl.dat, its virtual
// paths, and where no label file may be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desclink/desclink.h"
#include "desclink/fbb_labels.h"
#include "desclink/io_report.h"
#include "expected.h"
#include "host/fbb_config.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

// The name is both the FBBCONF value and the key under which conf_text is stored. The label file's
// directory below matches the `data` line of that text, so a change to one needs the other.
const std::string conf = "/srv/fbb/etc/fbb.conf";
const std::string dat = "/srv/fbb/var/yapplbl.dat";
// A changed label file is written in full under this name and then renamed over dat. The tests
// look for it in the file log, and check that it is gone after a run that succeeded or failed.
const std::string fresh = "/srv/fbb/var/yapplbl.$$$";
const std::string packet = "/srv/fbb/var/fbbdos/packet";
// Half a year later than the fake clock, so a label that took its date from the file instead of
// the clock would show up in a comparison.
const common::DosDateTime stamp_1994{{1994, 6, 15, 3}, {12, 30, 40, 0}};
// New labels are dated by the clock, 17 January 1994 12:00 UTC on the fake one.
const std::uint32_t now_1994 = 758808000;

// The position in the fbbdos list gives the drive letter and `*` means no such drive: the third
// entry makes drive C, while A, B and D to H do not exist. The yapp folder lies inside drive C,
// which the virtual path tests depend on.
const std::string conf_text =
    "# test FBB\n"
    "data = /srv/fbb/var\n"
    "fbbdos = *,*,/srv/fbb/var/fbbdos,*,*,*,*,*\n"
    "yapp = /srv/fbb/var/fbbdos/yapp\n";

// A 168-byte record as xfbbd reads it.
std::string fbb_label(std::string_view path, std::string_view text, std::uint32_t time, std::uint64_t index = 0) {
  // The record starts as zeros, so each field is closed and padded by what is left of them. The
  // path has bytes 0 to 79 and the text 80 to 119; each replace puts in as many bytes as it takes
  // out, which keeps the length at 168. A path over 79 or a text over 39 characters would lose its
  // closing zero.
  std::string r(168, '\0');
  r.replace(0, path.size(), path);
  r.replace(80, text.size(), text);
  r.replace(120, 6, "QX7ZJW");
  // Eight bytes, lowest first: index 4242 is 0x1092 and is stored as 92 10 followed by six zeros.
  for (int i = 0; i < 8; ++i) r[128 + i] = static_cast<char>((index >> (8 * i)) & 0xFF);
  // Four bytes, lowest first: 758808000 is 0x2D3A7DC0 and is stored as C0 7D 3A 2D. Bytes 140 to
  // 167 stay zero.
  for (int i = 0; i < 4; ++i) r[136 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  return r;
}

// The same in the 32-bit layout: 160 bytes, index and time 4 bytes each.
std::string fbb_label32(std::string_view path, std::string_view text, std::uint32_t time, std::uint32_t index = 0) {
  // The long record is built with time 0 and then cut, because a time given here would stay behind
  // at byte 136, where the short layout has none. The index fits in 32 bits, so bytes 132 to 135
  // are still zero and free for the time.
  std::string r = fbb_label(path, text, 0, index).substr(0, 160);
  for (int i = 0; i < 4; ++i) r[132 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  return r;
}

// The 16 identification bytes that open an ELF file: the byte after the letters is the class, 2
// for 64-bit and 1 for 32-bit, and the next one says little-endian. The literal is split after
// \x7F because the E would otherwise be read as another hex digit. The length 7 is given by hand
// and nine zeros fill up to 16.
const std::string elf64 = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(9, '\0');
const std::string elf32 = std::string("\x7F" "ELF\x01\x01\x01", 7) + std::string(9, '\0');

// The screen's rows joined by blanks, and whether every row fits the 80
// columns or is one word too long for any.
std::string as_one_line(std::string_view text) {
  // A CR LF becomes one blank, the last one too, so a text that ends its last row comes out with a
  // blank at the end. A CR without LF is copied as it is.
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      out.push_back(' ');
      ++at;
    } else {
      out.push_back(text[at]);
    }
  }
  return out;
}
bool rows_fit(const std::string& text) {
  // Only rows closed by CR LF are measured; text behind the last one is not looked at.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string_view row(text.data() + at, end - at);
    // Being wider than 80 is a fault only when the row holds a blank, since it could then have
    // been broken there. A single long path has to stand whole.
    if (row.size() > 80 && row.find(' ') != std::string_view::npos) return false;
  }
  return true;
}

// An entry counts when it begins with the prefix. Thus "create" counts the creation of whatever
// file, and "create " with a name behind it counts those of names that begin so.
std::size_t count(const std::vector<std::string>& log, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

// The common ground is an FBB with a configuration, an empty packet directory on drive C and an
// installed 64-bit xfbbd. There is no yapplbl.dat yet and no YAPPLBL.SYS beside the program, so a
// test that adds nothing else gets a new yapplbl.dat with 168-byte records.
struct DesclinkFbb : ::testing::Test {
  fake::FakePlatform p;
  DesclinkFbb() {
    p.environment.path = "/srv/fbb/tool/desclink";
    p.environment.vars["FBBCONF"] = conf;
    p.files.put(conf, conf_text);
    p.files.put_directory(packet);
    p.files.put("/usr/sbin/xfbbd", elf64);  // Debian's amd64 build
  }
  // The directory comes without a closing slash. The case of the name matters to the tests, as the
  // label takes its spelling from the file on disk.
  void put_area_file(const std::string& dir, std::string_view name) {
    const std::string path = dir + "/" + std::string(name);
    p.files.put(path, "data");
    p.files.set_stamp(path, stamp_1994);
  }
  // Goes through run_with so that a test can pass Options, and returns the exit code. The default
  // Options name no installation directory, which is what all tests but the one on an installed
  // copy want.
  int run(std::string_view tail, desclink::Options options = {}) {
    return p.run([&](common::Platform& os, const common::CommandTail& t) { return desclink::run_with(os, t, options); },
                 desclink::frame, tail);
  }
  std::string window() const { return p.screen.window_text(); }
};

// The old file holds four records: a foreign one, the label to replace, a free one and a second
// label for the same path. The result has to keep the first three in their places, drop the fourth
// and add setup.exe at the end. The file gone.zip does not exist, so it gets a row on the screen
// but no label.
TEST_F(DesclinkFbb, ReplacesTheRecordOfALabelledPathKeepsEveryOtherAndAppendsTheNew) {
  p.files.put(packet + "/DESCRIPT.ION",
              "readme.txt Lees dit eerst\r\n"
              "setup.exe 0123456789012345678901234567890123456789\r\n"
              "gone.zip Bestaat niet\r\n");
  put_area_file(packet, "ReadMe.txt");
  put_area_file(packet, "setup.exe");
  // The Z bytes fill what would be zero in a regular record, also behind the path's closing zero.
  // They survive only if the record is copied byte for byte, not taken apart and built again.
  std::string foreign(168, 'Z');
  foreign.replace(0, 20, std::string("C:\\\\other\\x.zip\0", 16) + "ZZZZ");
  // A zero first byte marks the record as free. The rest is filled with F to show that it is
  // neither cleaned nor reused for the new label.
  std::string free_record(168, 'F');
  free_record[0] = '\0';
  // Same path as the described file but in another case. Index 77 and time 5 have to come back in
  // the result, while the path takes the spelling ReadMe.txt from the disk.
  const std::string old = fbb_label("C:\\\\PACKET\\README.TXT", "Oude tekst", 5, 77);
  const std::string twin = fbb_label("C:\\\\packet\\readme.txt", "Nog een", 6, 78);
  p.files.put(dat, foreign + old + free_record + twin);

  // A DOS name is typed here and the host path in the second run below. Both have to lead to the
  // same virtual path, or the second run would add labels instead of finding them.
  EXPECT_EQ(run("c:\\packet"), 0);
  // xfbbd's index stays with its path; the twin goes;
  // a text keeps 39 characters and its closing zero.
  const std::string expected = foreign + fbb_label("C:\\\\packet\\ReadMe.txt", "Lees dit eerst", 5, 77) +
                               free_record +
                               fbb_label("C:\\\\packet\\setup.exe", "012345678901234567890123456789012345678", now_1994);
  EXPECT_EQ(p.files.get(dat), expected);
  // The screen shows all 40 digits of the setup.exe text, though its label holds 39.
  EXPECT_EQ(window(),
            "readme.txt    Lees dit eerst\r\n"
            "setup.exe     0123456789012345678901234567890123456789\r\n"
            "gone.zip      Bestaat niet\r\n"
            "\r\n"
            "4DOS omschrijvingen geplaatst in " + dat + "\r\n");
  EXPECT_FALSE(p.files.has(fresh));
  EXPECT_FALSE(p.files.has("/srv/fbb/tool/YAPPLBL.SYS"));
  EXPECT_EQ(p.files.open_files, 0u);

  // Again: the same records, and the file is not even rewritten.
  p.files.log.clear();
  // The log was emptied just before, so the two zero counts speak of this run alone. The labels
  // keep their dates when found again, which is why nothing differs and no new file is needed.
  EXPECT_EQ(run(packet), 0);
  EXPECT_EQ(p.files.get(dat), expected);
  EXPECT_EQ(count(p.files.log, "create"), 0u);
  EXPECT_EQ(count(p.files.log, "replace"), 0u);
}

// The file is 320 bytes long, two records of 160 and no multiple of 168, so its length tells the
// layout. The fixture's installed xfbbd is a 64-bit one, so the case also shows that the file's
// own layout goes before the installed program.
TEST_F(DesclinkFbb, ThirtyTwoBitLabelsGetThirtyTwoBitRecords) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\nb.txt twee\r\n");
  put_area_file(packet, "a.txt");
  put_area_file(packet, "b.txt");
  // xfbbd's own labels, one of them for a file described here.
  const std::string own = fbb_label32("C:\\\\packet\\x.zip", "Van de sysop", 1700000000, 4242);
  p.files.put(dat, own + fbb_label32("C:\\\\packet\\A.TXT", "oud", 1600000000, 17));
  EXPECT_EQ(run(packet), 0);
  // The label found under A.TXT keeps index 17 and its date and takes the new spelling. The label
  // for b.txt is new, so it gets index 0 and the clock's time.
  EXPECT_EQ(p.files.get(dat), own + fbb_label32("C:\\\\packet\\a.txt", "een", 1600000000, 17) +
                                  fbb_label32("C:\\\\packet\\b.txt", "twee", now_1994));
}

// An empty file has no length to judge by, so the choice falls to FBB_WORD_SIZE and after that to
// the class byte of the installed xfbbd.
TEST_F(DesclinkFbb, AnEmptyLabelFileTakesTheLayoutOfTheInstalledXfbbdOrTheSetting) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  struct Case {
    const char* name;
    std::string xfbbd;  // empty: none installed
    std::optional<std::string> setting;
    std::string expected;
  };
  const std::string label64 = fbb_label("C:\\\\packet\\a.txt", "een", now_1994);
  const std::string label32 = fbb_label32("C:\\\\packet\\a.txt", "een", now_1994);
  const Case cases[] = {
      {"a 64-bit xfbbd", elf64, std::nullopt, label64},
      {"a 32-bit xfbbd", elf32, std::nullopt, label32},
      {"no xfbbd, the setting", "", "32", label32},
      // The tree may be another architecture's FBB beside Debian's own.
      {"the setting before the installed xfbbd", elf64, "32", label32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one platform. The label file is emptied each time because the round before
    // filled it, and its records would then decide the layout.
    p.files.put(dat, "");
    if (c.xfbbd.empty())
      (void)p.files.erase("/usr/sbin/xfbbd");
    else
      p.files.put("/usr/sbin/xfbbd", c.xfbbd);
    // An absent setting has to be erased, not skipped, or the value of an earlier case would still
    // hold.
    if (c.setting)
      p.environment.vars["FBB_WORD_SIZE"] = *c.setting;
    else
      p.environment.vars.erase("FBB_WORD_SIZE");
    EXPECT_EQ(run(packet), 0) << window();
    EXPECT_EQ(p.files.get(dat), c.expected);
  }
}

// Each case ends with exit code 1, a reason on the screen and the label file as it was. A guess
// would put records of the wrong length into a file that xfbbd reads, so doubt means no writing.
TEST_F(DesclinkFbb, ALayoutThatCannotBeToldWritesNothing) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  const std::string label64 = fbb_label("C:\\\\packet\\b.txt", "twee", 5);
  struct Case {
    const char* name;
    std::string labels;
    std::optional<std::string> setting;
    std::string xfbbd;  // empty: none installed
    std::string why;
  };
  // The first length is 168 + 3 = 171, a multiple of neither size. The second, 3360, is 21 records
  // of 160 and also 20 of 168, and as all of them are free there is no path or date to decide by;
  // the installed 64-bit xfbbd is not taken as an answer for a file that has contents. The last
  // case has class byte 3, which is neither 32 nor 64 bits.
  const Case cases[] = {
      {"a length of neither", label64 + "C:\\", std::nullopt, elf64,
       dat + " is geen FBB labelbestand: 171 bytes zijn geen hele records van 160 bytes (32-bits FBB) of 168 bytes "
             "(64-bits FBB)."},
      {"a length of both, nothing to tell by", std::string(3360, '\0'), std::nullopt, elf64,
       "Aan " + dat + " is niet te zien of het van een 32-bits of een 64-bits FBB is."},
      {"a setting that is no word size", label64, "16", elf64, "FBB_WORD_SIZE=16 is geen woordgrootte van FBB (32 of 64)."},
      {"a setting the file contradicts", label64, "32", elf64,
       "FBB_WORD_SIZE=32 klopt niet met " + dat + ": dat is een 64-bits FBB."},
      {"no xfbbd and no setting", "", std::nullopt, "",
       "Niet te bepalen voor welke FBB de labels zijn: " + dat +
           " is leeg, er is geen /usr/sbin/xfbbd en FBB_WORD_SIZE (32 of 64) is niet gezet."},
      {"an xfbbd that is no ELF program", "", std::nullopt, "#!/bin/sh\n",
       "/usr/sbin/xfbbd is geen ELF programma: de woordgrootte van FBB is niet te bepalen."},
      {"an xfbbd of a third word size", "", std::nullopt, std::string("\x7F" "ELF\x03\x01", 6) + std::string(10, '\0'),
       "/usr/sbin/xfbbd is geen 32- of 64-bits little-endian programma: de woordgrootte van FBB is niet te bepalen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.files.put(dat, c.labels);
    if (c.xfbbd.empty())
      (void)p.files.erase("/usr/sbin/xfbbd");
    else
      p.files.put("/usr/sbin/xfbbd", c.xfbbd);
    if (c.setting)
      p.environment.vars["FBB_WORD_SIZE"] = *c.setting;
    else
      p.environment.vars.erase("FBB_WORD_SIZE");
    p.files.log.clear();
    p.screen.log.clear();
    EXPECT_EQ(run(packet), 1);
    // The messages wrap at places that depend on their length, so they are compared as one line.
    // The blank at the end of the expected text is the last CR LF.
    EXPECT_EQ(as_one_line(window()), c.why + " Er is niets geschreven in " + dat + ". ");
    EXPECT_TRUE(rows_fit(window())) << window();
    EXPECT_EQ(p.files.get(dat), c.labels);
    EXPECT_EQ(count(p.files.log, "create"), 0u);
    // The cursor has to be back to normal on this early way out as well.
    EXPECT_EQ(p.screen.shape, common::normal_cursor_shape);
  }
}

// An i386 xfbbd started through its loader over this configuration.
TEST_F(DesclinkFbb, ARunningXfbbdOfTheConfigurationTellsBeforeTheSetting) {
  using namespace std::string_literals;
  // The fixture still has its 64-bit /usr/sbin/xfbbd, so a 32-bit record can come only from the
  // running process.
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  p.files.put_directory("/proc/4711");
  // Arguments in cmdline are separated by zero bytes. The first one is the loader and xfbbd is the
  // fourth, so looking at the first alone would miss it. The s suffix keeps the bytes behind the
  // first zero, where a plain literal would end.
  p.files.put("/proc/4711/cmdline", "/i386/lib/ld-linux.so.2\0--library-path\0/i386/lib\0/i386/usr/sbin/xfbbd\0"s);
  // This entry ties the process to the same configuration as the run; environ has the same
  // zero-separated form as cmdline.
  p.files.put("/proc/4711/environ", "FBBCONF=" + conf + "\0"s);
  p.files.put("/i386/usr/sbin/xfbbd", elf32);
  EXPECT_EQ(run(packet), 0) << window();
  EXPECT_EQ(p.files.get(dat), fbb_label32("C:\\\\packet\\a.txt", "een", now_1994));

  // Emptied again because the first run left a 32-bit record. With that in place the file itself
  // would contradict the setting, and the message would not be about the process.
  p.files.put(dat, "");
  p.environment.vars["FBB_WORD_SIZE"] = "64";
  EXPECT_EQ(run(packet), 1);
  // The first row is 79 characters long; " een" would bring it to 83, so it breaks there.
  EXPECT_EQ(window(), "FBB_WORD_SIZE=64 klopt niet met de draaiende xfbbd /i386/usr/sbin/xfbbd: dat is\r\n"
                      "een 32-bits FBB.\r\n"
                      "Er is niets geschreven in " + dat + ".\r\n");
  EXPECT_EQ(p.files.get(dat), "");
}

// No label file exists at the start, and a new one still goes through the temporary name, as a
// replacement does.
TEST_F(DesclinkFbb, ANewLabelFileIsWrittenWholeThenPutInPlace) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  // The instant goes in as it is: no zone of TZ's is taken off it.
  p.environment.vars["TZ"] = "EST05EDT";
  // The closing slash must not lead to another backslash in the virtual path. The date stays equal
  // to now_1994; the five hours of EST05EDT would have moved it by 18000 seconds.
  EXPECT_EQ(run(packet + "/"), 0);
  EXPECT_EQ(p.files.get(dat), fbb_label("C:\\\\packet\\a.txt", "een", now_1994));
  EXPECT_EQ(count(p.files.log, "create " + fresh), 1u);
  EXPECT_EQ(count(p.files.log, "replace " + fresh + " " + dat), 1u);
}

TEST_F(DesclinkFbb, TheNewFileIsWholeAndDurableBeforeItTakesTheName) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  p.files.put(dat, fbb_label("C:\\\\packet\\b.txt", "oud", 1));
  p.files.log_writes = true;
  EXPECT_EQ(run(packet), 0);
  std::vector<std::string> steps;
  // Keeps the steps on the new file and the lock, and drops the reading of the configuration and
  // descriptions, whose order is not the subject here.
  for (const auto& entry : p.files.log)
    if (entry.find(fresh) != std::string::npos || entry.rfind("lock ", 0) == 0) steps.push_back(entry);
  // The lock comes first, with a wait of 10000 ms. The sync stands before the rename so that the
  // name cannot pass to data that is not yet on disk, and is_at asks whether the name still
  // belongs to the file just written. Moving the rename forward would break the promise that dat
  // holds either the old labels or the new ones.
  EXPECT_EQ(steps, (std::vector<std::string>{"lock /srv/fbb/var/yapplbl.lck 10000", "create " + fresh, "write " + fresh,
                                             "write " + fresh, "sync " + fresh, "is_at " + fresh, "close " + fresh,
                                             "replace " + fresh + " " + dat}));
  EXPECT_FALSE(p.files.locked("/srv/fbb/var/yapplbl.lck"));
}

TEST_F(DesclinkFbb, ARunThatWaitedInVainForAnotherWritesNothing) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  const std::string before = fbb_label("C:\\\\packet\\b.txt", "oud", 1);
  p.files.put(dat, before);
  p.files.hold_lock("/srv/fbb/var/yapplbl.lck");
  EXPECT_EQ(run(packet), 1);
  EXPECT_EQ(window(), "Een andere DESCLINK werkt na 10 seconden nog aan " + dat + "\r\n"
                      "(/srv/fbb/var/yapplbl.lck).\r\n"
                      "Er is niets geschreven in " + dat + ".\r\n");
  EXPECT_EQ(p.files.get(dat), before);
  EXPECT_EQ(count(p.files.log, "create"), 0u);
  // The label file is not even opened without the lock: labels read before another run finishes
  // would be out of date, and writing them back would undo that run's work.
  EXPECT_EQ(count(p.files.log, "open " + dat), 0u);

  // Another program that took the new file's name before the rename: its file stays, the old labels too.
  fake::FakePlatform q;
  // The fixture prepares only p, so the same FBB is set up by hand on a fresh platform without the
  // held lock.
  q.environment.path = "/srv/fbb/tool/desclink";
  q.environment.vars["FBBCONF"] = conf;
  q.files.put(conf, conf_text);
  q.files.put_directory(packet);
  q.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  q.files.put(packet + "/a.txt", "");
  q.files.put(dat, before);
  q.files.take_over(fresh);
  EXPECT_EQ(q.run(desclink::run, desclink::frame, packet), 1);
  // The report has code 2 and names the label file, not the temporary one.
  EXPECT_NE(q.screen.window_text().find(desclink::report_message(2, dat)), std::string::npos) << q.screen.window_text();
  EXPECT_EQ(q.files.get(dat), before);
  // Cleaning up after the failure must not remove a file that this run did not make.
  EXPECT_EQ(q.files.get(fresh), "another run's file");
}

// The outside directory has a description and a matching file, so the missing drive is the one
// thing that stops the run. The second case names a drive whose entry is `*`, and its message
// shows the argument in its DOS form, in capitals with a backslash added.
TEST_F(DesclinkFbb, AFileAreaNoFbbDriveHoldsWritesNothing) {
  p.files.put_directory("/srv/elders");
  p.files.put("/srv/elders/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file("/srv/elders", "a.txt");
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  struct Case {
    std::string tail;
    std::string shown;
  };
  const Case cases[] = {
      {"/srv/elders", "/srv/elders"},
      {"d:\\packet", "D:\\PACKET\\"},  // drive D is `*`: FBB has none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    p.files.log.clear();
    EXPECT_EQ(run(c.tail), 1);
    const std::string message = c.shown + " ligt niet op een FBB drive (fbbdos in " + conf + ").\r\n" +
                                "Er is niets geschreven in " + dat + ".\r\n";
    EXPECT_NE(window().find(message), std::string::npos) << window();
    EXPECT_EQ(p.screen.shape, common::normal_cursor_shape);
    EXPECT_FALSE(p.files.has(dat));
    EXPECT_EQ(count(p.files.log, "create"), 0u);
  }
}

// Each fault strikes at another step of writing and replacing, and the old labels have to survive
// all four.
TEST_F(DesclinkFbb, AFailedReplacementLeavesTheOldFileAndNoLeftover) {
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  const std::string before = fbb_label("C:\\\\packet\\b.txt", "oud", 1);
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> fault;
    int code;
    std::string file;
  };
  // A failed write or rename is reported under the label file's name, a failed creation under that
  // of the new file. The last case needs a check by the program itself: on Linux a rename depends
  // on the directory's rights and would replace a read-only file.
  const Case cases[] = {
      {"full disk", [](auto& fs) { fs.fail_write(fresh, DosError::DiskWrite); }, 101, dat},
      {"replacement refused", [](auto& fs) { fs.fail_replace(fresh, DosError::AccessDenied); }, 5, dat},
      {"no new file", [](auto& fs) { fs.fail_create(fresh, DosError::AccessDenied); }, 5, fresh},
      {"read-only label file", [](auto& fs) { fs.set_read_only(dat); }, 5, dat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A platform of its own for each case, so that one fault does not linger into the next.
    fake::FakePlatform q;
    q.environment.path = "/srv/fbb/tool/desclink";
    q.environment.vars["FBBCONF"] = conf;
    q.files.put(conf, conf_text);
    q.files.put_directory(packet);
    q.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
    q.files.put(packet + "/a.txt", "");
    q.files.put(dat, before);
    c.fault(q.files);
    EXPECT_EQ(q.run(desclink::run, desclink::frame, packet), 1);
    EXPECT_NE(q.screen.window_text().find(desclink::report_message(c.code, c.file)), std::string::npos)
        << q.screen.window_text();
    EXPECT_EQ(q.files.get(dat), before);
    EXPECT_FALSE(q.files.has(fresh));
  }
}

TEST_F(DesclinkFbb, APathLongerThanFbbKeepsGetsNoLabel) {
  const std::string deep = packet + "/" + std::string(60, 'd');
  p.files.put_directory(deep);
  p.files.put(deep + "/DESCRIPT.ION", "abc.txt een\r\nabcd.txt twee\r\n");
  put_area_file(deep, "abc.txt");   // C:\\packet\ddd...\abc.txt: 79 characters and the closing zero
  put_area_file(deep, "abcd.txt");  // 80: no room for the zero
  EXPECT_EQ(run(deep), 0);
  const std::string kept = "C:\\\\packet\\" + std::string(60, 'd') + "\\abc.txt";
  ASSERT_EQ(kept.size(), 79u);
  EXPECT_EQ(p.files.get(dat), fbb_label(kept, "een", now_1994));
  // The file without a label still gets its row, followed by a note, and the run as a whole
  // succeeds with code 0.
  EXPECT_NE(window().find("abcd.txt      twee\r\n  (pad te lang voor FBB, geen label)\r\n"), std::string::npos)
      << window();
}

// The label file is found although its name is in small letters, and then the rules of the DOS
// tree apply: the directory as typed but in capitals, and the file's own time instead of the
// clock's. The configuration is not opened at all.
TEST_F(DesclinkFbb, AYapplblSysBesideTheProgramKeepsTheDosRecords) {
  p.files.put("/srv/fbb/tool/yapplbl.sys", "");
  p.files.put(packet + "/DESCRIPT.ION", "a.txt een\r\n");
  put_area_file(packet, "a.txt");
  EXPECT_EQ(run(packet), 0);
  EXPECT_EQ(p.files.get("/srv/fbb/tool/yapplbl.sys"),
            desclink_expected::label("/SRV/FBB/VAR/FBBDOS/PACKET\\A.TXT", "een", 771683440));
  EXPECT_FALSE(p.files.has(dat));
  EXPECT_EQ(count(p.files.log, "open " + conf), 0u);
}

TEST_F(DesclinkFbb, AnInstalledCopyWithoutFbbMakesNoLabelFile) {
  p.environment.vars["FBBCONF"] = "/nowhere/fbb.conf";
  p.files.put("DESCRIPT.ION", "a.txt een\r\n");
  p.files.put("a.txt", "");
  // The run compares the program's own directory with this one. Only a copy that stands there is
  // refused a new label file.
  const desclink::Options installed{"/usr/local/bin"};

  p.environment.path = "/usr/local/bin/desclink";
  EXPECT_EQ(run("", installed), 1);
  EXPECT_EQ(window(),
            "Geen YAPPLBL.SYS in /usr/local/bin/\r\n"
            "en geen FBB configuratie in /nowhere/fbb.conf.\r\n"
            "Er is niets aangemaakt.\r\n");
  EXPECT_EQ(p.screen.shape, common::normal_cursor_shape);
  EXPECT_EQ(count(p.files.log, "create"), 0u);

  // One that is there is used; a copy elsewhere makes its own.
  p.files.put("/usr/local/bin/YAPPLBL.SYS", "");
  EXPECT_EQ(run("", installed), 0);
  EXPECT_EQ(p.files.get("/usr/local/bin/YAPPLBL.SYS").size(), 128u);
  // The same Options, but the program stands elsewhere, so it may create YAPPLBL.SYS beside
  // itself. The size of 128 is one DOS record.
  p.environment.path = "/srv/fbb/system/desclink";
  EXPECT_EQ(run("", installed), 0);
  EXPECT_EQ(p.files.get("/srv/fbb/system/YAPPLBL.SYS").size(), 128u);
}

TEST(FbbVirtualPath, AsXfbbdNamesTheFilesOfADirectory) {
  const host::FbbConfig fbb = host::fbb_config_from(conf_text, conf);
  // Drive C lies inside drive A here, and the yapp folder lies on neither. The blanks around the
  // commas also have to be accepted.
  const host::FbbConfig nested = host::fbb_config_from(
      "fbbdos = /srv/fbb, * , /srv/fbb/var/fbbdos\nyapp = /srv/yapp\n", conf);
  struct Case {
    const char* name;
    const host::FbbConfig& config;
    std::string dir;
    // Drives count from zero, so 0 is A and 2 is C; without a value the function picks the drive
    // itself.
    std::optional<int> drive;
    std::optional<std::string> expected;
  };
  // The doubled backslash stands where the drive's root ends. In the nested configuration the
  // packet directory is measured from C's root, but A is the first drive that holds that root, so
  // the result is A:\var\fbbdos\\packet\. When drive 0 is named, the split comes right behind A's
  // own root: A:\\var\fbbdos\packet\. The YAPP folder itself has the doubled backslash at its end.
  const Case cases[] = {
      {"a folder of drive C", fbb, "/srv/fbb/var/fbbdos/packet", {}, "C:\\\\packet\\"},
      {"deeper, with its slash", fbb, "/srv/fbb/var/fbbdos/packet/sub/", {}, "C:\\\\packet\\sub\\"},
      {"the drive itself", fbb, "/srv/fbb/var/fbbdos", {}, "C:\\\\"},
      {"the drive's root compared without case", fbb, "/SRV/FBB/Var/fbbdos/Packet", 2, "C:\\\\Packet\\"},
      {"the YAPP folder", fbb, "/srv/fbb/var/fbbdos/YAPP", {}, "C:\\yapp\\\\"},
      {"below the YAPP folder it is a drive folder", fbb, "/srv/fbb/var/fbbdos/yapp/new", {}, "C:\\\\yapp\\new\\"},
      {"a name that only begins like the drive", fbb, "/srv/fbb/var/fbbdosx/a", {}, std::nullopt},
      {"outside every drive", fbb, "/srv/elders", {}, std::nullopt},
      {"the first drive that holds it gives the letter", nested, "/srv/fbb/var/fbbdos/packet", 2,
       "A:\\var\\fbbdos\\\\packet\\"},
      // xfbbd looks a label up under the closest drive's name, never the outermost's.
      {"no drive named: the closest that holds it", nested, "/srv/fbb/var/fbbdos/packet", {},
       "A:\\var\\fbbdos\\\\packet\\"},
      {"named on a drive that does not hold it", nested, "/srv/el", 2, std::nullopt},
      {"named on drive A", nested, "/srv/fbb/var/fbbdos/packet", 0, "A:\\\\var\\fbbdos\\packet\\"},
      {"a YAPP folder on no drive", nested, "/srv/yapp", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desclink::fbb::virtual_directory(c.config, c.dir, c.drive), c.expected);
  }
  // The way back from a DOS name to a host directory: the letter may have either case, both kinds
  // of slash become /, and the rest keeps its spelling.
  EXPECT_EQ(desclink::fbb::drive_directory(fbb, "C:\\PACKET"), "/srv/fbb/var/fbbdos/PACKET");
  EXPECT_EQ(desclink::fbb::drive_directory(fbb, "c:/a\\b"), "/srv/fbb/var/fbbdos/a/b");
  EXPECT_EQ(desclink::fbb::drive_directory(fbb, "c:"), "/srv/fbb/var/fbbdos/");
  // No value comes back for a drive marked `*`, nor for a name without a drive letter.
  EXPECT_EQ(desclink::fbb::drive_directory(fbb, "D:\\PACKET"), std::nullopt);
  EXPECT_EQ(desclink::fbb::drive_directory(fbb, "/srv"), std::nullopt);
}

}  // namespace

namespace {

// Works on LabelFile directly, with four records to start: a label, a free record, another label
// and a twin of the first in capitals.
TEST(FbbLabelFile, APathFoundAgainAmongManyKeepsOneRecordWhereverTheIndexGrew) {
  // Free records and another area's labels around the ones made here.
  std::string before = fbb_label("C:\\\\old\\a.txt", "oud", 1, 7) + std::string(168, '\0') +
                       fbb_label("C:\\\\old\\b.txt", "oud", 2, 8) + fbb_label("C:\\\\OLD\\A.TXT", "tweeling", 3, 9);
  desclink::fbb::LabelFile labels(before, host::label_record_64);
  // Enough new paths to make the index grow several times over.
  for (int i = 0; i < 300; ++i) labels.put("C:\\\\new\\f" + std::to_string(i), "nieuw", 10);
  // Backwards and in capitals, so each path has to be found through the index without regard to
  // case. The records must stay in the order of the first round.
  for (int i = 299; i >= 0; --i) labels.put("C:\\\\NEW\\F" + std::to_string(i), "weer", 20);
  labels.put("c:\\\\old\\A.txt", "anders", 30);
  // The contents come in two pieces, which are joined here to compare them as one file.
  auto pieces = labels.pieces();
  const std::string after = std::string(pieces[0]) + std::string(pieces[1]);
  // Four records at the start less the twin is three, and the 300 paths put twice add one record
  // each.
  ASSERT_EQ(after.size(), (3 + 300) * 168u);
  // The first record of a path takes the path and the text and keeps its
  // index, owner and date, as xfbbd's LABEL does; its twin goes.
  EXPECT_EQ(after.substr(0, 168), fbb_label("c:\\\\old\\A.txt", "anders", 1, 7));
  EXPECT_EQ(after.substr(168, 2 * 168), std::string(168, '\0') + fbb_label("C:\\\\old\\b.txt", "oud", 2, 8));
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    // Path and text come from the second round and the time 10 from the first, so a label found
    // again is changed in place and not dated anew.
    EXPECT_EQ(after.substr((3 + i) * 168u, 168), fbb_label("C:\\\\NEW\\F" + std::to_string(i), "weer", 10));
  }
}

}  // namespace

namespace {

// The width counts the blank between words: 75 + 1 + 4 is 80 and fits, 75 + 1 + 5 is 81 and
// breaks. The blank at a break is dropped. The path has 20 + 70 + 12 = 102 characters and gets a
// row of its own, with the full stop still attached. An empty text gives one empty row, not none.
TEST(WrapWords, BreaksOnlyAtBlanks) {
  auto join = [](std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto part : parts) out.append(part);
    return out;
  };
  const std::string a75(75, 'a');
  const std::string path = join({"/srv/fbb/var/fbbdos/", std::string(70, 'p'), "/yapplbl.dat"});
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"short", "Er is niets aangemaakt.", {"Er is niets aangemaakt."}},
      {"exactly a row", join({a75, " bbbb"}), {join({a75, " bbbb"})}},
      {"one more", join({a75, " bbbbb"}), {a75, "bbbbb"}},
      {"a path longer than a row stands whole", join({"Er is niets geschreven in ", path, "."}),
       {"Er is niets geschreven in", join({path, "."})}},
      {"empty", "", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desclink::wrap_words(c.text, 80), c.rows);
  }
}

}  // namespace
