// DOS text reading through buffers of every size against the plain splitter:
// the buffer's size never shows in the lines.
#include <string>

#include "common/text_reader.h"
#include "fuzz_input.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t buffer = 1 + data[0] % 64;
  std::size_t capacity = data[1];
  std::string_view text = fuzz::as_text(data + 2, size - 2);
  const auto want = fuzz::dos_lines(text, capacity);

  for (std::size_t bytes : {buffer, common::TextReader::buffer_size}) {
    fake::FakeFiles files;
    files.put("T.TXT", text);
    auto file = files.open("T.TXT", common::OpenMode::Read);
    fuzz::check(static_cast<bool>(file), "open");
    common::TextReader reader(*file.value(), bytes);
    std::vector<std::string> got;
    std::string line;
    while (!reader.at_end()) {
      fuzz::check(reader.read_line(line, capacity) == common::DosError::None, "read error");
      got.push_back(line);
      fuzz::check(got.size() <= want.size(), "more lines than the text holds");
    }
    fuzz::check(got == want, "lines differ from the plain splitter");
    // At the end every read gives an empty line.
    line = "x";
    (void)reader.read_line(line, capacity);
    fuzz::check(line.empty(), "a line after the end");
  }
  return 0;
}
