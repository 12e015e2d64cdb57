// The list order against the plain insertion, on random keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "plain_insertion.h"
#include "support/fake_platform.h"
#include "weedout/user_list.h"

namespace {

using weedout::UserItem;
using weedout::UserList;

// A call-sign-like key from a small alphabet, so that equal keys and shared
// prefixes are common; the SSID byte is mostly 0.
UserItem random_key(std::mt19937& rng, std::string_view alphabet) {
  // The value-initialised key is all zeros, so a short call is padded with zero bytes up to the
  // SSID byte. Lengths run from 1 to 4, and byte 7 is drawn for about one key in four, from 0 to
  // 2.
  UserItem k{};
  std::size_t length = 1 + rng() % 4;
  for (std::size_t i = 0; i < length; ++i) k[i] = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]);
  if (rng() % 4 == 0) k[7] = static_cast<std::uint8_t>(rng() % 3);
  return k;
}

// Follows the links from the head until `none`. The tests give record i the NO i + 1, so taking 1
// off yields the indexes from 0 that plain::insertion_order returns.
std::vector<std::uint32_t> list_order(UserList& list) {
  std::vector<std::uint32_t> order;
  for (auto at = list.top(); at != UserList::none; at = list[at].next) order.push_back(list[at].no - 1);
  return order;
}

TEST(UserList, SameOrderAsThePlainInsertion) {
  // `walks` is what walked() must report: true where both cases of a letter can meet at one
  // position.
  struct Case {
    const char* name;
    std::string_view first;  // alphabet of the first half of the keys
    std::string_view second;  // and of the second half
    bool walks;
  };
  // With "AB0" and "cd" no two different bytes are equal under upper(), so plain::before agrees
  // with byte order. Once 'A' and 'a' share a position it does not: "a0" goes before "AB", because
  // the first letters pass as equal and '0' < 'B' decides, although 'a' is the larger byte.
  const Case cases[] = {
      {"upper case, as FBB writes them", "ABK0", "ABK0", false},
      {"lower case only", "abk0", "abk0", false},
      {"both cases, never at one position", "AB0", "cd", false},
      {"cases mix halfway", "ABab0", "aAbB", true},
      {"cases mix from the start", "aAbB0", "aAbB0", true},
      {"bytes around the letters", "@[`{Zz", "Aa", true},
      {"both cases of one letter with nothing between them", "Pp0", "pP3", true},
      {"bytes above 127 that look like letters past their top bit", "\xC1\xE1\xDA\xFA" "Aa", "\xE1" "a", true},
  };
  for (const auto& c : cases) {
    for (unsigned seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      // Sizes run from 1 to 600. A single key comes from the second alphabet, since n / 2 is then
      // 0.
      std::size_t n = 1 + rng() % 600;
      std::vector<plain::Key> keys;
      fake::FakeMemory memory;
      UserList list(memory);
      for (std::uint32_t i = 0; i < n; ++i) {
        keys.push_back(random_key(rng, i < n / 2 ? c.first : c.second));
        ASSERT_TRUE(list.add(keys.back(), i + 1));
      }
      ASSERT_TRUE(list.finish());
      ASSERT_EQ(list_order(list), plain::insertion_order(keys));
      // A short list may by chance never hold both cases of a letter at one position, so walked()
      // is checked only on longer ones.
      if (n > 50) {
        EXPECT_EQ(list.walked(), c.walks);
      }
    }
  }
}

// The shapes that made the walk slow, and ones that make every insertion
// land at one place, so that the labels behind the list are spaced out again
// and again.
TEST(UserList, AdversarialShapesGiveThePlainInsertionsOrder) {
  // Two letters, a digit and up to three more letters. The loop draws its bound anew at each pass:
  // a letter at position 3 has a chance of 3/4, one at 4 then 1/2, one at 5 then 1/4, and position
  // 6 stays zero.
  auto call = [](std::mt19937& rng) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    UserItem k{};
    k[0] = static_cast<std::uint8_t>(letters[rng() % 26]);
    k[1] = static_cast<std::uint8_t>(letters[rng() % 26]);
    k[2] = static_cast<std::uint8_t>('0' + rng() % 10);
    for (std::size_t i = 3; i < 3 + rng() % 4; ++i) k[i] = static_cast<std::uint8_t>(letters[rng() % 26]);
    return k;
  };
  // Byte 7 is left alone because it is the SSID, not a letter of the call.
  auto lower = [](UserItem k) {
    for (std::size_t i = 0; i < 7; ++i)
      if (k[i] >= 'A' && k[i] <= 'Z') k[i] = static_cast<std::uint8_t>(k[i] + 0x20);
    return k;
  };
  // The remainder keeps the number to five digits, so 'K', the digits and the closing zero take
  // seven of the eight bytes.
  auto numbered = [](std::uint32_t i) {
    UserItem k{};
    std::snprintf(reinterpret_cast<char*>(k.data()), 8, "K%05u", i % 100000);
    return k;
  };
  struct Case {
    const char* name;
    std::uint32_t n;
    std::function<UserItem(std::mt19937&, std::uint32_t)> key;
  };
  // Mixed case must occur in every shape, as walked() is expected to be true throughout. That is
  // why the falling keys start with "kz": K29999 passes 'k' as equal, and '2' < 'z' makes it the
  // new head.
  const Case cases[] = {
      {"one lower-case call at record 100", 3000,
       [&](std::mt19937& rng, std::uint32_t i) { return i == 99 ? lower(call(rng)) : call(rng); }},
      {"half the calls lower case, ascending", 3000,
       [&](std::mt19937&, std::uint32_t i) { return i % 2 ? lower(numbered(i)) : numbered(i); }},
      {"one call in both cases, the SSID byte cycling", 3000,
       [&](std::mt19937&, std::uint32_t i) {
         // Records 0 and 1 get PA3ABC and pa3abc with SSID 0. They tie, since positions 0 to 6
         // pass as equal and only byte 7 decides.
         UserItem k{'P', 'A', '3', 'A', 'B', 'C'};
         if (i % 2) k = lower(k);
         k[7] = static_cast<std::uint8_t>(i / 2 % 256);
         return k;
       }},
      {"falling keys, each a new head", 20000,
       [&](std::mt19937&, std::uint32_t i) { return i == 0 ? UserItem{'k', 'z'} : numbered(30000 - i); }},
      {"the head's key again and again, each behind the head", 20000,
       [&](std::mt19937&, std::uint32_t i) { return i == 0 ? UserItem{'a'} : UserItem{'A'}; }},
      {"a few lower-case calls, equal keys and falling heads among them", 6000,
       [&](std::mt19937& rng, std::uint32_t i) {
         if (i % 977 == 5) return lower(call(rng));
         if (i % 500 == 0) return numbered(9000 - i);  // a new head now and then
         return rng() % 3 ? call(rng) : UserItem{'P', 'A', '3'};
       }},
      {"lower-case calls with a few in upper case", 3000,
       [&](std::mt19937& rng, std::uint32_t i) { return i % 301 == 7 ? call(rng) : lower(call(rng)); }},
      {"a lower-case head that gives way, then upper-case keys around it", 3000,
       [&](std::mt19937& rng, std::uint32_t i) { return i == 0 ? lower(UserItem{'P', 'A', '3', 'X'}) : i == 1 ? UserItem{'0'} : call(rng); }},
      {"random bytes, every case and SSID", 3000,
       [&](std::mt19937& rng, std::uint32_t) {
         UserItem k{};
         // Three bytes in four come from letters in both cases and the characters just outside A-Z
         // and a-z, where a wrong bound in the case folding would show.
         for (auto& b : k) b = static_cast<std::uint8_t>(rng() % 4 ? "AaBb@[`{"[rng() % 8] : rng());
         return k;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(12);
    std::vector<plain::Key> keys;
    fake::FakeMemory memory;
    UserList list(memory);
    for (std::uint32_t i = 0; i < c.n; ++i) {
      keys.push_back(c.key(rng, i));
      ASSERT_TRUE(list.add(keys.back(), i + 1));
    }
    ASSERT_TRUE(list.finish());
    EXPECT_TRUE(list.walked());
    EXPECT_EQ(list_order(list), plain::insertion_order(keys));
  }
}

TEST(UserList, EqualKeysAndTheHead) {
  auto key = [](std::string_view s) {
    UserItem k{};
    for (std::size_t i = 0; i < s.size(); ++i) k[i] = static_cast<std::uint8_t>(s[i]);
    return k;
  };
  struct Case {
    const char* name;
    std::vector<std::string_view> keys;
    std::vector<std::uint32_t> order;  // positions from 1
  };
  // These orders are written out by hand, so they also hold without the plain insertion. In the
  // last case 'a' ties with the head and goes behind it. For 'B' the walk then stops at once,
  // because 'a' (0x61) is not below 'B' (0x42), and 'B' lands between the two.
  const Case cases[] = {
      {"equal keys behind the head", {"K", "K", "K"}, {1, 3, 2}},
      {"equal keys in front of their run", {"A", "K", "K", "K"}, {1, 4, 3, 2}},
      {"the head run, then a smaller key", {"K", "K", "A", "K"}, {3, 4, 1, 2}},
      {"read K3 K1 K2", {"K3", "K1", "K2"}, {2, 3, 1}},
      {"A and a tie, yet B goes between them", {"A", "a", "B"}, {1, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeMemory memory;
    UserList list(memory);
    for (std::uint32_t i = 0; i < c.keys.size(); ++i) ASSERT_TRUE(list.add(key(c.keys[i]), i + 1));
    ASSERT_TRUE(list.finish());
    auto order = list_order(list);
    for (auto& o : order) ++o;
    EXPECT_EQ(order, c.order);
  }
}

// Lists in byte order are sorted a key byte at a time: buckets far past the
// insertion-sorted size, bytes that a whole bucket shares, keys that differ
// only in the SSID byte, and runs of equal keys that std::sort orders by NO.
TEST(UserList, ByteOrderListsWithLargeBuckets) {
  struct Case {
    const char* name;
    std::function<UserItem(std::mt19937&, std::uint32_t)> key;
  };
  // No shape has one letter in both cases at a position, so byte order must be enough. The cycling
  // SSID takes the values 0, 6 and so on to 234, each on 75 of the 3000 records.
  const Case cases[] = {
      {"one key throughout", [](std::mt19937&, std::uint32_t) { return UserItem{'P', 'A', '3', 'A', 'B', 'C', 'D'}; }},
      {"one call, the SSID byte cycling through 40 values",
       [](std::mt19937&, std::uint32_t i) { return UserItem{'P', 'A', '3', 'A', 'B', 'C', 'D', static_cast<std::uint8_t>(i % 40 * 6)}; }},
      {"a shared prefix, then a few bytes", [](std::mt19937& rng, std::uint32_t) {
         UserItem k{'O', 'N', '4', 'X'};
         // Indexing the literal reaches its leading zero byte too. Four positions of five values
         // give 625 keys, so 3000 records hold many equal ones, and 0x80 and 0xFF must sort as
         // unsigned bytes.
         for (std::size_t i = 4; i < 8; ++i) k[i] = static_cast<std::uint8_t>("\0\x01\x7F\x80\xFF"[rng() % 5]);
         return k;
       }},
      {"numbers ascending, each twice", [](std::mt19937&, std::uint32_t i) {
         UserItem k{};
         std::snprintf(reinterpret_cast<char*>(k.data()), 8, "K%05u", i / 2 % 100000);
         return k;
       }},
      {"numbers descending", [](std::mt19937&, std::uint32_t i) {
         UserItem k{};
         std::snprintf(reinterpret_cast<char*>(k.data()), 8, "K%05u", (90000 - i) % 100000);
         return k;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    std::vector<plain::Key> keys;
    fake::FakeMemory memory;
    UserList list(memory);
    for (std::uint32_t i = 0; i < 3000; ++i) {
      keys.push_back(c.key(rng, i));
      ASSERT_TRUE(list.add(keys.back(), i + 1));
    }
    ASSERT_TRUE(list.finish());
    EXPECT_FALSE(list.walked());
    EXPECT_EQ(list_order(list), plain::insertion_order(keys));
  }
}

TEST(UserList, RefusesANodeWhenMemoryRunsOut) {
  fake::FakeMemory memory;
  memory.budget = 4096 * sizeof(weedout::UserRec);  // the first block only
  UserList list(memory);
  std::uint32_t no = 0;
  while (no < 4096) ASSERT_TRUE(list.add(UserItem{'K'}, ++no));
  // Record 4097 needs memory beyond the budget, and add() must report that by returning false.
  EXPECT_FALSE(list.add(UserItem{'K'}, ++no));
}

}  // namespace
