// DESCLINK on FBB for Linux: xfbbd's own label file, <data>/yapplbl.dat.
#include "desclink/fbb_labels.h"

#include <algorithm>

#include "common/words.h"

namespace desclink::fbb {

namespace {

// Translates between Linux paths and the drive-letter names of FBB, and keeps the label records in
// memory as raw bytes. A directory typed as a drive path goes through drive_directory to a host
// path, and virtual_directory turns a host path into the prefix under which labels are stored.
// LabelFile splits the file into records and indexes them by path when constructed; put() then
// replaces or appends one label at a time, and pieces() comes last, because it may discard the
// index that put() needs.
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
  // Drives are tried in letter order, not by best fit. With A on /fbb/ and C on /fbb/packet/, a
  // file area below C's root still comes out under A:, whichever drive the caller chose.
  for (int d = 0; d < drive_count && d < static_cast<int>(fbb.fbbdos.size()); ++d) {
    // An empty root would turn into plain "C:" and match every full name.
    if (fbb.fbbdos[static_cast<std::size_t>(d)].empty()) continue;
    const std::string root = drive_root(fbb, d);
    if (starts_ignoring_case(full, root))
      return std::string(1, static_cast<char>('A' + d)) + ":\\" + std::string(full.substr(root.size()));
  }
  return std::nullopt;
}

// Clears the whole field before copying, so a shorter text leaves no tail of the old one. At most
// width - 1 characters go in, which keeps a closing NUL; width must therefore be at least 1.
void put_text(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  std::string_view cut = text.substr(0, std::min(text.size(), width - 1));
  record.replace(offset, width, std::string(width, '\0'));
  record.replace(offset, cut.size(), cut);
}

// Least significant byte first: 0x01020304 in four bytes is stored as 04 03 02 01. The width may
// be at most 8, or the shift would exceed the value.
void put_le(std::string& record, std::size_t offset, std::size_t width, std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<int> drive_of(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  char letter = common::upper(path[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter - 'A';
}

// Nothing is put between root and rest, so the root has to bring its own closing slash: with C on
// /fbb/users/, "C:\packet" gives /fbb/users/packet, and "C:" alone gives the root.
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
  // The closing slash lets a directory match a root that is spelt with one, as when /fbb/users is
  // itself the drive.
  const std::string path = with_slash(dir);
  // The YAPP folder itself: its files are named from the folder as the
  // configuration spells it, the YAPP server's directory being "\".
  if (!fbb.yapp.empty() && same_ignoring_case(path, fbb.yapp)) return virtual_name(fbb, "C:" + backslashed(fbb.yapp) + "\\");

  std::optional<int> chosen;
  const int drives = std::min(drive_count, static_cast<int>(fbb.fbbdos.size()));
  // The drive the user named wins over a closer one, but only when its root really holds the
  // directory.
  if (drive && *drive < drives && !fbb.fbbdos[static_cast<std::size_t>(*drive)].empty() &&
      starts_ignoring_case(path, fbb.fbbdos[static_cast<std::size_t>(*drive)])) {
    chosen = drive;
  } else {
    for (int d = 0; d < drives; ++d) {
      const std::string& root = fbb.fbbdos[static_cast<std::size_t>(d)];
      if (root.empty() || !starts_ignoring_case(path, root)) continue;
      // The longest root wins; between equal roots the lower letter stays.
      if (!chosen || root.size() > fbb.fbbdos[static_cast<std::size_t>(*chosen)].size()) chosen = d;
    }
  }
  if (!chosen) return std::nullopt;
  const std::size_t below = fbb.fbbdos[static_cast<std::size_t>(*chosen)].size();
  return virtual_name(fbb, drive_root(fbb, *chosen) + "\\" + backslashed(path.substr(below)));
}

namespace {

// FNV-1a over the upper-cased path.
std::uint32_t path_hash(std::string_view path) {
  // Upper-casing first gives paths that differ only in case the same hash, which slot_of relies on
  // to find them.
  std::uint32_t h = 2166136261u;
  for (char c : path) {
    h ^= static_cast<unsigned char>(common::upper(c));
    h *= 16777619u;
  }
  return h;
}

}  // namespace

// The layout is kept by reference, so it must outlive this object, and its record size must not be
// zero.
LabelFile::LabelFile(std::string bytes, const host::LabelRecordLayout& layout)
    : layout_(layout), read_(std::move(bytes)) {
  const std::size_t size = layout_.record_size;
  // Whole records only: 500 bytes at 160 each become 480, three records.
  read_.resize(read_.size() / size * size);
  const auto records = static_cast<std::uint32_t>(read_.size() / size);
  dropped_.assign(records, false);
  std::size_t slots = 16;
  while (slots < 2 * std::size_t{records}) slots *= 2;
  slots_.assign(slots, 0);
  // Ascending order makes the indexed record the first of its path. If records 1 and 4 share one,
  // 1 is indexed and twins_[1] holds 4.
  for (std::uint32_t r = 0; r < records; ++r) {
    // A free record (its path begins with a zero) holds no path.
    if (read_[std::size_t{r} * size] == '\0') continue;
    const std::string_view path = path_of(r);
    const std::uint32_t hash = path_hash(path);
    const std::size_t slot = slot_of(path, hash);
    if (slots_[slot] == 0)
      index(r, hash);
    else
      twins_[static_cast<std::uint32_t>(slots_[slot]) - 1].push_back(r);
  }
}

std::string_view LabelFile::record(std::uint32_t r) const {
  const std::size_t size = layout_.record_size;
  const std::size_t at = std::size_t{r} * size;
  if (at < read_.size()) return std::string_view(read_).substr(at, size);
  return std::string_view(added_).substr(at - read_.size(), size);
}

std::string_view LabelFile::path_of(std::uint32_t r) const {
  std::string_view f = record(r).substr(layout_.path_offset, layout_.path_width);
  return f.substr(0, f.find('\0'));
}

// The probe ends because index() keeps at least half the slots empty. The hash is compared before
// the path, which spares most string comparisons.
std::size_t LabelFile::slot_of(std::string_view path, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t s = slots_[i];
    if (s == 0) return i;
    if (s >> 32 == hash && same_ignoring_case(path_of(static_cast<std::uint32_t>(s) - 1), path)) return i;
  }
}

void LabelFile::index(std::uint32_t r, std::uint32_t hash) {
  // Grows before the table would be more than half full: with 16 slots, the ninth path doubles it
  // to 32.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t s : old) {
      if (s == 0) continue;
      // Stored paths are all different, so the first empty slot will do and no path is compared.
      std::size_t i = (s >> 32) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  // The + 1 keeps record 0 with a zero hash from looking like an empty slot.
  slots_[slot_of(path_of(r), hash)] = std::uint64_t{hash} << 32 | (std::uint64_t{r} + 1);
  ++used_;
}

void LabelFile::put(std::string_view path, std::string_view text, std::int64_t now) {
  const std::size_t size = layout_.record_size;
  const std::uint32_t hash = path_hash(path);
  const std::uint64_t s = slots_[slot_of(path, hash)];
  if (s == 0) {
    std::string fresh(size, '\0');
    put_text(fresh, layout_.path_offset, layout_.path_width, path);
    put_text(fresh, layout_.text_offset, layout_.text_width, text);
    put_text(fresh, layout_.owner_offset, layout_.owner_width, owner_call);
    put_le(fresh, layout_.time_offset, layout_.time_width, static_cast<std::uint64_t>(now));
    // Appended before index() is called, since that reads the path back out of the record.
    added_ += fresh;
    index(static_cast<std::uint32_t>((read_.size() + added_.size()) / size - 1), hash);
    changed_ = true;
    return;
  }
  const auto first = static_cast<std::uint32_t>(s) - 1;
  // Starting from a copy preserves the bytes outside the path and text fields.
  std::string relabelled(record(first));
  put_text(relabelled, layout_.path_offset, layout_.path_width, path);
  put_text(relabelled, layout_.text_offset, layout_.text_width, text);
  // An identical label leaves changed_ alone, so repeating a run need not count as a change.
  if (record(first) != relabelled) {
    std::string& in = std::size_t{first} * size < read_.size() ? read_ : added_;
    const std::size_t at = std::size_t{first} * size - (&in == &read_ ? 0 : read_.size());
    in.replace(at, size, relabelled);
    changed_ = true;
  }
  if (auto twins = twins_.find(first); twins != twins_.end()) {
    // Twins come only from the constructor, so their numbers fit dropped_, which covers just the
    // records read.
    for (std::uint32_t t : twins->second) dropped_[t] = true;
    twins_.erase(twins);
    any_dropped_ = changed_ = true;
  }
}

std::array<std::string_view, 2> LabelFile::pieces() {
  if (any_dropped_) {
    // Squeezed together in place: the index would point past the records it
    // knew, so it goes too.
    slots_.clear();
    twins_.clear();
    const std::size_t size = layout_.record_size;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < dropped_.size(); ++r) {
      if (dropped_[r]) continue;
      // kept never runs ahead of r, so a record moves only towards the front, over one already
      // moved or dropped.
      if (kept != r) read_.replace(kept * size, size, read_, r * size, size);
      ++kept;
    }
    read_.resize(kept * size);
    dropped_.assign(kept, false);
    any_dropped_ = false;
  }
  // Both views point into this object and hold only while it lives unchanged.
  return {read_, added_};
}

}  // namespace desclink::fbb
