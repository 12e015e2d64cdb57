// WEEDOUT: telling the user list's record layout.
#include "weedout/layout.h"

#include "weedout/texts.h"

namespace weedout {

namespace {

// 1 January 1980, where the DOS clock begins.
constexpr std::uint64_t dos_epoch = 315532800;

bool call_shaped(Record user) {
  const UserItem call = call_sign_of(user);
  std::size_t n = 0;
  bool digit = false, letter = false;
  for (; n < 7 && call[n] != 0; ++n) {
    const std::uint8_t c = call[n];
    if (c >= '0' && c <= '9') digit = true;
    else if (c >= 'A' && c <= 'Z') letter = true;
    else return false;
  }
  // Byte 7, the SSID, is not looked at: xfbbd keeps whatever number a telnet
  // user gives after the call (N1ABC-99), as a byte.
  if (n == 7) return false;
  // FBB takes SYSOP and WP as call signs too, and registers users by them.
  const std::string_view name(reinterpret_cast<const char*>(call.data()), n);
  return (n >= 3 && digit && letter) || name == "SYSOP" || name == "WP";
}

Fit fit(bool dos, bool wide) {
  if (dos) return wide ? Fit::Either : Fit::Dos;
  return wide ? Fit::Wide : Fit::Neither;
}

}  // namespace

Fit fit_by_length(std::uint64_t length) {
  return fit(length > 0 && length % host::user_record_32.record_size == 0,
             length > 0 && length % host::user_record_64.record_size == 0);
}

bool could_be(Record user, const Layout& layout) {
  if (user[0] == std::byte{0}) return true;
  if (!call_shaped(user)) return false;
  // FBB keeps four longs in a row, the last connection the third of them:
  // the last message number, the connection count, the last connection and
  // the last YAPP date. In 8 bytes, their upper halves stay 0 before 2106.
  if (layout.last_connection_width == 8) {
    const std::size_t longs = layout.last_connection_offset - 2 * 8;
    for (std::size_t i = 0; i < 4; ++i)
      if (number_at(user, longs + 8 * i + 4, 4) != 0) return false;
  }
  std::uint64_t last = last_connect_of(user, layout);
  return last == 0 || last >= dos_epoch;
}

Fit fit_by_content(std::span<const std::byte> sample) {
  auto all_could_be = [&](const Layout& layout) {
    for (std::size_t at = 0; at + layout.record_size <= sample.size(); at += layout.record_size)
      if (!could_be(sample.subspan(at, layout.record_size), layout)) return false;
    return true;
  };
  return fit(all_could_be(host::user_record_32), all_could_be(host::user_record_64));
}

Statement stated_layout(const std::optional<std::string>& word_size, const std::optional<std::string>& weedout_layout) {
  Statement by_size, by_record;
  if (word_size && !word_size->empty()) {
    by_size.setting = std::string(host::word_size_setting) + "=" + *word_size;
    if (auto w = host::stated_word_size(*word_size)) by_size.layout = &host::user_record(*w);
    else by_size.error = std::string(texts::bad_word_size) + *word_size + "\".";
  }
  if (weedout_layout && !weedout_layout->empty()) {
    by_record.setting = std::string(texts::layout_setting) + "=" + *weedout_layout;
    if (*weedout_layout == "360") by_record.layout = &host::user_record_32;
    else if (*weedout_layout == "380") by_record.layout = &host::user_record_64;
    else by_record.error = std::string(texts::bad_setting) + *weedout_layout + "\".";
  }
  if (!by_size.error.empty() || by_record.setting.empty()) return by_size;
  if (!by_record.error.empty() || by_size.setting.empty()) return by_record;
  if (by_size.layout != by_record.layout) by_size.error = by_size.setting + " and " + by_record.setting + std::string(texts::disagree);
  return by_size;
}

bool contradicts(const Layout& stated, Fit by_content) {
  return by_content == (stated.word_size == host::WordSize::Bits32 ? Fit::Wide : Fit::Dos);
}

}  // namespace weedout
