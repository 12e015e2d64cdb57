// DOS text files read line by line, through one buffer.
#include "common/text_reader.h"

#include <algorithm>
#include <cstring>

namespace common {

namespace {
constexpr char ctrl_z = 26;
}

TextReader::TextReader(File& file, std::size_t buffer_bytes) : file_(file), buffer_(std::max<std::size_t>(buffer_bytes, 1)) {}

bool TextReader::fill() {
  if (physical_end_ || failed(error_)) return false;
  auto got = file_.read(std::as_writable_bytes(std::span<char>(buffer_)));
  if (!got) {
    error_ = got.error();
    physical_end_ = true;
    return false;
  }
  pos_ = 0;
  end_ = got.value();
  // A read gives fewer bytes than asked only at the end of the file.
  if (end_ < buffer_.size()) physical_end_ = true;
  return end_ > 0;
}

int TextReader::peek() {
  if (ctrl_z_) return -1;
  if (pos_ == end_ && !fill()) return -1;
  char c = buffer_[pos_];
  if (c == ctrl_z) {
    ctrl_z_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

bool TextReader::at_end() { return peek() < 0; }

DosError TextReader::read_line(std::string& line, std::size_t capacity) {
  line.clear();
  for (;;) {
    if (peek() < 0) return error_;
    // Take the run of ordinary bytes in the buffer at once.
    const char* start = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* hit = start;
    while (hit < stop && *hit != '\r' && *hit != '\n' && *hit != ctrl_z) ++hit;
    std::size_t run = static_cast<std::size_t>(hit - start);
    if (line.size() < capacity) line.append(start, std::min(run, capacity - line.size()));
    pos_ += run;
    if (hit == stop) continue;  // refill and go on
    if (*hit == ctrl_z) {
      ctrl_z_ = true;
      return error_;
    }
    ++pos_;
    if (*hit == '\r' && peek() == '\n') ++pos_;
    return error_;
  }
}

}  // namespace common
