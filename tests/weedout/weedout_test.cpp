// WEEDOUT in-process: the report, the files left and the exit codes, with
// the fake platform's files, clock, memory and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <random>
#include <string>

#include "expected.h"
#include "plain_insertion.h"
#include "common/hint.h"
#include "support/fake_platform.h"
#include "weedout/layout.h"
#include "weedout/texts.h"
#include "weedout/user_data.h"
#include "weedout/weedout.h"

namespace {

using common::DosError;
namespace texts = weedout::texts;

using weedout_expected::cut_off;
using weedout_expected::dos;
using weedout_expected::fbb_user;
using weedout_expected::record;
using weedout_expected::rule;
using weedout_expected::wide;

// A call sign N0000, N0001, ... (built without operator+, which GCC 12 warns about here).
std::string numbered(int i) {
  // Four zero-padded digits make the text order of the call signs the order of the numbers for 0
  // to 9999, so numbered(7) gives "N0007", which sorts before "N0010". The digits also let each
  // name pass as a call sign where the record layout is judged by content.
  char call[16];
  std::snprintf(call, sizeof call, "N%04d", i);
  return call;
}

// The title block as the report must begin: each title line ended by CR LF, then one empty line.
// Bbs::report() checks for this text and cuts off exactly its length, so the expected reports in
// the tests start after it.
std::string header() {
  std::string h;
  for (auto t : texts::title) h += std::string(t) + "\r\n";
  return h + "\r\n";
}

std::string help() {
  // Compared in full, including the doubled blanks that justify the lines. With a bad number it
  // follows "Calculating earliest valid date: " on the same line, so it must not begin with a line
  // end.
  return "Syntax:  WEEDOUT weeks\r\n"
         "\r\n"
         "  where  weeks   is the number of weeks during which a user must have made\r\n"
         "                 a connection to this system to remain in the user list.\r\n"
         "\r\n"
         "This program should be installed into the batch file  controlling your FBB\r\n"
         "system, immediately after the point where it sorts HROUTE.SYS by inserting\r\n"
         "the following two lines:\r\n"
         "\r\n"
         "    ECHO Sorting the user list.\r\n"
         "    WEEDOUT 13\r\n"
         "\r\n"
         "This pair of commands will ensure that only  users who have been connected\r\n"
         "to your BBS during the last 13 weeks will remain in your user list.\r\n"
         "\r\n"
         "If an error occurs,  this program returns with ErrorLevel set to the error\r\n"
         "number, otherwise ErrorLevel is set to 0.\r\n";
}

// The report of a run that has opened its list and not yet counted a record. It ends in three
// blanks and no line end, because the progress marks follow on that same line.
const std::string up_to_reading =
    "Calculating earliest valid date: OK.\r\n"
    "Locating user list: ...... Found.\r\n"
    "Opening current user list: OK.\r\n"
    "Reading and sorting the user records:\r\n"
    "   ";

// Takes up the report right after the reading pass's progress marks, whose line the leading "
// Done." ends, and runs to the three blanks where the writing pass's marks begin. A test therefore
// joins up_to_reading, any marks, statistics(), the writing pass's " Done." and finish_ok into one
// whole report.
std::string statistics(int active, int purged, int erased) {
  // Right-aligns a count in nine columns: 70000 becomes four blanks and five digits. The number
  // may have at most nine digits, since with more the unsigned 9 - s.size() wraps round and the
  // string constructor throws.
  auto nine = [](int n) {
    std::string s = std::to_string(n);
    return std::string(9 - s.size(), ' ') + s;
  };
  std::string s = " Done.\r\n\r\nUser maintenance statistics:\r\n";
  // A count of zero has no line of its own, while the total below is printed in any case. With
  // statistics(0, 2, 1) the report starts at the purged users and still ends in a total of 3.
  if (active > 0) s += nine(active) + " active user records found.\r\n";
  if (purged > 0) s += nine(purged) + " outdated user records purged.\r\n";
  if (erased > 0) s += nine(erased) + " dead user records erased.\r\n";
  s += rule + "\r\n" + nine(active + purged + erased) + " total user records processed.\r\n" + rule + "\r\n\r\n";
  return s + "Opening the new user list file: OK.\r\nWriting out the sorted user records:\r\n   ";
}

const std::string finish_ok = "Closing files: OK.\r\nRenaming files: Done.\r\nFinished.\r\n";

// A BBS on 15 June 1993 whose INIT.SRV names C:\FBB\SYSTEM\ as the user-list directory.
struct Bbs {
  fake::FakePlatform os;
  // Lines that start with # do not count, so the five that do are "5.15", "F6FBB", "1", "C:\FBB\"
  // and "C:\FBB\SYSTEM\", and the fifth is the user-list directory. With 13 weeks the date puts
  // the cut-off at 16 March 1993, the cut_off that the records here are built around.
  Bbs() {
    os.clock.set(1993, 6, 15);
    os.files.put("INIT.SRV", "# FBB setup\r\n5.15\r\nF6FBB\r\n#\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\nC:\\FBB\\MAIL\\\r\n");
  }
  // The file names are appended to the directory as it stands, so the trailing backslash belongs
  // to it. No list is there until a test puts one, which lets a test choose another directory or
  // have none.
  void list(const std::string& bytes) { os.files.put("C:\\FBB\\SYSTEM\\INF.SYS", bytes); }
  const std::string& file(std::string_view name) { return os.files.get("C:\\FBB\\SYSTEM\\" + std::string(name)); }
  bool has(std::string_view name) { return os.files.has("C:\\FBB\\SYSTEM\\" + std::string(name)); }
  // One whole run in this process with the given command tail, returning its exit code. The files
  // and the console text stay in `os` afterwards, so a second run on the same Bbs finds the files
  // that the first one left and adds its report to the same text unless that is cleared.
  int run(std::string_view tail, weedout::Buffers buffers = {}) {
    // No running program of this machine's: the fake's paths are no host's.
    return os.run(
        [&](common::Platform& p, const common::CommandTail& t) {
          return weedout::run_with(p, t, buffers, "/nonexistent/proc");
        },
                  weedout::frame, tail);
  }
  // The report after the title block, which is checked once on its own.
  std::string report() {
    // rfind from position 0 asks only whether the output starts with the title. The min on the
    // next line keeps substr from throwing when the output is shorter than the title, so such a
    // run shows as a failed expectation instead of an exception.
    EXPECT_EQ(os.console.out.rfind(header(), 0), 0u);
    return os.console.out.substr(std::min(header().size(), os.console.out.size()));
  }
};

// The cut-off is midnight of today minus seven days a week, in seconds since 1970. 15 June 1993 is
// day 8566, less 91 days is day 8475, and 8475 * 86400 = 732240000. A cut-off before 1970 becomes
// 0, and so does a request for 0 weeks, which makes every connection time recent enough. The 2099
// case lies between 2^31 and 2^32, so a signed 32-bit value could not hold it.
TEST(WeedoutRecord, ValidFrom) {
  struct Case {
    const char* name;
    common::DosDate today;
    std::int32_t weeks;
    std::uint32_t valid_from;
  };
  const Case cases[] = {
      {"15 June 1993, 13 weeks", {1993, 6, 15}, 13, 732240000},
      {"1 March 1992, a leap year, 1 week", {1992, 3, 1}, 1, 698803200},
      {"0 weeks: nobody is out of date", {1993, 6, 15}, 0, 0},
      {"cut-off before 1970", {1993, 6, 15}, 32767, 0},
      {"cut-off day 1 January 1970 is day 0", {1970, 1, 8}, 1, 0},
      {"past 2^31: unsigned", {2099, 12, 31}, 1, 4101753600u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weedout::valid_from_for(c.today, c.weeks), c.valid_from);
  }
}

// Every month's first and last day, in a common year, a leap year and 2000,
// against the C library's own day count: one wrong month length moves the
// cut-off by a day for the rest of that year.
TEST(WeedoutRecord, ValidFromForEveryMonthAndLeapFebruary) {
  // A common year, an ordinary leap year, and a century year that is a leap year because 400
  // divides it.
  for (int year : {1993, 1996, 2000}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, common::days_in_month(year, month)}) {
        SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
        std::tm tm{};
        // tm counts years from 1900 and months from 0. The other fields stay zero, so timegm,
        // which reads them as UTC whatever the machine's time zone, gives midnight and the
        // division by 86400 is exact.
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        const std::int64_t days = ::timegm(&tm) / 86400;
        const common::DosDate today{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                                    static_cast<std::uint8_t>(day)};
        EXPECT_EQ(weedout::valid_from_for(today, 1), static_cast<std::uint32_t>((days - 7) * 86400));
      }
    }
  }
  // The loop takes its last days from days_in_month itself, so the length of February is pinned
  // here by figures that do not come from it.
  EXPECT_EQ(common::days_in_month(1996, 2), 29);
  EXPECT_EQ(common::days_in_month(1993, 2), 28);
}

TEST(WeedoutRecord, KindAndKeyOrder) {
  // Record is built as a view of 360 bytes in the string, so the string must be at least that long
  // and outlive the call. The temporaries passed below do, since they last to the end of the full
  // expression.
  auto kind = [](const std::string& r, std::uint32_t from) {
    return weedout::kind_of(weedout::Record(reinterpret_cast<const std::byte*>(r.data()), 360), host::user_record_32, from);
  };
  using weedout::Kind;
  std::string dead = record("", cut_off);
  dead[1] = 'A';  // only byte 0 marks a dead record
  EXPECT_EQ(kind(dead, cut_off), Kind::Dead);
  // A connection in the very second of the cut-off still counts as active, and one second earlier
  // is outdated. A user who never connected has time 0 and is outdated under any cut-off but 0.
  // The last two checks cross 2^31: compared as signed numbers, 0x80000000 would be negative and
  // both results would turn round.
  EXPECT_EQ(kind(record("N0CALL", cut_off), cut_off), Kind::Active);
  EXPECT_EQ(kind(record("N0CALL", cut_off - 1), cut_off), Kind::Outdated);
  EXPECT_EQ(kind(record("N0CALL", 0), cut_off), Kind::Outdated);
  EXPECT_EQ(kind(record("N0CALL", 0), 0), Kind::Active);
  EXPECT_EQ(kind(record("N0CALL", 0x80000000u), 0x7FFFFFFFu), Kind::Active);
  EXPECT_EQ(kind(record("N0CALL", 0x7FFFFFFFu), 0x80000000u), Kind::Outdated);

  // Builds a key padded with zero bytes, so "A" is 'A' followed by zeros. The text must fit in
  // UserItem; the eight-byte one below is the longest used.
  auto key = [](std::string_view s) {
    weedout::UserItem k{};
    for (std::size_t i = 0; i < s.size(); ++i) k[i] = static_cast<std::uint8_t>(s[i]);
    return k;
  };
  struct Case {
    std::string_view a, b;
    // Both directions are asked. Two false answers mean a tie, and no case expects two true ones,
    // which no order could satisfy.
    bool a_first, b_first;
  };
  // "a" ties with "A", and yet "B" comes before "a" while "A" comes before "B", because raw bytes
  // decide as soon as more than case differs. Ties therefore do not carry over from one key to the
  // next, and std::sort, which needs that they do, cannot take this comparison as it is. The
  // written order then depends on the order of the insertions, which the tests of whole lists pin.
  // The key with an embedded zero is given its length, since a plain literal would end at the
  // zero.
  const Case cases[] = {
      {"B", "a", true, false},                        // the raw bytes decide where case does not
      {"A", "a", false, false},                       // a tie
      {"PA3abcd\x01", "pa3ABCD\x01", false, false},  // case only in positions 1 to 7
      {"PA3ABCDa", "PA3ABCDA", false, true},          // position 8 by the raw byte
      {"PA3ABC", std::string_view("PA3ABC\0\x01", 8), true, false},        // the SSID byte counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(weedout::before(key(c.a), key(c.b)), c.a_first);
    EXPECT_EQ(weedout::before(key(c.b), key(c.a)), c.b_first);
  }
}

TEST(WeedoutRecord, ProgressMarks) {
  // Only multiples of 100 leave a mark: a dot, a colon at each odd 500, the last digit of the
  // thousands at a full thousand (11000 gives "1", 16000 gives "6"), and at each 5000 the count
  // itself in nine columns with a line end. A count such as 150 leaves nothing.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {99, ""}, {100, "."}, {150, ""}, {500, ":"}, {1000, "1"}, {4000, "4"}, {4500, ":"},
      {5000, "     5000\r\n"}, {11000, "1"}, {16000, "6"}, {100000, "   100000\r\n"},
  };
  for (const auto& [n, mark] : cases) EXPECT_EQ(weedout::progress_mark(n), mark) << n;
}

// One record of each kind is the smallest list that puts every line in the statistics. The first
// run shows the new list and the kept one, the log shows the order of the steps on disk, and a
// second run shows the older copy moving down one place.
TEST(Weedout, SortsPurgesAndKeepsTheOldList) {
  Bbs bbs;
  // The last argument differs from record to record, so the comparison of the files tells which
  // record was written and not only which call sign.
  const std::string first = record("PA3XYZ", cut_off, '1');
  const std::string list = first + record("", cut_off, '2') + record("ON4AB", cut_off - 1, '3');
  bbs.list(list);
  EXPECT_EQ(bbs.run("13"), 0);
  EXPECT_EQ(bbs.report(), up_to_reading + statistics(1, 1, 1) + " Done.\r\n1 user records written.\r\n" + finish_ok);
  EXPECT_TRUE(bbs.file("INF.SYS") == first);
  EXPECT_TRUE(bbs.file("INF.OLD") == list);
  EXPECT_FALSE(bbs.has("INF.BAK"));
  EXPECT_FALSE(bbs.has("INF.$$$"));

  // INF.$$$ reaches the disk before the old list is given up, and INF.SYS is
  // never missing: a link to INF.OLD first, then one replacing step.
  auto& log = bbs.os.files.log;
  // The position of the first such entry in the log, or the log's length when there is none. A
  // missing left-hand entry thus fails each "less than" below, because nothing in the log lies
  // beyond its length.
  auto at = [&](std::string_view entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  EXPECT_LT(at("sync C:\\FBB\\SYSTEM\\INF.$$$"), at("link C:\\FBB\\SYSTEM\\INF.SYS C:\\FBB\\SYSTEM\\INF.OLD"));
  EXPECT_LT(at("link C:\\FBB\\SYSTEM\\INF.SYS C:\\FBB\\SYSTEM\\INF.OLD"),
            at("replace C:\\FBB\\SYSTEM\\INF.$$$ C:\\FBB\\SYSTEM\\INF.SYS"));
  // The replacing step must be the last entry of the log. This also proves that it is there at
  // all: for a missing entry the sum would be one more than the length.
  EXPECT_EQ(at("replace C:\\FBB\\SYSTEM\\INF.$$$ C:\\FBB\\SYSTEM\\INF.SYS") + 1, std::ssize(log));

  // The second run on the same day: the same list again, the first run's
  // input is now INF.BAK.
  bbs.os.console.out.clear();
  EXPECT_EQ(bbs.run("13"), 0);
  EXPECT_TRUE(bbs.file("INF.SYS") == first);
  // The second run's input was the one-record list that the first run wrote. Sorting it gives the
  // same bytes again, so INF.SYS and INF.OLD are now equal.
  EXPECT_TRUE(bbs.file("INF.OLD") == first);
  EXPECT_TRUE(bbs.file("INF.BAK") == list);
}

// Pins the written order where an ordinary sort could give another. Of three equal keys the one
// read last lands directly after the first, so the order is 1, 3, 2 and not the order read. With
// "a", "B", "A" the two that tie end up apart, with "B" between them.
TEST(Weedout, OrderOfTheWrittenRecords) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<int> order;  // positions read, from 1
  };
  const Case cases[] = {
      {"read K3 K1 K2", {"K3", "K1", "K2"}, {2, 3, 1}},
      {"equal keys at 1, 2, 3", {"G4XYZ", "G4XYZ", "G4XYZ"}, {1, 3, 2}},
      {"B before a, a ties with A", {"a", "B", "A"}, {3, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    std::vector<std::string> records;
    std::string list;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // Marks the records 'a', 'b', 'c' by position. Without that, records with equal keys would
      // be the same bytes and the case 1, 3, 2 could not fail.
      records.push_back(record(c.keys[i], cut_off, static_cast<char>('a' + i)));
      list += records.back();
    }
    bbs.list(list);
    ASSERT_EQ(bbs.run("13"), 0);
    std::string want;
    // The orders in the table count from 1, hence the subtraction.
    for (int o : c.order) want += records[o - 1];
    EXPECT_TRUE(bbs.file("INF.SYS") == want);
  }
}

// Random lists with every kind of record, against the plain insertion.
TEST(Weedout, RandomListsGiveThePlainInsertionsOrder) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // mt19937 gives the same numbers for a seed on every platform, and plain remainders are used
    // below because the standard distributions may differ between libraries. A failing seed can
    // therefore be run again anywhere.
    std::mt19937 rng(seed);
    // Few letters and calls of one to three characters make equal keys common. The second and
    // third sets add lower case, which brings in ties between different bytes; in "Kk" case is the
    // only difference there is.
    const std::string_view alphabets[] = {"ABK09", "ABKabk0", "Kk"};
    std::string_view alphabet = alphabets[seed % 3];
    // From 0 to 399 records, so an empty list can come up and is handled after the run.
    std::size_t n = rng() % 400;
    std::string list;
    std::vector<plain::Key> keys;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < n; ++i) {
      std::string call;
      for (std::size_t k = 1 + rng() % 3; k > 0; --k) call += alphabet[rng() % alphabet.size()];
      // About a third are outdated, from one second to 1000 seconds before the cut-off. The rest
      // lie from the cut-off itself to 999 seconds after it, so the exact limit can turn up on
      // either side.
      std::uint32_t last = rng() % 3 == 0 ? cut_off - 1 - rng() % 1000 : cut_off + rng() % 1000;
      // About one in eight becomes a dead record. The time chosen above stays, so a dead record
      // may have a recent one and must still be dropped.
      if (rng() % 8 == 0) call[0] = '\0';
      std::string r = record(call, last, static_cast<char>(rng()));
      list += r;
      // The rule for an active record is written out again here without asking kind_of, so a
      // mistake there cannot hide in the expected list as well.
      if (call[0] != '\0' && last >= cut_off) {
        kept.push_back(r);
        plain::Key key{};
        // The sort key is the first eight bytes of the record, the call sign with its SSID byte.
        // `keys` and `kept` grow together, so a position in one is a position in the other.
        for (std::size_t k = 0; k < 8; ++k) key[k] = static_cast<std::uint8_t>(r[k]);
        keys.push_back(key);
      }
    }
    std::string want;
    for (auto at : plain::insertion_order(keys)) want += kept[at];
    Bbs bbs;
    bbs.list(list);
    // Made-up short calls are no FBB's: a length that fits both layouts needs the layout stated.
    bbs.os.environment.vars["WEEDOUT_LAYOUT"] = "360";
    // Small buffers: many reads and writes per pass.
    int code = bbs.run("13", {.read_records = 7, .write_records = 1 + seed % 50});
    // An empty list is a read fault with code 3, not a success with nothing to do. A list whose
    // records are all dropped is different: it succeeds and leaves an empty INF.SYS.
    if (n == 0) {
      EXPECT_EQ(code, 3);
      continue;
    }
    ASSERT_EQ(code, 0) << bbs.os.console.out;
    EXPECT_TRUE(bbs.file("INF.SYS") == want);
  }
}

// 70000 is past 65535, the largest 16-bit number, so a count or position held in 16 bits would
// wrap and lose or misplace records.
TEST(Weedout, ListsPastSixtyFiveThousandRecords) {
  // Read in falling key order, so that every record moves.
  const std::uint32_t n = 70000;
  std::string list, want;
  std::vector<std::string> records;
  for (std::uint32_t i = 0; i < n; ++i) {
    char call[8];
    // Five padded digits keep text order and number order the same, from K70000 down to K00001.
    // Seven bytes with the final zero fit in the eight.
    std::snprintf(call, sizeof call, "K%05u", n - i);
    records.push_back(record(call, cut_off, static_cast<char>(i % 251)));
    list += records.back();
  }
  // The expected list is the input reversed. Counting from n down to 1 and using i - 1 keeps the
  // unsigned index from wrapping below zero.
  for (std::uint32_t i = n; i > 0; --i) want += records[i - 1];
  Bbs bbs;
  bbs.list(list);
  ASSERT_EQ(bbs.run("13"), 0);
  EXPECT_TRUE(bbs.file("INF.SYS") == want);
  EXPECT_NE(bbs.report().find("    70000 active user records found.\r\n"), std::string::npos);
  // The line end in front shows that the number starts its line: this count is not padded to nine
  // columns as the statistics are.
  EXPECT_NE(bbs.report().find("\r\n70000 user records written.\r\n"), std::string::npos);
}

// A pass that ends exactly on a multiple of 5000 has just ended its own line with the count. "
// Done." must then start the next line with its single blank, with no extra line end between.
TEST(Weedout, PassesOfExactlyFiveThousand) {
  std::string list;
  for (int i = 0; i < 5000; ++i) list += record(numbered(i), cut_off);
  Bbs bbs;
  bbs.list(list);
  ASSERT_EQ(bbs.run("13"), 0);
  // Forty-nine marks for the records 100 to 4900, then the count in place of a fiftieth mark. The
  // reading and the writing pass must each print this line.
  const std::string line = "....:....1....:....2....:....3....:....4....:....     5000\r\n";
  auto out = bbs.report();
  EXPECT_NE(out.find("Reading and sorting the user records:\r\n   " + line + " Done.\r\n"), std::string::npos);
  EXPECT_NE(out.find("Writing out the sorted user records:\r\n   " + line + " Done.\r\n5000 user records written.\r\n"),
            std::string::npos);
}

// A list from which every record goes is still a success: the new INF.SYS is an empty file, the
// report says 0 records written, and the statistics leave out the active line.
TEST(Weedout, EverybodyGone) {
  Bbs bbs;
  bbs.list(record("", cut_off) + record("OLD1", 1) + record("OLD2", cut_off - 1));
  ASSERT_EQ(bbs.run("13"), 0);
  EXPECT_EQ(bbs.report(), up_to_reading + statistics(0, 2, 1) + " Done.\r\n0 user records written.\r\n" + finish_ok);
  EXPECT_TRUE(bbs.file("INF.SYS") == "");
}

TEST(Weedout, CommandLine) {
  struct Case {
    const char* tail;
    int code;
    std::string report;
    // Tells the help that ends with code 0 from a real run with code 0.
    bool rotated;  // the list went through: INF.OLD is there
  };
  // The single record has time 0, so it stays only under a cut-off of 0. Both accepted tails that
  // expect this report lead to that: 0 by definition, and 32767 weeks because they reach back
  // beyond 1970.
  const std::string kept = up_to_reading + statistics(1, 0, 0) + " Done.\r\n1 user records written.\r\n" + finish_ok;
  // A wrong number of arguments gives the help and code 0 before any work is reported. One
  // argument that is no number from 0 to 32767 gives code 6, and by then the first line of the
  // report has begun, so the help follows on it.
  const Case cases[] = {
      {"", 0, help(), false},
      {"13 14", 0, help(), false},
      {"x", 6, "Calculating earliest valid date: " + help(), false},
      {"-1", 6, "Calculating earliest valid date: " + help(), false},
      {"32768", 6, "Calculating earliest valid date: " + help(), false},
      {"5a", 6, "Calculating earliest valid date: " + help(), false},
      {"32767", 0, kept, true},
      {"0", 0, kept, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Bbs bbs;
    bbs.list(record("N0CALL", 0));
    EXPECT_EQ(bbs.run(c.tail), c.code);
    EXPECT_EQ(bbs.report(), c.report);
    EXPECT_EQ(bbs.has("INF.OLD"), c.rotated);
  }
  // $D is 13 weeks: the cut-off is 16 March 1993 to the second.
  Bbs bbs;
  // One record is exactly at the cut-off and the other a second before it, so taking $D for any
  // other number of whole weeks would keep both or drop both.
  const std::string stays = record("STAYS", cut_off);
  bbs.list(record("GOES", cut_off - 1) + stays);
  EXPECT_EQ(bbs.run("$D"), 0);
  EXPECT_TRUE(bbs.file("INF.SYS") == stays);
}

TEST(Weedout, TheYear2100) {
  Bbs bbs;
  // The week before this day would still lie in 2099. It is today's date that is refused, not the
  // cut-off worked out from it.
  bbs.os.clock.set(2100, 1, 1);
  bbs.list(record("N0CALL", 0));
  EXPECT_EQ(bbs.run("1"), 7);
  EXPECT_EQ(bbs.report(),
            "Calculating earliest valid date: FAILED.\r\n"
            "ERROR 7: This program can't work after December 31st AD 2099.\r\n");
  // An empty log means that the date was refused before any file operation that the fake records.
  EXPECT_TRUE(bbs.os.files.log.empty());
  EXPECT_EQ(bbs.run("0"), 0);  // no weeks: the date is not read
}

// The directory is the fifth line that does not begin with #. It is put in front of INF.SYS as
// read, with no separator added and trailing blanks kept; if it is missing or empty, the bare name
// is used.
TEST(Weedout, UserListDirectoryFromInitSrv) {
  struct Case {
    const char* name;
    std::string init_srv;
    std::string dir;  // where INF.SYS then is looked for
  };
  // Longer than the 255 characters that are kept. The list's path is then 255 letters D with
  // INF.SYS joined straight on.
  const std::string long_line(300, 'D');
  // Only a # in the first column makes a comment, so " #" counts as a line. CR, LF and the pair
  // each end one line, and a last line without an end counts too. The Ctrl-Z literal is split in
  // two because the C after \x1A is a hex digit and would be taken into the escape.
  const Case cases[] = {
      {"comments, four lines, an empty fifth", "#a\r\n#b\r\nA\r\nB\r\nC\r\nD\r\n\r\nX\\\r\n", ""},
      {"fewer than five lines", "A\r\nB\r\n", ""},
      {"a blank before # counts", " #\r\n#\r\nB\r\nC\r\nD\r\nsys/\r\n", "sys/"},
      {"blanks kept as read", "A\nB\nC\nD\nsys/ \n", "sys/ "},
      {"lone LF and CR ends", "A\nB\rC\r\nD\nC:\\FBB\\SYSTEM\\", "C:\\FBB\\SYSTEM\\"},
      {"Ctrl-Z ends the text", "A\r\nB\r\nC\r\nD\r\n\x1A" "C:\\FBB\\", ""},
      {"a long line cut to 255", "A\r\nB\r\nC\r\nD\r\n" + long_line + "\r\n", long_line.substr(0, 255)},
      {"Linux path", "A\r\nB\r\nC\r\nD\r\n/var/ax25/fbb/\r\n", "/var/ax25/fbb/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.os.files.put("INIT.SRV", c.init_srv);
    // The list is put only in the expected directory and Bbs puts none in its usual one. A
    // directory read wrongly therefore ends in an open error and not in a run on some other list.
    bbs.os.files.put(c.dir + "INF.SYS", record("N0CALL", cut_off));
    ASSERT_EQ(bbs.run("13"), 0) << bbs.os.console.out;
    EXPECT_NE(bbs.report().find("Locating user list: ...... Found.\r\n"), std::string::npos);
    EXPECT_TRUE(bbs.os.files.has(c.dir + "INF.OLD"));
  }
}

// Each case stops the run one stage further on than the first ones, up to the creation of the new
// file. The whole report is compared, so the stage at which it stops is fixed along with the exit
// code.
TEST(Weedout, ErrorsBeforeTheListChanges) {
  struct Case {
    const char* name;
    std::function<void(Bbs&)> setup;
    int code;
    std::string report;
  };
  const std::string two = record("A", cut_off) + record("B", cut_off);
  const std::string located = "Calculating earliest valid date: OK.\r\nLocating user list: ...... Found.\r\n";
  // The statistics up to the line about the new list file. The case that cannot create INF.$$$
  // supplies that line itself, with FAILED in place of OK.
  const std::string counted = statistics(2, 0, 0).substr(0, statistics(2, 0, 0).find("Opening the new"));
  // Codes 1 to 4 stand for no configuration, a list that cannot be opened, one that cannot be
  // read, and a file that cannot be created. A read-only list is refused on opening, long before
  // the renames. In the case without a backslash the directory and the name run together as
  // C:\FBB\SYSTEMINF.SYS.
  const Case cases[] = {
      {"no INIT.SRV", [](Bbs& b) { (void)b.os.files.erase("INIT.SRV"); }, 1,
       "Calculating earliest valid date: OK.\r\nLocating user list: FAILED.\r\nERROR 1: Configuration file missing.\r\n"},
      {"no trailing backslash",
       [](Bbs& b) { b.os.files.put("INIT.SRV", "1\r\n2\r\n3\r\n4\r\nC:\\FBB\\SYSTEM\r\n"); }, 2,
       located + "Opening current user list: FAILED.\r\nERROR 2: Can't open C:\\FBB\\SYSTEMINF.SYS"},
      {"no INF.SYS", [](Bbs& b) { (void)b.os.files.erase("C:\\FBB\\SYSTEM\\INF.SYS"); }, 2,
       located + "Opening current user list: FAILED.\r\nERROR 2: Can't open C:\\FBB\\SYSTEM\\INF.SYS"},
      {"read-only INF.SYS", [](Bbs& b) { b.os.files.set_read_only("C:\\FBB\\SYSTEM\\INF.SYS"); }, 2,
       located + "Opening current user list: FAILED.\r\nERROR 2: Can't open C:\\FBB\\SYSTEM\\INF.SYS"},
      {"empty INF.SYS", [](Bbs& b) { b.list(""); }, 3,
       located + "Opening current user list: OK.\r\nReading and sorting the user records:\r\n   FAILURE.\r\n"
       "ERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n"
       "The list is empty: it holds no user records.\r\n"},
      {"361 bytes", [](Bbs& b) { b.list(record("A", cut_off) + "A"); }, 3,
       located + "Opening current user list: OK.\r\nReading and sorting the user records:\r\n   FAILURE.\r\n"
       "ERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n"
       "Its length of 361 bytes is no whole number of 360-byte (DOS; 32-bit FBB) or 380-byte (64-bit FBB) user records.\r\n"},
      {"INF.$$$ cannot be created", [](Bbs& b) { b.os.files.fail_create("C:\\FBB\\SYSTEM\\INF.$$$", DosError::AccessDenied); },
       4, up_to_reading + counted + "Opening the new user list file: FAILED.\r\nERROR 4: Can't create C:\\FBB\\SYSTEM\\INF.$$$\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(two);
    // The setup runs after the good list is in place, so each case spoils one thing in a run that
    // would otherwise succeed.
    c.setup(bbs);
    EXPECT_EQ(bbs.run("13"), c.code);
    EXPECT_EQ(bbs.report(), c.report);
    EXPECT_FALSE(bbs.has("INF.OLD"));
    EXPECT_FALSE(bbs.has("INF.$$$"));
  }
}

// The records before a read fault count, exactly; then nothing changes.
TEST(Weedout, ReadFaultPartWayThrough) {
  std::string list;
  for (int i = 0; i < 700; ++i) list += record(numbered(i), cut_off);
  Bbs bbs;
  bbs.list(list);
  // The fault comes ten bytes into record 651. With 256 records a read, two reads succeed and the
  // third breaks off after 138 whole records (512 + 138 = 650). The marks expected below reach
  // 600, which shows that the whole records of the broken read are counted.
  bbs.os.files.fail_read("C:\\FBB\\SYSTEM\\INF.SYS", DosError::DiskRead, 650 * 360 + 10);
  EXPECT_EQ(bbs.run("13", {.read_records = 256, .write_records = 100}), 3);
  EXPECT_EQ(bbs.report(), up_to_reading + "....:.FAILURE.\r\nERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n");
  // Nothing has been written at that point, since the new file is opened only after the whole list
  // has been read.
  EXPECT_TRUE(bbs.file("INF.SYS") == list);
  EXPECT_FALSE(bbs.has("INF.$$$"));
}

TEST(Weedout, NotEnoughMemory) {
  std::string list;
  // More than 4096 records, so that the list needs a second block of nodes.
  for (int i = 0; i < 5000; ++i) list += record(numbered(i), cut_off);
  const weedout::Buffers buffers{.read_records = 10, .write_records = 10};
  // Read and write buffers, slots, and the pieces of one read (two per record read, and one).
  const std::size_t work = 10 * 360 + 10 * 360 + 10 * 8 + 21 * sizeof(std::span<std::byte>);
  struct Case {
    std::size_t budget;
    std::string marks;
  };
  // The work buffers, then the first block of 4096 nodes, but not the second.
  const Case cases[] = {{work - 1, ""}, {work + 4096 * 16, "....:....1....:....2....:....3....:....4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    Bbs bbs;
    bbs.list(list);
    bbs.os.memory.budget = c.budget;
    EXPECT_EQ(bbs.run("13", buffers), 9);
    EXPECT_EQ(bbs.report(), up_to_reading + c.marks + "FAILED.\r\nERROR 9: Not enough memory for the user list.\r\n");
    EXPECT_TRUE(bbs.file("INF.SYS") == list);
    EXPECT_FALSE(bbs.has("INF.$$$"));
  }
}

// Marks only for records whose bytes are in their place in INF.$$$; then
// FAILED. at once. A list of one chunk is gathered and written once; a longer
// one chunk after chunk, so a fault in a later chunk leaves the chunks before
// it written, with their marks.
TEST(Weedout, WritingFailures) {
  // The list runs from N1000 down to N0741 and `sorted` is the same records the other way round. A
  // write that gets part of the way must leave the first bytes of `sorted` in INF.$$$.
  std::string list, sorted;
  for (int i = 0; i < 260; ++i) list += record(numbered(1000 - i), cut_off);
  for (int i = 259; i >= 0; --i) sorted += record(numbered(1000 - i), cut_off);
  const std::string sys = "C:\\FBB\\SYSTEM\\INF.SYS", fresh = "C:\\FBB\\SYSTEM\\INF.$$$";
  // The largest size_t, which no file here can have. It marks the case where the bytes left in
  // INF.$$$ are not compared.
  constexpr std::size_t unchecked = ~std::size_t{0};
  struct Case {
    const char* name;
    std::size_t write_records;
    std::function<void(fake::FakeFiles&)> fault;
    std::string after_marks;  // the report from the writing pass's three blanks on
    std::size_t left;         // sorted bytes at the start of INF.$$$
  };
  // With room for 300 records the 260 make one chunk. With room for 50 they make five full chunks
  // and one of 10, so a fault at record 256 hits the last. Read offsets count on over both passes:
  // 260 * 360 bytes for the sorting pass, then 200 * 360 into the second. One chunk has written
  // nothing by then, while four chunks of 50 are already written and have earned two marks.
  const Case cases[] = {
      {"one chunk, disk full from the start", 300, [&](fake::FakeFiles& f) { f.fail_write(fresh, DosError::DiskWrite, 0); },
       "   FAILED.\r\n", 0},
      {"one chunk, disk full after 230 records and a half", 300,
       [&](fake::FakeFiles& f) { f.fail_write(fresh, DosError::DiskWrite, 230 * 360 + 180); }, "   ..FAILED.\r\n", 230 * 360 + 180},
      // In file order the list comes last record first: the first 60 are never read.
      {"one chunk, read fault at record 201 of the second pass", 300,
       [&](fake::FakeFiles& f) { f.fail_read(sys, DosError::DiskRead, 260 * 360 + 200 * 360); }, "   FAILED.\r\n", 0},
      {"one chunk, INF.$$$ fails to close", 300, [&](fake::FakeFiles& f) { f.fail_close(fresh, DosError::DiskWrite); },
       "   .. Done.\r\n260 user records written.\r\nClosing files: FAILED.\r\n", 260 * 360},
      {"chunks, disk full from the start", 50, [&](fake::FakeFiles& f) { f.fail_write(fresh, DosError::DiskWrite, 0); },
       "   FAILED.\r\n", unchecked},
      {"chunks, disk full in the last chunk", 50,
       [&](fake::FakeFiles& f) { f.fail_write(fresh, DosError::DiskWrite, 255 * 360); }, "   ..FAILED.\r\n", 255 * 360},
      {"chunks, read fault at record 201 of the second pass", 50,
       [&](fake::FakeFiles& f) { f.fail_read(sys, DosError::DiskRead, 260 * 360 + 200 * 360); }, "   ..FAILED.\r\n", 200 * 360},
      {"chunks, INF.$$$ fails to close", 50, [&](fake::FakeFiles& f) { f.fail_close(fresh, DosError::DiskWrite); },
       "   .. Done.\r\n260 user records written.\r\nClosing files: FAILED.\r\n", 260 * 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(list);
    c.fault(bbs.os.files);
    // One record per read.
    EXPECT_EQ(bbs.run("13", {.read_records = 1, .write_records = c.write_records}), 5);
    auto out = bbs.report();
    // The text searched for is 38 characters long with its line end, so the comparison starts at
    // the three blanks before the marks.
    EXPECT_EQ(out.substr(out.find("Writing out the sorted user records:\r\n") + 38), c.after_marks + "ERROR 5: Can't close files.\r\n");
    EXPECT_TRUE(bbs.file("INF.SYS") == list);
    EXPECT_FALSE(bbs.has("INF.OLD"));
    if (c.left == unchecked) continue;
    // One chunk goes out in order, so INF.$$$ must be exactly the first `left` bytes of the sorted
    // list. With several chunks only the bytes up to `left` are compared and more may follow.
    if (c.write_records > 260) {
      EXPECT_TRUE(bbs.file("INF.$$$") == sorted.substr(0, c.left));
    } else {
      EXPECT_TRUE(bbs.file("INF.$$$").substr(0, c.left) == sorted.substr(0, c.left));
    }
  }
}

// The last step of a run: INF.BAK goes, INF.OLD becomes INF.BAK, the current list also gets the
// name INF.OLD, and INF.$$$ takes the name INF.SYS. Where links are refused, INF.SYS is renamed to
// INF.OLD first and INF.$$$ after it. Each case breaks one step, or two, and checks the contents
// under all four names.
TEST(Weedout, Rotation) {
  const std::string dir = "C:\\FBB\\SYSTEM\\";
  struct Case {
    const char* name;
    // Which of the two older copies exist before the run.
    bool old, bak;
    std::function<void(fake::FakeFiles&)> fault;
    int code;
    std::string ending;  // the report from "Closing files:" on
    std::vector<std::string> left;  // INF.SYS, INF.OLD, INF.BAK, INF.$$$: "new", "sys", "old", "bak" or ""
  };
  const std::string not_renamed = "Closing files: OK.\r\nRenaming files: FAILED.\r\nERROR 8: Can't rename files.\r\n";
  const std::string written = up_to_reading + statistics(2, 0, 0) + " Done.\r\n2 user records written.\r\n";
  // When a step fails the current list is still found as INF.SYS and the new one stays in INF.$$$.
  // A failed replacement leaves the old list under two names, INF.SYS and INF.OLD, because the
  // link was already made. Without links INF.SYS has been renamed away by then, so it has to be
  // named back and INF.OLD is gone again. The directory faults come after the names have changed,
  // so there the new list is in place although the code is 8.
  const Case cases[] = {
      {"neither INF.OLD nor INF.BAK", false, false, nullptr, 0, finish_ok, {"new", "sys", "", ""}},
      {"both", true, true, nullptr, 0, finish_ok, {"new", "sys", "old", ""}},
      {"no links: the plain renames", true, false,
       [&](fake::FakeFiles& f) { f.fail_link(dir + "INF.SYS", DosError::AccessDenied); }, 0, finish_ok, {"new", "sys", "old", ""}},
      {"INF.BAK cannot be erased", true, true,
       [&](fake::FakeFiles& f) { f.fail_erase(dir + "INF.BAK", DosError::AccessDenied); }, 8, not_renamed, {"sys", "old", "bak", "new"}},
      {"INF.OLD cannot be renamed", true, false,
       [&](fake::FakeFiles& f) { f.fail_rename(dir + "INF.OLD", DosError::AccessDenied); }, 8, not_renamed, {"sys", "old", "", "new"}},
      {"INF.$$$ cannot replace INF.SYS", false, false,
       [&](fake::FakeFiles& f) { f.fail_replace(dir + "INF.$$$", DosError::AccessDenied); }, 8, not_renamed, {"sys", "sys", "", "new"}},
      {"no links, and INF.$$$ cannot be renamed: INF.SYS put back", false, false,
       [&](fake::FakeFiles& f) {
         f.fail_link(dir + "INF.SYS", DosError::AccessDenied);
         f.fail_rename(dir + "INF.$$$", DosError::AccessDenied);
       },
       8, not_renamed, {"sys", "", "", "new"}},
      // The names are all in place, but the directory may not keep them: reported, never "Finished.".
      {"INF.SYS's directory entry not durable", true, false,
       [&](fake::FakeFiles& f) { f.fail_directory_sync(dir + "INF.SYS"); }, 8, not_renamed, {"new", "sys", "old", ""}},
      {"INF.OLD's directory entry not durable", false, false,
       [&](fake::FakeFiles& f) { f.fail_directory_sync(dir + "INF.OLD"); }, 8, not_renamed, {"new", "sys", "", ""}},
      {"no links, and INF.SYS's entry not durable", false, false,
       [&](fake::FakeFiles& f) {
         f.fail_link(dir + "INF.SYS", DosError::AccessDenied);
         f.fail_directory_sync(dir + "INF.SYS");
       },
       8, not_renamed, {"new", "sys", "", ""}},
  };
  // In falling order, so that the sorted list differs from it and the checks can tell "new" from
  // "sys".
  const std::string sys = record("B", cut_off) + record("A", cut_off);
  const std::map<std::string, std::string> bytes = {
      {"new", record("A", cut_off) + record("B", cut_off)}, {"sys", sys}, {"old", record("OLD", 1)}, {"bak", record("BAK", 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(sys);
    if (c.old) bbs.os.files.put(dir + "INF.OLD", bytes.at("old"));
    if (c.bak) bbs.os.files.put(dir + "INF.BAK", bytes.at("bak"));
    // An empty std::function, made from nullptr, counts as false and must not be called.
    if (c.fault) c.fault(bbs.os.files);
    EXPECT_EQ(bbs.run("13"), c.code);
    EXPECT_EQ(bbs.report(), written + c.ending);
    const char* names[] = {"INF.SYS", "INF.OLD", "INF.BAK", "INF.$$$"};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(names[i]);
      if (c.left[i].empty()) {
        EXPECT_FALSE(bbs.has(names[i]));
      } else {
        EXPECT_TRUE(bbs.file(names[i]) == bytes.at(c.left[i]));
      }
    }
  }
}


// A list of `n` FBB users in falling key order, every third one outdated and
// every seventh erased; `kept` gets the records the new list holds, sorted.
std::string fbb_list(const weedout_expected::FbbLayout& l, int n, std::string& kept) {
  std::string list;
  std::vector<std::string> stays;
  for (int i = n; i >= 1; --i) {
    char call[24];
    // The last two digits keep the call signs distinct for up to 100 users. The form, such as
    // PA6K36, has the digit and the length that a call sign needs when the layout is judged from
    // the records.
    std::snprintf(call, sizeof call, "PA%dK%02d", i % 10, i % 100);
    // One day before the cut-off for every third user, otherwise one hour later per user. The
    // number i is also the count of connections, so the records differ in more than the name.
    std::string r = fbb_user(l, call, i % 3 == 0 ? cut_off - 86400 : cut_off + 3600 * i, static_cast<std::uint32_t>(i));
    // Only the first byte is cleared and the rest of the record stays. User 21 is divisible by
    // both 3 and 7 and so counts as erased, not as outdated.
    if (i % 7 == 0) r[0] = '\0';
    list += r;
    if (i % 7 != 0 && i % 3 != 0) stays.push_back(r);
  }
  // Comparing whole records gives the order of the call signs, because they are distinct and all
  // upper case. There are no ties here, so the order read does not matter.
  std::sort(stays.begin(), stays.end());
  // What the caller had in `kept` is thrown away, so several calls may share one string and the
  // last call decides what it holds.
  kept.clear();
  for (auto& r : stays) kept += r;
  return list;
}

const std::string state_it =
    "Set FBB_WORD_SIZE=32 (DOS; 32-bit FBB: i386, armhf) or FBB_WORD_SIZE=64 (64-bit FBB: amd64, arm64). Nothing changed.\r\n";

// A view, not a copy: the string must stay alive and unchanged while the span is in use.
std::span<const std::byte> bytes_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(WeedoutLayout, TheContentTellsWhereTheLengthFitsBoth) {
  using weedout::Fit;
  std::string kept;
  std::string wide_a = fbb_list(wide, 36, kept);
  // A wide user with 65 connections: the byte there reads as the call "A" in the DOS framing.
  wide_a.replace(5 * 380, 380, fbb_user(wide, "ON4ABC", cut_off, 65));
  std::string fixtures;
  for (int i = 0; i < 19; ++i) fixtures += record(numbered(i), cut_off);
  // Users as FBB registers them, the third one by one of the two names it takes
  // for call signs that have no digit.
  auto with_fbb_name = [](const weedout_expected::FbbLayout& l, std::string_view name, bool entered) {
    std::string list;
    // 19 users in the DOS layout and 18 in the wide one, named PA3AA, PA3AB and so on, each with a
    // digit. The third is replaced by the name under test.
    for (std::size_t i = 0; i < 6840 / l.size; ++i) {
      std::string call = i == 2 ? std::string(name) : "PA3A" + std::string(1, static_cast<char>('A' + i));
      std::string r = fbb_user(l, call, cut_off + i, entered ? 0 : 7 + i, entered ? "" : "Jan");
      if (entered) r.replace(l.password, 6, 6, '\0');
      list += r;
    }
    return list;
  };
  auto telnet_ssid = [](const weedout_expected::FbbLayout& l) {
    std::string kept;
    std::string list = fbb_list(l, static_cast<int>(6840 / l.size), kept);
    // Byte 7 of the second record, the SSID byte, becomes 255, the highest value it can hold. It
    // must not rule the record out as a user.
    list[l.size + 7] = '\xFF';
    return list;
  };
  std::string random(6840, '\0');
  std::mt19937 rng(1);
  // A fixed seed, so the noise is the same bytes in each run.
  for (auto& c : random) c = static_cast<char>(rng());
  const std::pair<const char*, std::string> lists[] = {
      {"19 DOS users", fbb_list(dos, 19, kept)},
      {"38 DOS users, the first one erased", std::string(1, '\0') + fbb_list(dos, 38, kept).substr(1)},
      {"18 wide users", fbb_list(wide, 18, kept)},
      {"36 wide users, one with 65 connections", wide_a},
      {"19 made-up DOS records", fixtures},
      {"all erased", std::string(6840, '\0')},
      {"noise", random},
      {"19 DOS users, one of them WP", with_fbb_name(dos, "WP", false)},
      {"18 wide users, one of them SYSOP", with_fbb_name(wide, "SYSOP", false)},
      // Entered by the sysop, never connected, no name or password: read in the DOS
      // framing every record but the first starts on a 0 and looks erased.
      {"18 wide users never connected, one of them SYSOP", with_fbb_name(wide, "SYSOP", true)},
      {"18 wide users, one logged in as N1ABC-255", telnet_ssid(wide)},
      {"19 DOS users, one logged in as N1ABC-255", telnet_ssid(dos)},
  };
  // One answer per list above, in the same order. Either means that the records read as users in
  // both layouts and something else has to decide; Neither means that they do so in none.
  const Fit want[] = {Fit::Dos, Fit::Dos, Fit::Wide, Fit::Wide, Fit::Dos, Fit::Either, Fit::Neither,
                      Fit::Dos, Fit::Wide, Fit::Either, Fit::Wide, Fit::Dos};
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(lists[i].first);
    EXPECT_EQ(weedout::fit_by_content(bytes_of(lists[i].second)), want[i]);
  }

  // One record that no FBB writes is enough to rule a layout out.
  struct Case {
    const char* name;
    std::string user;
    bool could;
  };
  // `at` 0 means that no byte is changed, so byte 0 cannot be set this way. An erased record comes
  // from an empty call instead.
  auto dos_with = [](std::string_view call, std::uint64_t last, std::size_t at = 0, char byte = 0) {
    std::string r = fbb_user(dos, call, last);
    if (at) r[at] = byte;
    return r;
  };
  // A user needs a digit in an upper-case call of fitting length with zeros after it, or one of
  // the two names SYSOP and WP. The time must be 0 or not before 1980: 315532799 is the last
  // second of 1979. An erased record passes whatever its other bytes are, since nothing in it can
  // be relied on.
  const Case cases[] = {
      {"a call sign", dos_with("G4XYZ", cut_off), true},
      {"never connected", dos_with("G4XYZ", 0), true},
      {"erased, whatever follows", dos_with("", 5, 1, 'x'), true},
      {"no digit", dos_with("GXYZ", cut_off), false},
      {"SYSOP", dos_with("SYSOP", cut_off, 7, 15), true},
      {"WP", dos_with("WP", cut_off), true},
      {"SYSOP with more after its end", dos_with("SYSOPX", cut_off), false},
      {"lower case", dos_with("g4xyz", cut_off), false},
      {"too short", dos_with("G4", cut_off), false},
      {"seven characters, no end", dos_with("PA3ABCD", cut_off), false},
      {"SSID 99, as a telnet user may log in", dos_with("G4XYZ", cut_off, 7, 99), true},
      {"connected before 1980", dos_with("G4XYZ", 315532799), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weedout::could_be(bytes_of(c.user), host::user_record_32), c.could);
  }
  std::string high = fbb_user(wide, "G4XYZ", cut_off);
  // The unchanged record must pass first. Otherwise the four refusals below could have some other
  // cause than the one byte that each changes.
  EXPECT_TRUE(weedout::could_be(bytes_of(high), host::user_record_64));
  // The last bytes of four eight-byte numbers that lie side by side, stored low byte first. A 1
  // there makes the number 2^56 or more.
  for (std::size_t at : {79, 87, 95, 103}) {
    std::string r = high;
    r[at] = 1;  // an upper half that a count or time below 2^32 leaves 0
    EXPECT_FALSE(weedout::could_be(bytes_of(r), host::user_record_64)) << at;
  }
}

// Five records of 380 bytes are 1900 bytes, which is no multiple of 360, so the length alone
// settles the layout here and the fields are what is tested.
TEST(WeedoutLayout, WideListSortsPurgesAndRotates) {
  Bbs bbs;
  const std::string kept = fbb_user(wide, "PA3ABC", cut_off, 3);
  // 2^32 seconds and more: compared at 64 bits, so never out of date.
  const std::string late = fbb_user(wide, "ON4LTE", 0x100000005ull);
  // The connection count stands where the DOS list keeps the time: it must not count.
  const std::string gone = fbb_user(wide, "G0OLD", cut_off - 1, cut_off + 99);
  std::string dead = fbb_user(wide, "", cut_off);
  const std::string list = kept + gone + late + dead + fbb_user(wide, "", 0);
  bbs.list(list);
  ASSERT_EQ(bbs.run("13"), 0) << bbs.os.console.out;
  EXPECT_EQ(bbs.report(), up_to_reading + statistics(2, 1, 2) + " Done.\r\n2 user records written.\r\n" + finish_ok);
  EXPECT_TRUE(bbs.file("INF.SYS") == late + kept);
  EXPECT_TRUE(bbs.file("INF.OLD") == list);
}

// A DOS list that ends in a piece of a record 20 bytes long for each whole
// one has a length of 380-byte records: its records show what it is.
TEST(WeedoutLayout, ADosListCutShortToAWideLengthIsRefused) {
  // n records of 360 bytes and 20 * n bytes more make n * 380. The piece stays shorter than a
  // record up to 17; at 18 it would be a whole one, and the list would be a good DOS list of 19.
  for (int n : {1, 2, 17}) {
    SCOPED_TRACE(std::to_string(n) + " DOS users");
    std::string kept;
    std::string list = fbb_list(dos, n, kept);
    list += fbb_user(dos, "PA9END", cut_off).substr(0, 20 * n);
    Bbs bbs;
    bbs.list(list);
    EXPECT_EQ(bbs.run("13"), 10);
    auto out = bbs.report();
    EXPECT_EQ(out.substr(out.find("Opening current user list: ")),
              "Opening current user list: FAILED.\r\nERROR 10: Can't tell the record layout of C:\\FBB\\SYSTEM\\INF.SYS\r\n"
              "Its length fits 380-byte (64-bit FBB: amd64, arm64) records alone, but its records are 360-byte (DOS; "
              "32-bit FBB: i386, armhf) ones, the last one incomplete.\r\n" + state_it);
    // The refusal comes before any change. Not even the lock file remains, as the count of names
    // below shows.
    EXPECT_TRUE(bbs.file("INF.SYS") == list);
    EXPECT_EQ(bbs.os.files.names().size(), 2u);  // INIT.SRV and INF.SYS
  }
}

// Two ways through: records that tell the layout need no setting, and erased records, which do not
// tell, need one. The same 6840 zero bytes serve as 19 dead DOS records or 18 dead wide ones.
TEST(WeedoutLayout, ListsThatFitBothLayouts) {
  // The records that tell may come after a first block that does not.
  const std::string erased(6840, '\0');
  struct Told {
    const char* name;
    const weedout_expected::FbbLayout& layout;
    int users;
    bool erased_first;
  };
  const Told told[] = {{"19 DOS users", dos, 19, false},
                       {"38 DOS users", dos, 38, false},
                       {"18 wide users", wide, 18, false},
                       {"19 erased DOS records, then 19 DOS users", dos, 19, true},
                       {"18 erased wide records, then 18 wide users", wide, 18, true}};
  for (const auto& c : told) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    std::string kept;
    // The erased block leaves no trace in the new list, so `kept` is the expected result with or
    // without it.
    const std::string list = (c.erased_first ? erased : "") + fbb_list(c.layout, c.users, kept);
    bbs.list(list);
    ASSERT_EQ(bbs.run("13"), 0) << bbs.os.console.out;
    // The total shows which layout was taken, since the same bytes give a different count in the
    // other. Seven blanks and two digits fill the nine columns, and each list here has a two-digit
    // count.
    EXPECT_NE(bbs.report().find("       " + std::to_string(list.size() / c.layout.size) + " total user records processed."),
              std::string::npos);
    EXPECT_TRUE(bbs.file("INF.SYS") == kept);
  }

  // Where neither tells, the list is refused and no file is touched; a setting states it.
  const std::string opening = "Opening current user list: ";
  const std::string refused = opening + "FAILED.\r\nERROR 10: Can't tell the record layout of C:\\FBB\\SYSTEM\\INF.SYS\r\n";
  const std::string state = state_it;
  struct Case {
    const char* name;
    const char* word_size;  // FBB_WORD_SIZE
    const char* layout;     // WEEDOUT_LAYOUT
    int code;
    std::string report;  // from "Opening current user list: " on
    bool rewritten;      // INF.SYS is the new, empty list and INF.OLD the old one
  };
  // The number of dead records tells the layout that was used: 19 for 360-byte records and 18 for
  // 380-byte ones. No user is left, so the new list is empty.
  auto purged = [&](int dead) {
    return opening + "OK.\r\nReading and sorting the user records:\r\n   " + statistics(0, 0, dead) +
           " Done.\r\n0 user records written.\r\n" + finish_ok;
  };
  // Either variable alone can state the layout, one by word size and the other by record length,
  // and their values are not interchangeable: 64 is no length and 380 is no word size. With both
  // set they must agree, and a bad word size is refused even beside a good length.
  const Case cases[] = {
      {"not stated", nullptr, nullptr, 10,
       refused + "Its length fits 360-byte (DOS; 32-bit FBB: i386, armhf) and 380-byte (64-bit FBB: amd64, arm64) records "
                 "alike, and its records do not tell.\r\n" + state,
       false},
      {"empty settings", "", "", 10,
       refused + "Its length fits 360-byte (DOS; 32-bit FBB: i386, armhf) and 380-byte (64-bit FBB: amd64, arm64) records "
                 "alike, and its records do not tell.\r\n" + state,
       false},
      {"word size 32", "32", nullptr, 0, purged(19), true},
      {"word size 64", "64", nullptr, 0, purged(18), true},
      {"stated 380", nullptr, "380", 0, purged(18), true},
      {"stated 360", nullptr, "360", 0, purged(19), true},
      {"both, agreeing", "64", "380", 0, purged(18), true},
      {"an unknown layout", nullptr, "64", 10, refused + "WEEDOUT_LAYOUT must be 360 or 380, not \"64\".\r\n" + state, false},
      {"an unknown word size", "380", nullptr, 10, refused + "FBB_WORD_SIZE must be 32 or 64, not \"380\".\r\n" + state, false},
      {"an unknown word size beside a good layout", "16", "360", 10,
       refused + "FBB_WORD_SIZE must be 32 or 64, not \"16\".\r\n" + state, false},
      {"both, disagreeing", "32", "380", 10,
       refused + "FBB_WORD_SIZE=32 and WEEDOUT_LAYOUT=380 disagree.\r\n" + state, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(erased);
    // A null pointer leaves the variable unset, which is a different case from setting it to an
    // empty string.
    if (c.word_size) bbs.os.environment.vars["FBB_WORD_SIZE"] = c.word_size;
    if (c.layout) bbs.os.environment.vars["WEEDOUT_LAYOUT"] = c.layout;
    EXPECT_EQ(bbs.run("13"), c.code);
    auto out = bbs.report();
    EXPECT_EQ(out.substr(out.find(opening)), c.report);
    EXPECT_TRUE(bbs.file("INF.SYS") == (c.rewritten ? std::string() : erased));
    EXPECT_EQ(bbs.has("INF.OLD"), c.rewritten);
    // INIT.SRV and INF.SYS, and INF.OLD and the run's lock file INF.LCK
    EXPECT_EQ(bbs.os.files.names().size(), c.rewritten ? 4u : 2u);
  }

  // A read fault while the records are looked at: ERROR 3, nothing changed.
  Bbs bbs;
  std::string kept;
  const std::string list = fbb_list(wide, 18, kept);
  bbs.list(list);
  // Byte 1000 lies in the third wide record. The fault therefore comes while the layout is being
  // worked out, and FAILURE stands on the opening line, before the line about reading and sorting.
  bbs.os.files.fail_read("C:\\FBB\\SYSTEM\\INF.SYS", DosError::DiskRead, 1000);
  EXPECT_EQ(bbs.run("13"), 3);
  EXPECT_TRUE(bbs.report().ends_with(opening + "FAILURE.\r\nERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n"))
      << bbs.report();
  EXPECT_TRUE(bbs.file("INF.SYS") == list);
  EXPECT_FALSE(bbs.has("INF.$$$"));
}

// A setting only states what the records leave open: records that only the
// other layout reads as users refuse it, and nothing is changed.
TEST(WeedoutLayout, ASettingTheRecordsContradictIsRefused) {
  const std::string refused =
      "Opening current user list: FAILED.\r\nERROR 10: Can't tell the record layout of C:\\FBB\\SYSTEM\\INF.SYS\r\n";
  const std::string remove_it = "Its records tell the layout: remove the setting. Nothing changed.\r\n";
  const std::string as_32 = " states 360-byte (DOS; 32-bit FBB: i386, armhf) records, but its records are 380-byte (64-bit "
                            "FBB: amd64, arm64) ones.\r\n";
  const std::string as_64 = " states 380-byte (64-bit FBB: amd64, arm64) records, but its records are 360-byte (DOS; 32-bit "
                            "FBB: i386, armhf) ones.\r\n";
  std::string kept;
  // Both lists are 6840 bytes, so the length allows either setting and only the records speak
  // against it. What `kept` holds is not used in this test.
  const std::string wide_18 = fbb_list(wide, 18, kept), dos_19 = fbb_list(dos, 19, kept);
  // A DOS list cut to a length of 380-byte records.
  const std::string dos_cut = fbb_list(dos, 2, kept) + fbb_user(dos, "PA9END", cut_off).substr(0, 40);
  std::string noise(6840, '\0');
  std::mt19937 rng(7);
  for (auto& c : noise) c = static_cast<char>(rng());
  struct Case {
    const char* name;
    std::string list;
    const char* setting;
    const char* value;
    std::string refusal;  // empty: the stated layout is taken
  };
  // A setting is refused only when the records read as users in the other layout and not in the
  // stated one. Noise reads as users in neither, so it contradicts nothing and the run goes ahead
  // as stated.
  const Case cases[] = {
      {"18 wide users stated 32-bit", wide_18, "FBB_WORD_SIZE", "32", refused + "FBB_WORD_SIZE=32" + as_32 + remove_it},
      {"18 wide users stated 360", wide_18, "WEEDOUT_LAYOUT", "360", refused + "WEEDOUT_LAYOUT=360" + as_32 + remove_it},
      {"19 DOS users stated 64-bit", dos_19, "FBB_WORD_SIZE", "64", refused + "FBB_WORD_SIZE=64" + as_64 + remove_it},
      {"a DOS list cut short stated 64-bit", dos_cut, "FBB_WORD_SIZE", "64", refused + "FBB_WORD_SIZE=64" + as_64 + remove_it},
      {"records that neither layout reads, stated", noise, "FBB_WORD_SIZE", "32", ""},
      {"18 wide users stated 64-bit", wide_18, "FBB_WORD_SIZE", "64", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(c.list);
    bbs.os.environment.vars[c.setting] = c.value;
    const int code = bbs.run("13");
    if (c.refusal.empty()) {
      // These runs go through to the renames. What becomes of the noise depends on its bytes, so
      // only the code and the kept old list are checked.
      EXPECT_EQ(code, 0) << bbs.report();
      EXPECT_TRUE(bbs.has("INF.OLD"));
      continue;
    }
    EXPECT_EQ(code, 10);
    auto out = bbs.report();
    EXPECT_EQ(out.substr(out.find("Opening current user list: ")), c.refusal);
    EXPECT_TRUE(bbs.file("INF.SYS") == c.list);
    EXPECT_EQ(bbs.os.files.names().size(), 2u);  // INIT.SRV and INF.SYS
  }
}

// A length that fits no layout, or not the stated one, is a read fault with code 3 and a line that
// gives the cause. It is not the refusal with code 10, which is for lengths that do fit.
TEST(WeedoutLayout, AnIncompleteRecordIsNamedAsTheCause) {
  const std::string read_fault = "FAILURE.\r\nERROR 3: Read fault reading C:\\FBB\\SYSTEM\\INF.SYS\r\n";
  struct Case {
    const char* name;
    std::string list;
    const char* setting;
    std::string cause;
  };
  // 1901 is 5 * 380 + 1 and fits neither length, so both are named. 720 is 2 * 360 and would be a
  // good DOS list, but with 380 stated only that length and the setting are named.
  const Case cases[] = {
      {"five wide users and a byte", std::string(1900, '\0') + "x", nullptr,
       "Its length of 1901 bytes is no whole number of 360-byte (DOS; 32-bit FBB) or 380-byte (64-bit FBB) user records.\r\n"},
      {"two DOS users stated 380", fbb_user(dos, "G4XYZ", cut_off) + fbb_user(dos, "G4ABC", cut_off), "380",
       "Its length of 720 bytes is no whole number of 380-byte user records (WEEDOUT_LAYOUT=380).\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(c.list);
    if (c.setting) bbs.os.environment.vars["WEEDOUT_LAYOUT"] = c.setting;
    EXPECT_EQ(bbs.run("13"), 3);
    // The three blanks straight before FAILURE show that no progress mark was printed. The records
    // that are whole do not count here, unlike after a fault on the disk.
    EXPECT_TRUE(bbs.report().ends_with("   " + read_fault + c.cause)) << bbs.report();
    EXPECT_TRUE(bbs.file("INF.SYS") == c.list);
    EXPECT_FALSE(bbs.has("INF.$$$"));
  }
}

TEST(WeedoutLayout, WithoutInitSrvTheListIsInFbbsDataDirectory) {
  // The data directory has no trailing slash in the configuration, while the expected line shows
  // /fbb/var/ with one. Without it the name would become /fbb/varINF.SYS. A directory from
  // INIT.SRV gets no such help.
  const std::string conf = "config = /fbb/etc\ndata = /fbb/var\n";
  const std::string list = fbb_user(wide, "PA3ABC", cut_off);
  struct Case {
    const char* name;
    bool init_srv;
    DosError init_srv_fault;
    const char* fbbconf;  // FBBCONF, or none
    std::string locating;  // the line after "Locating user list: "
    std::string dir;
  };
  // INIT.SRV is used when it is there, and FBB's own configuration only when it is missing. An
  // INIT.SRV that exists and cannot be read ends the run with code 1, so the run does not go on to
  // work on a different list.
  const Case cases[] = {
      {"FBB's data directory", false, DosError::None, "/fbb/etc/fbb.conf", "/fbb/etc/fbb.conf: data = /fbb/var/ Found.", "/fbb/var/"},
      {"INIT.SRV first", true, DosError::None, "/fbb/etc/fbb.conf", "...... Found.", "C:\\FBB\\SYSTEM\\"},
      {"no FBB either", false, DosError::None, "/nowhere/fbb.conf", "FAILED.", ""},
      {"no FBB at the default place", false, DosError::None, nullptr, "FAILED.", ""},
      {"an INIT.SRV that cannot be read is not passed over", true, DosError::AccessDenied, "/fbb/etc/fbb.conf", "FAILED.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    if (!c.init_srv) (void)bbs.os.files.erase("INIT.SRV");
    if (c.init_srv_fault != DosError::None) bbs.os.files.fail_open("INIT.SRV", c.init_srv_fault);
    bbs.os.files.put("/fbb/etc/fbb.conf", conf);
    if (c.fbbconf) bbs.os.environment.vars["FBBCONF"] = c.fbbconf;
    bbs.os.files.put("/fbb/var/INF.SYS", list);
    // The list lies in both directories, so where INF.OLD turns up tells which of them was used.
    bbs.list(list);
    int code = bbs.run("13");
    auto out = bbs.report();
    EXPECT_NE(out.find("\r\nLocating user list: " + c.locating + "\r\n"), std::string::npos) << out;
    if (c.dir.empty()) {
      EXPECT_EQ(code, 1);
      EXPECT_TRUE(out.ends_with("FAILED.\r\nERROR 1: Configuration file missing.\r\n"));
      EXPECT_FALSE(bbs.os.files.has("/fbb/var/INF.OLD"));
    } else {
      EXPECT_EQ(code, 0) << out;
      EXPECT_TRUE(bbs.os.files.has(c.dir + "INF.OLD"));
    }
  }
}

// Any block the run asks for may be refused: each refusal ends the run with
// ERROR 9 before a file changes, whatever the list and whichever the block.
TEST(Weedout, EveryRefusedBlockIsErrorNine) {
  std::string upper, kept;
  // 37 and 300 have no common factor, so each number from 0 to 299 comes exactly once, in a
  // scattered order that makes the sort move records.
  for (int i = 0; i < 300; ++i) upper += record(numbered(i * 37 % 300), cut_off);
  std::string mixed = upper;
  mixed[100 * 360] = 'n';  // a lower-case call: the insertions are replayed
  const std::pair<const char*, std::string> lists[] = {
      {"upper case", upper}, {"mixed case", mixed}, {"wide, told by its records", fbb_list(wide, 18, kept)}};
  const weedout::Buffers buffers{.read_records = 7, .write_records = 100};
  for (const auto& [name, list] : lists) {
    // A run with nothing refused counts the blocks that this list needs. The inner loop then
    // refuses from each of them in turn, so it follows when the number of blocks changes.
    Bbs whole;
    whole.list(list);
    ASSERT_EQ(whole.run("13", buffers), 0) << name;
    // Keeps the loop from passing without testing much, as it would if the memory were taken past
    // the fake's count.
    ASSERT_GT(whole.os.memory.allocations, 3u) << name;
    for (std::size_t k = 0; k < whole.os.memory.allocations; ++k) {
      SCOPED_TRACE(std::string(name) + ", block " + std::to_string(k));
      Bbs bbs;
      bbs.list(list);
      bbs.os.memory.refuse_from = k;
      EXPECT_EQ(bbs.run("13", buffers), 9);
      EXPECT_TRUE(bbs.os.console.out.ends_with("FAILED.\r\nERROR 9: Not enough memory for the user list.\r\n"));
      EXPECT_TRUE(bbs.file("INF.SYS") == list);
      EXPECT_FALSE(bbs.has("INF.$$$"));
      EXPECT_FALSE(bbs.has("INF.OLD"));
    }
  }
}

// The purged users are named on standard error, once the new list is INF.SYS;
// a run that ends in an error purged nobody and names nobody.
TEST(WeedoutPurged, NamedOnceTheNewListIsInPlace) {
  // G0OLD's time is the last second of 15 March 1993. The last call has bytes that cannot be
  // printed, which the message must show as \x01 and \x7F. It is given its length and the time 0,
  // which is named as "never connected".
  const std::string list = record("PA3AAA", cut_off) + record("G0OLD", cut_off - 1) + record("", 5) +
                           record("ON4NEW", cut_off + 9) + record(std::string("\x01K1\x7F", 4), 0);
  // The numbers are places in the old list, from 1, with the erased record counted but not named.
  // The users are named in the order read: sorted, the one that begins with byte 1 would come
  // first.
  const std::vector<std::string> named = {"purged G0OLD, last connected 1993-03-15 (record 2)",
                                          "purged \\x01K1\\x7F, never connected (record 5)"};
  const std::string sys = "C:\\FBB\\SYSTEM\\INF.SYS", fresh = "C:\\FBB\\SYSTEM\\INF.$$$";
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> fault;
    int code;
    bool names;
  };
  const Case cases[] = {
      {"a whole run", [](fake::FakeFiles&) {}, 0, true},
      {"a full disk", [&](fake::FakeFiles& f) { f.fail_write(fresh, DosError::DiskWrite, 0); }, 5, false},
      {"INF.$$$ cannot take INF.SYS's name", [&](fake::FakeFiles& f) { f.fail_replace(fresh, DosError::AccessDenied); },
       8, false},
      {"INF.OLD cannot become INF.BAK", [&](fake::FakeFiles& f) {
         f.put("C:\\FBB\\SYSTEM\\INF.OLD", "old");
         f.fail_rename("C:\\FBB\\SYSTEM\\INF.OLD", DosError::AccessDenied);
       }, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(list);
    c.fault(bbs.os.files);
    (void)common::take_hints();
    // The hints were emptied just before because they are kept outside Bbs, and those of an
    // earlier run in this process would otherwise be counted for this one.
    EXPECT_EQ(bbs.run("13"), c.code);
    std::vector<std::string> purged;
    for (const auto& h : common::take_hints())
      if (h.starts_with("purged ")) purged.push_back(h);
    EXPECT_EQ(purged, c.names ? named : std::vector<std::string>{});
    // Whichever step failed, the outdated users are still in INF.SYS, so naming them as purged
    // would be untrue.
    if (!c.names) {
      EXPECT_TRUE(bbs.file("INF.SYS") == list);
    }
  }
}

// --dry-run reads and sorts the list, reports up to the statistics and whom
// it would purge, and writes, creates and renames nothing, even while
// another run holds the list.
TEST(WeedoutPurged, ADryRunNamesThemAndChangesNothing) {
  const std::string list = record("PA3AAA", cut_off) + record("G0OLD", cut_off - 1) + record("", 5);
  std::string stats = statistics(1, 1, 1);
  // The report stops after the statistics, where a real run would go on to open the new list file.
  stats = stats.substr(0, stats.find("Opening the new user list file"));
  const std::string want = up_to_reading + stats + "Would purge G0OLD, last connected 1993-03-15 (record 2)\r\n" +
                           "Dry run: nothing written, created or renamed.\r\n";
  // The option may stand before or after the weeks.
  for (const char* tail : {"--dry-run 13", "13 --dry-run"}) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(tail) + (held ? ", the list locked by another run" : ""));
      Bbs bbs;
      bbs.list(list);
      // A real run would end here with code 12. The dry run does not need the lock, and the two
      // names counted below show that it makes no lock file either.
      if (held) bbs.os.files.hold_lock("C:\\FBB\\SYSTEM\\INF.LCK");
      (void)common::take_hints();
      EXPECT_EQ(bbs.run(tail), 0);
      EXPECT_EQ(bbs.report(), want);
      EXPECT_TRUE(bbs.file("INF.SYS") == list);
      EXPECT_EQ(bbs.os.files.names().size(), 2u);  // INIT.SRV and INF.SYS
      // In a dry run the outdated users are named in the report itself, so no hint must be left
      // over for standard error to say it again.
      EXPECT_TRUE(common::take_hints().empty());
    }
  }
  // An option is no argument: without the weeks, the help.
  Bbs bbs;
  bbs.list(list);
  EXPECT_EQ(bbs.run("--dry-run"), 0);
  EXPECT_EQ(bbs.report(), help());
}

// --keep-flagged keeps an outdated user whom FBB flags as excluded from
// purging (E, 0x0001) or as sysop (S, 0x0008), in either layout; other flags
// do not, an erased record stays erased, and without it the date alone decides.
TEST(WeedoutPurged, KeepFlaggedKeepsSysopsAndTheExcluded) {
  for (const auto* l : {&dos, &wide}) {
    SCOPED_TRACE(l->size);
    auto user = [&](std::string_view call, std::uint32_t last, std::uint16_t flags) {
      std::string r = fbb_user(*l, call, last);
      // The flags are a two-byte number whose place depends on the layout, which is why both are
      // tried.
      weedout_expected::put_number(r, l->flags, 2, flags);
      return r;
    };
    // 0x0104 has two other bits set and neither of the two that protect, so that user goes. 0x0108
    // has the sysop bit beside another one, so the bit must be tested for and not the whole number
    // compared.
    const std::string old = user("PA1OLD", cut_off - 1, 0x0104), exc = user("PA2EXC", cut_off - 1, 0x0001),
                      sysop = user("PA3SYS", cut_off - 1, 0x0108), fresh = user("PA4NEW", cut_off, 0);
    // Both protecting bits are set, but the first byte is cleared: being erased comes before any
    // flag.
    std::string dead = user("PA5DED", cut_off - 1, 0x0009);
    dead[0] = '\0';
    const std::string list = sysop + old + fresh + dead + exc;
    for (bool keep : {true, false}) {
      SCOPED_TRACE(keep ? "--keep-flagged" : "by date alone");
      Bbs bbs;
      bbs.list(list);
      (void)common::take_hints();
      ASSERT_EQ(bbs.run(keep ? "--keep-flagged 13" : "13"), 0);
      // The sysop and the excluded user stand far apart in the old list and must come out in the
      // order of their call signs. Without the option only the user at the cut-off stays.
      EXPECT_TRUE(bbs.file("INF.SYS") == (keep ? exc + sysop + fresh : fresh));
      const auto out = bbs.report();
      EXPECT_NE(out.find(keep ? "        3 active" : "        1 active"), std::string::npos);
      EXPECT_NE(out.find(keep ? "        1 outdated" : "        3 outdated"), std::string::npos);
      EXPECT_NE(out.find("        1 dead"), std::string::npos);
      // One hint for each purged user: PA1OLD alone, or all three outdated ones. The erased record
      // has none.
      EXPECT_EQ(common::take_hints().size(), keep ? 1u : 3u);
    }
  }
}

// One run at a time: a second run refuses at once (it does not wait) and
// changes nothing; a lock file that cannot be made is ERROR 4; a new list
// whose name another program has taken is never renamed into place.
TEST(WeedoutLock, OneRunAtATime) {
  // Out of order and with one outdated user, so a run that went ahead in spite of the refusal
  // would change INF.SYS and name somebody.
  const std::string list = record("PA3BBB", cut_off) + record("PA3AAA", cut_off) + record("G0OLD", 1);
  const std::string dir = "C:\\FBB\\SYSTEM\\";
  const std::string opening = "Opening current user list: ";
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> set_up;
    int code;
    std::string report;  // from "Opening current user list: " on
  };
  // The lock is asked for while the list is being opened, so the first two cases end on that line.
  // The third is found out only at the renames, after the new list has been written, and so has
  // code 8.
  const Case cases[] = {
      {"another run holds the list", [&](fake::FakeFiles& f) { f.hold_lock(dir + "INF.LCK"); }, 12,
       opening + "FAILED.\r\nERROR 12: Another WEEDOUT is at work on this user list. Nothing changed.\r\n"},
      {"the lock file cannot be made", [&](fake::FakeFiles& f) { f.fail_lock(dir + "INF.LCK", DosError::AccessDenied); }, 4,
       opening + "FAILED.\r\nERROR 4: Can't create C:\\FBB\\SYSTEM\\INF.LCK\r\n"},
      {"INF.$$$ taken by another program", [&](fake::FakeFiles& f) { f.take_over(dir + "INF.$$$"); }, 8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs bbs;
    bbs.list(list);
    c.set_up(bbs.os.files);
    (void)common::take_hints();
    EXPECT_EQ(bbs.run("13"), c.code);
    auto out = bbs.report();
    // The empty text marks the case that gets as far as the renames; only the end of its report is
    // checked.
    if (!c.report.empty()) {
      EXPECT_EQ(out.substr(out.find(opening)), c.report);
    } else {
      EXPECT_TRUE(out.ends_with("Renaming files: FAILED.\r\nERROR 8: Can't rename files.\r\n")) << out;
    }
    EXPECT_TRUE(bbs.file("INF.SYS") == list);
    EXPECT_FALSE(bbs.has("INF.OLD"));
    const auto hints = common::take_hints();
    EXPECT_TRUE(std::none_of(hints.begin(), hints.end(), [](const std::string& h) { return h.starts_with("purged "); }));
  }
  // The lock is asked for without waiting, and the run lets it go.
  Bbs bbs;
  bbs.list(list);
  ASSERT_EQ(bbs.run("13"), 0);
  EXPECT_NE(std::find(bbs.os.files.log.begin(), bbs.os.files.log.end(), "lock " + dir + "INF.LCK 0"),
            bbs.os.files.log.end()) << "no lock asked for";
  // The lock file itself stays after a finished run. What is given back is the lock on it, so that
  // the next run can take it.
  EXPECT_FALSE(bbs.os.files.locked(dir + "INF.LCK"));
}

}  // namespace
