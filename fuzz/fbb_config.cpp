// FBB's configuration reader on any text: keys of at most four characters,
// directories of at most 80, eight drives, and the last value of a key wins.
#include <string>

#include "fuzz_input.h"
#include "host/fbb_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  auto entries = host::parse_fbb_conf(text);
  for (const auto& e : entries) {
    fuzz::check(e.key.size() <= 4, "a key longer than four");
    fuzz::check(e.value.size() <= 255, "a value longer than the line buffer");
  }
  host::FbbConfig c = host::fbb_config_from(text, "fbb.conf");
  for (const std::string* dir : {&c.config, &c.data, &c.pg, &c.fdir, &c.yapp})
    fuzz::check(!dir->empty() && dir->size() <= 80, "a directory of 1 to 80 characters");
  fuzz::check(c.fbbdos.size() == 8, "eight drives");
  for (const auto& d : c.fbbdos) fuzz::check(d.size() <= 80, "a drive of at most 80 characters");
  return 0;
}
