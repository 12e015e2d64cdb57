// PARTGRAB's scan through a whole run: EXTRACT.BAT is started exactly when a
// line of the message (cut at 255) begins " GO_" in any case.
// Input: the message file.
#include <string>

#include "common/words.h"
#include "fuzz_input.h"
#include "partgrab/partgrab.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  bool want = false;
  for (const auto& line : fuzz::dos_lines(text, 255))
    if (common::upper(line.substr(0, 4)) == " GO_") want = true;

  fake::FakePlatform os;
  os.files.put("MSG.TXT", text);
  int code = os.run(partgrab::run, partgrab::frame, "MSG.TXT B PA3ABC ALL 1234");
  fuzz::check(code == 0, "a filter that always accepts");
  fuzz::check(os.shell.runs.size() == (want ? 1u : 0u), "EXTRACT.BAT started against the scan");
  return 0;
}
