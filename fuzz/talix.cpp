// TALIX through a whole run: the command line, TALIX.CFG and TALIX.TXT as
// given. The list is read a few bytes at a time and with the normal buffer:
// what the user sees must not depend on the buffer's size.
// Input: a byte for the small scan size, the command tail, "##", TALIX.CFG,
// "##", TALIX.TXT; a missing section is a missing file.
#include <string>

#include "fuzz_input.h"
#include "support/fake_platform.h"
#include "talix/session.h"
#include "talix/talix.h"

namespace {

struct Seen {
  std::string out;
  int code;
};

Seen visit(const std::vector<std::string>& parts, std::size_t scan) {
  fake::FakePlatform os;
  if (parts.size() > 1) os.files.put("TALIX.CFG", parts[1]);
  if (parts.size() > 2) os.files.put("TALIX.TXT", parts[2]);
  int code = os.run(
      [scan](common::Platform& p, const common::CommandTail& t) { return talix::run_with(p, t, {scan}); },
      talix::frame, parts[0]);
  // A service only reads: no file appears.
  for (const auto& name : os.files.names())
    fuzz::check(name == "TALIX.CFG" || name == "TALIX.TXT", "an unexpected file");
  return {os.console.out, code};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t scan = 1 + data[0] % 64;
  auto parts = fuzz::sections(fuzz::as_text(data + 1, size - 1), 3);
  Seen normal = visit(parts, talix::default_scan_bytes);
  fuzz::check(normal.code >= 0 && normal.code <= 2, "exit code is Leave, Stay or Disconnect");
  if (parts.size() < 3) fuzz::check(normal.code == 0, "a missing file leaves");
  Seen small = visit(parts, scan);
  fuzz::check(small.code == normal.code && small.out == normal.out, "the answer depends on the scan buffer's size");
  return 0;
}
