// DESCLINK in-process: the run, its labels and its report, on the fake platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/hint.h"
#include "desclink/desclink.h"
#include "desclink/io_report.h"
#include "expected.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

using desclink_expected::label;
using desclink_expected::rule;
using desclink_expected::title;

// The label file belongs in the program's directory, as the fixture's program path shows. The area
// below ends in a backslash, so names are put directly behind it.
const std::string labels = "C:\\FBB\\SYSTEM\\YAPPLBL.SYS";
const std::string area = "C:\\FBB\\USERS\\PACKET\\";
const common::DosDateTime stamp_1994{{1994, 6, 15, 3}, {12, 30, 40, 0}};  // 771683440 in UTC

// The label file does not exist at the start, so a test that finds one either put it there or had
// the run make it. The packet directory exists but has no DESCRIPT.ION yet.
struct Desclink : ::testing::Test {
  fake::FakePlatform p;
  Desclink() {
    p.environment.path = "C:\\FBB\\SYSTEM\\DESCLINK.EXE";
    p.environment.vars["FBBCONF"] = "";  // no FBB: the DOS tree's own label file
    p.files.put_directory("C:\\FBB\\USERS\\PACKET");
  }
  // The stamp matters here: in the DOS tree the label takes the file's own date and time.
  void put_area_file(std::string_view name, common::DosDateTime stamp = stamp_1994) {
    std::string path = area + std::string(name);
    p.files.put(path, "data");
    p.files.set_stamp(path, stamp);
  }
  // The default argument is in small letters without a closing backslash, so each test that uses
  // it also goes through the capitals and the added backslash.
  int run(std::string_view tail = "c:\\fbb\\users\\packet") { return p.run(desclink::run, desclink::frame, tail); }
  // The text window's lines, CR LF ends and all.
  std::string window() const { return p.screen.window_text(); }
};

TEST_F(Desclink, AppendsOneLabelPerDescribedFileAndShowsEveryLine) {
  p.files.put(area + "DESCRIPT.ION",
              "readme.txt Lees dit eerst\r\n"
              "gone.zip Bestaat niet meer\r\n"
              "Setup.exe Installatieprogramma\r\n");
  put_area_file("README.TXT");
  // The last seconds of a leap day: 59 days after 1 January 1996 plus 86398 seconds gives
  // 825638398.
  put_area_file("SETUP.EXE", {{1996, 2, 29, 4}, {23, 59, 58, 0}});

  EXPECT_EQ(run(), 0);
  // Labels follow the order of DESCRIPT.ION and have the name in capitals. The line for gone.zip
  // makes no label because there is no such file.
  EXPECT_EQ(p.files.get(labels),
            label(area + "README.TXT", "Lees dit eerst", 771683440) + label(area + "SETUP.EXE", "Installatieprogramma", 825638398));
  // The whole order of screen calls is fixed. The title and rule are written before the window is
  // set, so that the rows scroll below them. The cursor is hidden with 2000 at the start and set
  // back with 0607 at the end.
  EXPECT_EQ(p.screen.log, (std::vector<std::string>{
                              "break_off",
                              "cursor 2000",
                              "normal colours",
                              "clear",
                              "colours 15 1",
                              "text " + title,
                              "colours 15 0",
                              "text " + rule + "\r\n",
                              "colours 7 0",
                              "window 1 4 80 24",
                              "text readme.txt    Lees dit eerst\r\n"
                              "gone.zip      Bestaat niet meer\r\n"
                              "Setup.exe     Installatieprogramma\r\n\r\n",
                              "colours 15 0",
                              "text 4DOS omschrijvingen geplaatst in " + labels + "\r\n",
                              "colours 7 0",
                              "cursor 0607",
                          }));
  EXPECT_EQ(p.console.out, "");
  EXPECT_EQ(p.files.open_files, 0u);
}

TEST_F(Desclink, WithoutArgumentTheCurrentDirectoryAndBareNames) {
  p.files.put("DESCRIPT.ION", "tool.com Een hulpje\r\n");
  p.files.put("tool.com", "x");
  p.files.set_stamp("tool.com", stamp_1994);
  EXPECT_EQ(run(""), 0);
  // Without a directory there is nothing to put before the name, so the label holds the bare name
  // in capitals.
  EXPECT_EQ(p.files.get(labels), label("TOOL.COM", "Een hulpje", 771683440));
}

TEST_F(Desclink, TheDirectoryArgument) {
  p.files.put_directory("C:\\");
  p.files.put("C:\\FBB\\USERS\\NOTES", "a plain file");
  // This is the file a refused argument falls back to, so a plain file and a wildcard show as an
  // open of the bare name.
  p.files.put("DESCRIPT.ION", "");
  struct Case {
    const char* name;
    std::string tail;
    std::string descript;  // where DESCRIPT.ION is looked for
  };
  // An argument is taken when nothing is found under it, and refused when what is found is no
  // directory to enter. The single x gets no backslash, so it runs straight into the file name.
  const Case cases[] = {
      {"upper-cased and given a backslash", "c:\\fbb\\users\\packet", area + "DESCRIPT.ION"},
      {"a trailing backslash stays single", "C:\\FBB\\USERS\\PACKET\\", area + "DESCRIPT.ION"},
      {"a root keeps its backslash", "c:\\", "C:\\DESCRIPT.ION"},
      {"a slash counts as a separator", "c:/fbb/users/packet/", "C:/FBB/USERS/PACKET/DESCRIPT.ION"},
      {"one character gets none", "x", "XDESCRIPT.ION"},
      {"a name that is nowhere is still taken", "c:\\fbb\\nowhere", "C:\\FBB\\NOWHERE\\DESCRIPT.ION"},
      {"a plain file is not taken", "c:\\fbb\\users\\notes", "DESCRIPT.ION"},
      {"a wildcard finds entries but enters none", "c:\\fbb\\users\\*", "DESCRIPT.ION"},
      {"only the first word counts", "c:\\fbb\\users\\packet other words", area + "DESCRIPT.ION"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first open in the log tells which directory was chosen, so entries of the round before
    // must be gone. The exit code is ignored, because several cases point to a place without a
    // DESCRIPT.ION.
    p.files.log.clear();
    (void)run(c.tail);
    ASSERT_FALSE(p.files.log.empty());
    auto first_open = std::find_if(p.files.log.begin(), p.files.log.end(),
                                   [](const std::string& e) { return e.rfind("open ", 0) == 0; });
    ASSERT_NE(first_open, p.files.log.end());
    EXPECT_EQ(*first_open, "open " + c.descript);
  }
}

TEST_F(Desclink, NoDescriptIonShowsTheUsageAndEndsWithTwo) {
  const std::string usage = desclink_expected::not_found("C:\\FBB\\NOWHERE\\");
  EXPECT_EQ(run("c:\\fbb\\nowhere"), 2);
  EXPECT_EQ(window(), usage);
  // After the usage there is a delay before the cursor comes back; the wait for a key that ends
  // the error report is not part of this way out.
  EXPECT_EQ(std::vector<std::string>(p.screen.log.end() - 3, p.screen.log.end()),
            (std::vector<std::string>{"text " + usage, "delay 500", "cursor 0607"}));
  EXPECT_FALSE(p.files.has(labels));

  // A read-only DESCRIPT.ION cannot be opened for writing: the same answer;
  // on a read-only file system a hint says why.
  for (bool mounted_read_only : {false, true}) {
    SCOPED_TRACE(mounted_read_only);
    fake::FakePlatform q;
    q.files.put("DESCRIPT.ION", "a b\r\n");
    if (mounted_read_only)
      q.files.mount_read_only("DESCRIPT.ION");
    else
      q.files.set_read_only("DESCRIPT.ION");
    (void)common::take_hints();
    EXPECT_EQ(q.run(desclink::run, desclink::frame, ""), 2);
    EXPECT_EQ(q.screen.window_text(), desclink_expected::not_found(""));
    // Hints are kept outside the platform, which is why they are also taken and thrown away before
    // the run: what an earlier test left would be counted here.
    const auto hints = common::take_hints();
    if (mounted_read_only)
      EXPECT_EQ(hints, std::vector<std::string>{"DESCRIPT.ION is er wel, maar het bestandssysteem is alleen-lezen "
                                                "(read-only): DESCLINK opent het ook om te schrijven."});
    else
      EXPECT_TRUE(hints.empty());
  }
}

TEST_F(Desclink, ADirectoryOfManyWildcardsIsLookedUpAtOnce) {
  // Found by fuzzing: the directory's last part is matched as a pattern, and
  // forty stars against YAPPLBL.SYS once took the fake's matcher for ever.
  p.files.put(labels, "");
  // The pattern begins like YAPPLBL.SYS but ends in ##, which that name lacks. No division of the
  // name over the forty stars can match, and a matcher that tries them all would hardly come to an
  // end.
  const std::string stars(40, '*');
  EXPECT_EQ(run("C:/FBB/SYSTEM/Y" + stars + "##"), 2);
  EXPECT_EQ(window(), desclink_expected::not_found("C:/FBB/SYSTEM/Y" + stars + "##\\"));
}

TEST_F(Desclink, HowALineSplitsIntoNameAndDescription) {
  put_area_file("TENCHARS.Z");
  put_area_file("ABCDEFGHIJKL");
  put_area_file("LONG.TXT");
  put_area_file("LEAD.TXT");
  // The name ends at the first blank and is cut to 12 characters, while the description begins
  // right behind that blank and is cut to 40. An empty line, a line that begins with a blank and a
  // line without one have no name, so their text is shown behind 14 blanks and no label is made.
  p.files.put(area + "DESCRIPT.ION",
              "tenchars.z   Drie spaties ervoor\r\n"
              "abcdefghijklmnop.txt naam te lang\r\n"
              "long.txt 123456789012345678901234567890123456789012345\r\n"
              "lead.txt    1234567890123456789012345678901234567890\r\n"
              "\r\n"
              " abcdefghijkl begint met een spatie\r\n"
              "geenspatie\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(window(),
            "tenchars.z      Drie spaties ervoor\r\n"
            "abcdefghijkl  naam te lang\r\n"
            "long.txt      1234567890123456789012345678901234567890\r\n"
            "lead.txt         1234567890123456789012345678901234567\r\n"
            "              \r\n"
            "              abcdefghijkl begint met een spatie\r\n"
            "              geenspatie\r\n"
            "\r\n"
            "4DOS omschrijvingen geplaatst in " + labels + "\r\n");
  const std::string& got = p.files.get(labels);
  // Seven lines, four labels: the last three have no name to look up.
  ASSERT_EQ(got.size(), 4u * 128);
  // The name cut to 12 before the test; the description still starts after the first space.
  EXPECT_EQ(got.substr(0, 128), label(area + "TENCHARS.Z", "Drie spaties ervoor", 771683440));
  // The area has 20 characters and the name 12; with the closing zero that is 33, and 21 zeros
  // fill the field up to 54.
  EXPECT_EQ(got.substr(128, 54), (area + "ABCDEFGHIJKL").append(1, '\0').append(54 - area.size() - 13, '\0'));
  // Only 13 bytes are compared, because the longer text of the label before it still stands behind
  // this one's zero.
  EXPECT_EQ(got.substr(128 + 80, 13), std::string("naam te lang\0", 13));
  // 40 characters fill the field without NUL; three leading blanks count against the 40.
  EXPECT_EQ(got.substr(256 + 80, 40), "1234567890123456789012345678901234567890");
  // The lead.txt line has three blanks left behind the first one. They take 3 of the 40 places, so
  // 37 digits remain, and the label drops the blanks themselves.
  EXPECT_EQ(got.substr(384 + 80, 38), std::string("1234567890123456789012345678901234567\0", 38));
}

TEST_F(Desclink, TheOneBufferKeepsBytesBehindEachNul) {
  put_area_file("LONGNAME.TXT");
  put_area_file("A");
  p.files.put(area + "DESCRIPT.ION", "longname.txt Een lange omschrijving\r\na kort\r\n");
  EXPECT_EQ(run(), 0);
  const std::string& got = p.files.get(labels);
  ASSERT_EQ(got.size(), 256u);
  // The second path writes A and a zero over the first two letters of LONGNAME.TXT; the rest of
  // that name stays behind it in the record.
  EXPECT_EQ(got.substr(128, 54), got.substr(0, 54).replace(area.size(), 2, std::string("A\0", 2)));
  // "kort" and its zero take 5 bytes, and the other 35 of the field are still those of the first
  // description.
  EXPECT_EQ(got.substr(128 + 80, 40), std::string("kort\0", 5) + got.substr(80 + 5, 35));
}

TEST_F(Desclink, APathOfFiftyFourCharactersOrMoreFillsTheField) {
  const std::string deep = "C:\\FBB\\USERS\\PACKET\\ARCHIVE\\1994\\JUNI\\";  // 38 characters
  p.files.put_directory(deep);
  for (const char* name : {"SIXTEEN.CHARS.XY", "TWELVE.CHARS"}) {  // cut to 12: "SIXTEEN.CHAR"
    p.files.put(deep + name, "x");
  }
  p.files.put(deep + "SIXTEEN.CHAR", "x");
  p.files.put(deep + "DESCRIPT.ION", "sixteen.chars.xy lang\r\ntwelve.chars precies\r\n");
  EXPECT_EQ(run(deep), 0);
  const std::string& got = p.files.get(labels);
  ASSERT_EQ(got.size(), 256u);
  // 38 + 12 is 50 characters, so four zeros remain of the 54.
  EXPECT_EQ(got.substr(0, 54), (deep + "SIXTEEN.CHAR").append(4, '\0'));
  EXPECT_EQ(got.substr(128, 54), (deep + "TWELVE.CHARS").append(4, '\0'));
  const std::string deeper = deep + "ABCD\\";  // 43 characters: 11 more fill 54
  p.files.put_directory(deeper);
  p.files.put(deeper + "ELEVEN.CHRS", "x");
  p.files.put(deeper + "TWELVE.CHARS", "x");
  p.files.put(deeper + "DESCRIPT.ION", "eleven.chrs a\r\ntwelve.chars b\r\n");
  EXPECT_EQ(run(deeper), 0);
  // This run appended behind the two records of the first, so its labels begin at 256 and 384. 43
  // + 11 fills the field exactly and leaves no zero; 43 + 12 is one too many and loses its last
  // letter, though the file was still found under its full name.
  EXPECT_EQ(p.files.get(labels).substr(256, 54), deeper + "ELEVEN.CHRS");
  EXPECT_EQ(p.files.get(labels).substr(384, 54), deeper + "TWELVE.CHAR");
}

TEST_F(Desclink, AppendsBehindWholeRecordsOnly) {
  put_area_file("F.TXT");
  p.files.put(area + "DESCRIPT.ION", "f.txt tekst\r\n");
  // 135 bytes are one whole record and 7 loose bytes. The new label starts at 128 and so writes
  // over the loose ones.
  const std::string old = std::string(128, 'O') + "partial";
  p.files.put(labels, old);
  EXPECT_EQ(run(), 0);
  const std::string one = label(area + "F.TXT", "tekst", 771683440);
  EXPECT_EQ(p.files.get(labels), old.substr(0, 128) + one);
  EXPECT_EQ(run(), 0);
  // A second run adds the same label again: unlike yapplbl.dat, this file is not searched for a
  // path that is already in it.
  EXPECT_EQ(p.files.get(labels), old.substr(0, 128) + one + one);
}

TEST_F(Desclink, TheZoneOfTzComesOffTheLabelTime) {
  put_area_file("F.TXT");
  p.files.put(area + "DESCRIPT.ION", "f.txt tekst\r\n");
  p.environment.vars["TZ"] = "cet-1";
  EXPECT_EQ(run(), 0);
  // The zone is one hour ahead of UTC, so 3600 comes off: 771683440 becomes 771679840.
  EXPECT_EQ(p.files.get(labels), label(area + "F.TXT", "tekst", 771679840));
}

TEST_F(Desclink, AnyBytesAndHugeLinesDoNoHarm) {
  put_area_file("BIN.DAT");
  std::string junk = "bin.dat ";
  for (int i = 1; i < 256; ++i)
    if (i != '\r' && i != '\n' && i != 26) junk.push_back(static_cast<char>(i));
  // Behind the first line come a name far too long, a line of zero bytes ended by a lone LF, and a
  // Ctrl-Z, at which reading stops. Byte 26 is left out of the loop above for that same reason.
  junk += "\r\n" + std::string(100000, 'x') + " y\r\n" + std::string("\0\0 \0", 4) + "\n\x1A" + "ignored.txt after Ctrl-Z";
  p.files.put(area + "DESCRIPT.ION", junk);
  EXPECT_EQ(run(), 0);
  const std::string& got = p.files.get(labels);
  ASSERT_EQ(got.size(), 128u);
  // The description starts at offset 8, behind "bin.dat ". Its first 40 bytes are the values 1 to
  // 43 without 10, 13 and 26, and they go into the label unchanged.
  EXPECT_EQ(got.substr(80, 40), junk.substr(8, 40));
  EXPECT_EQ(window().find("ignored"), std::string::npos);
}

// The report as the screen shows it, from the beep to the restored cursor.
std::vector<std::string> report_story(int code, const std::string& name) {
  // These are 14 entries in all, and the failure test cuts the same number from the end of the
  // log. The bells do not appear here, as they are counted on the console.
  std::vector<std::string> story;
  for (int i = 0; i < 6; ++i) story.push_back("delay 50");
  story.push_back("text \r\n");
  story.push_back("colours 15 0");
  story.push_back("text (" + std::string(desclink::io_text(code)) + ")\r\nLaatst aangeroepen bestand: " + name + "\r\n");
  story.push_back("colours 7 0");
  story.push_back("text <Enter>");
  story.push_back("wait_key 60");
  story.push_back("cursor 0607");
  story.push_back("text \r\n");
  return story;
}

std::vector<std::string> tail_of(const std::vector<std::string>& log, std::size_t n) {
  // The min keeps the start inside a log shorter than n; the comparison then fails in the ordinary
  // way.
  return {log.end() - static_cast<std::ptrdiff_t>(std::min(n, log.size())), log.end()};
}

TEST_F(Desclink, FailuresEndWithTheDutchReportAndKeepWhatWasWritten) {
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> fault;
    int code;
    std::string file;
    std::size_t labels_left;
  };
  // The write fault strikes 60 bytes into the second record, so one whole label remains. In the
  // open fault the K record must still be there, since creating the file anew after a failed open
  // would wipe it. A read fault is reported under the bare name DESCRIPT.ION, without its
  // directory.
  const Case cases[] = {
      {"read-only label file", [&](auto& fs) { fs.put(labels, ""); fs.set_read_only(labels); }, 5, labels, 0},
      {"write-protected diskette", [&](auto& fs) { fs.fail_create(labels, static_cast<DosError>(150)); }, 150, labels, 0},
      {"a label file that cannot be opened is not emptied",
       [&](auto& fs) { fs.put(labels, std::string(128, 'K')); fs.fail_open(labels, DosError::TooManyOpenFiles); }, 4,
       labels, 1},
      {"full disk at the second label", [&](auto& fs) { fs.fail_write(labels, DosError::DiskWrite, 128 + 60); }, 101,
       labels, 1},
      {"DESCRIPT.ION unreadable", [&](auto& fs) { fs.fail_read(area + "DESCRIPT.ION", DosError::DiskRead); }, 100,
       "DESCRIPT.ION", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform q;
    q.environment.path = "C:\\FBB\\SYSTEM\\DESCLINK.EXE";
    q.files.put_directory("C:\\FBB\\USERS\\PACKET");
    q.files.put(area + "DESCRIPT.ION", "a.txt een\r\nb.txt twee\r\n");
    q.files.put(area + "A.TXT", "");
    q.files.put(area + "B.TXT", "");
    c.fault(q.files);
    EXPECT_EQ(q.run(desclink::run, desclink::frame, "c:\\fbb\\users\\packet"), 1);
    EXPECT_EQ(tail_of(q.screen.log, 14), report_story(c.code, c.file));
    EXPECT_EQ(q.console.bells, 6);
    // Some faults come before there is a label file, and then the case must expect no labels.
    // Otherwise the division drops a record that was written in part.
    if (q.files.has(labels)) {
      EXPECT_EQ(q.files.get(labels).size() / 128, c.labels_left);
    } else {
      EXPECT_EQ(c.labels_left, 0u);
    }
    EXPECT_EQ(q.console.out, "");
  }
}

TEST(IoText, TheTableAndItsDefault) {
  // The message puts the text for the code in brackets and names the last file below it. Code 6
  // has no text of its own and gets the general one.
  EXPECT_EQ(desclink::report_message(150, "C:\\FBB\\SYSTEM\\YAPPLBL.SYS"),
            "(Diskette is tegen schrijven beveiligd)\r\nLaatst aangeroepen bestand: C:\\FBB\\SYSTEM\\YAPPLBL.SYS");
  EXPECT_EQ(desclink::report_message(6, "X"), "(* raadpleeg de programmeur! *)\r\nLaatst aangeroepen bestand: X");
  for (int code : {0, 1, 99, 102, 106, 151, 255}) EXPECT_EQ(desclink::io_text(code), "* raadpleeg de programmeur! *");
}

TEST_F(Desclink, EnterOrNoKeyEndsTheReportTheSameWay) {
  for (bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter after other keys" : "nobody types");
    fake::FakePlatform q;
    q.environment.path = "C:\\FBB\\SYSTEM\\DESCLINK.EXE";
    // An empty description file is enough: the label file is made even without a line to store, so
    // the refused creation still leads to the report.
    q.files.put("DESCRIPT.ION", "");
    q.files.fail_create(labels, DosError::AccessDenied);
    // The n, the j and the Escape are passed over, and the Enter behind them ends the wait.
    if (enter) q.keyboard.type("nj\x1b\r");
    EXPECT_EQ(q.run(desclink::run, desclink::frame, ""), 1);
    EXPECT_EQ(q.screen.shape, common::normal_cursor_shape);
    EXPECT_EQ(q.screen.log.back(), "text \r\n");
  }
}

// Whether DESCRIPT.ION exists is found out by opening and closing it. An error at that close does
// not lead to the Dutch report but ends the program with the error number as its exit code and a
// line on the console.
TEST_F(Desclink, AFailedClosingInTheExistenceTestIsARunTimeError) {
  p.files.put(area + "DESCRIPT.ION", "");
  p.files.fail_close(area + "DESCRIPT.ION", DosError::DiskWrite);
  EXPECT_EQ(run(), 101);
  EXPECT_EQ(p.console.out, "Runtime error 101 at 0006:0001.\r\n");
}

}  // namespace

namespace {

// The DOS tree's label file is appended to in place: a second run waits for
// the first, and one that waited in vain appends nothing.
TEST_F(Desclink, ARunThatWaitedInVainForAnotherAppendsNothing) {
  p.files.put(area + "DESCRIPT.ION", "readme.txt Lees dit eerst\r\n");
  put_area_file("README.TXT");
  p.files.put(labels, std::string(128, 'K'));
  // The lock is a file of its own beside the label file, with the extension LCK, so waiting for it
  // does not touch the labels.
  p.files.hold_lock("C:\\FBB\\SYSTEM\\YAPPLBL.LCK");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(window(), "Een andere DESCLINK werkt na 10 seconden nog aan " + labels +
                          "\r\n(C:\\FBB\\SYSTEM\\YAPPLBL.LCK).\r\nEr is niets geschreven in " + labels + ".\r\n");
  // An old record has to be there to show that the file is neither emptied nor added to when the
  // wait fails.
  EXPECT_EQ(p.files.get(labels), std::string(128, 'K'));
  EXPECT_EQ(p.screen.shape, common::normal_cursor_shape);
}

}  // namespace
