// COMMAND.COM's "/C NAME ARGUMENT": which batch file a started program names.
#include "common/batch_call.h"

#include "common/words.h"

namespace common {

namespace {
void skip_blanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}
}  // namespace

std::optional<BatchCall> parse_batch_call(std::string_view program, std::string_view tail) {
  if (upper(program) != "COMMAND.COM") return std::nullopt;
  skip_blanks(tail);
  if (tail.size() < 2 || tail[0] != '/' || upper(tail[1]) != 'C') return std::nullopt;
  tail.remove_prefix(2);
  skip_blanks(tail);
  std::size_t blank = tail.find(' ');
  BatchCall call{std::string(tail.substr(0, blank)), std::nullopt};
  // The argument goes to the script as it stands: no shell ever parses it.
  if (blank != std::string_view::npos) call.argument = std::string(tail.substr(blank + 1));
  if (call.file.empty() || call.file.find_first_of("/\\") != std::string::npos) return std::nullopt;
  if (call.file.find('.') == std::string::npos) call.file += ".BAT";
  return call;
}

}  // namespace common
