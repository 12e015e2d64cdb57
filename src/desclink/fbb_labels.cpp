// DESCLINK on FBB for Linux: xfbbd's own label file, <data>/yapplbl.dat.
#include "desclink/fbb_labels.h"

#include <algorithm>

#include "common/words.h"

namespace desclink::fbb {

namespace {

constexpr int drive_count = 8;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return common::upper(x) == common::upper(y); });
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string with_slash(std::string_view dir) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string backslashed(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// xfbbd keeps every drive and the YAPP folder as "C:" and the Linux path in
// backslashes; a file's full name is its drive's root, a backslash, and the
// path below that root with the drive's current directory ("\" and on) in
// front, so the root is followed by a second backslash.
std::string drive_root(const host::FbbConfig& fbb, int drive) {
  return "C:" + backslashed(fbb.fbbdos[static_cast<std::size_t>(drive)]);
}

// vir_path: the first drive whose root begins the full name gives its letter.
std::optional<std::string> virtual_name(const host::FbbConfig& fbb, std::string_view full) {
  for (int d = 0; d < drive_count && d < static_cast<int>(fbb.fbbdos.size()); ++d) {
    if (fbb.fbbdos[static_cast<std::size_t>(d)].empty()) continue;
    const std::string root = drive_root(fbb, d);
    if (starts_ignoring_case(full, root))
      return std::string(1, static_cast<char>('A' + d)) + ":\\" + std::string(full.substr(root.size()));
  }
  return std::nullopt;
}

std::string field(std::string_view record, std::size_t offset, std::size_t width) {
  std::string_view f = record.substr(offset, width);
  return std::string(f.substr(0, f.find('\0')));
}

void put_text(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  std::string_view cut = text.substr(0, std::min(text.size(), width - 1));
  record.replace(offset, width, std::string(width, '\0'));
  record.replace(offset, cut.size(), cut);
}

void put_le64(std::string& record, std::size_t offset, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<int> drive_of(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  char letter = common::upper(path[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter - 'A';
}

std::optional<std::string> drive_directory(const host::FbbConfig& fbb, std::string_view dos_path) {
  std::optional<int> drive = drive_of(dos_path);
  if (!drive || *drive >= drive_count || *drive >= static_cast<int>(fbb.fbbdos.size())) return std::nullopt;
  const std::string& root = fbb.fbbdos[static_cast<std::size_t>(*drive)];
  if (root.empty()) return std::nullopt;
  std::string_view rest = dos_path.substr(2);
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  std::string out = root + std::string(rest);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<std::string> virtual_directory(const host::FbbConfig& fbb, std::string_view dir,
                                             std::optional<int> drive) {
  const std::string path = with_slash(dir);
  // The YAPP folder itself: its files are named from the folder as the
  // configuration spells it, the YAPP server's directory being "\".
  if (!fbb.yapp.empty() && same_ignoring_case(path, fbb.yapp)) return virtual_name(fbb, "C:" + backslashed(fbb.yapp) + "\\");

  std::optional<int> chosen;
  const int drives = std::min(drive_count, static_cast<int>(fbb.fbbdos.size()));
  if (drive && *drive < drives && !fbb.fbbdos[static_cast<std::size_t>(*drive)].empty() &&
      starts_ignoring_case(path, fbb.fbbdos[static_cast<std::size_t>(*drive)])) {
    chosen = drive;
  } else {
    for (int d = 0; d < drives; ++d) {
      const std::string& root = fbb.fbbdos[static_cast<std::size_t>(d)];
      if (root.empty() || !starts_ignoring_case(path, root)) continue;
      if (!chosen || root.size() > fbb.fbbdos[static_cast<std::size_t>(*chosen)].size()) chosen = d;
    }
  }
  if (!chosen) return std::nullopt;
  const std::size_t below = fbb.fbbdos[static_cast<std::size_t>(*chosen)].size();
  return virtual_name(fbb, drive_root(fbb, *chosen) + "\\" + backslashed(path.substr(below)));
}

LabelFile::LabelFile(std::string bytes) : original_(std::move(bytes)) {
  original_.resize(original_.size() / record_size * record_size);
  bytes_ = original_;
}

void LabelFile::put(std::string_view path, std::string_view text, std::uint32_t time) {
  std::string record(record_size, '\0');
  put_text(record, path_offset, path_width, path);
  put_text(record, text_offset, text_width, text);
  put_text(record, owner_offset, owner_width, owner_call);
  put_le64(record, time_offset, time);

  bool placed = false;
  for (std::size_t at = 0; at < bytes_.size();) {
    std::string_view old(bytes_.data() + at, record_size);
    if (old[0] == '\0' || !same_ignoring_case(field(old, path_offset, path_width), path)) {
      at += record_size;
      continue;
    }
    if (placed) {
      bytes_.erase(at, record_size);
      continue;
    }
    record.replace(index_offset, 8, old.substr(index_offset, 8));
    bytes_.replace(at, record_size, record);
    placed = true;
    at += record_size;
  }
  if (!placed) bytes_ += record;
}

}  // namespace desclink::fbb
