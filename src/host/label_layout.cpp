// Which of FBB's label layouts a yapplbl.dat was written in.
#include "host/label_layout.h"

namespace host {

namespace {

// Decides which record size a label file has, first by its length and, where both sizes divide it,
// by trying each layout on the content. label_file_kind runs reads_well once per layout, and that
// checks the path and text of each record in use with closed_printable. An empty field passes that
// check, and so do bytes from 0x80 up.
bool closed_printable(std::string_view field) {
  std::size_t end = field.find('\0');
  if (end == std::string_view::npos) return false;
  for (char c : field.substr(0, end))
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Every record read well in `layout`, and how many hold a path.
bool reads_well(std::string_view bytes, const LabelRecordLayout& layout, std::size_t& paths) {
  paths = 0;
  for (std::size_t at = 0; at + layout.record_size <= bytes.size(); at += layout.record_size) {
    std::string_view r = bytes.substr(at, layout.record_size);
    std::string_view path = r.substr(layout.path_offset, layout.path_width);
    // A free record is skipped unchecked and uncounted, so a file of free records alone reads well
    // with paths at 0.
    if (path[0] == '\0') continue;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || path[1] != ':' || path[2] != '\\')
      return false;
    if (!closed_printable(path) || !closed_printable(r.substr(layout.text_offset, layout.text_width)) ||
        r.substr(layout.owner_offset, layout.owner_width).find('\0') == std::string_view::npos)
      return false;
    ++paths;
  }
  return true;
}

}  // namespace

LabelFileKind label_file_kind(std::string_view bytes) {
  if (bytes.empty()) return LabelFileKind::Empty;
  const bool fits32 = bytes.size() % label_record_32.record_size == 0;
  const bool fits64 = bytes.size() % label_record_64.record_size == 0;
  // For example, 320 bytes are two 160-byte records but leave 152 over at 168, so the length
  // settles it.
  if (fits32 != fits64) return fits32 ? LabelFileKind::Bits32 : LabelFileKind::Bits64;
  if (!fits32) return LabelFileKind::NeitherLength;
  std::size_t paths32 = 0, paths64 = 0;
  // Requiring a path keeps a layout that saw only free records from counting as evidence.
  const bool well32 = reads_well(bytes, label_record_32, paths32) && paths32 > 0;
  const bool well64 = reads_well(bytes, label_record_64, paths64) && paths64 > 0;
  if (well32 != well64) return well32 ? LabelFileKind::Bits32 : LabelFileKind::Bits64;
  return LabelFileKind::CannotTell;
}

}  // namespace host
