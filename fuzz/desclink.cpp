// DESCLINK's lines through a whole run: any DESCRIPT.ION over a few files.
// Without a fourth section, appended to a DOS tree's label file that
// already holds one record, which stays. With one, on FBB for Linux over a
// yapplbl.dat of those bytes: a run that went through leaves whole records
// of the file's layout, and every record it read that is not of the area
// stays, byte for byte and in its order.
// Input: the command tail, "##", DESCRIPT.ION, "##", the area's file names
// one a line, and optionally "##" and yapplbl.dat.
#include <string>
#include <string_view>

#include "desclink/desclink.h"
#include "fuzz_input.h"
#include "host/fbb_records.h"
#include "host/label_layout.h"
#include "support/fake_platform.h"

namespace {

bool of_the_area(std::string_view record) {
  constexpr std::string_view area = "C:\\\\PACKET\\";
  if (record.size() < area.size()) return false;
  for (std::size_t i = 0; i < area.size(); ++i) {
    char c = record[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != area[i]) return false;
  }
  return true;
}

void on_fbb(const std::vector<std::string>& parts) {
  fake::FakePlatform os;
  os.environment.path = "/srv/fbb/tool/desclink";
  os.environment.vars["FBBCONF"] = "/srv/fbb/fbb.conf";
  os.files.put("/srv/fbb/fbb.conf", "data = /srv/fbb\nfbbdos = *,*,/srv/fbb/dos,*,*,*,*,*\n");
  os.files.put("/usr/sbin/xfbbd", std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(9, '\0'));
  os.files.put_directory("/srv/fbb/dos/packet");
  const std::string area = "/srv/fbb/dos/packet/";
  os.files.put(area + "DESCRIPT.ION", parts[1]);
  for (const auto& name : fuzz::dos_lines(parts[2], 64))
    if (!name.empty() && name.find_first_of("\\/:") == std::string::npos) os.files.put(area + name, "data");
  const std::string dat = "/srv/fbb/yapplbl.dat";
  const std::string& before = parts[3];
  os.files.put(dat, before);
  const int code = os.run(desclink::run, desclink::frame, area);
  fuzz::check(code >= 0 && code <= 255, "exit code");
  const std::string& after = os.files.get(dat);
  const host::LabelFileKind kind = host::label_file_kind(before);
  if (kind == host::LabelFileKind::NeitherLength || kind == host::LabelFileKind::CannotTell)
    fuzz::check(code != 0, "a file of no layout taken");
  if (code != 0) {
    fuzz::check(after == before, "a run that failed changed the labels");
    return;
  }
  // An empty file takes the installed xfbbd's 64-bit layout.
  const std::size_t size = kind == host::LabelFileKind::Bits32 ? host::label_record_32.record_size
                                                                : host::label_record_64.record_size;
  fuzz::check(after.size() % size == 0, "a label file of whole records");
  std::size_t at = 0;
  for (std::size_t r = 0; r + size <= before.size(); r += size) {
    const std::string_view record = std::string_view(before).substr(r, size);
    if (record[0] != '\0' && of_the_area(record)) continue;
    bool found = false;
    for (; at + size <= after.size() && !found; at += size) found = std::string_view(after).substr(at, size) == record;
    fuzz::check(found, "a record of another area lost or moved");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::sections(fuzz::as_text(data, size), 4);
  if (parts.size() == 4) {
    on_fbb(parts);
    return 0;
  }
  fake::FakePlatform os;
  os.environment.path = "C:\\FBB\\SYSTEM\\DESCLINK.EXE";
  os.environment.vars["FBBCONF"] = "";
  os.files.put_directory("C:\\FBB\\USERS\\PACKET");
  const std::string area = "C:\\FBB\\USERS\\PACKET\\";
  const std::string labels = "C:\\FBB\\SYSTEM\\YAPPLBL.SYS";
  const std::string earlier(desclink::label_size, 'E');
  os.files.put(labels, earlier);
  if (parts.size() > 1) os.files.put(area + "DESCRIPT.ION", parts[1]);
  if (parts.size() > 2) {
    for (const auto& name : fuzz::dos_lines(parts[2], 64))
      if (!name.empty() && name.find_first_of("\\/:") == std::string::npos) os.files.put(area + name, "data");
  }
  int code = os.run(desclink::run, desclink::frame, parts[0]);
  fuzz::check(code >= 0 && code <= 255, "exit code");
  const std::string& after = os.files.get(labels);
  fuzz::check(after.size() % desclink::label_size == 0, "a label file of whole records");
  fuzz::check(after.compare(0, earlier.size(), earlier) == 0, "an earlier record lost");
  return 0;
}
