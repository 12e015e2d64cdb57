// DOS text reading: line ends, Ctrl-Z, long lines, buffer seams, read errors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/text_reader.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;

// What `read` gets from a reader of `bytes` with a buffer of `buffer` bytes.
template <typename Read>
std::vector<std::string> read_with(std::string_view bytes, std::size_t buffer, Read read) {
  fake::FakeFiles fs;
  fs.put("T.TXT", bytes);
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  // The first star unwraps the open result, the second the file pointer. The file must outlive the
  // reader, so both stay local and only copied strings leave this function.
  common::TextReader reader(**f, buffer);
  std::vector<std::string> out;
  read(reader, out);
  return out;
}

// The lines a reader gives, through the copying call or the in-place one.
template <typename Line = std::string>
std::vector<std::string> lines_of(std::string_view bytes, std::size_t capacity, std::size_t buffer) {
  return read_with(bytes, buffer, [&](common::TextReader& reader, std::vector<std::string>& out) {
    Line line;
    // The end is asked about before each read, so an empty file gives no lines at all, while a
    // last line without a line end is still collected.
    while (!reader.at_end()) {
      EXPECT_EQ(reader.read_line(line, capacity), DosError::None);
      // The text is copied before the next read_line, because a view from the in-place call need
      // not survive it.
      out.emplace_back(line);
    }
  });
}

// The reading rules a byte at a time, as plainly as they can be put.
std::vector<std::string> model_lines(std::string_view bytes, std::size_t capacity) {
  // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    // The index moves on even when the line is full, which skips the rest of a long line: "abcdef"
    // with capacity 3 keeps "abc" and stops at the CR.
    for (; i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n'; ++i)
      if (line.size() < capacity) line += bytes[i];
    // The first end byte is consumed whichever it is, and an LF only goes with it after a CR. For
    // "a\n\rb" the LF ends "a" and the lone CR then ends an empty line.
    if (i < bytes.size() && bytes[i++] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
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
  // Literals are split after \x1a because a following c or a would be read as another hex digit.
  // The text with a NUL needs its length given, or it would stop there.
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
      {"no room: every line is empty", "abc\r\nd", 0, {"", ""}},
      {"nul and high bytes kept", std::string("a\0\xff\r\n", 5), 255, {std::string("a\0\xff", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Buffers of one to three bytes put a seam inside CR LF pairs and inside lines; the largest
    // holds each text whole.
    for (std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{65536}}) {
      EXPECT_EQ(lines_of(c.bytes, c.capacity, buffer), c.expected) << "buffer " << buffer;
    }
  }
}

TEST(TextReader, AgreesWithAByteAtATimeReading) {
  // Random texts of line ends, Ctrl-Z, bytes that differ from CR or LF in
  // one bit, long runs without an end; through buffers that split lines and
  // line-end pairs anywhere, and capacities that cut lines.
  std::mt19937 random(12);
  // CR and LF appear twice to make line ends frequent. \x8d and \x0c are one bit away from CR,
  // \x8a and \x0e from LF, and \x1b from Ctrl-Z. The NUL is added apart from the twelve counted
  // bytes.
  const std::string alphabet = std::string("ab\r\n\r\n\x8d\x8a\x0c\x0e\x1b\xff", 12) + std::string(1, '\0');
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t size = random() % 600;
    const bool long_lines = round % 4 == 0;
    while (text.size() < size) {
      // Runs reach 299 bytes, longer than the largest capacity used here, so cutting is exercised
      // too.
      if (long_lines && random() % 8 == 0) text.append(random() % 300, 'x');
      text += alphabet[random() % alphabet.size()];
    }
    // The added 1 allows a Ctrl-Z after the last byte and avoids a remainder by zero when the text
    // is empty.
    if (random() % 5 == 0) text.insert(random() % (text.size() + 1), 1, '\x1a');
    // Every third round uses 255, the others 1 to 80; capacity 0 is left to the table of line
    // rules.
    const std::size_t capacity = round % 3 == 0 ? 255 : 1 + random() % 80;
    const auto expected = model_lines(text, capacity);
    for (std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{63}, std::size_t{64},
                               std::size_t{65}, std::size_t{130}, std::size_t{65536}}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", buffer " << buffer << ", capacity " << capacity);
      ASSERT_EQ(lines_of(text, capacity, buffer), expected);
      ASSERT_EQ(lines_of<std::string_view>(text, capacity, buffer), expected);
    }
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
  // Reading on is no error, but the line must be emptied and not keep the earlier "x".
  EXPECT_EQ(reader.read_line(line), DosError::None);
  EXPECT_EQ(line, "");
}

TEST(TextReader, AReadErrorEndsTheTextAndIsReported) {
  fake::FakeFiles fs;
  fs.put("T.TXT", std::string(100, 'a') + "\r\nmore");
  fs.fail_read("T.TXT", DosError::DiskRead, 0);
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  common::TextReader reader(**f);
  // No line has been read yet: at_end itself has to look for a byte, meets the failure and answers
  // true. The caller must ask error() to tell this from an empty file.
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.error(), DosError::DiskRead);
}

TEST(TextReader, AReadErrorInsideALineGivesWhatWasReadAndTheError) {
  fake::FakeFiles fs;
  fs.put("T.TXT", "ab\r\ncdefgh\r\n");
  // Eight bytes are "ab\r\ncdef", exactly one buffer load, so the failure falls in the middle of
  // the second line.
  fs.fail_read("T.TXT", DosError::DiskRead, 8);
  auto f = fs.open("T.TXT", common::OpenMode::Read);
  common::TextReader reader(**f, 8);
  std::string_view line;
  EXPECT_EQ(reader.read_line(line), DosError::None);
  EXPECT_EQ(line, "ab");
  // The error arrives together with the part of the line that was read, "cdef", so a caller
  // checking only the text would take it for a whole line.
  EXPECT_EQ(reader.read_line(line), DosError::DiskRead);
  EXPECT_EQ(line, "cdef");
  EXPECT_TRUE(reader.at_end());
}

TEST(TextReader, ReadsAFileThroughOneBufferNotBytes) {
  // A long text through a 64 KiB buffer: the file sees a handful of reads.
  struct Counting final : common::File {
    std::string bytes;
    std::size_t pos = 0;
    int reads = 0;
    common::DosResult<std::size_t> read(std::span<std::byte> into) override {
      ++reads;
      // At the end this gives 0, and a read of no bytes is how the reader learns that the file is
      // finished.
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
  // 20000 lines of 10 bytes are 200000 bytes: four loads of 65536, the last one partial, and one
  // more read that finds the end.
  EXPECT_LE(file.reads, 5);
}

}  // namespace
