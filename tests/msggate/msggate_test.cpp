// MSGGATE in process: the table, the verdicts, the help and the error report.
#include <gtest/gtest.h>

#include <random>

#include "common/words.h"
#include "expected.h"
#include "msggate/msggate.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

using msggate_expected::help_bytes;

// Runs the filter in process on a fake platform that holds just this table, and returns its exit
// code. The default words make PA3ABC the sender and PE1XYZ the recipient, which is why those two
// calls fill the tables below. The check for silence sits here so that each verdict test makes it
// too; it is an EXPECT because an ASSERT can't be used in a function that returns a value.
int verdict(std::string_view table, std::string_view words = "MSG.TXT B PA3ABC PE1XYZ 12") {
  fake::FakePlatform os;
  os.files.put("MSGGATE.CFG", table);
  int code = os.run(msggate::run, msggate::frame, words);
  EXPECT_EQ(os.console.out, "") << "a verdict run writes nothing";
  return code;
}

TEST(Msggate, VerdictsFromTheTable) {
  struct Case {
    const char* name;
    std::string table;
    int expected;
  };
  // An expected 2 means either an archive or hold line that matched, or no match at all. The first
  // character of a line is its action letter even when it is a blank: " K PA3ABC" has a blank for
  // its letter and "K PA3ABC" for its call sign, which matches nobody. Blanks are skipped only in
  // front of the call sign, so a tab or a trailing blank stays part of it and spoils the match.
  const Case cases[] = {
      {"accept", "R PA3ABC\r\n", 0},
      {"kill", "K PA3ABC\r\n", 1},
      {"archive letter", "A PA3ABC\r\n", 2},
      {"hold goes out as archive", "H PA3ABC\r\n", 2},
      {"lower-case hold", "h PA3ABC\r\n", 2},
      {"lower-case kill", "k PA3ABC\r\n", 1},
      {"the last match wins", "R PA3ABC\r\nK PA3ABC\r\n", 1},
      {"a later hold overrides", "R PA3ABC\r\nH PA3ABC\r\n", 2},
      {"a non-matching line does not reset", "K PA3ABC\r\nR PB0ZZZ\r\n", 1},
      {"the recipient counts too", "K PE1XYZ\r\n", 1},
      {"sender then recipient, last wins", "K PA3ABC\r\nR PE1XYZ\r\n", 0},
      {"any number of blanks", "K      PA3ABC\r\n", 1},
      {"no blank at all", "KPA3ABC\r\n", 1},
      {"empty first line", "\r\nK PA3ABC\r\n", 1},
      {"blank before the letter", " K PA3ABC\r\n", 2},
      {"trailing blank does not match", "K PA3ABC \r\n", 2},
      {"tab is not a blank", "K\tPA3ABC\r\n", 2},
      {"lower-case entry", "k pa3abc\r\n", 1},
      {"ssid must match exactly", "K PA3ABC-1\r\n", 2},
      {"asterisk is literal", "K *\r\n", 2},
      {"empty table", "", 2},
      {"no match", "K PB0ZZZ\r\nR PC1AAA\r\n", 2},
      {"lf lines", "R PA3ABC\nK PA3ABC\n", 1},
      {"cr lines", "R PA3ABC\rK PA3ABC\r", 1},
      {"no final line end", "K PA3ABC", 1},
      {"ctrl-z ends the table", "R PA3ABC\r\n\x1aK PA3ABC\r\n", 0},
      {"letter only", "K\r\n", 2},
      {"blanks only", "K    \r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict(c.table), c.expected);
  }
}

TEST(Msggate, ArgumentsAreUpperCased) {
  EXPECT_EQ(verdict("K PA3ABC\r\n", "msg.txt b pa3abc pe1xyz"), 1);
  // An asterisk in the table matches a sender that is itself an asterisk, so it is compared like
  // any other character.
  EXPECT_EQ(verdict("K *\r\n", "msg.txt b * x"), 1);
}

TEST(Msggate, LongLinesAreCutTo255CallSignCharacters) {
  // The action letter is not counted: "K" and 255 letters make a line of 256 characters that is
  // kept whole.
  std::string call(255, 'A');
  EXPECT_EQ(verdict("K" + call + "\r\n", "m b " + call + " x"), 1);
  // The blanks count toward the 255: this call sign is cut to 254 letters.
  EXPECT_EQ(verdict("K " + call + "\r\n", "m b " + call + " x"), 2);
  // After the letter come one blank and 255 A's; the cut keeps the blank and 254 A's, which equal
  // this shortened sender.
  EXPECT_EQ(verdict("K " + call + "\r\n", "m b " + call.substr(1) + " x"), 1);
  // A longer line's call sign is cut to 255 and the rest skipped; the next line is its own.
  EXPECT_EQ(verdict("K" + call + "BBBB\r\nR X\r\n", "m b " + call + " y"), 1);
  // Now the R line matches the recipient and comes last, so 0 replaces the 1 of the line above. It
  // would stay 1 if skipping the BBBB had also swallowed the next line.
  EXPECT_EQ(verdict("K" + call + "BBBB\r\nR X\r\n", "m b " + call + " x"), 0);
}

// A recipient is held to 255 characters, exactly as a table line's call sign.
TEST(Msggate, RecipientsAtTheEdgeOf255Characters) {
  const std::string call(255, 'Q');
  struct Case {
    const char* name;
    std::string recipient;
    int expected;
  };
  // The extra Z differs from the Q's, so the 256-character case matches only if the recipient is
  // cut before it is compared.
  const Case cases[] = {
      {"exactly 255", call, 1},
      {"256 are cut to the 255", call + "Z", 1},
      {"254 are another call", call.substr(1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict("K" + call + "\r\n", "m b PA3ABC " + c.recipient), c.expected);
  }
}

TEST(Msggate, FewerThanFourWordsShowTheHelp) {
  // Three words are the edge case, one short of the recipient. No table is put in place, so trying
  // to open one would end in error 2 instead of 0.
  for (const char* words : {"", "MSG.TXT", "MSG.TXT B PA3ABC"}) {
    SCOPED_TRACE(words);
    fake::FakePlatform os;
    EXPECT_EQ(os.run(msggate::run, msggate::frame, words), 0);
    EXPECT_EQ(os.console.out, help_bytes);
    EXPECT_TRUE(os.files.log.empty()) << "the table is not opened";
  }
}

TEST(Msggate, FileFailuresEndWithTheRunTimeErrorReport) {
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> arrange;
    int code;
    const char* report;
  };
  const Case cases[] = {
      {"missing table", [](fake::FakeFiles&) {}, 2, "Runtime error 002 at 0003:0002.\r\n"},
      {"path not found", [](fake::FakeFiles& fs) { fs.fail_open("MSGGATE.CFG", DosError::PathNotFound); }, 3,
       "Runtime error 003 at 0003:0002.\r\n"},
      {"too many open files", [](fake::FakeFiles& fs) { fs.fail_open("MSGGATE.CFG", DosError::TooManyOpenFiles); },
       4, "Runtime error 004 at 0003:0002.\r\n"},
      {"access denied", [](fake::FakeFiles& fs) { fs.fail_open("MSGGATE.CFG", DosError::AccessDenied); }, 5,
       "Runtime error 005 at 0003:0002.\r\n"},
      {"read error",
       [](fake::FakeFiles& fs) {
         // The file has to exist here, or the run would stop at the open with error 2 and never
         // reach the read.
         fs.put("MSGGATE.CFG", "R PA3ABC\r\n");
         fs.fail_read("MSGGATE.CFG", DosError::DiskRead);
       },
       100, "Runtime error 100 at 0003:0003.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    c.arrange(os.files);
    EXPECT_EQ(os.run(msggate::run, msggate::frame, "MSG.TXT B PA3ABC PE1XYZ"), c.code);
    EXPECT_EQ(os.console.out, c.report);
  }
}

TEST(Msggate, AFailedHelpWriteIsReported) {
  fake::FakePlatform os;
  os.console.fail_after(10);
  EXPECT_EQ(os.run(msggate::run, msggate::frame, ""), 101);
}

TEST(Msggate, AnyBytesInTheTableAndWords) {
  std::string table;
  // 37 is odd, so i * 37 modulo 256 passes through all 256 byte values in every 256 steps. Value
  // 26, Ctrl-Z, is replaced because it would end the table before the lines added below.
  for (int i = 0; i < 2000; ++i) table.push_back(static_cast<char>((i * 37) % 256 == 26 ? 'x' : (i * 37) % 256));
  table += "\r\nK \x80\xff\x01Z\r\n";
  EXPECT_EQ(verdict(table, "m b x \x80\xff!z"), 2);  // a control byte splits the word
  // This line differs from the one before it by '!' in place of \x01, and that alone turns the 2
  // into a 1. The bytes from 0x80 up must compare unchanged, while z still matches Z.
  table += "K \x80\xff!Z\r\n";
  EXPECT_EQ(verdict(table, "m b x \x80\xff!z"), 1);
}

// The table's rule read plainly, a byte at a time: the lines as DOS ends them,
// cut to the action letter and 255 characters; the last whose call sign,
// without its leading blanks and upper-cased, is the sender or the recipient.
int model_verdict(std::string_view table, std::string_view sender, std::string_view recipient) {
  // Without a Ctrl-Z, find gives npos and substr keeps the whole table.
  table = table.substr(0, table.find('\x1a'));
  const std::string source = common::upper(sender.substr(0, 255));
  const std::string target = common::upper(recipient.substr(0, 255));
  int verdict = 2;
  std::size_t i = 0;
  while (i < table.size()) {
    std::string line;
    // The index runs on to the line end even when the line is full at 256 characters, the letter
    // and 255 more. Stopping there would make the rest look like a new line.
    for (; i < table.size() && table[i] != '\r' && table[i] != '\n'; ++i)
      if (line.size() < 256) line += table[i];
    // Steps over one line end: a CR takes a directly following LF with it, while an LF stands
    // alone. CR LF is thus one end, but LF CR is two with an empty line between them.
    if (i < table.size() && table[i++] == '\r' && i < table.size() && table[i] == '\n') ++i;
    // An empty line has no action letter, and substr(1) on it below would throw.
    if (line.empty()) continue;
    std::size_t first = 1;
    while (first < line.size() && line[first] == ' ') ++first;
    const std::string user = common::upper(std::string_view(line).substr(first));
    // A line for somebody else leaves the verdict of an earlier match standing.
    if (user != source && user != target) continue;
    const char action = common::upper(line[0]);
    verdict = action == 'K' ? 1 : action == 'R' ? 0 : 2;
  }
  return verdict;
}

TEST(Msggate, AgreesWithThePlainRuleOnRandomTables) {
  // Tables of lines naming the calls in any case, with blanks, line ends of
  // every kind, Ctrl-Z, lines cut at 255 with the call at the very edge, and
  // calls that differ from the wanted ones only at the end or in length;
  // some tables run past the reader's 64 KiB buffer.
  std::mt19937 random(5);
  auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
  // Lower-cases about half of the capitals; the call must still match, as both sides are
  // upper-cased before they are compared.
  auto any_case = [&](std::string call) {
    for (char& c : call)
      if (random() % 2 == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return call;
  };
  for (int round = 0; round < 300; ++round) {
    auto make_call = [&] {
      std::string call;
      // One call in eight is 250 to 259 characters long, on either side of the 255 limit; the
      // others have 1 to 6. The letters drawn contain no blank, so a call stays one word on the
      // command line.
      const std::size_t size = random() % 8 == 0 ? 250 + random() % 10 : 1 + random() % 6;
      while (call.size() < size) call += pick("AaBb1\x80\xff*");
      return call;
    };
    const std::string sender = make_call(), recipient = random() % 4 == 0 ? sender : make_call();
    const std::string wanted[] = {common::upper(sender), common::upper(recipient)};
    std::string table;
    // Rounds 0, 20, 40 and so on build at least 70000 bytes, more than the 65536 of the buffer.
    const std::size_t size = round % 20 == 0 ? 70000 + random() % 1000 : random() % 400;
    while (table.size() < size) {
      table += pick("KRHAkrx \r\n");
      // One time in four there are up to 259 blanks, which can push the call partly or wholly past
      // the cut.
      table.append(random() % 4 == 0 ? random() % 260 : random() % 3, ' ');
      // A wanted call is first shortened to 255, since a longer one could not match in full from a
      // table line.
      std::string call = random() % 3 == 0 ? make_call() : any_case(wanted[random() % 2].substr(0, 255));
      if (random() % 4 == 0) call.back() = pick("AaBb1 \r");
      if (random() % 6 == 0) call += pick("Aa ");
      table += call;
      // Takes one or two characters from offset 0 to 7 of this ten-character string. That yields a
      // lone CR or LF, CR LF, LF CR, or a doubled CR or LF.
      table += std::string_view("\r\n\r\n\r\n\n\r\r\r").substr(random() % 8, 1 + random() % 2);
    }
    if (random() % 10 == 0) table.insert(random() % (table.size() + 1), 1, '\x1a');
    SCOPED_TRACE(testing::Message() << "round " << round << ", sender " << sender << ", recipient " << recipient);
    // The seed is fixed, so a failing round comes back on the next run with the same table. ASSERT
    // stops at the first one.
    ASSERT_EQ(verdict(table, "m b " + sender + " " + recipient), model_verdict(table, sender, recipient));
  }
}

}  // namespace
