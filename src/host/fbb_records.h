// FBB's record layouts, one place for every program that reads or writes
// FBB's own files. FBB keeps its numbers in C's `long`, so the layout follows
// the word size of the build: 32-bit builds (i386, armhf) and DOS FBB write
// 4-byte numbers, 64-bit builds (amd64, arm64) 8-byte ones. Every build is
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// The size of C's `long` in the xfbbd that keeps the files.
enum class WordSize : std::uint8_t { Bits32, Bits64 };

// One user of inf.sys (INF.SYS on DOS). The long fields are packed on 2-byte
// boundaries on Linux, so the 32-bit record is DOS's own.
struct UserRecordLayout {
  WordSize word_size;
  std::size_t record_size;
  std::size_t last_connection_offset;  // seconds since 1970, UTC
  std::size_t last_connection_width;
  std::size_t flags_offset;  // 2 bytes: user_flag_excluded, user_flag_sysop, ...
  std::size_t name_offset;
};

// FBB's user flags (the letters of its EU command): E, excluded from purging
// (FBB's own maintinf keeps such a user), and S, a sysop.
inline constexpr std::uint16_t user_flag_excluded = 0x0001;
inline constexpr std::uint16_t user_flag_sysop = 0x0008;

inline constexpr UserRecordLayout user_record_32{WordSize::Bits32, 360, 80, 4, 88, 139};
inline constexpr UserRecordLayout user_record_64{WordSize::Bits64, 380, 88, 8, 104, 159};

constexpr const UserRecordLayout& user_record(WordSize w) {
  return w == WordSize::Bits32 ? user_record_32 : user_record_64;
}

// One label of yapplbl.dat (FBB for Linux). Text fields are zero-padded and
// keep a closing zero; the record has no packing, so the 32-bit one ends in
// 24 unused bytes.
struct LabelRecordLayout {
  WordSize word_size;
  std::size_t record_size;
  std::size_t path_offset, path_width;
  std::size_t text_offset, text_width;
  std::size_t owner_offset, owner_width;
  std::size_t index_offset, index_width;  // xfbbd's number for the label
  std::size_t time_offset, time_width;    // seconds since 1970
};

inline constexpr LabelRecordLayout label_record_32{WordSize::Bits32, 160, 0, 80, 80, 40, 120, 8, 128, 4, 132, 4};
inline constexpr LabelRecordLayout label_record_64{WordSize::Bits64, 168, 0, 80, 80, 40, 120, 8, 128, 8, 136, 8};

constexpr const LabelRecordLayout& label_record(WordSize w) {
  return w == WordSize::Bits32 ? label_record_32 : label_record_64;
}

// The setting that states the word size where neither a file nor the
// installation tells: FBB_WORD_SIZE=32 or 64 (WEEDOUT_LAYOUT=360 or 380, its
// older form, is read by WEEDOUT as well). A stated size never overrides what
// a file's content shows.
inline constexpr std::string_view word_size_setting = "FBB_WORD_SIZE";

// "32" or "64"; nothing for any other value.
constexpr std::optional<WordSize> stated_word_size(std::string_view value) {
  if (value == "32") return WordSize::Bits32;
  if (value == "64") return WordSize::Bits64;
  return std::nullopt;
}

}  // namespace host
