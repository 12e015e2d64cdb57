// MSGGATE: a message filter that answers by a table of call signs.
#include "msggate/msggate.h"

#include <array>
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

  // A line's call sign ends where the line does, so most lines fail on their
  // last byte alone: the bytes that can end a match, upper-cased or not. An
  // empty call sign would match a line of its letter alone.
  std::array<bool, 256> may_end{};
  for (std::size_t b = 0; b < may_end.size(); ++b) {
    const char c = common::upper(static_cast<char>(b));
    may_end[b] = source.empty() || target.empty() || c == source.view().back() || c == target.view().back();
  }

  common::TextReader reader(*config);
  // An empty line sets nothing, so the empty lines need not be seen at all.
  // A read error ends the run with the report, whatever the lines set.
  auto visit = [&](std::string_view line) {
    if (!may_end[static_cast<unsigned char>(line.back())]) return;
    std::string_view user = line.substr(1);
    while (!user.empty() && user.front() == ' ') user.remove_prefix(1);
    if (equals_upper(user, source) || equals_upper(user, target)) status = status_of(line.front());
  };
  // The action letter, then up to 255 characters of call sign.
  must(reader.for_each_nonempty_line(visit, 1 + 255), at_read);
  must(config->close(), at_close);

  return host::to_int(verdict_of(status));
}

}  // namespace msggate
