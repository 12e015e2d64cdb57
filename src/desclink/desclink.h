// DESCLINK: 4DOS file descriptions into FBB's YAPP label file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/run_frame.h"
#include "common/words.h"

namespace desclink {

// LABELREC: one record of YAPPLBL.SYS, 128 bytes, numbers least significant byte first.
inline constexpr std::size_t label_size = 128;
inline constexpr std::size_t lbl_path_offset = 0, lbl_path_width = 54;
inline constexpr std::size_t lbl_fixed_offset = 54, lbl_fixed_width = 26;
inline constexpr std::size_t lbl_text_offset = 80, lbl_text_width = 40;
inline constexpr std::size_t lbl_time_offset = 120;
inline constexpr std::size_t lbl_word1_offset = 124;
inline constexpr std::size_t lbl_word2_offset = 126;
inline constexpr std::uint16_t lbl_word1 = 5455;
inline constexpr std::uint16_t lbl_word2 = 53401;
using LabelRec = std::array<std::byte, label_size>;

// Fills the record field by field. Bytes behind a field's NUL keep what the
// record held before, as the one buffer of a run is never cleared.
void fill_label(LabelRec& record, std::string_view directory, std::string_view name, std::string_view description,
                std::uint32_t time);

// The rows of `text` on a screen `width` wide, broken only at blanks: a word
// longer than a row (a deep path) stands whole on a row of its own.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

// PADTO: spaces up to `width`, or cut to it.
std::string pad_to(std::string_view text, std::size_t width);
// TRIMSPACES: leading and trailing blanks (code 32 only) off.
std::string_view trim_spaces(std::string_view text);
// ADDSLASH: a backslash behind a directory of two characters or more that
// does not end in a separator already.
std::string add_slash(std::string_view path);

// Where the build installs programs (CMAKE_INSTALL_FULL_BINDIR): a copy run
// from there never makes a YAPPLBL.SYS beside itself.
struct Options {
  std::string installed_bindir;
};
Options build_options();

int run(common::Platform& os, const common::CommandTail& tail);
// The display is the program's screen, not its product: a display that cannot
// be written does not turn a run whose labels were written into a failure.
inline constexpr common::Frame frame{.segment = 0x0006, .final_flush = common::FinalFlush::Unchecked};
// run() with other options: tests name their own installed directory.
int run_with(common::Platform& os, const common::CommandTail& tail, const Options& options);

}  // namespace desclink
