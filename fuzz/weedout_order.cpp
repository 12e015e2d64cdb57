// WEEDOUT's list order against the plain insertion, for any keys. The first
// byte's top bit picks whether the key bytes come raw or from a few letters
// in both cases (where the orders part).
#include <vector>

#include "fuzz_input.h"
#include "support/fake_platform.h"
#include "weedout/plain_insertion.h"
#include "weedout/user_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool letters = (data[0] & 0x80) != 0;
  constexpr char alphabet[] = "AaBbKk0 ";
  std::vector<plain::Key> keys;
  for (std::size_t at = 1; at + 8 <= size; at += 8) {
    plain::Key k{};
    for (std::size_t i = 0; i < 8; ++i) {
      std::uint8_t b = data[at + i];
      k[i] = letters && i < 7 ? static_cast<std::uint8_t>(alphabet[b % 8]) : b;
    }
    keys.push_back(k);
  }

  fake::FakeMemory memory;
  weedout::UserList list(memory);
  for (std::uint32_t i = 0; i < keys.size(); ++i)
    fuzz::check(list.add(keys[i], i + 1), "add refused with memory to spare");
  fuzz::check(list.finish(), "finish refused with memory to spare");
  std::vector<std::uint32_t> got;
  for (auto at = list.top(); at != weedout::UserList::none && got.size() <= keys.size(); at = list[at].next)
    got.push_back(list[at].no - 1);
  fuzz::check(got == plain::insertion_order(keys), "order differs from the plain insertion");
  return 0;
}
