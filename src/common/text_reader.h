// DOS text files read line by line, through one buffer.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/string.h"

namespace common {

namespace detail {
// The CR and LF bytes among the 64 at `block`: bit i for byte i. The second
// is the same without the machine's vector instructions.
std::uint64_t line_ends(const char* block);
std::uint64_t line_ends_portable(const char* block);
}  // namespace detail

// CR, CR LF and a lone LF end a line; Ctrl-Z or the end of the file ends the
// text, even mid-line. A line longer than the receiving capacity is cut and
// the rest of it skipped. Reading at the end gives empty lines.
class TextReader {
 public:
  static constexpr std::size_t buffer_size = 64 * 1024;

  explicit TextReader(File& file, std::size_t buffer_bytes = buffer_size);

  // True at the end of the text. May read ahead, so it can fail too: a read
  // error shows in error() and ends the text.
  bool at_end() { return pos_ == end_ && !fill(); }
  // Reads the next line into `line`, at most `capacity` characters of it.
  // Returns the first read error met, or None.
  DosError read_line(std::string& line, std::size_t capacity = 255);
  // The same without a copy: `line` shows the line until the next read.
  DosError read_line(std::string_view& line, std::size_t capacity = 255) {
    std::size_t hit = next_line_end();
    // The common case, inline: the line and the byte after its end lie in
    // the buffer, so it is handed out where it lies.
    if (hit + 1 < end_) {
      line = std::string_view(buffer_.data() + pos_, std::min(hit - pos_, capacity));
      pos_ = hit + 1;
      if (buffer_[hit] == '\r' && buffer_[pos_] == '\n') {
        ++pos_;
        // Where the LF's block has been searched, its bit is the lowest left.
        if (pos_ <= block_) ends_ &= ends_ - 1;
      }
      return error_;
    }
    return gather(line, capacity, hit);
  }
  template <std::size_t N>
  DosError read_line(String<N>& line) {
    std::string_view text;
    DosError e = read_line(text, N);
    line.assign(text);
    return e;
  }
  DosError error() const { return error_; }

 private:
  bool fill();  // false at the end of the text or on error
  // The buffer is searched a block at a time; `ends_` holds the line ends of
  // the block before `block_` not yet handed out. An end behind `pos_` (the
  // LF of a CR LF) is passed over. The buffer has a block to spare behind its
  // capacity, so the last block may be searched whole and its tail masked off.
  std::size_t next_line_end() {  // the first CR or LF from pos_, or end_
    for (;;) {
      while (ends_ != 0) {
        std::size_t at = block_ - block + static_cast<std::size_t>(std::countr_zero(ends_));
        ends_ &= ends_ - 1;
        if (at >= pos_) return at;
      }
      if (block_ >= end_) return end_;
      search_block();
    }
  }
  void search_block();
  // The line that `hit` ends runs to the end of the buffer, or the buffer is
  // used up: the line is gathered in spill_, as refilling overwrites it.
  DosError gather(std::string_view& line, std::size_t capacity, std::size_t hit);
  static constexpr std::size_t block = 64;  // bytes searched at once
  File& file_;
  std::size_t capacity_;      // bytes read at once
  std::vector<char> buffer_;  // capacity_ and one block to spare
  std::string spill_;  // a line that runs across a refill
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t block_ = 0;   // where the line-end search goes on
  std::uint64_t ends_ = 0;  // line ends found in the block before block_, a bit a byte
  bool physical_end_ = false;  // no more reads: the end of the file, a Ctrl-Z or an error
  DosError error_ = DosError::None;
};

}  // namespace common
