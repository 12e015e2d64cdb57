// TALIX's commands: the five searches, farewell, version and help.
#include "talix/commands.h"

#include <string>

#include "common/text_reader.h"
#include "common/words.h"
#include "talix/call_list.h"
#include "talix/texts.h"

namespace talix {

namespace {

using common::must;

// A search's usage texts; the C texts end with the user's own call sign.
struct Usage {
  // For a line of at most two characters; glued is for a longer one whose second character is no
  // blank.
  std::string_view too_short;
  std::string_view glued;
  // Only cmd_call sets this, because its texts stop after "C " and need a call sign to complete
  // the example.
  bool with_call = false;
};

void print_usage(const Session& s, std::string_view text, bool with_call) {
  std::string out(texts::stars);
  out += text;
  if (with_call) out += s.user_call();
  s.write_line(out, place::usage);
}

// The argument of a search line, or nothing after its usage text.
std::optional<std::string_view> argument(const Session& s, const Usage& usage) {
  const std::string_view cmd = s.cmd_text.view();
  // The length comes first, so that cmd[1] and substr(2) stay in range. "C" and "CX" get the short
  // text, "CXY" the glued one, and "C X" passes with "X".
  if (cmd.size() <= 2) {
    print_usage(s, usage.too_short, usage.with_call);
    return std::nullopt;
  }
  if (cmd[1] != ' ') {
    print_usage(s, usage.glued, usage.with_call);
    return std::nullopt;
  }
  // One character at least is left, which without_lead relies on when it looks at front(). The
  // view points into cmd_text, so that must not change while the argument is in use.
  return cmd.substr(2);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Upper case only: is_call raises each character before asking.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// A locator or BBS call may come with its "JO" or "NL": a first character
// that is no digit means two characters to drop.
std::string_view without_lead(std::string_view arg) { return is_digit(arg.front()) ? arg : arg.substr(std::min<std::size_t>(2, arg.size())); }

// Window columns of each search.
constexpr std::uint8_t whole_line = 0;
// Columns 8 to 19.
constexpr std::uint8_t name_column = 8, name_width = 12;
// Columns 20 to 34, directly behind the name window.
constexpr std::uint8_t place_column = 20, place_width = 15;
// Columns 36 to 39. "L JO21FW" searches for "21FW", which just fills the window.
constexpr std::uint8_t locator_column = 36, locator_width = 4;
constexpr std::uint8_t bbs_width = 4;

}  // namespace

// Positions count from 1 over the whole command line, so the argument starts at 3. "C AB1" passes
// by its digit at 5, "C ABC1" by the one at 6. A position past the end reads as '\0', which fails
// every test, so short lines need no check of their own.
bool is_call(std::string_view text) {
  auto at = [&](std::size_t pos) { return pos <= text.size() ? common::upper(text[pos - 1]) : '\0'; };
  return at(2) == ' ' && is_letter(at(3)) && is_letter(at(4)) && (is_digit(at(5)) || is_digit(at(6)));
}

void cmd_call(Session& s) {
  auto arg = argument(s, {texts::call_usage_short, texts::call_usage_glued, true});
  if (!arg) return;
  // Tested before the key is set, so a refused argument never starts a search.
  if (!is_call(s.cmd_text.view())) {
    std::string out(texts::stars);
    out += s.user_call();
    out += texts::bad_call;
    s.write_line(out, place::usage);
    return;
  }
  s.key = *arg;
  // Start 0 takes the whole line, so the width of 0 plays no part and the call may be found in any
  // column.
  search(s, whole_line, 0);
}

void cmd_name(Session& s) {
  auto arg = argument(s, {texts::name_usage_short, texts::name_usage_glued});
  if (!arg) return;
  // The key must be in the session before search() runs, as it is not passed as an argument.
  s.key = *arg;
  search(s, name_column, name_width);
}

void cmd_place(Session& s) {
  auto arg = argument(s, {texts::place_usage_short, texts::place_usage_glued});
  if (!arg) return;
  s.key = *arg;
  search(s, place_column, place_width);
}

void cmd_locator(Session& s) {
  auto arg = argument(s, {texts::locator_usage_short, texts::locator_usage_glued});
  if (!arg) return;
  // "L JO" leaves an empty key, and scan_matches finds nothing for that.
  s.key = without_lead(*arg);
  search(s, locator_column, locator_width);
}

void cmd_bbs(Session& s) {
  auto arg = argument(s, {texts::bbs_usage_short, texts::bbs_usage_glued});
  if (!arg) return;
  s.key = without_lead(*arg);
  search(s, bbs_column, bbs_width);
}

// The result goes through dispatch to run_with as the exit code, so no prompt follows the
// farewell.
host::Service cmd_leave(Session& s) {
  std::string out(texts::leave_lead);
  out += s.user_call();
  out += texts::leave_tail;
  s.write_line(out, place::leave);
  return host::Service::Leave;
}

void cmd_version(Session& s) {
  // The date of the list is its first line without the first character.
  common::String<255> date;
  {
    // The list is read and closed before any output, so a failure here ends the run without half a
    // version text.
    auto list = must(s.os.files.open(texts::list_name, common::OpenMode::Read), place::date_open);
    common::TextReader reader(*list, 4096);
    // An empty list leaves the date empty, and the rest of the text is still printed.
    if (!reader.at_end()) must(reader.read_line(date), place::date_read);
    must(reader.error(), place::date_read);
    must(list->close(), place::date_close);
  }
  std::string out;
  out += "\r\n";
  out += texts::version_lead;
  out += texts::version;
  out += "\r\n";
  out += texts::credits;
  out += "\r\n\r\n";
  out += texts::list_date_lead;
  out += "\r\n\r\n";
  // substr(1) on an empty view would throw, hence the test.
  if (!date.empty()) out += date.view().substr(1);
  out += "\r\n\r\n";
  s.write(out, place::version);
}

void cmd_help(Session& s) {
  const std::string_view cmd = s.cmd_text.view();
  // "? c" shows section C; "?" alone, or with one character glued to it, shows section "*".
  show_section(s, cmd.size() > 2 ? common::upper(cmd[2]) : '*');
}

void show_section(Session& s, char key) {
  auto file = must(s.os.files.open(texts::help_name, common::OpenMode::Read), place::help_open);
  common::TextReader reader(*file);
  std::string line;
  bool inside = false;
  while (!reader.at_end()) {
    must(reader.read_line(line, 255), place::help_read);
    // Any line starting with "@" is a header, so a section's own text cannot have "@" in its first
    // column.
    const bool header = !line.empty() && line[0] == '@';
    if (inside) {
      // Leaves the loop only, so that the error check and the close below still run.
      if (header) break;
      s.write_line(line, place::help_text);
    } else if (header && line.size() >= 2 && line[1] == key) {
      // Set after the header is read, so printing starts with the line behind it.
      inside = true;
    }
  }
  must(reader.error(), place::help_read);
  must(file->close(), place::help_close);
}

}  // namespace talix
