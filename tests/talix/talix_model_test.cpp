// TALIX against a plain model of the service: random call lists, help files
// and command lines must give the same bytes and exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "talix/talix.h"

namespace {

// ---- The model: written for clarity, one line at a time, no shortcuts. ----

char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string up(std::string s) {
  for (char& c : s) c = up(c);
  return s;
}

std::vector<std::string> words_of(const std::string& tail) {
  std::vector<std::string> out;
  std::string w;
  for (char c : tail) {
    // Blanks, tabs, CR and other control bytes all separate words, so "C PA3ABC\r" gives "C" and
    // "PA3ABC". The cast keeps bytes above 127 inside words where char is signed.
    if (static_cast<unsigned char>(c) <= 32) {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// Reads a decimal number, or a hexadecimal one after "$", with an optional sign. Text that is not
// a number gives 0, so "x" as the step counts as step 0.
std::int64_t number(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i >= t.size()) return 0;
  std::int64_t v = 0;
  if (t[i] == '$') {
    if (++i >= t.size()) return 0;
    std::string digits = t.substr(i);
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    // Eight digits are counted without leading zeros, so "$000000100" is still 256.
    if (digits.size() > 8) return 0;
    for (char c : digits) {
      int d = std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
      if (d < 0) return 0;
      v = v * 16 + d;
    }
    return neg ? -v : v;
  }
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + (t[i] - '0');
    // Stopping here keeps v far from overflow. 2147483648 itself passes, because it is valid
    // behind a minus sign; the check after the loop turns it down without one.
    if (v > 2147483648LL) return 0;
  }
  if (!neg && v > 2147483647LL) return 0;
  return neg ? -v : v;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  // True while a line has begun but not ended: "a\r\nb" gives two lines, "a\r\n" just one.
  bool pending = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Byte 26 ends the text as in DOS files. A line begun before it still counts, whatever follows
    // does not.
    if (c == 26) break;
    pending = true;
    if (c == '\r' || c == '\n') {
      // A line keeps its first 255 bytes; the rest is dropped, not carried into a next line.
      out.push_back(line.substr(0, 255));
      line.clear();
      pending = false;
      // CR LF is one line end, while LF CR is two and gives an empty line between them.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (pending) out.push_back(line.substr(0, 255));
  return out;
}

std::string col(const std::string& l, std::size_t from, std::size_t n = std::string::npos) {
  // Columns count from 1. A start past the end gives an empty text where substr would throw, and a
  // field that the line cuts short comes back short.
  return from > l.size() ? "" : l.substr(from - 1, n);
}
bool at(const std::string& l, std::size_t c, char m) { return l.size() >= c && l[c - 1] == m; }

// Cuts a line at fixed columns: call 1, name 8, town 20, locator 36, BBS 41, address 46, node 53,
// info 58. A "-" in a field's first column means not given, but the node is tested for a blank
// instead. "21FW" at 36 becomes "JO21FW", "BBSX" at 41 becomes "NLBBSX".
std::string entry(const std::string& l, bool short_form) {
  std::string call = col(l, 1, 7);
  std::string naam = at(l, 8, '-') ? "Ikke opgeven" : col(l, 8, 12);
  std::string adr = at(l, 20, '-') ? "Ikke opgeven" : col(l, 20, 16);
  std::string lok = at(l, 36, '-') ? "??????" : "JO" + col(l, 36, 4);
  std::string bbs = at(l, 41, '-') ? "Unknow" : "NL" + col(l, 41, 4);
  std::string ip = at(l, 46, '-') ? "Uknown       " : "27.137." + col(l, 46, 5);
  std::string node = at(l, 53, ' ') ? "Unknow" : "NL" + col(l, 53, 4);
  std::string info = at(l, 58, '-') ? "" : col(l, 58);
  if (short_form) return "Call : " + call + "Naam: " + naam + " Adresse: " + adr + "\r\n";
  return "\r\nCall : " + call + "Naam: " + naam + "Adresse: " + adr + "\r\n@bbs : " + bbs +
         "                   Lokator: " + lok + "\r\nIpAdr: " + ip + "            Node   : " + node +
         "\r\nInfo : " + info + "\r\n\r\n";
}

struct Said {
  std::string out;
  int code = 0;
};

// The order of the checks is part of the answer: a missing list comes before a missing help file,
// both before the greeting, and the greeting before any look at the command.
Said model(const std::string& tail, const std::optional<std::string>& txt, const std::optional<std::string>& cfg) {
  auto w = words_of(tail);
  // Words count from 1; one that is not there reads as empty.
  auto word = [&](std::size_t n) { return n <= w.size() ? w[n - 1] : std::string(); };
  std::string p1 = word(1);
  std::size_t hy = p1.find('-');
  // The call is what stands before the hyphen, at most six characters: "PA3ABCDEF-3" gives
  // "PA3ABC", while "NOCALL" without a hyphen gives an empty call.
  std::string call = hy == std::string::npos ? "" : p1.substr(0, std::min<std::size_t>(hy, 6));
  // Only a step of 0 starts a visit; 256, 512, ... are later lines of it.
  const bool first_run = number(word(2)) == 0;
  Said r;
  const std::string warn = "Ik kan niet zonder deze, waarschuw de Sysop !!\r\n";
  if (!txt) return {"*** *** File : TALIX.TXT niet gevonden!\r\n" + warn, 0};
  if (!cfg) return {"***  File : TALIX.CFG niet gevonden!\r\n" + warn, 0};
  const std::string prompt = "\r\nTALIX Lijst: (.A,B,C,F,L,N,@,V,?. )  OK " + call + " >\r\n";
  if (first_run) {
    return {"\r\nHallo  " + call + " OM welkom bij TALIX Calllijst\r\nType ?(enter) geeft u een helpscherm te zien.    \r\n\r\n" +
                prompt,
            1};
  }
  std::string cmd;
  // The command starts at the fifth word and is joined again with single blanks, so "C   PA3ABC"
  // becomes "C PA3ABC".
  for (std::size_t n = 5; n <= w.size(); ++n) cmd += w[n - 1] + " ";
  cmd = cmd.substr(0, 255);
  // This normally removes the blank after the last word. When the cut at 255 bit, it removes the
  // last byte kept, so a long command ends up 254 bytes long.
  if (!cmd.empty()) cmd.pop_back();
  if (cmd.empty()) return {"***  Oeps..?\r\n" + prompt, 1};

  // Looks for the key in each line, the date line included, without regard to case. A start of 0
  // searches the whole line, otherwise just the columns given. An empty key finds nothing and is
  // reported as unknown.
  auto search = [&](const std::string& key, std::size_t start, std::size_t width) {
    int found = 0;
    for (const auto& l : lines_of(*txt)) {
      std::string win = start == 0 ? l : col(l, start, width);
      if (!key.empty() && up(win).find(up(key)) != std::string::npos) {
        ++found;
        // Only the search on the BBS column, 41, shows the one-line form.
        r.out += entry(l, start == 41);
      }
    }
    if (found == 0) r.out += "*** Onbekend. \"" + key + "\"\r\n";
  };
  auto usage = [&](const std::string& a, const std::string& b) {
    // Passing this check also guarantees that cmd[2] exists, which lead_off() and the call check
    // rely on.
    if (cmd.size() <= 2) {
      r.out += "*** " + a + "\r\n";
      return false;
    }
    if (cmd[1] != ' ') {
      r.out += "*** " + b + "\r\n";
      return false;
    }
    return true;
  };
  // An argument that starts with a digit is taken whole, otherwise its first two characters are
  // skipped unseen: "L 21FW" and "L JO21FW" both search for "21FW", but "@ bbsx" searches for
  // "sx".
  auto lead_off = [&] { return cmd[2] >= '0' && cmd[2] <= '9' ? cmd.substr(2) : col(cmd, 5); };
  auto is_letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };

  switch (up(cmd[0])) {
    case 'B': return {"", 2};
    case 'C':
      if (usage("Oeps foutje, voor Call info type.   C " + call, "Oeps foutje, type :   C " + call)) {
        // The padding lets u[3] to u[5] be read for a command of only three bytes.
        std::string u = up(cmd) + std::string(6, '\0');
        // A call needs two letters and then a digit in its third or fourth place: "PA3" passes,
        // "P3A" does not.
        if (u[1] == ' ' && is_letter(u[2]) && is_letter(u[3]) && (is_digit(u[4]) || is_digit(u[5])))
          search(cmd.substr(2), 0, 0);
        else
          r.out += "*** " + call + " Oeps da's een onbekende call .  .\r\n";
      }
      break;
    case 'N':
      if (usage("Oeps foutje, type : N voornaam. ", "Oeps foutje, type : N voornaam.")) search(cmd.substr(2), 8, 12);
      break;
    case 'A':
      // The town field is 16 columns wide but 15 are searched: with "Oosterhout-Nieuw" filling the
      // field, "nieu" is found and "nieuw" is not.
      if (usage("Oeps foutje type: A Woonplaats.", "Oeps foutje type: A Woonplaats")) search(cmd.substr(2), 20, 15);
      break;
    case 'L':
      if (usage("Oeps foutje, type: L JO21FW .  ", "Oeps foutje, type: L JO21FW . ")) search(lead_off(), 36, 4);
      break;
    case '@':
      if (usage("Oeps foutje, type : @ NLBBSX . ", "Verkeert CMD, type : @ NLBBSX ")) search(lead_off(), 41, 4);
      break;
    case 'F': return {"Yodie  " + call + "  U bent terug in de BBS.\r\n", 0};
    case 'V': {
      auto ls = lines_of(*txt);
      // The first character of the first line is dropped: " 15-06-1994" shows as "15-06-1994". An
      // empty list gives an empty date.
      std::string date = ls.empty() || ls[0].empty() ? "" : ls[0].substr(1);
      r.out += "\r\nDatumvan TALIX Version 1.00A 17/01-1994\r\n"
               "Programma: het sysopkit-team, Nederlandse teksten: het sysopkit-team\r\n\r\n"
               "De aktuele TALIX Data lijst is van :\r\n\r\n" +
               date + "\r\n\r\n";
      break;
    }
    case '?': {
      // The third byte of the command picks the section, so "? c" asks for C, and a bare "?" or
      // "?c" for the general section "*".
      char key = cmd.size() > 2 ? up(cmd[2]) : '*';
      bool inside = false;
      for (const auto& l : lines_of(*cfg)) {
        // Any line that starts with "@" is a header and ends the section before it, even a lone
        // "@". The letter must match exactly, so a section headed "@c" is not found: the key is in
        // upper case.
        bool header = !l.empty() && l[0] == '@';
        if (inside) {
          if (header) break;
          r.out += l + "\r\n";
        } else if (header && l.size() >= 2 && l[1] == key) {
          inside = true;
        }
      }
      break;
    }
    // An unknown letter gets no message, just the prompt.
    default: break;
  }
  r.out += prompt;
  r.code = 1;
  return r;
}

// ---- Random material. ----

class Gen {
 public:
  // A fixed seed gives the same cases on each run of the same build, so the case number in a
  // failure can be found again.
  explicit Gen(std::uint32_t seed) : rng_(seed) {}
  // Gives 0 to n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  template <typename T>
  const T& one(const std::vector<T>& v) { return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))]; }

  std::string field(std::size_t width, const std::vector<std::string>& values) {
    // The leading blank moves the value one column to the right, away from where a "-" or a key is
    // looked for.
    std::string s = chance(15) ? "-" : chance(10) ? " " + one(values) : one(values);
    // Pads or cuts to the exact width, so that the fields after it keep their columns.
    s.resize(width, ' ');
    return s;
  }

  std::string station() {
    static const std::vector<std::string> calls = {"PA3ABC", "PE1XYZ", "PD0KLM", "ON4AA", "PA3AB", "pa0jan", "PI8BBS"};
    static const std::vector<std::string> names = {"Jan", "Jannie", "Piet", "Kees", "jan-willem", "Els"};
    static const std::vector<std::string> towns = {"Amsterdam", "Zaandam", "Den Haag", "Oosterhout-Nieuw", "Ede"};
    static const std::vector<std::string> locs = {"21FW", "22AB", "21fw", "32A", "2-1"};
    static const std::vector<std::string> bbss = {"BBSX", "GVBA", "bbsx", "PA3A", "21FW"};
    static const std::vector<std::string> ips = {"12.34", "1.2", "-", "255.2"};
    static const std::vector<std::string> infos = {"", "-", "werkt met PA3ABC", "ook via NLGVBA", "Zaandam jan 21FW"};
    // Column 40 lies between two fields and belongs to neither; the "x" checks that it does not
    // leak into one.
    std::string l = field(7, calls) + field(12, names) + field(16, towns) + field(4, locs) + (chance(90) ? " " : "x") +
                    field(4, bbss) + " " + field(5, ips) + "  " + (chance(20) ? std::string("    ") : field(4, bbss)) +
                    " " + one(infos);
    // Cuts the line anywhere, from empty to whole, to reach the fields that are missing or cut
    // short.
    if (chance(20)) l.resize(static_cast<std::size_t>(pick(static_cast<int>(l.size()) + 1)));
    // 200 to 399 filler bytes bring the call at the end near or past the 255-byte limit, where it
    // must no longer be found.
    if (chance(5)) l += std::string(static_cast<std::size_t>(200 + pick(200)), "xA3"[pick(3)]) + "PA3ABC";
    return l;
  }

  std::string noise() {
    std::string s;
    int n = pick(80);
    // Three bytes in ten can have any value, so line ends, NUL and byte 26 turn up inside a line
    // too.
    for (int i = 0; i < n; ++i) s += static_cast<char>(chance(70) ? "PAJN3 -@*x"[pick(10)] : pick(256));
    return s;
  }

  std::string end_of_line() {
    static const std::vector<std::string> ends = {"\r\n", "\r\n", "\n", "\r"};
    return one(ends);
  }

  std::string call_list() {
    std::string t = chance(80) ? " 15-06-1994" : noise();
    int n = pick(12);
    // The line end goes before each entry, so the last entry can be left without one.
    for (int i = 0; i < n; ++i) t += end_of_line() + (chance(85) ? station() : noise());
    if (chance(70)) t += end_of_line();
    // An entry behind byte 26 must not show up in any answer.
    if (chance(5)) t += "\x1a" + station() + "\r\n";
    if (chance(5)) t.clear();
    return t;
  }

  std::string help_file() {
    static const std::vector<std::string> heads = {"@*", "@C", "@N", "@c", "@A hulp", "@L", "@@", "@?", "@", "x@C"};
    std::string t;
    int n = pick(10);
    for (int i = 0; i < n; ++i) t += (chance(40) ? one(heads) : noise()) + end_of_line();
    // Takes away one byte: a CR LF shrinks to a CR, a single CR or LF leaves the last line open.
    if (chance(30) && !t.empty()) t.pop_back();
    return t;
  }

  std::string user_line(const std::string& list) {
    static const std::vector<std::string> letters = {"C", "c", "N", "n", "A", "a", "L", "l", "@", "F", "V", "?",
                                                     "B", "X", "z", "\xE9"};
    std::string arg;
    switch (pick(5)) {
      case 0:
      case 4: {  // a piece of the list, so that searches find things
        auto ls = words_of(list);
        // The first one to six bytes of a word from the list.
        if (!ls.empty()) arg = one(ls).substr(0, static_cast<std::size_t>(1 + pick(6)));
        break;
      }
      case 1: arg = one(std::vector<std::string>{"PA3ABC", "pa3", "JO21FW", "21fw", "NLBBSX", "bbsx", "jan", "JO",
                                                 "NL", "Zaandam", "Oosterhout-Nieuw", "P3A", "3ABC", "PAXY3"});
        break;
      case 2: arg = noise(); break;
      default: arg.clear(); break;
    }
    // Without glue the command and its argument run together, as in "CPA3ABC", which leads to the
    // second usage text; a tab must act like a blank.
    std::string glue = one(std::vector<std::string>{" ", " ", "   ", "", "\t"});
    std::string tail = one(letters) + glue + arg;
    if (chance(20)) tail += " " + noise();
    if (chance(50)) tail += "\r";  // FBB leaves the user's CR on the last word
    // A lone CR holds no word, so the command is empty.
    if (chance(5)) tail = "\r";
    return tail;
  }

  // A search that should often find something.
  std::string search_line() {
    static const std::vector<std::string> keys = {"C PA3ABC", "c pa3", "C PE1X", "C ON4A", "N jan", "N JANNIE", "n els",
                                                  "N kees", "A zaandam", "A Den", "a nieuw", "A nieu", "L JO21FW",
                                                  "l 21fw", "L JO22", "L 2-1", "@ NLBBSX", "@ bbsx", "@ NLPA3A",
                                                  "@ 21FW", "@ GVBA", "C PA3AB werkt", "N 15-06", "A -"};
    std::string tail = one(keys);
    if (chance(50)) tail += "\r";
    return tail;
  }

  std::string command_line(const std::string& list) {
    if (chance(50)) return "PA3ABC-1 1 0 3 " + search_line();
    // With the empty call the line starts with a blank and the words move up by one: the step
    // becomes the first word and the "0" after it is read as the step, which gives a greeting.
    static const std::vector<std::string> calls = {"PA3ABC-1", "PE1XYZ-0", "NOCALL", "PA3ABCDEF-3", "-5", ""};
    // "x", "0" and "$0" read as 0 and start a visit. "256", "$100" and "-256" have a low byte of 0
    // but are not 0, so they must not.
    static const std::vector<std::string> steps = {"1", "1", "1", "1", "2", "0", "256", "x", "-1", "$100", "-256", "$0"};
    return one(calls) + " " + one(steps) + " 0 " + std::to_string(pick(50)) + " " + user_line(list);
  }

 private:
  std::mt19937 rng_;
};

TEST(TalixModel, RandomVisitsMatchTheModel) {
  const std::size_t buffers[] = {510, 600, 1024, 4096, talix::default_scan_bytes};
  Gen g(20240615);
  int shown = 0, not_found = 0, sections = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string list = g.call_list();
    const std::string help = g.help_file();
    std::optional<std::string> txt = list, cfg = help;
    if (g.chance(3)) txt.reset();
    if (g.chance(3)) cfg.reset();
    const std::string tail = g.command_line(list);
    // The 5 must match the number of sizes in `buffers`.
    const std::size_t scan = buffers[g.pick(5)];

    fake::FakePlatform os;
    // One name is in upper case and the other in lower case; both files must be found.
    if (txt) os.files.put("TALIX.TXT", *txt);
    if (cfg) os.files.put("talix.cfg", *cfg);
    int code = os.run([scan](common::Platform& p, const common::CommandTail& t) { return talix::run_with(p, t, {scan}); }, talix::frame,
                      tail);
    Said want = model(tail, txt, cfg);
    // Setting TALIX_MODEL_TRACE prints the first 40 command lines.
    if (std::getenv("TALIX_MODEL_TRACE") && i < 40) std::printf("[%s] -> %zu bytes\n", tail.c_str(), want.out.size());
    ASSERT_EQ(os.console.out, want.out) << "case " << i << " tail [" << tail << "] list [" << list << "]";
    ASSERT_EQ(code, want.code) << "case " << i;
    shown += want.out.find("Call : ") != std::string::npos;
    not_found += want.out.find("Onbekend") != std::string::npos;
    // The prompt alone is 52 bytes with a six-letter call, so more than 60 means that something
    // came before it.
    sections += tail.find('?') != std::string::npos && want.out.size() > 60 && want.code == 1;
  }
  // The material must really reach the searches and the help.
  EXPECT_GT(shown, 300);
  EXPECT_GT(not_found, 300);
  EXPECT_GT(sections, 20);
  std::printf("entries shown in %d runs, not found in %d, help in %d\n", shown, not_found, sections);
}

// Long lists through small buffers: lines that straddle the buffer's edge,
// lines longer than the buffer, CR LF split across two reads.
TEST(TalixModel, BufferEdges) {
  Gen g(7);
  for (int i = 0; i < 300; ++i) {
    std::string list = " 01-01-1995";
    // 50 to 149 lines make the list much longer than the smallest buffers.
    int n = 50 + g.pick(100);
    for (int j = 0; j < n; ++j) {
      list += g.end_of_line();
      // The run of 500 to 1999 P's puts the rest of the call past byte 255, so this line must not
      // match "PA3ABC" however the buffer splits it.
      list += g.chance(3) ? std::string(static_cast<std::size_t>(500 + g.pick(1500)), 'P') + "A3ABC" : g.station();
    }
    for (const char* user : {"C PA3ABC", "C pa3", "N jan", "A zaandam", "L 21FW", "@ BBSX", "C PP3P"}) {
      const std::string tail = std::string("PA3ABC-1 1 0 0 ") + user;
      // 510 to 2509 bytes, drawn anew for each command, so the edges fall in other places of the
      // same list.
      const std::size_t scan = static_cast<std::size_t>(510 + g.pick(2000));
      fake::FakePlatform os;
      os.files.put("TALIX.TXT", list);
      // The help file may be empty but must exist, or each answer would be the one for a missing
      // file.
      os.files.put("TALIX.CFG", "");
      int code = os.run([scan](common::Platform& p, const common::CommandTail& t) { return talix::run_with(p, t, {scan}); }, talix::frame,
                        tail);
      Said want = model(tail, list, "");
      ASSERT_EQ(os.console.out, want.out) << "case " << i << " " << user << " buffer " << scan;
      ASSERT_EQ(code, want.code);
    }
  }
}

}  // namespace
