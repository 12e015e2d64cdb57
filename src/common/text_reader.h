// DOS text files read line by line, through one buffer.
#pragma once

#include <cstddef>
#include <string>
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
  bool at_end();
  // Reads the next line into `line`, at most `capacity` characters of it.
  // Returns the first read error met, or None.
  DosError read_line(std::string& line, std::size_t capacity = 255);
  template <std::size_t N>
  DosError read_line(String<N>& line) {
    std::string text;
    DosError e = read_line(text, N);
    line.assign(text);
    return e;
  }
  DosError error() const { return error_; }

 private:
  bool fill();  // false at the physical end or on error
  int peek();   // -1 at the end of the text
  File& file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool physical_end_ = false;
  bool ctrl_z_ = false;
  DosError error_ = DosError::None;
};

}  // namespace common
