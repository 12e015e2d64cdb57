// DESCLINK's lines through a whole run: any DESCRIPT.ION over a few files,
// appended to a label file that already holds one record, which stays.
// Input: the command tail, "##", DESCRIPT.ION, "##", the area's file names
// one a line.
#include <string>

#include "desclink/desclink.h"
#include "fuzz_input.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::sections(fuzz::as_text(data, size), 3);
  fake::FakePlatform os;
  os.environment.path = "C:\\FBB\\SYSTEM\\DESCLINK.EXE";
  os.files.put_directory("C:\\FBB\\USERS\\PACKET");
  const std::string area = "C:\\FBB\\USERS\\PACKET\\";
  const std::string labels = "C:\\FBB\\SYSTEM\\YAPPLBL.SYS";
  const std::string earlier(desclink::label_size, 'E');
  os.files.put(labels, earlier);
  if (parts.size() > 1) os.files.put(area + "DESCRIPT.ION", parts[1]);
  if (parts.size() > 2) {
    for (const auto& name : fuzz::dos_lines(parts[2], 64))
      if (!name.empty() && name.find_first_of("\\/:") == std::string::npos) os.files.put(area + name, "data");
  }
  int code = os.run(desclink::run, desclink::frame, parts[0]);
  fuzz::check(code >= 0 && code <= 255, "exit code");
  const std::string& after = os.files.get(labels);
  fuzz::check(after.size() % desclink::label_size == 0, "a label file of whole records");
  fuzz::check(after.compare(0, earlier.size(), earlier) == 0, "an earlier record lost");
  return 0;
}
