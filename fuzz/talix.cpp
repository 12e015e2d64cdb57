// TALIX through a whole run: the command line, TALIX.CFG and TALIX.TXT as
// given, read a few bytes at a time or with the normal buffer.
// Input: a byte for the scan size, the command tail, "##", TALIX.CFG, "##",
// TALIX.TXT; a missing section is a missing file.
#include <string>

#include "fuzz_input.h"
#include "support/fake_platform.h"
#include "talix/talix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t scan = data[0] & 0x80 ? 32 * 1024 : 1 + data[0] % 64;
  auto parts = fuzz::sections(fuzz::as_text(data + 1, size - 1), 3);
  fake::FakePlatform os;
  if (parts.size() > 1) os.files.put("TALIX.CFG", parts[1]);
  if (parts.size() > 2) os.files.put("TALIX.TXT", parts[2]);
  int code = os.run([scan](common::Platform& p, const common::CommandTail& t) { return talix::run(p, t, scan); },
                    parts[0]);
  fuzz::check(code >= 0 && code <= 2, "exit code is Leave, Stay or Disconnect");
  if (parts.size() < 3) fuzz::check(code == 0, "a missing file leaves");
  // Only the new entries of a run are written; no other file appears.
  for (const auto& name : os.files.names())
    fuzz::check(name == "TALIX.CFG" || name == "TALIX.TXT", "an unexpected file");
  return 0;
}
