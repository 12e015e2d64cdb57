// UNIXTIME for any fields and zone; for real dates 1970 to 2099 it must agree
// with the C library's timegm. And the TZ table for any TZ value.
#include <fuzzer/FuzzedDataProvider.h>

#include <ctime>
#include <string>

#include "common/platform.h"
#include "desclink/unix_time.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto year = in.ConsumeIntegral<std::uint16_t>();
  auto month = in.ConsumeIntegral<std::uint16_t>();
  auto day = in.ConsumeIntegral<std::uint16_t>();
  auto hour = in.ConsumeIntegral<std::uint16_t>();
  auto minute = in.ConsumeIntegral<std::uint16_t>();
  auto second = in.ConsumeIntegral<std::uint16_t>();
  auto zone = in.ConsumeIntegral<std::int8_t>();
  if (in.ConsumeBool()) {
    // Mostly real dates, so that the comparison below gets its share.
    year = static_cast<std::uint16_t>(1970 + year % 130);
    month = static_cast<std::uint16_t>(1 + month % 12);
    day = static_cast<std::uint16_t>(1 + day % 31);
    hour %= 24;
    minute %= 60;
    second %= 60;
    zone = static_cast<std::int8_t>(zone % 14);
  }
  std::uint32_t got = desclink::unix_time(year, month, day, hour, minute, second, zone);
  if (year >= 1970 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
      day <= common::days_in_month(year, month) && hour < 24 && minute < 60 && second < 60) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    auto want = static_cast<std::uint32_t>(::timegm(&tm) - static_cast<std::int64_t>(zone) * 3600);
    fuzz::check(got == want, "unix_time differs from timegm");
  }
  std::string tz = in.ConsumeRemainingBytesAsString();
  std::int8_t h = desclink::tz_hours(std::optional<std::string_view>(tz));
  fuzz::check(h >= -12 && h <= 14, "zone hours out of range");
  return 0;
}
