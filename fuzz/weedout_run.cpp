// WEEDOUT through a whole run on any INF.SYS (and now and then any INIT.SRV):
// a finished run leaves the active records, whole, in the plain insertion's
// order, and the old list as INF.OLD. Input: a flag byte, INF.SYS, "##",
// INIT.SRV. The flag byte: bit 0 uses the given INIT.SRV, bit 1 states the
// 64-bit layout (else the DOS one), the rest is the number of weeks.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/fake_platform.h"
#include "weedout/plain_insertion.h"
#include "weedout/user_data.h"
#include "weedout/weedout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool own_setup = data[0] & 1;
  const weedout::Layout layout = data[0] & 2 ? host::user_record_64 : host::user_record_32;
  const std::int32_t weeks = data[0] >> 2;
  const std::size_t size_of = layout.record_size;
  auto parts = fuzz::sections(fuzz::as_text(data + 1, size - 1), 2);
  const std::string& list = parts[0];

  fake::FakePlatform os;
  os.files.put("INIT.SRV", own_setup && parts.size() > 1 ? parts[1]
                                                         : "# setup\r\n5.15\r\nN0BBS\r\n1\r\nC:\\FBB\\\r\nC:\\FBB\\SYSTEM\\\r\n");
  os.files.put("C:\\FBB\\SYSTEM\\INF.SYS", list);
  os.environment.vars["WEEDOUT_LAYOUT"] = std::to_string(size_of);
  // Small buffers, so that a small list already takes several reads and writes.
  weedout::Buffers buffers{3, 2};
  int code = os.run(
      [&](common::Platform& p, const common::CommandTail& t) {
        return weedout::run_with(p, t, buffers, "/nonexistent/proc");  // no program of this machine's
      },
      weedout::frame, std::to_string(weeks));
  fuzz::check(code <= 12 || code == 100 || code == 101, "an exit code WEEDOUT does not give");
  if (code != 0 || own_setup) return 0;
  if (weeks == 0) return 0;  // the help

  const std::size_t n = list.size() / size_of;
  fuzz::check(list.size() % size_of == 0, "a list with a part record finished");
  const weedout::DateField valid_from = weedout::valid_from_for(os.clock.today(), weeks);
  std::vector<plain::Key> keys;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < n; ++i) {
    auto r = std::as_bytes(std::span<const char>(list.data() + i * size_of, size_of));
    if (weedout::kind_of(r, layout, valid_from) != weedout::Kind::Active) continue;
    keys.push_back(weedout::call_sign_of(r));
    at.push_back(i);
  }
  std::string want;
  for (auto i : plain::insertion_order(keys)) want.append(list, at[i] * size_of, size_of);
  fuzz::check(os.files.get("C:\\FBB\\SYSTEM\\INF.SYS") == want, "the new list is not the active records in order");
  fuzz::check(os.files.get("C:\\FBB\\SYSTEM\\INF.OLD") == list, "the old list is not kept");
  return 0;
}
