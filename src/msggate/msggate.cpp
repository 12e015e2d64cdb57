// MSGGATE: a message filter that answers by a table of call signs.
#include "msggate/msggate.h"

#include <string>

#include "common/run_frame.h"
#include "common/string.h"
#include "common/text_reader.h"
#include "host/host.h"
#include "msggate/texts.h"

namespace msggate {

namespace {

using common::must;
using common::Place;

// Call sites for the run-time error report.
constexpr Place at_help{frame.segment, 0x0001};
constexpr Place at_open{frame.segment, 0x0002};
constexpr Place at_read{frame.segment, 0x0003};
constexpr Place at_close{frame.segment, 0x0004};

void show_help(common::Console& console) {
  for (auto line : texts::title) must(console.write_line(line), at_help);
  must(console.write_line(), at_help);
  for (auto line : texts::help) must(console.write_line(line), at_help);
}

// Whether `text`, upper-cased, is `key`; without building the upper-cased copy.
bool equals_upper(std::string_view text, std::string_view key) {
  if (text.size() != key.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (common::upper(text[i]) != key[i]) return false;
  return true;
}

host::Verdict verdict_of(Status status) {
  switch (status) {
    case Status::Accept: return host::Verdict::Accept;
    case Status::Kill: return host::Verdict::Kill;
    case Status::Archive:
    case Status::Hold: break;
  }
  return host::Verdict::Archive;
}

}  // namespace

Status status_of(char action) {
  switch (common::upper(action)) {
    case 'H': return Status::Hold;
    case 'K': return Status::Kill;
    case 'R': return Status::Accept;
    default: return Status::Archive;
  }
}

int run(common::Platform& os, const common::CommandTail& tail) {
  if (tail.count() < host::filter_word::minimum) {
    show_help(os.console);
    return 0;
  }

  auto config = must(os.files.open(texts::config_name, common::OpenMode::Read), at_open);
  const common::String<255> source(common::upper(tail.word(host::filter_word::sender)));
  const common::String<255> target(common::upper(tail.word(host::filter_word::recipient)));
  Status status = Status::Archive;

  common::TextReader reader(*config);
  while (!reader.at_end()) {
    // The action letter, then up to 255 characters of call sign.
    std::string_view line;
    must(reader.read_line(line, 1 + 255), at_read);
    if (line.empty()) continue;  // no action and no call sign: it matches nothing
    std::string_view user = line.substr(1);
    while (!user.empty() && user.front() == ' ') user.remove_prefix(1);
    if (equals_upper(user, source) || equals_upper(user, target)) status = status_of(line.front());
  }
  must(reader.error(), at_read);  // a failed read ends the text: the run ends with the report
  must(config->close(), at_close);

  return host::to_int(verdict_of(status));
}

}  // namespace msggate
