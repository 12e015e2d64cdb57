// DESCLINK on FBB for Linux: xfbbd's own label file, <data>/yapplbl.dat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/fbb_config.h"

namespace desclink::fbb {

inline constexpr std::string_view file_name = "yapplbl.dat";
// The new text goes here first and then replaces the file in one step.
inline constexpr std::string_view new_file_name = "yapplbl.$$$";

// One record of yapplbl.dat, 168 bytes, numbers least significant byte first.
// Text fields are zero-padded and keep a closing zero, as xfbbd writes them.
inline constexpr std::size_t record_size = 168;
inline constexpr std::size_t path_offset = 0, path_width = 80;
inline constexpr std::size_t text_offset = 80, text_width = 40;
inline constexpr std::size_t owner_offset = 120, owner_width = 8;
inline constexpr std::size_t index_offset = 128;  // 8 bytes: xfbbd's number for the label; 0 is ours
inline constexpr std::size_t time_offset = 136;   // 8 bytes: seconds since 1970
// The station the labels are written for, as in the 128-byte records.
inline constexpr std::string_view owner_call = "QX7ZJW";

// FBB's drive letter for a drive path such as `C:\PACKET`, when it has one.
std::optional<int> drive_of(std::string_view path);

// The host directory of a drive path on FBB's drives (`fbbdos`), or nothing
// when FBB has no such drive.
std::optional<std::string> drive_directory(const host::FbbConfig& fbb, std::string_view dos_path);

// The directory part of the virtual path xfbbd gives the files of host
// directory `dir` (absolute, spelt as on disk): `C:\\packet\` for the
// `packet` folder of drive C, `C:\\` for the drive itself, `C:\yapp\\` for
// the YAPP folder. `drive` is the drive the directory was named by; without
// one, the drive that holds it most closely. Nothing when no drive holds it.
std::optional<std::string> virtual_directory(const host::FbbConfig& fbb, std::string_view dir,
                                             std::optional<int> drive = std::nullopt);

// The records of yapplbl.dat in hand: every record kept as it was read,
// except that a path labelled again has its record replaced.
class LabelFile {
 public:
  // An incomplete last record, which xfbbd never reads, is dropped.
  explicit LabelFile(std::string bytes);

  // The label for `path` (a virtual path of at most path_width - 1
  // characters): the record that already holds that path, compared without
  // regard to case as FBB's listing compares it, gets the new text and time
  // and keeps xfbbd's index; later records of that path go. A new path gets
  // a record at the end.
  void put(std::string_view path, std::string_view text, std::uint32_t time);

  const std::string& bytes() const { return bytes_; }
  bool changed() const { return bytes_ != original_; }

 private:
  std::string original_;
  std::string bytes_;
};

}  // namespace desclink::fbb
