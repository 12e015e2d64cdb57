// DOS text files read line by line, through one buffer.
#include "common/text_reader.h"

#include <algorithm>
#include <cstring>

namespace common {

namespace {
constexpr char ctrl_z = 26;
}

TextReader::TextReader(File& file, std::size_t buffer_bytes)
    : file_(file), buffer_(std::max<std::size_t>(buffer_bytes, 1)) {}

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
  // A Ctrl-Z ends the text: the buffer ends there and nothing more is read,
  // so the line search need not look for it.
  if (const void* z = std::memchr(buffer_.data(), ctrl_z, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    physical_end_ = true;
  }
  return end_ > 0;
}

std::size_t TextReader::next_line_end() const {
  const char* text = buffer_.data();
  const char* hit = std::find_if(text + pos_, text + end_, [](char c) { return c == '\r' || c == '\n'; });
  return static_cast<std::size_t>(hit - text);
}

DosError TextReader::read_line(std::string_view& line, std::size_t capacity) {
  std::size_t hit = next_line_end();
  // The line and the byte after its end lie in the buffer: it is handed out
  // where it lies.
  if (hit + 1 < end_) {
    line = std::string_view(buffer_.data() + pos_, std::min(hit - pos_, capacity));
    pos_ = hit + 1;
    if (buffer_[hit] == '\r' && buffer_[pos_] == '\n') ++pos_;
    return error_;
  }
  // Otherwise it is gathered in spill_, as refilling overwrites the buffer.
  spill_.clear();
  for (;;) {
    if (spill_.size() < capacity) spill_.append(buffer_.data() + pos_, std::min(hit - pos_, capacity - spill_.size()));
    pos_ = hit;
    if (hit < end_) break;
    if (at_end()) {
      line = spill_;
      return error_;
    }
    hit = next_line_end();
  }
  ++pos_;
  if (buffer_[hit] == '\r' && !at_end() && buffer_[pos_] == '\n') ++pos_;
  line = spill_;
  return error_;
}

DosError TextReader::read_line(std::string& line, std::size_t capacity) {
  std::string_view text;
  DosError e = read_line(text, capacity);
  line.assign(text);
  return e;
}

}  // namespace common
