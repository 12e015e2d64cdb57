// DOS text files read line by line, through one buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/string.h"

namespace common {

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
  DosError read_line(std::string_view& line, std::size_t capacity = 255);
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
  std::size_t next_line_end() const;  // the first CR or LF from pos_, or end_
  File& file_;
  std::vector<char> buffer_;
  std::string spill_;  // a line that runs across a refill
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool physical_end_ = false;  // no more reads: the end of the file, a Ctrl-Z or an error
  DosError error_ = DosError::None;
};

}  // namespace common
