// DOS text files read line by line, through one buffer.
#include "common/text_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {

namespace {
constexpr char ctrl_z = 26;
}

namespace detail {

std::uint64_t line_ends_portable(const char* block) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  // The high bit of every zero byte. Exact per byte: the sum cannot carry
  // from one byte into the next.
  auto zero_bytes = [](std::uint64_t v) { return ~(((v & low7) + low7) | v | low7); };
  std::uint64_t mask = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, block + 8 * i, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::uint64_t hits = zero_bytes(word ^ (ones * '\r')) | zero_bytes(word ^ (ones * '\n'));
    // Gathers the eight high bits, first byte lowest; the products cannot overlap.
    mask |= (((hits >> 7) * 0x0102040810204080u) >> 56) << (8 * i);
  }
  return mask;
}

std::uint64_t line_ends(const char* block) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    mask |= std::uint64_t{bits} << (16 * i);
  }
  return mask;
#else
  return line_ends_portable(block);
#endif
}

}  // namespace detail

TextReader::TextReader(File& file, std::size_t buffer_bytes)
    : file_(file), capacity_(std::max<std::size_t>(buffer_bytes, 1)), buffer_(capacity_ + block) {}

bool TextReader::fill() {
  if (physical_end_ || failed(error_)) return false;
  auto got = file_.read(std::as_writable_bytes(std::span<char>(buffer_.data(), capacity_)));
  if (!got) {
    error_ = got.error();
    physical_end_ = true;
    return false;
  }
  pos_ = 0;
  end_ = got.value();
  block_ = 0;
  ends_ = 0;
  // A read gives fewer bytes than asked only at the end of the file.
  if (end_ < capacity_) physical_end_ = true;
  // A Ctrl-Z ends the text: the buffer ends there and nothing more is read,
  // so the line search need not look for it.
  if (const void* z = std::memchr(buffer_.data(), ctrl_z, end_)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    physical_end_ = true;
  }
  return end_ > 0;
}

void TextReader::search_block() {
  ends_ = detail::line_ends(buffer_.data() + block_);
  if (end_ - block_ < block) ends_ &= (std::uint64_t{1} << (end_ - block_)) - 1;
  block_ += block;
}

DosError TextReader::gather(std::string_view& line, std::size_t capacity, std::size_t hit) {
  spill_.clear();
  for (;;) {
    std::size_t run = hit - pos_;
    if (spill_.size() < capacity) spill_.append(buffer_.data() + pos_, std::min(run, capacity - spill_.size()));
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
