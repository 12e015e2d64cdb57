// PARTPOST's set and messages through a whole run: any answers, any set of
// part files, any content. Input: the answers one a line, "##", one byte per
// part file (its number), "##", the content every part holds.
#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "partpost/partpost.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::sections(fuzz::as_text(data, size), 3);
  fake::FakePlatform os;
  std::string_view answers = parts[0];
  while (!answers.empty()) {
    std::size_t end = std::min(answers.find('\n'), answers.size());
    os.input.lines.emplace_back(answers.substr(0, end));
    answers.remove_prefix(std::min(end + 1, answers.size()));
  }
  const std::string stem = os.input.lines.empty() ? std::string() : os.input.lines[0];
  if (parts.size() > 1) {
    for (unsigned char n : parts[1]) {
      char ext[8];
      std::snprintf(ext, sizeof ext, ".P%02X", n);
      os.files.put(stem + ext, parts.size() > 2 ? parts[2] : std::string());
    }
  }
  int code = os.run(partpost::run, partpost::frame, "");
  fuzz::check(code == 0 || code == 255, "exit code is done or failed");
  if (code == 0) fuzz::check(os.files.has("7P.DAT"), "done without 7P.DAT");
  return 0;
}
