// WEEDOUT: the user record, the key order and the date test.
#include "weedout/user_data.h"

#include <algorithm>
#include <ctime>

#include "common/words.h"

namespace weedout {

namespace {

// LENGTHS: days of a common year before the first of each month.
constexpr std::array<std::uint16_t, 12> lengths = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Between 1970 and 2099 every fourth year is a leap year.
constexpr bool leap(unsigned year) { return year % 4 == 0; }

std::uint8_t byte_at(Record user, std::size_t i) { return static_cast<std::uint8_t>(user[i]); }

}  // namespace

UserItem call_sign_of(Record user) {
  UserItem key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = byte_at(user, i);
  return key;
}

std::uint64_t number_at(Record user, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = value << 8 | byte_at(user, offset + i - 1);
  return value;
}

std::uint64_t last_connect_of(Record user, const Layout& layout) {
  return number_at(user, layout.last_connection_offset, layout.last_connection_width);
}

std::uint16_t flags_of(Record user, const Layout& layout) {
  return static_cast<std::uint16_t>(number_at(user, layout.flags_offset, 2));
}

std::string date_of(std::uint64_t seconds) {
  const auto t = static_cast<std::time_t>(std::min<std::uint64_t>(seconds, std::uint64_t{1} << 40));
  std::tm tm{};
  char text[32] = "?";
  if (::gmtime_r(&t, &tm) != nullptr) (void)std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

bool before(const UserItem& a, const UserItem& b) {
  std::size_t i = 0;
  while (i < 7 && common::upper(static_cast<char>(a[i])) == common::upper(static_cast<char>(b[i]))) ++i;
  return a[i] < b[i];
}

Kind kind_of(Record user, const Layout& layout, DateField valid_from) {
  if (byte_at(user, 0) == 0) return Kind::Dead;
  if (last_connect_of(user, layout) < valid_from) return Kind::Outdated;
  return Kind::Active;
}

DateField valid_from_for(const common::DosDate& today, std::int32_t weeks) {
  if (weeks == 0) return 0;
  // RESULT: first the day count, which may fall to zero or below.
  std::int64_t result = 0;
  for (unsigned year = 1970; year < today.year; ++year) result += leap(year) ? 366 : 365;
  unsigned month = today.month >= 1 && today.month <= 12 ? today.month : 1;
  result += lengths[month - 1] + today.day - 1;
  if (leap(today.year) && month > 2) ++result;
  result -= 7 * static_cast<std::int64_t>(weeks);
  if (result <= 0) return 0;
  // The seconds need the full unsigned 32-bit range (2099 goes past 2^31).
  return static_cast<DateField>(static_cast<std::uint32_t>(result) * 86400u);
}

}  // namespace weedout
