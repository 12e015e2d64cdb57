// TALIX.TXT: the call list in fixed columns, its entries and the search.
#include "talix/call_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/words.h"
#include "talix/texts.h"

namespace talix {

namespace {

using common::DosError;

constexpr std::size_t line_capacity = 255;
constexpr char ctrl_z = 26;
constexpr std::size_t npos = std::string_view::npos;

// A line ends at CR or LF; CR LF is two ends with an empty line between,
// which no key can match, so the pair needs no care here.
bool ends_line(char c) { return c == '\r' || c == '\n'; }

std::size_t next_line_end(const char* p, std::size_t from, std::size_t n) {
  while (from < n && !ends_line(p[from])) ++from;
  return from;
}

// Columns `from` (1-based) to `from + count - 1` of a line; fewer, or none,
// where the line is shorter.
std::string_view columns(std::string_view line, std::size_t from, std::size_t count = npos) {
  if (from > line.size()) return {};
  return line.substr(from - 1, count);
}

// Whether the line reaches column `col` and holds `mark` there.
bool marked(std::string_view line, std::size_t col, char mark) { return line.size() >= col && line[col - 1] == mark; }

// Finds an upper-case key in text of either case (a to z only). Sixteen
// places are tried at once by their first and last byte; only where both
// fit is the whole key compared.
class Finder {
 public:
  explicit Finder(std::string_view key) : key_(key) {
    for (int c = 0; c < 256; ++c) fold_[c] = static_cast<unsigned char>(common::upper(static_cast<char>(c)));
  }

  std::size_t size() const { return key_.size(); }

  // The first place at or after `from` where the key starts, or npos.
  std::size_t find(const char* text, std::size_t n, std::size_t from) const {
    const std::size_t m = key_.size();
    if (m == 0 || n < m) return npos;
    std::size_t i = from;
#if defined(__SSE2__)
    // A letter's two cases differ only in bit 5: setting it on both sides
    // compares a letter without regard to case and nothing else with it.
    const __m128i first = probe(key_.front()), first_mask = case_bit(key_.front());
    const __m128i last = probe(key_.back()), last_mask = case_bit(key_.back());
    while (i + m - 1 + 16 <= n) {
      const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), first_mask);
      const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1)), last_mask);
      auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
      while (bits != 0) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
        if (equal_at(text + at)) return at;
        bits &= bits - 1;
      }
      i += 16;
    }
#endif
    for (; i + m <= n; ++i)
      if (equal_at(text + i)) return i;
    return npos;
  }

 private:
  bool equal_at(const char* at) const {
    const auto* t = reinterpret_cast<const unsigned char*>(at);
    for (std::size_t j = 0; j < key_.size(); ++j)
      if (fold_[t[j]] != static_cast<unsigned char>(key_[j])) return false;
    return true;
  }
#if defined(__SSE2__)
  static bool letter(char c) { return c >= 'A' && c <= 'Z'; }
  static __m128i probe(char c) { return _mm_set1_epi8(letter(c) ? static_cast<char>(c | 0x20) : c); }
  static __m128i case_bit(char c) { return _mm_set1_epi8(letter(c) ? 0x20 : 0); }
#endif

  std::string_view key_;
  std::array<unsigned char, 256> fold_{};
};

// Reads the file in large blocks by the DOS text rules and searches each
// block as a whole, looking at a line only where the key occurs in it.
class Scanner {
 public:
  Scanner(common::File& file, std::string_view key, std::uint8_t start, std::uint8_t width, std::size_t buffer_bytes,
          const std::function<void(std::string_view)>& matched)
      : file_(file),
        finder_(key),
        start_(start),
        last_col_(start == 0 ? line_capacity : std::min<std::size_t>(start + width - 1u, line_capacity)),
        size_(std::max<std::size_t>(buffer_bytes, 2 * line_capacity)),
        buffer_(std::make_unique_for_overwrite<char[]>(size_)),
        matched_(matched) {}

  DosError run() {
    std::size_t begin = 0, have = 0;
    bool text_end = false, discarding = false;
    for (;;) {
      if (!text_end) {
        if (begin > 0) {
          std::memmove(buffer_.get(), buffer_.get() + begin, have - begin);
          have -= begin;
          begin = 0;
        }
        auto got = file_.read(std::as_writable_bytes(std::span<char>(buffer_.get() + have, size_ - have)));
        if (!got) return got.error();
        std::size_t n = got.value();
        if (n == 0) text_end = true;
        // Ctrl-Z ends the text, even mid-line.
        if (const void* z = std::memchr(buffer_.get() + have, ctrl_z, n)) {
          n = static_cast<std::size_t>(static_cast<const char*>(z) - (buffer_.get() + have));
          text_end = true;
        }
        have += n;
      }
      const char* p = buffer_.get();
      if (discarding) {
        // The rest of a line past the buffer: not part of any line we look at.
        std::size_t end = next_line_end(p, begin, have);
        if (end == have) {
          begin = have;
          if (text_end) return DosError::None;
          continue;
        }
        discarding = false;
        begin = end + 1;
      }
      if (text_end) {
        region(p + begin, have - begin);
        return DosError::None;
      }
      std::size_t last = have;
      while (last > begin && !ends_line(p[last - 1])) --last;
      if (last > begin) {
        region(p + begin, last - begin);
        begin = last;
      } else if (begin == 0 && have == size_) {
        // One line fills the whole buffer: only its first 255 characters count.
        region(p, line_capacity);
        begin = have;
        discarding = true;
      }
    }
  }

 private:
  bool in_window(std::size_t col) const {
    return col >= std::max<std::size_t>(start_, 1) && col + finder_.size() - 1 <= last_col_;
  }

  // Whole lines; the last one may lack its line end only at the end of the text.
  void region(const char* p, std::size_t n) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t hit = finder_.find(p, n, at);
      if (hit == npos) return;
      const std::size_t limit = hit > line_capacity ? hit - line_capacity : 0;
      std::size_t line = hit;
      while (line > limit && !ends_line(p[line - 1])) --line;
      const bool line_found = line == 0 || ends_line(p[line - 1]);
      const std::size_t col = hit - line + 1;
      if (line_found && in_window(col)) {
        const std::size_t end = next_line_end(p, hit + finder_.size(), n);
        matched_(std::string_view(p + line, std::min(end, line + line_capacity) - line));
        at = end;
      } else if (!line_found || col > last_col_) {
        // Every later place in this line lies further right still.
        at = next_line_end(p, hit, n);
      } else {
        at = hit + 1;
      }
    }
  }

  common::File& file_;
  Finder finder_;
  std::size_t start_;
  std::size_t last_col_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  const std::function<void(std::string_view)>& matched_;
};

}  // namespace

DosError scan_matches(common::File& file, std::string_view key, std::uint8_t start, std::uint8_t width,
                      std::size_t buffer_bytes, const std::function<void(std::string_view)>& matched) {
  return Scanner(file, key, start, width, buffer_bytes, matched).run();
}

ListEntry split_record(std::string_view line) {
  // A field is empty when its first column holds the mark; a line that ends
  // before that column gives the field's lead with nothing behind it.
  ListEntry e;
  e.call = columns(line, 1, 7);
  e.naam = marked(line, 8, '-') ? texts::not_given : columns(line, 8, 12);
  e.adresse = marked(line, 20, '-') ? texts::not_given : columns(line, 20, 16);
  if (marked(line, 36, '-')) {
    e.lokator = texts::no_locator;
  } else {
    e.lokator = texts::locator_lead;
    e.lokator.append(columns(line, 36, 4));
  }
  if (marked(line, 41, '-')) {
    e.bbs = texts::no_call;
  } else {
    e.bbs = texts::bbs_lead;
    e.bbs.append(columns(line, 41, 4));
  }
  if (marked(line, 46, '-')) {
    e.ipadr = texts::no_address;
  } else {
    e.ipadr = texts::address_lead;
    e.ipadr.append(columns(line, 46, 5));
  }
  // The node alone is marked empty by a blank.
  if (marked(line, 53, ' ')) {
    e.node = texts::no_call;
  } else {
    e.node = texts::node_lead;
    e.node.append(columns(line, 53, 4));
  }
  e.info = marked(line, 58, '-') ? std::string_view{} : columns(line, 58);
  return e;
}

void show_record(const Session& s, const ListEntry& e, EntryForm form) {
  std::string out;
  out.reserve(512);
  auto piece = [&out](std::string_view text) { out.append(text); };
  if (form == EntryForm::Short) {
    piece(texts::call_label), piece(e.call), piece(texts::name_label), piece(e.naam);
    piece(texts::short_place_label), piece(e.adresse), piece("\r\n");
  } else {
    piece("\r\n");
    piece(texts::call_label), piece(e.call), piece(texts::name_label), piece(e.naam);
    piece(texts::place_label), piece(e.adresse), piece("\r\n");
    piece(texts::bbs_label), piece(e.bbs), piece(texts::locator_label), piece(e.lokator), piece("\r\n");
    piece(texts::address_label), piece(e.ipadr), piece(texts::node_label), piece(e.node), piece("\r\n");
    piece(texts::info_label), piece(e.info), piece("\r\n");
    piece("\r\n");
  }
  s.write(out, place::entry);
}

std::uint64_t search(Session& s, std::uint8_t start, std::uint8_t width) {
  const std::string key = common::upper(s.key.view());
  const EntryForm form = start == bbs_column ? EntryForm::Short : EntryForm::Long;
  // MATCHES: kept wide, so that a huge list cannot count round to "none".
  std::uint64_t matches = 0;

  auto list = common::must(s.os.files.open(texts::list_name, common::OpenMode::Read), place::list_open);
  const std::function<void(std::string_view)> show = [&](std::string_view line) {
    ++matches;
    show_record(s, split_record(line), form);
  };
  common::must(scan_matches(*list, key, start, width, s.scan_bytes, show), place::list_read);

  if (matches == 0) {
    std::string out(texts::stars);
    out += texts::unknown;
    out += '"';
    out += s.key.view();
    out += '"';
    s.write_line(out, place::not_found);
  }
  common::must(list->close(), place::list_close);
  return matches;
}

}  // namespace talix
