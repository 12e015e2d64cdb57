// DEDEZO through a whole run on any sayings list: it ends with 0, and
// NEDERLAN.ENT is the old text or the heading, one record without its
// trailing blanks, and CR LF. Input: SPREUKEN.TXT.
#include <string>

#include "fuzz_input.h"
#include "spreuk/spreuk.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view list = fuzz::as_text(data, size);
  const std::string ent = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.ENT";
  const std::string old = "Welkom\r\n$W\r\n";
  fake::FakePlatform os;
  os.files.put("C:\\FBB\\SPREUKEN.TXT", list);
  os.files.put(ent, old);
  os.clock.time.hundredths = static_cast<std::uint8_t>(size % 100);
  int code = os.run(spreuk::run, spreuk::frame, "");
  fuzz::check(code == 0, "DEDEZO ends with 0");
  const std::string& text = os.files.get(ent);
  if (text == old) return 0;
  fuzz::check(text.size() >= 62 && text.size() <= 122 && text.ends_with("\r\n"), "a text of another shape");
  std::string saying = text.substr(60, text.size() - 62);
  fuzz::check(saying.empty() || saying.back() != ' ', "trailing blanks kept");
  bool found = list.size() < 60 && saying.empty();
  for (std::size_t at = 0; !found && at + 60 <= list.size() + 59; at += 60) {
    std::string rec(list.substr(at, 60));
    rec.resize(60, '\0');
    found = rec.starts_with(saying) && rec.find_first_not_of(' ', saying.size()) == std::string::npos;
  }
  fuzz::check(found, "the saying is no record of the list");
  return 0;
}
