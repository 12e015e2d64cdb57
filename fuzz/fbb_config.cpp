// FBB's configuration reader on any text: keys of at most four characters,
// every directory ending in "/", eight drives; and FBB is found through it
// only when no directory is longer than the 80 characters xfbbd keeps.
#include <string>

#include "fuzz_input.h"
#include "host/fbb_config.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  auto entries = host::parse_fbb_conf(text);
  for (const auto& e : entries) {
    fuzz::check(e.key.size() <= 4, "a key longer than four");
    fuzz::check(e.value.size() <= 255, "a value longer than the line buffer");
  }
  host::FbbConfig c = host::fbb_config_from(text, "fbb.conf");
  bool fits = true;
  for (const std::string* dir : {&c.config, &c.data, &c.pg, &c.fdir, &c.yapp}) {
    fuzz::check(!dir->empty() && dir->back() == '/', "a directory without its closing slash");
    fits = fits && dir->size() <= 80;
  }
  fuzz::check(c.fbbdos.size() == 8, "eight drives");
  for (const auto& d : c.fbbdos) {
    fuzz::check(d.empty() || d.back() == '/', "a drive without its closing slash");
    fits = fits && d.size() <= 80;
  }

  fake::FakePlatform os;
  os.environment.vars["FBBCONF"] = "fbb.conf";
  os.files.put("fbb.conf", text);
  auto found = host::find_fbb(os.environment, os.files);
  fuzz::check(found.has_value() == fits, "FBB found with a directory too long, or not found without one");
  if (found) fuzz::check(found->data == c.data && found->fbbdos == c.fbbdos, "find_fbb reads another configuration");
  return 0;
}
