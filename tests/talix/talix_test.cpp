// TALIX in process: parameters, the frame, the searches, the entries, help and failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expected.h"
#include "support/fake_platform.h"
#include "talix/call_list.h"
#include "talix/commands.h"
#include "talix/host_params.h"
#include "talix/talix.h"

namespace {

using common::DosError;

// A call-list line in its columns: call 1-7, name 8-19, town 20-35, locator
// 36-39, BBS 41-44, address 46-50, node 53-56, info from 58.
std::string row(std::string call, std::string name, std::string town, std::string loc, std::string bbs,
                std::string ip, std::string node, std::string info) {
  // resize cuts as well as pads, so a field that is too long loses its end and the columns after
  // it stay in place. The info is added unpadded, so a row ends where its info ends.
  auto pad = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  return pad(call, 7) + pad(name, 12) + pad(town, 16) + pad(loc, 4) + " " + pad(bbs, 4) + " " + pad(ip, 5) + "  " +
         pad(node, 4) + " " + info;
}

// The three rows overlap on purpose of the searches: PA3ABC stands in the call column here and in
// klm's info, and "Jan" is also the start of klm's "Jannie". A change to one row can change which
// entries another search finds.
const std::string abc = row("PA3ABC", "Jan", "Amsterdam", "21FW", "BBSX", "12.34", "ABCD", "Hallo daar");
const std::string xyz = row("PE1XYZ", "-", "-", "-", "-", "-", " ", "-");
const std::string klm = row("PD0KLM", "Jannie", "Zaandam", "22AB", "GVBA", "1.2", "PA3A", "werkt met PA3ABC");
// This is put together at start-up, so it must stay below the rows it joins: objects in one source
// file are initialised in the order they are defined. The date stands behind one leading blank,
// which V drops when it shows the date.
const std::string list = " 15-06-1994\r\n" + abc + "\r\n" + xyz + "\r\n" + klm + "\r\n";
// The layout covers the section rules: text before the first header, which is not shown, the
// general section under "@*" with a blank line inside it, an empty section N, and a last line
// without a line end.
const std::string cfg = "voorwoord\r\n@* algemeen\r\nAlgemene hulp\r\n\r\n@C\r\nHulp bij C\r\n@N\r\n@L\r\nL regel";

using talix_expected::abc_long;
const std::string xyz_long =
    "\r\nCall : PE1XYZ Naam: Ikke opgevenAdresse: Ikke opgeven\r\n"
    "@bbs : Unknow                   Lokator: ??????\r\n"
    "IpAdr: Uknown                   Node   : Unknow\r\n"
    "Info : \r\n\r\n";
// The entry printed for klm. The list holds only "22AB", "GVBA", "1.2" and "PA3A"; the leads JO,
// NL, 27.137. and NL are added when the entry is written. Fields keep their column padding, so
// "Jannie" is followed by six blanks to fill its twelve columns.
const std::string klm_long =
    "\r\nCall : PD0KLM Naam: Jannie      Adresse: Zaandam         \r\n"
    "@bbs : NLGVBA                   Lokator: JO22AB\r\n"
    "IpAdr: 27.137.1.2              Node   : NLPA3A\r\n"
    "Info : werkt met PA3ABC\r\n\r\n";
const std::string prompt = talix_expected::prompt("PA3ABC");

// What one run leaves behind: everything it wrote to the console, and its exit code.
struct Reply {
  std::string out;
  int code;
};

// Runs the whole program once on a fresh fake platform, so no file or output is carried from one
// call to the next. Both files are always put there, since a run without either ends before it
// looks at the command; a test that needs a missing or failing file sets up its own platform.
Reply talk(std::string_view words, const std::string& txt = list, const std::string& help = cfg) {
  fake::FakePlatform os;
  os.files.put("TALIX.TXT", txt);
  os.files.put("TALIX.CFG", help);
  int code = os.run(talix::run, talix::frame, words);
  return {os.console.out, code};
}

// FBB's four words for a later line of the visit, then the user's line.
std::string line(std::string_view user) { return "PA3ABC-1 1 0 3 " + std::string(user); }

// The form chooses how many words are read and where they go. With form 2 the fourth word lands in
// number5 and number4 stays 0; with form 1 words four, five and six fill number4, number5 and
// number6.
TEST(HostParams, BothFormsAndBadNumbers) {
  struct Case {
    const char* name;
    int form;
    const char* words;
    talix::HostParams want;
  };
  // Builds the expected record in the order call, SSID, step, number3, number4, number5, fixed
  // count, number6. The arguments are plain ints, so the table gives the values as they are after
  // narrowing.
  auto p = [](std::string_view call, int ssid, int step, int n3, int n4, int n5, int fixed, int n6) {
    talix::HostParams h;
    h.user_call = call;
    h.ssid = static_cast<std::int16_t>(ssid);
    h.step = static_cast<std::uint8_t>(step);
    h.number3 = static_cast<std::int16_t>(n3);
    h.number4 = static_cast<std::int16_t>(n4);
    h.number5 = static_cast<std::int16_t>(n5);
    h.fixed_count = static_cast<std::int16_t>(fixed);
    h.number6 = static_cast<std::uint8_t>(n6);
    return h;
  };
  // Numbers too big for their field keep the low bits: 260 in an 8-bit field is 260 - 256 = 4,
  // $1FF is 511 and leaves 255, and 70000 in a 16-bit field is 70000 - 65536 = 4464. In "A-B-3"
  // the call ends at the first hyphen, and the rest, "B-3", is no number and reads as 0.
  const Case cases[] = {
      {"four words", 2, "PA3ABC-7 3 12 40 C X", p("PA3ABC", 7, 3, 12, 0, 40, 4, 0)},
      {"six words", 1, "PA3ABC-7 3 12 40 50 260", p("PA3ABC", 7, 3, 12, 40, 50, 6, 4)},
      {"other forms stop after word 3", 3, "PA3ABC-7 3 12 40 50 60", p("PA3ABC", 7, 3, 12, 0, 0, 0, 0)},
      {"call cut to six", 2, "PA3ABCDEF-2 1", p("PA3ABC", 2, 1, 0, 0, 0, 4, 0)},
      {"no hyphen: empty call, the word read as SSID", 2, "12 1", p("", 12, 1, 0, 0, 0, 4, 0)},
      {"first hyphen only", 2, "A-B-3 1", p("A", 0, 1, 0, 0, 0, 4, 0)},
      {"step keeps its low 8 bits", 2, "X-0 256", p("X", 0, 0, 0, 0, 0, 4, 0)},
      {"negative step", 2, "X-0 -1", p("X", 0, 255, 0, 0, 0, 4, 0)},
      {"hex and 16-bit truncation", 2, "X-$10 $1FF 70000", p("X", 16, 255, 4464, 0, 0, 4, 0)},
      {"not numbers are 0", 2, "X-a1 one 2x", p("X", 0, 0, 0, 0, 0, 4, 0)},
      {"nothing at all", 2, "", p("", 0, 0, 0, 0, 0, 4, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = talix::get_host_params(c.form, common::CommandTail(c.words));
    EXPECT_EQ(got.user_call.view(), c.want.user_call.view());
    EXPECT_EQ(got.ssid, c.want.ssid);
    EXPECT_EQ(got.step, c.want.step);
    EXPECT_EQ(got.number3, c.want.number3);
    EXPECT_EQ(got.number4, c.want.number4);
    EXPECT_EQ(got.number5, c.want.number5);
    EXPECT_EQ(got.fixed_count, c.want.fixed_count);
    EXPECT_EQ(got.number6, c.want.number6);
  }
}

TEST(CmdText, SingleBlanksAndTheCut) {
  // The host's four words are dropped, each run of blanks or tabs between the user's words becomes
  // one blank, and the closing CR goes. The letters keep their case here.
  EXPECT_EQ(talix::cmd_text_of(common::CommandTail("A-1 1 0 0   n   jan\t  piet\r")).view(), "n jan piet");
  EXPECT_EQ(talix::cmd_text_of(common::CommandTail("A-1 1 0 0 \r")).view(), "");
  EXPECT_EQ(talix::cmd_text_of(common::CommandTail("A-1 1 0 0")).view(), "");
  // A line past 255 is cut there, and then loses its last character too.
  std::string words = "A-1 1 0 0 N " + std::string(300, 'x');
  // The 255 are counted from the user's first word, not from the start of the tail. "N " and 253 x
  // make 255, and the lost last character leaves 252 x.
  EXPECT_EQ(talix::cmd_text_of(common::CommandTail(words)).view(), "N " + std::string(252, 'x'));
}

// The exit code tells how the run ended: 1 after a prompt, 2 after B, which writes nothing, and 0
// after F. A first run gives greeting and prompt and does not act on the user's words, so even F
// ends with 1 there.
TEST(Frame, GreetingPromptAndExitCodes) {
  const std::string greeting = talix_expected::greeting("PA3ABC");
  struct Case {
    const char* name;
    std::string words;
    std::string out;
    int code;
  };
  // The step cases show that the frame cannot go by the 8-bit step of HostParams: 256 and $200
  // (512) are both 0 in that field, yet both must count as later runs. A word such as "x" does
  // read as 0 and so starts a visit.
  const Case cases[] = {
      {"first run", "PA3ABC-1 0 0 0", greeting + prompt, 1},
      {"first run ignores the user's words", "PA3ABC-1 0 0 0 F", greeting + prompt, 1},
      // FBB counts a visit's lines past 255: only a step of 0 starts a visit.
      {"step 256 is a later run", "PA3ABC-1 256 0 0 Z", prompt, 1},
      {"step 512 in hex is a later run", "PA3ABC-1 $200 0 0 B", "", 2},
      {"a step that is no number starts a visit", "PA3ABC-1 x 0 0 B", greeting + prompt, 1},
      {"no parameters at all",
       "",
       "\r\nHallo   OM welkom bij TALIX Calllijst\r\nType ?(enter) geeft u een helpscherm te zien.    \r\n\r\n"
       "\r\nTALIX Lijst: (.A,B,C,F,L,N,@,V,?. )  OK  >\r\n",
       1},
      {"call cut to six in the prompt", "PA3ABCDE-1 1 0 0 Z", prompt, 1},
      {"no hyphen: two blanks before >", "PA3ABC 1 0 0 Z", "\r\nTALIX Lijst: (.A,B,C,F,L,N,@,V,?. )  OK  >\r\n", 1},
      {"empty line", line(""), "***  Oeps..?\r\n" + prompt, 1},
      {"FBB's lone CR word", line("\r"), "***  Oeps..?\r\n" + prompt, 1},
      {"unknown letter", line("x jan"), prompt, 1},
      {"unknown byte", line("\xE9"), prompt, 1},
      {"B", line("B"), "", 2},
      {"b with argument", line("b doei"), "", 2},
      {"F with argument", line("f weg nu\r"), "Yodie  PA3ABC  U bent terug in de BBS.\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = talk(c.words);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, c.code);
  }
}

// Both files are checked before the greeting and before the command. That is why V and B, which
// otherwise end with 1 and 2, give the same message and code 0 here as a first run does.
TEST(Frame, MissingFiles) {
  using talix_expected::no_help;
  using talix_expected::no_list;
  struct Case {
    const char* name;
    bool list, help;
    std::function<void(fake::FakeFiles&)> fault;
    std::string out;
  };
  // The list is checked first, so its message wins when both files are gone. A file counts as
  // missing when it cannot be opened, and also when it opens but fails to close.
  const Case cases[] = {
      {"both missing: only the list is named", false, false, nullptr, no_list},
      {"list missing", false, true, nullptr, no_list},
      {"help missing", true, false, nullptr, no_help},
      {"list unreadable", true, true, [](fake::FakeFiles& fs) { fs.fail_open("TALIX.TXT", DosError::AccessDenied); },
       no_list},
      {"help fails to close", true, true, [](fake::FakeFiles& fs) { fs.fail_close("TALIX.CFG", DosError::FileNotOpen); },
       no_help},
  };
  for (const auto& c : cases) {
    for (const char* words : {"PA3ABC-1 0 0 0", "PA3ABC-1 1 0 0 V", "PA3ABC-1 1 0 0 B"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + words);
      fake::FakePlatform os;
      // The names are put in lower case here, while talk uses upper case. The rows with one file
      // missing work only if the lookup ignores case: otherwise "help missing" would report the
      // list.
      if (c.list) os.files.put("talix.txt", list);
      if (c.help) os.files.put("talix.cfg", cfg);
      // An empty std::function tests as false; calling it would throw, so rows with nullptr skip
      // this.
      if (c.fault) c.fault(os.files);
      EXPECT_EQ(os.run(talix::run, talix::frame, words), 0);
      EXPECT_EQ(os.console.out, c.out);
    }
  }
}

TEST(Commands, UsageTextsAndTheBadCallLine) {
  struct Case {
    const char* user;
    const char* out;
  };
  // A letter alone and a letter with its argument stuck to it have separate texts for N, A, L and
  // @, some of which differ only in the points and blanks at the end. Keep those exactly. For C,
  // "cX" still counts as the short form. The unknown-call line names the user's own call from the
  // host's words, not the key that was typed.
  const Case cases[] = {
      {"C", "*** Oeps foutje, voor Call info type.   C PA3ABC"},
      {"cX", "*** Oeps foutje, voor Call info type.   C PA3ABC"},
      {"CPA3ABC", "*** Oeps foutje, type :   C PA3ABC"},
      {"N", "*** Oeps foutje, type : N voornaam. "},
      {"njan", "*** Oeps foutje, type : N voornaam."},
      {"A", "*** Oeps foutje type: A Woonplaats."},
      {"AAmsterdam", "*** Oeps foutje type: A Woonplaats"},
      {"L", "*** Oeps foutje, type: L JO21FW .  "},
      {"LJO21FW", "*** Oeps foutje, type: L JO21FW . "},
      {"@", "*** Oeps foutje, type : @ NLBBSX . "},
      {"@NLBBSX", "*** Verkeert CMD, type : @ NLBBSX "},
      {"C 3ABC", "*** PA3ABC Oeps da's een onbekende call .  ."},
      {"C P3ABC", "*** PA3ABC Oeps da's een onbekende call .  ."},
      {"C PAXYZ", "*** PA3ABC Oeps da's een onbekende call .  ."},
      {"C PA", "*** PA3ABC Oeps da's een onbekende call .  ."},
      {"C PA3 ABC", nullptr},  // a call sign: searched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto r = talk(line(c.user));
    // A null text marks a key that passes the call check. The search then answers, so only the
    // absence of the usage and bad-call texts is checked.
    if (c.out == nullptr) {
      EXPECT_EQ(r.out.find("Oeps"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, std::string(c.out) + "\r\n" + prompt);
    }
    EXPECT_EQ(r.code, 1);
  }
}

// is_call takes the whole command, with its letter. After "C" and a blank it wants two letters and
// then a digit in the third or fourth place of the key: PA3 and PAX3 pass, PAXY3 has its digit in
// the fifth place and fails, and P2ABC has only one letter before it.
TEST(Commands, IsCall) {
  struct Case {
    const char* text;
    bool want;
  };
  const Case cases[] = {
      {"C PA3ABC", true}, {"c pa3abc", true}, {"C PAX3", true},  {"C PA3", true},   {"C PAXY3", false},
      {"C PA", false},    {"C 2ABC", false},  {"C P2ABC", false}, {"CXPA3ABC", false}, {"C P@3", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(talix::is_call(c.text), c.want);
  }
}

TEST(Search, WindowsCaseAndOrder) {
  // The key follows this text as it was searched for, in the user's own case, and then the closing
  // quote.
  const std::string not_found = "*** Onbekend. \"";
  struct Case {
    const char* user;
    std::string out;
  };
  // N, A, L and @ look only in their own columns, so "hallo", which stands in abc's info, is not
  // found as a name. A key matches as part of a field, in any case, and matches come out in file
  // order. L and @ take off a two-letter lead: "JO21FW" becomes "21FW", and "JO" leaves an empty
  // key, which finds nothing. "15-06" fills columns 2 to 6 of the date line, before the name
  // column 8. @ prints one short line per match, not the whole entry.
  const Case cases[] = {
      // A call anywhere in the line: PA3ABC is also in PD0KLM's info.
      {"C pa3abc", abc_long + klm_long},
      {"C PA3A", abc_long + klm_long},
      {"N jan", abc_long + klm_long},
      {"N JANNIE", klm_long},
      {"N hallo", not_found + "hallo\"\r\n"},
      {"A zaandam", klm_long},
      {"A Amsterdam zuid", not_found + "Amsterdam zuid\"\r\n"},
      {"L JO21FW", abc_long},
      {"L 21fw", abc_long},
      {"l jo21fw", abc_long},
      {"L JO", not_found + "\"\r\n"},
      {"L X", not_found + "\"\r\n"},
      {"@ NLBBSX", "Call : PA3ABC Naam: Jan          Adresse: Amsterdam       \r\n"},
      {"@ gvba", "Call : PD0KLM Naam: Jannie       Adresse: Zaandam         \r\n"},  // the key is "ba"
      {"@ gvbx", not_found + "bx\"\r\n"},
      {"@ nlgvba", "Call : PD0KLM Naam: Jannie       Adresse: Zaandam         \r\n"},
      {"@ NL", not_found + "\"\r\n"},
      {"N 15-06", not_found + "15-06\"\r\n"},
      {"C XX9XX", not_found + "XX9XX\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto r = talk(line(c.user));
    EXPECT_EQ(r.out, c.out + prompt);
    EXPECT_EQ(r.code, 1);
  }
}

TEST(Search, ColumnEdges) {
  // "Oosterhout-Nieuw" fills all 16 town columns; the A window stops at column 34.
  const std::string town = row("PA1AA", "Piet", "Oosterhout-Nieuw", "10AA", "BBSY", "-", " ", "-");
  // With x in column 1 the date line splits like an entry: "x15-06-" is the call and "1994", from
  // column 8, the name. The line ends there, so the name is printed without padding and the town
  // is empty.
  const std::string txt = "x15-06-1994\r\n" + town + "\r\n";
  // The town starts in column 20, so "Nieuw" stands in columns 31 to 35. Its last letter lies
  // outside the window, while "nieu" ends in column 34 and is found.
  EXPECT_EQ(talk(line("A nieuw"), txt).out, "*** Onbekend. \"nieuw\"\r\n" + prompt);
  EXPECT_NE(talk(line("A nieu"), txt).out.find("Call : PA1AA"), std::string::npos);
  // The date line is a line like the others.
  EXPECT_NE(talk(line("N 1994"), txt).out.find("Call : x15-06-Naam: 1994Adresse: \r\n"), std::string::npos);
  // A key in column 256 of a long line is not seen; in 250 to 255 it is.
  const std::string long_line = std::string(249, 'x') + "PA9ZZZ" + "PB9QQQ" + std::string(20, 'y');
  EXPECT_EQ(talk(line("C PB9QQ"), long_line).out, "*** Onbekend. \"PB9QQ\"\r\n" + prompt);
  auto r = talk(line("C PA9ZZZ"), long_line);
  // The info runs from column 58 to the cut at 255. Columns 58 to 249 give 192 x, and the key
  // fills 250 to 255; the text from column 256 on is not printed.
  EXPECT_NE(r.out.find("Info : " + std::string(192, 'x') + "PA9ZZZ\r\n"), std::string::npos) << r.out;
}

// Lines longer than the whole scan buffer: their first 255 characters are
// searched like any line's, wherever in the buffer they start, and the
// lines after them too.
TEST(Search, LinesLongerThanTheScanBuffer) {
  const std::size_t smallest = 510;  // the scanner holds at least two lines of 255
  // Longer than the largest buffer below, so such a line never fits in one buffer and its rest has
  // to be skipped over several reads.
  const std::string pad(3000, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> matches;
  };
  // With 252 x in front, KEY ends in column 255 and is found; with 253 it ends in 256 and is not.
  // A lone CR and a lone LF each end a line, as does the end of the text. In the fourth row the
  // KEY behind the pad must not match as if the rest of the long line were a line of its own.
  const Case cases[] = {
      {"key at the start", "KEY" + pad + "\r\nend\r\n", {("KEY" + pad).substr(0, 255)}},
      {"key ending in column 255, line starting mid-buffer", "short\r\n" + std::string(252, 'x') + "KEY" + pad,
       {std::string(252, 'x') + "KEY"}},
      {"key running past column 255", std::string(253, 'x') + "KEY" + pad + "\n", {}},
      {"the lines after a long one", pad + "\r\nKEY een\r" + pad + "KEY\nKEY twee", {"KEY een", "KEY twee"}},
      {"two long lines in a row", "KEY" + pad + "\n" + "aKEY" + pad,
       {("KEY" + pad).substr(0, 255), ("aKEY" + pad).substr(0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sizes move the buffer's edges against the same text, so line starts and line ends fall
    // in other places. The matches must not depend on that.
    for (std::size_t buffer : {smallest, smallest + 7, std::size_t{1000}}) {
      SCOPED_TRACE(buffer);
      fake::FakeFiles fs;
      fs.put("TALIX.TXT", c.text);
      auto file = fs.open("TALIX.TXT", common::OpenMode::Read);
      std::vector<std::string> got;
      // The view does not own its text, so each match is kept as a string of its own until the
      // comparison.
      const std::function<void(std::string_view)> keep = [&](std::string_view l) { got.emplace_back(l); };
      // The scanner is called directly, because the buffer size cannot be chosen through a
      // command. The window takes in all 255 searched columns.
      EXPECT_EQ(talix::scan_matches(**file, "KEY", 0, 255, buffer, keep), DosError::None);
      EXPECT_EQ(got, c.matches);
    }
  }
}

// A byte above 127 is an ordinary character of the key: never a word break,
// never folded, found as it is.
TEST(Search, AKeyHoldingByteFF) {
  // The literal is split after \xFF because a hex escape takes every hex digit that follows:
  // "\xFF9X" would read the 9 as part of the number.
  const std::string odd = row("PA\xFF" "9X", "J\xFF", "Ede", "-", "-", "-", " ", "-");
  const std::string txt = " 15-06-1994\r\n" + abc + "\r\n" + odd + "\r\n";
  auto r = talk(line("C pa\xFF" "9"), txt);
  EXPECT_NE(r.out.find("Call : PA\xFF" "9X  Naam: J\xFF"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Call : PA3ABC"), std::string::npos);
  // 0xDF is 0xFF without bit 0x20, the bit that separates small from capital ASCII letters.
  // Folding that cleared the bit on every byte would find odd here.
  EXPECT_EQ(talk(line("C PA\xDF" "9"), txt).out, "*** Onbekend. \"PA\xDF" "9\"\r\n" + prompt);
  EXPECT_EQ(talk(line("N \xFF"), txt).out.find("Onbekend"), std::string::npos);
}

TEST(Entries, DecodingAndPlaceholders) {
  struct Case {
    const char* name;
    std::string line;
    std::string out;
  };
  // A field that the line is too short to hold prints only its lead, such as "NL" or "27.137.",
  // and not the placeholder. The placeholder needs a dash in the field's first column: address "-"
  // gives "Uknown", but "1-" gives "27.137.1-". Each text here is a list of one line, so its first
  // line is searched too.
  const Case cases[] = {
      {"forty-four columns: nothing behind the address lead, node NL",
       abc.substr(0, 44),
       "\r\nCall : PA3ABC Naam: Jan         Adresse: Amsterdam       \r\n"
       "@bbs : NLBBSX                   Lokator: JO21FW\r\n"
       "IpAdr: 27.137.            Node   : NL\r\n"
       "Info : \r\n\r\n"},
      {"call only", "PA3ABC",
       "\r\nCall : PA3ABCNaam: Adresse: \r\n@bbs : NL                   Lokator: JO\r\n"
       "IpAdr: 27.137.            Node   : NL\r\nInfo : \r\n\r\n"},
      {"a dash in the node column is no placeholder",
       row("PA3ABC", " Jan", "Amsterdam", "21FW", "BBSX", "-", "-XYZ", "vrij"),
       "\r\nCall : PA3ABC Naam:  Jan        Adresse: Amsterdam       \r\n"
       "@bbs : NLBBSX                   Lokator: JO21FW\r\n"
       "IpAdr: Uknown                   Node   : NL-XYZ\r\n"
       "Info : vrij\r\n\r\n"},
      {"dash only in a field's first column counts",
       row("PA3ABC", "J-", "A-", "2-1", "B-", "1-", "A-", "x-"),
       "\r\nCall : PA3ABC Naam: J-          Adresse: A-              \r\n"
       "@bbs : NLB-                     Lokator: JO2-1 \r\n"
       "IpAdr: 27.137.1-               Node   : NLA-  \r\n"
       "Info : x-\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talk(line("C PA3ABC"), c.line + "\r\n").out, c.out + prompt);
  }
}

TEST(Search, EveryMatchCountsPast65535) {
  // A 16-bit count would come round to zero here and add the not-found line.
  std::string txt;
  // 65536 is 2 to the power 16, the smallest number of matches that brings a 16-bit count back to
  // zero.
  for (int i = 0; i < 65536; ++i) txt += "PA3AB\n";
  auto r = talk(line("C PA3AB"), txt);
  EXPECT_EQ(r.out.find("Onbekend"), std::string::npos);
  EXPECT_EQ(r.code, 1);
}

TEST(Help, Sections) {
  struct Case {
    const char* user;
    std::string out;
  };
  // The key is the third character, made upper case, so "? Commando" asks for C. With fewer than
  // three characters the key is *, which is why "? *" gives the same text. A section runs to the
  // next header, blank lines included. An unknown key prints nothing but the prompt and is no
  // error.
  const Case cases[] = {
      {"?", "Algemene hulp\r\n\r\n"},
      {"?X", "Algemene hulp\r\n\r\n"},  // two characters: the general help
      {"? c", "Hulp bij C\r\n"},
      {"? Commando", "Hulp bij C\r\n"},
      {"?xc", "Hulp bij C\r\n"},  // the second character is not looked at
      {"? n", ""},                // a header right before another one
      {"? l", "L regel\r\n"},     // the last line of the file, without its line end
      {"? q", ""},
      {"? *", "Algemene hulp\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(talk(line(c.user)).out, c.out + prompt);
  }
  // Only the first section of a key; the key is compared exactly.
  EXPECT_EQ(talk(line("? c"), list, "@C\r\neen\r\n@C\r\ntwee\r\n@c\r\n").out, "een\r\n" + prompt);
  // An empty help file still exists, so the run goes on and only the section is missing.
  EXPECT_EQ(talk(line("?"), list, "").out, prompt);
  // A help line of exactly 255 characters is shown whole; a longer one is
  // cut there, and its rest is no line of its own.
  const std::string full(255, 'h');
  // The two Z are dropped and "nog" follows as the next line. The header "@N" ends the section and
  // is not printed.
  EXPECT_EQ(talk(line("? c"), list, "@C\r\n" + full + "\r\n" + full + "ZZ\r\nnog\r\n@N\r\n").out,
            full + "\r\n" + full + "\r\nnog\r\n" + prompt);
}

TEST(Version, TheListDate) {
  const std::string head =
      "\r\nDatumvan TALIX Version 1.00A 17/01-1994\r\n"
      "Programma: het sysopkit-team, Nederlandse teksten: het sysopkit-team\r\n\r\n"
      "De aktuele TALIX Data lijst is van :\r\n\r\n";
  // The date is the list's first line without its first character. Words after V are ignored.
  EXPECT_EQ(talk(line("V")).out, head + "15-06-1994\r\n\r\n" + prompt);
  EXPECT_EQ(talk(line("v maar dan")).out, head + "15-06-1994\r\n\r\n" + prompt);
  EXPECT_EQ(talk(line("V"), "").out, head + "\r\n\r\n" + prompt);
  // An empty list has no first line and "X" has nothing behind its first character; both give an
  // empty date, not an error.
  EXPECT_EQ(talk(line("V"), "X").out, head + "\r\n\r\n" + prompt);
}

TEST(Failures, RunTimeErrorReport) {
  // TALIX opens TALIX.TXT and TALIX.CFG once each to check them: the faults come after that.
  using Fault = std::function<void(fake::FakeFiles&)>;
  // The count of 1 lets the check at the start succeed, so the fault meets the command's own open.
  // The close fault below skips the check's close in the same way.
  const Fault list_vanishes = [](fake::FakeFiles& fs) { fs.vanish_after("TALIX.TXT", 1); };
  const Fault list_close_fails = [](fake::FakeFiles& fs) { fs.fail_close("TALIX.TXT", DosError::FileNotOpen, 1); };
  struct Case {
    const char* name;
    const char* user;
    Fault fault;
    int code;
    std::string out;
  };
  // The exit code is the run-time error number, and the address tells which step failed: for a
  // search 0005 is the open, 0006 the read and 0007 the close. The read faults need no count,
  // because the check at the start only opens and closes. Entries and help lines already written
  // stay in the output, but V writes nothing until its file is closed. No prompt follows an error.
  const Case cases[] = {
      {"list vanished before the search", "C PA3ABC", list_vanishes, 2, "Runtime error 002 at 0005:0005.\r\n"},
      {"list vanished before V", "V", list_vanishes, 2, "Runtime error 002 at 0005:000D.\r\n"},
      {"help vanished", "?", [](fake::FakeFiles& fs) { fs.vanish_after("TALIX.CFG", 1); }, 2,
       "Runtime error 002 at 0005:0010.\r\n"},
      {"list read error", "N jan", [](fake::FakeFiles& fs) { fs.fail_read("TALIX.TXT", DosError::DiskRead); }, 100,
       "Runtime error 100 at 0005:0006.\r\n"},
      {"list read error at its end, after the matches", "C PA3ABC",
       [](fake::FakeFiles& fs) { fs.fail_read("TALIX.TXT", DosError::DiskRead, list.size()); }, 100,
       abc_long + klm_long + "Runtime error 100 at 0005:0006.\r\n"},
      {"list close error", "C PA3ABC", list_close_fails, 103,
       abc_long + klm_long + "Runtime error 103 at 0005:0007.\r\n"},
      {"list close error after V", "V", list_close_fails, 103, "Runtime error 103 at 0005:000F.\r\n"},
      {"help close error", "? c", [](fake::FakeFiles& fs) { fs.fail_close("TALIX.CFG", DosError::FileNotOpen, 1); },
       103, "Hulp bij C\r\nRuntime error 103 at 0005:0012.\r\n"},
      {"help read error", "? c", [](fake::FakeFiles& fs) { fs.fail_read("TALIX.CFG", DosError::DiskRead, 5); }, 100,
       "Runtime error 100 at 0005:0011.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put("TALIX.TXT", list);
    os.files.put("TALIX.CFG", cfg);
    c.fault(os.files);
    EXPECT_EQ(os.run(talix::run, talix::frame, line(c.user)), c.code);
    EXPECT_EQ(os.console.out, c.out);
  }
}

TEST(Failures, ConsoleWriteFailsMidEntry) {
  fake::FakePlatform os;
  os.files.put("TALIX.TXT", list);
  os.files.put("TALIX.CFG", cfg);
  // The first entry gets through whole and the write fails three characters into the second, since
  // PA3ABC also matches klm. A failed console write must end the run with 101, not pass as a
  // normal end with 1.
  os.console.fail_after(abc_long.size() + 3);
  int code = os.run(talix::run, talix::frame, line("C PA3ABC"));
  EXPECT_EQ(code, 101);
}

}  // namespace
