// DESCLINK on FBB for Linux: xfbbd's own label file, <data>/yapplbl.dat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/fbb_config.h"
#include "host/fbb_records.h"

namespace desclink::fbb {

inline constexpr std::string_view file_name = "yapplbl.dat";
// The new text goes here first and then replaces the file in one step.
inline constexpr std::string_view new_file_name = "yapplbl.$$$";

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

// The records of yapplbl.dat in hand, in one layout: every record kept as it
// was read, except that a path labelled again has its record replaced. The
// records are indexed by path, so a label costs the same over ten records
// or a million.
class LabelFile {
 public:
  // An incomplete last record, which xfbbd never reads, is dropped.
  LabelFile(std::string bytes, const host::LabelRecordLayout& layout);

  // The label for `path` (a virtual path of at most path_width - 1
  // characters), as xfbbd's own LABEL makes it. The record that already
  // holds that path, compared without regard to case as FBB's listing
  // compares it, takes the path as now spelt and the new text, and keeps
  // its owner, xfbbd's index and its date; later records of that path go. A
  // new path gets a record at the end, dated `now` (seconds since 1970).
  void put(std::string_view path, std::string_view text, std::int64_t now);

  // The file as it is to be written, in two pieces (the records read, then
  // the new ones); no label is put after it.
  std::array<std::string_view, 2> pieces();
  bool changed() const { return changed_; }
  const host::LabelRecordLayout& layout() const { return layout_; }

 private:
  std::string_view record(std::uint32_t r) const;
  std::string_view path_of(std::uint32_t r) const;
  // The slot of `path` in the index: the one that holds its first record,
  // or the empty one where it would go.
  std::size_t slot_of(std::string_view path, std::uint32_t hash) const;
  void index(std::uint32_t r, std::uint32_t hash);

  const host::LabelRecordLayout& layout_;
  std::string read_;   // the records read
  std::string added_;  // the records of new paths, in the order they came
  // Open addressing: each slot holds a path's hash in its high half and its
  // first record + 1 in its low half; 0 is an empty slot.
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  // The later records of a path that the file held more than once, by the first.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> twins_;
  std::vector<bool> dropped_;  // of the records read
  bool any_dropped_ = false;
  bool changed_ = false;
};

}  // namespace desclink::fbb
