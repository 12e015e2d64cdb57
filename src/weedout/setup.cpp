// WEEDOUT's setup: the help, GETSTART and the user directory.
#include <string>

#include "common/hint.h"
#include "common/text_reader.h"
#include "host/fbb_config.h"
#include "weedout/setup.h"

namespace weedout {

using common::DosError;
using common::must;

namespace {

// ERROR 1 on standard error, for the sysop: the INIT.SRV looked for, and
// where it was missing, the FBB configuration tried in its stead.
void hint_no_config(common::Platform& os, DosError error) {
  std::string where = os.environment.current_directory();
  where = where.empty() ? std::string("the current directory") : where;
  if (error != DosError::FileNotFound) {
    common::hint("ERROR 1: INIT.SRV in " + where + " cannot be opened (DOS error " +
                 std::to_string(common::to_int(error)) + ")");
    return;
  }
  common::hint("ERROR 1: no INIT.SRV in " + where + ", and no FBB configuration could be read at " +
               host::fbb_conf_tried(os.environment) +
               "; run weedout where INIT.SRV is, or set FBBCONF to FBB's fbb.conf");
}

}  // namespace

void show_help(Report& report) {
  for (std::size_t g = 0; g < texts::help.size(); ++g) {
    if (g > 0) report.line();
    for (auto text : texts::help[g])
      if (!text.empty()) report.line(text);
  }
}

std::optional<Exit> get_start(common::Platform& os, Report& report, std::string_view argument,
                              DateField& valid_from) {
  report.say(texts::calculating);
  // WEEKS, and VALCODE as whether the whole argument was a number.
  auto weeks = common::read_number(argument);
  if (!weeks || *weeks < 0 || *weeks > 32767) {
    show_help(report);
    return Exit::BadWeeks;
  }
  valid_from = 0;
  // With no weeks nobody is out of date, and the date is not even read.
  if (*weeks > 0) {
    common::DosDate today = os.clock.today();
    if (today.year > 2099) return report.fail(texts::error7, Exit::After2099);
    valid_from = valid_from_for(today, *weeks);
  }
  report.line(texts::ok);
  return std::nullopt;
}

// USERDIR from the fifth line of INIT.SRV that is not a comment, exactly as
// read. Where there is no INIT.SRV, FBB on Linux names it in its own
// configuration as `data`.
std::optional<Exit> find_user_dir(common::Platform& os, Report& report, std::string& user_dir) {
  report.say(texts::locating);
  auto config = os.files.open(texts::setup_file, common::OpenMode::Read);
  if (!config && config.error() == DosError::FileNotFound) {
    if (auto fbb = host::find_fbb(os.environment, os.files)) {
      user_dir = fbb->data;
      report.say(fbb->file);
      report.say(texts::data_in);
      report.say(user_dir);
      report.line(texts::found);
      return std::nullopt;
    }
  }
  if (!config) {
    report.line(texts::failed);
    report.line(texts::error1);
    hint_no_config(os, config.error());
    return Exit::NoConfig;
  }
  report.say(".");
  common::TextReader reader(**config);
  // POSN: the lines that count. Past the end every read gives an empty line, which counts.
  unsigned posn = 0;
  while (posn < 5) {
    must(reader.read_line(user_dir, 255), at_config);
    if (user_dir.empty() || user_dir.front() != '#') {
      ++posn;
      report.say(".");
    }
  }
  (void)(*config)->close();  // only read: nothing to lose
  report.line(texts::found);
  return std::nullopt;
}

}  // namespace weedout
