// MSGGATE's table through a whole run: the verdict is the action of the last
// line naming the sender or the recipient, without regard to case.
// Input: the command tail, "##", MSGGATE.CFG (none without the second section).
#include <string>

#include "common/words.h"
#include "fuzz_input.h"
#include "msggate/msggate.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::sections(fuzz::as_text(data, size), 2);
  fake::FakePlatform os;
  if (parts.size() > 1) os.files.put("MSGGATE.CFG", parts[1]);
  int code = os.run(msggate::run, msggate::frame, parts[0]);

  common::CommandTail tail(parts[0]);
  if (tail.count() < 4) {
    fuzz::check(code == 0, "help ends with 0");
    return 0;
  }
  if (parts.size() < 2) {
    fuzz::check(code == 2, "a missing table is error 2");
    return 0;
  }
  auto cut = [](std::string_view w) { return common::upper(w.substr(0, 255)); };
  const std::string sender = cut(tail.word(3)), recipient = cut(tail.word(4));
  int want = 2;
  for (const auto& line : fuzz::dos_lines(parts[1], 256)) {
    if (line.empty()) continue;
    std::string_view user = std::string_view(line).substr(1);
    user.remove_prefix(std::min(user.find_first_not_of(' '), user.size()));
    std::string up = common::upper(user);
    if (up != sender && up != recipient) continue;
    char action = common::upper(line[0]);
    want = action == 'K' ? 1 : action == 'R' ? 0 : 2;
  }
  fuzz::check(code == want, "verdict differs from the table");
  fuzz::check(os.console.out.empty(), "a filter run writes nothing");
  return 0;
}
