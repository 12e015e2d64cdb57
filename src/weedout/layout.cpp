// WEEDOUT: telling the user list's record layout.
#include "weedout/layout.h"

namespace weedout {

namespace {

// 1 January 1980, where the DOS clock begins.
constexpr std::uint64_t dos_epoch = 315532800;

std::uint8_t byte_at(Record user, std::size_t i) { return static_cast<std::uint8_t>(user[i]); }

bool call_shaped(Record user) {
  std::size_t n = 0;
  bool digit = false, letter = false;
  for (; n < 7 && byte_at(user, n) != 0; ++n) {
    std::uint8_t c = byte_at(user, n);
    if (c >= '0' && c <= '9') digit = true;
    else if (c >= 'A' && c <= 'Z') letter = true;
    else return false;
  }
  return n >= 3 && n <= 6 && digit && letter && byte_at(user, 7) <= 15;
}

bool zero(Record user, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (byte_at(user, i) != 0) return false;
  return true;
}

}  // namespace

Fit fit_by_length(std::uint64_t length) {
  bool dos = length > 0 && length % dos_layout.record_size == 0;
  bool wide = length > 0 && length % wide_layout.record_size == 0;
  if (dos && wide) return Fit::Either;
  if (dos) return Fit::Dos;
  if (wide) return Fit::Wide;
  return Fit::Neither;
}

bool could_be(Record user, const Layout& layout) {
  if (byte_at(user, 0) == 0) return true;
  if (!call_shaped(user)) return false;
  if (layout.last_connect_bytes == 8 && !(zero(user, 76, 4) && zero(user, 84, 4) && zero(user, 92, 4) && zero(user, 100, 4)))
    return false;
  std::uint64_t last = last_connect_of(user, layout);
  return last == 0 || last >= dos_epoch;
}

Fit fit_by_content(std::span<const std::byte> sample) {
  auto all_could_be = [&](const Layout& layout) {
    for (std::size_t at = 0; at + layout.record_size <= sample.size(); at += layout.record_size)
      if (!could_be(sample.subspan(at, layout.record_size), layout)) return false;
    return true;
  };
  bool dos = all_could_be(dos_layout);
  bool wide = all_could_be(wide_layout);
  if (dos && wide) return Fit::Either;
  if (dos) return Fit::Dos;
  if (wide) return Fit::Wide;
  return Fit::Neither;
}

std::optional<Layout> stated_layout(std::string_view setting) {
  if (setting == "360") return dos_layout;
  if (setting == "380") return wide_layout;
  return std::nullopt;
}

}  // namespace weedout
