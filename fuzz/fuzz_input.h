// What every fuzz target shares: the input cut into sections, a reference
// line splitter, and a check that stops the run with a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Sections of the input, each ended by a line "##" ("\n##\n"); missing
// sections are absent, so a target meets missing files too.
inline std::vector<std::string> sections(std::string_view text, std::size_t most) {
  constexpr std::string_view mark = "\n##\n";
  std::vector<std::string> out;
  while (out.size() + 1 < most) {
    std::size_t at = text.find(mark);
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(0, at));
    text.remove_prefix(at + mark.size());
  }
  out.emplace_back(text);
  return out;
}

// The lines of a DOS text, the plain way: Ctrl-Z ends the text; CR LF, CR
// and LF end a line; each line is cut to `capacity`.
inline std::vector<std::string> dos_lines(std::string_view text, std::size_t capacity) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(i, std::min(end - i, capacity)));
    i = end;
    if (i < text.size()) i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) finding(what);
}

}  // namespace fuzz
