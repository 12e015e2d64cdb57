// DAYSTAMP: sets the system date from a DD/MM/YY or YYMMDD date on the command line.
#include "daystamp/daystamp.h"

#include <cstdint>

#include "daystamp/texts.h"
#include "host/host.h"

namespace daystamp {

namespace {

// DAYSTAMP tests none of its output: the exit code is 0 whatever happens.
void say(common::Console& console, std::string_view line) { (void)console.write_line(line); }

void show_today(common::Platform& os, std::string_view lead) {
  std::string line(lead);
  line += show_date(os.clock.today());
  say(os.console, line);
  say(os.console, {});
}

// A field read by the number rule, or its error line.
bool read_field(common::Console& console, const common::String<2>& text, std::string_view error,
                std::int32_t& value) {
  auto n = common::read_number(text);
  if (n) {
    value = *n;
    return true;
  }
  std::string line(error);
  line += text.view();
  line += texts::error_tail;
  say(console, line);
  return false;
}

bool in_range(common::Console& console, std::int32_t value, std::int32_t low, std::int32_t high,
              std::string_view message) {
  if (value >= low && value <= high) return true;
  say(console, message);
  return false;
}

}  // namespace

std::optional<Fields> cut_fields(std::string_view date_word) {
  Fields f;
  if (date_word.size() == 8) {
    f.day = date_word.substr(0, 2);
    f.month = date_word.substr(3, 2);
    f.year = date_word.substr(6, 2);
  } else if (date_word.size() == 6) {
    f.year = date_word.substr(0, 2);
    f.month = date_word.substr(2, 2);
    f.day = date_word.substr(4, 2);
  } else {
    return std::nullopt;
  }
  return f;
}

std::string show_date(const common::DosDate& date) {
  auto two = [](unsigned n) {
    std::string s = std::to_string(n);
    return n < 10 ? "0" + s : s;
  };
  std::string out = two(date.day) + "/" + two(date.month) + "/";
  // The third and fourth characters of the year as written.
  std::string year = std::to_string(date.year);
  if (year.size() > 2) out += year.substr(2, 2);
  return out;
}

int run(common::Platform& os, const common::CommandTail& tail) {
  constexpr int done = 0;
  say(os.console, texts::title);
  say(os.console, {});
  show_today(os, texts::today_lead);

  if (tail.count() < host::service_word::first_user_word) {
    say(os.console, texts::usage);
    return done;
  }
  const common::String<255> date_word(tail.word(host::service_word::first_user_word));
  auto fields = cut_fields(date_word);
  if (!fields) {
    say(os.console, texts::improper);
    return done;
  }

  std::int32_t month = 0, day = 0, year = 0;
  if (!read_field(os.console, fields->month, texts::month_error, month)) return done;
  if (!read_field(os.console, fields->day, texts::day_error, day)) return done;
  if (!read_field(os.console, fields->year, texts::year_error, year)) return done;

  if (!in_range(os.console, month, 1, 12, texts::month_range)) return done;
  if (!in_range(os.console, day, 1, 31, texts::day_range)) return done;
  if (!in_range(os.console, year, 0, 99, texts::year_range)) return done;

  // No century window: 00 to 99 are 1900 to 1999. A date the clock refuses
  // leaves it as it was.
  const bool set = os.clock.set_date(1900 + year, month, day);

  say(os.console, {});
  show_today(os, set ? texts::after_lead : texts::not_set_lead);
  return done;
}

}  // namespace daystamp
