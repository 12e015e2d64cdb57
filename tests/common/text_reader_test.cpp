// DOS text reading: line ends, Ctrl-Z, long lines, buffer seams, read errors.
#include <gtest/gtest.h>

#include <cstring>

#include "common/text_reader.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

std::vector<std::string> lines_of(std::string_view bytes, std::size_t capacity, std::size_t buffer) {
  fake::FakeFiles fs;
  fs.put("T.TXT", bytes);
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  common::TextReader reader(**f, buffer);
  std::vector<std::string> out;
  std::string line;
  while (!reader.at_end()) {
    EXPECT_EQ(reader.read_line(line, capacity), DosError::None);
    out.push_back(line);
  }
  return out;
}

TEST(TextReader, LineRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t capacity;
    V expected;
  };
  const Case cases[] = {
      {"crlf", "ab\r\ncd\r\n", 255, {"ab", "cd"}},
      {"cr", "ab\rcd\r", 255, {"ab", "cd"}},
      {"lf", "ab\ncd\n", 255, {"ab", "cd"}},
      {"mixed", "a\r\n\r\nb\n\nc\r\rd", 255, {"a", "", "b", "", "c", "", "d"}},
      {"lf cr is two ends", "a\n\rb", 255, {"a", "", "b"}},
      {"no final end", "ab\r\ncd", 255, {"ab", "cd"}},
      {"empty file", "", 255, {}},
      {"only an end", "\r\n", 255, {""}},
      {"ctrl-z ends the text", "ab\r\n\x1a" "cd\r\n", 255, {"ab"}},
      {"ctrl-z mid-line", "ab\x1a" "cd\r\nef", 255, {"ab"}},
      {"ctrl-z first", "\x1a" "ab", 255, {}},
      {"long line cut, rest skipped", "abcdef\r\ngh", 3, {"abc", "gh"}},
      {"exactly the capacity", "abc\r\nd", 3, {"abc", "d"}},
      {"nul and high bytes kept", std::string("a\0\xff\r\n", 5), 255, {std::string("a\0\xff", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{65536}})
      EXPECT_EQ(lines_of(c.bytes, c.capacity, buffer), c.expected) << "buffer " << buffer;
  }
}

TEST(TextReader, ReadingPastTheEndGivesEmptyLines) {
  fake::FakeFiles fs;
  fs.put("T.TXT", "x");
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  common::TextReader reader(**f);
  std::string line;
  EXPECT_EQ(reader.read_line(line), DosError::None);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.read_line(line), DosError::None);
  EXPECT_EQ(line, "");
}

TEST(TextReader, AReadErrorEndsTheTextAndIsReported) {
  fake::FakeFiles fs;
  fs.put("T.TXT", std::string(100, 'a') + "\r\nmore");
  fs.fail_read("T.TXT", DosError::DiskRead, 0);
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  common::TextReader reader(**f);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.error(), DosError::DiskRead);
}

TEST(TextReader, ReadsAFileThroughOneBufferNotBytes) {
  // A long text through a 64 KiB buffer: the file sees a handful of reads.
  struct Counting final : common::File {
    std::string bytes;
    std::size_t pos = 0;
    int reads = 0;
    common::DosResult<std::size_t> read(std::span<std::byte> into) override {
      ++reads;
      std::size_t n = std::min(into.size(), bytes.size() - pos);
      std::memcpy(into.data(), bytes.data() + pos, n);
      pos += n;
      return n;
    }
    DosError write(std::span<const std::byte>) override { return DosError::None; }
    DosError seek(std::uint64_t) override { return DosError::None; }
    common::DosResult<std::uint64_t> size() override { return bytes.size(); }
    DosError sync() override { return DosError::None; }
    common::DosResult<common::DosDateTime> last_write() override { return common::DosDateTime{}; }
    DosError close() override { return DosError::None; }
  } file;
  for (int i = 0; i < 20000; ++i) file.bytes += "K PA3ABC\r\n";
  common::TextReader reader(file);
  std::string line;
  int n = 0;
  while (!reader.at_end()) {
    (void)reader.read_line(line);
    ++n;
  }
  EXPECT_EQ(n, 20000);
  EXPECT_LE(file.reads, 5);
}

}  // namespace
