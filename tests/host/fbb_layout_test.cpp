// Which label layout a yapplbl.dat takes, and an xfbbd's word size from its ELF header.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/elf_word_size.h"
#include "host/label_layout.h"
#include "support/fake_platform.h"

namespace {

using host::ExecutableKind;
using host::LabelFileKind;

// A label as xfbbd writes it in `layout`.
std::string label(const host::LabelRecordLayout& layout, std::string_view path, std::uint32_t time = 0x2DFEE660) {
  // Starting from zeros leaves every byte not set below at 0. Each replace swaps as many bytes as
  // it puts in, so the record keeps its size and the later offsets hold; a path must therefore fit
  // its field.
  std::string r(layout.record_size, '\0');
  r.replace(layout.path_offset, path.size(), path);
  r.replace(layout.text_offset, 11, "Een bestand");
  r.replace(layout.owner_offset, 5, "F6FBB");
  r[layout.index_offset] = 42;
  // The time is stored low byte first: 0x2DFEE660 becomes 60 E6 FE 2D.
  for (std::size_t i = 0; i < 4; ++i) r[layout.time_offset + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  return r;
}

std::string labels(const host::LabelRecordLayout& layout, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += label(layout, "C:\\\\packet\\file" + std::to_string(i) + ".zip");
  return out;
}

// Records are 160 bytes for 32 bits and 168 for 64. A length that only one of them divides settles
// the kind without a look at the contents. 3,360 is both 21 * 160 and 20 * 168, and there, as at
// each multiple of it, the records themselves must tell.
TEST(LabelFileKind, TheLengthTellsAndWhereItFitsBothTheRecords) {
  const auto& l32 = host::label_record_32;
  const auto& l64 = host::label_record_64;
  // One free record and 20 labels make 21 * 160 bytes, so the length fits both and the zeros must
  // not count against the 32-bit reading.
  std::string free_and_one = std::string(160, '\0') + labels(l32, 20);  // 3,360 bytes
  std::string damaged = labels(l64, 20);
  damaged[168 * 5 + 3] = '\x01';  // a control byte in a path: neither reads it
  struct Case {
    const char* name;
    std::string bytes;
    LabelFileKind expected;
  };
  const Case cases[] = {
      {"nothing", "", LabelFileKind::Empty},
      {"one 32-bit label", labels(l32, 1), LabelFileKind::Bits32},
      {"one 64-bit label", labels(l64, 1), LabelFileKind::Bits64},
      {"a 64-bit length even with garbage", std::string(168, 'x'), LabelFileKind::Bits64},
      {"a torn last record", labels(l64, 2) + "C:\\", LabelFileKind::NeitherLength},
      {"21 32-bit labels: 3,360 bytes", labels(l32, 21), LabelFileKind::Bits32},
      {"20 64-bit labels: 3,360 bytes", labels(l64, 20), LabelFileKind::Bits64},
      {"free records count as read well", free_and_one, LabelFileKind::Bits32},
      {"40 64-bit labels: 6,720 bytes", labels(l64, 40), LabelFileKind::Bits64},
      {"only free records", std::string(3360, '\0'), LabelFileKind::CannotTell},
      {"records neither reads", damaged, LabelFileKind::CannotTell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::label_file_kind(c.bytes), c.expected);
  }
}

TEST(ExecutableKind, FromTheElfHeader) {
  const std::string pad(10, '\0');
  struct Case {
    const char* name;
    std::string header;
    ExecutableKind expected;
  };
  // "\x7F" stands apart from "ELF" because E is a hex digit and would otherwise be read as part of
  // the escape. The byte after "ELF" is the word size, 1 for 32 bits and 2 for 64; the next is the
  // byte order, where 2 is big-endian.
  const Case cases[] = {
      {"i386, armhf", std::string("\x7F" "ELF\x01\x01\x01", 7) + pad, ExecutableKind::Bits32},
      {"amd64, arm64", std::string("\x7F" "ELF\x02\x01\x01", 7) + pad, ExecutableKind::Bits64},
      {"a big-endian build", std::string("\x7F" "ELF\x02\x02\x01", 7) + pad, ExecutableKind::OtherKind},
      {"a third word size", std::string("\x7F" "ELF\x03\x01\x01", 7) + pad, ExecutableKind::OtherKind},
      {"a shell script", "#!/bin/sh\nexec xfbbd\n", ExecutableKind::NotElf},
      {"cut short", "\x7F" "EL", ExecutableKind::NotElf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::elf_kind(c.header), c.expected);
    // The same header goes through a file as well, so reading it from disk must give the same
    // answer as the bytes alone.
    fake::FakeFiles files;
    files.put("/usr/sbin/xfbbd", c.header);
    EXPECT_EQ(host::executable_kind(files, "/usr/sbin/xfbbd"), c.expected);
  }
  fake::FakeFiles none;
  // No file at all is told apart from a file that is not ELF.
  EXPECT_EQ(host::executable_kind(none, "/usr/sbin/xfbbd"), ExecutableKind::Missing);
  // This test's own executable, through the real files.
  EXPECT_EQ(host::elf_kind("\x7F" "ELF" + std::string(1, sizeof(long) == 8 ? 2 : 1) + "\x01"),
            sizeof(long) == 8 ? ExecutableKind::Bits64 : ExecutableKind::Bits32);
}

TEST(RunningXfbbd, TheOneThatReadsTheConfiguration) {
  fake::FakeFiles files;
  // Makes a /proc entry with just the words and the environment, both zero-separated; it has no
  // exe link.
  auto process = [&](const std::string& pid, const std::string& cmdline, const std::string& environ) {
    files.put_directory("/proc/" + pid);
    files.put("/proc/" + pid + "/cmdline", cmdline);
    files.put("/proc/" + pid + "/environ", environ);
  };
  using namespace std::string_literals;
  // The s suffix keeps the whole text: as a plain literal it would end at its first zero byte.
  process("10", "/bin/sh\0-c\0xfbbd\0"s, "FBBCONF=/srv/a/fbb.conf\0"s);  // no xfbbd itself: "xfbbd" is an argument
  process("11", "xfbbd\0-v\0"s, "PATH=/bin\0FBBCONF=/srv/b/fbb.conf\0"s);
  // Started through the dynamic loader, so the first word is the loader and xfbbd comes as a later
  // word, with its path.
  process("12", "/sysroot/lib/ld-linux.so.2\0--library-path\0/sysroot/lib\0/sysroot/usr/sbin/xfbbd\0"s,
          "FBBCONF=/srv/i386/fbb.conf\0"s);
  process("13", "/usr/sbin/xfbbd\0"s, "HOME=/root\0"s);
  // A name in /proc that is no process number and has no cmdline must not disturb the search.
  files.put_directory("/proc/self");
  // The command line says only "xfbbd", without a directory, so the answer is the process's exe
  // link. The next two give a full path, which is returned as it is.
  EXPECT_EQ(host::running_xfbbd(files, "/srv/b/fbb.conf"), "/proc/11/exe");
  EXPECT_EQ(host::running_xfbbd(files, "/srv/i386/fbb.conf"), "/sysroot/usr/sbin/xfbbd");
  // Process 13 has no FBBCONF and so counts as a reader of the default configuration.
  EXPECT_EQ(host::running_xfbbd(files, "/etc/ax25/fbb/fbb.conf"), "/usr/sbin/xfbbd");
  // Only the shell, process 10, carries this FBBCONF, and it does not count as an xfbbd.
  EXPECT_EQ(host::running_xfbbd(files, "/srv/a/fbb.conf"), std::nullopt);
}

}  // namespace
