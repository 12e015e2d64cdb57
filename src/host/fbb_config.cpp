// FBB's configuration, read the way xfbbd reads fbb.conf.
#include "host/fbb_config.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "common/closing.h"
#include "common/hint.h"

namespace host {
namespace {

// The defaults Debian's xfbbd was built with, for keys a configuration leaves
// out; its programs are under the machine's multiarch triplet.
struct Default {
  std::string_view key;
  std::string_view value;
};
constexpr std::array defaults{
    Default{"conf", "/etc/ax25/fbb"},
    Default{"data", "/var/ax25/fbb"},
    Default{"fbbd", "*,*,/var/ax25/fbb/fbbdos,*,*,*,*,*"},
    Default{"yapp", "/var/ax25/fbb/fbbdos/yapp"},
    Default{"pg", SYSOPKIT_FBB_LIBDIR "/pg"},
    Default{"fdir", SYSOPKIT_FBB_LIBDIR "/filter"},
};

// xfbbd makes sure a directory ends in "/" and keeps 80 characters of it: a
// longer one it cuts, and looks for its files in a place that is no directory.
constexpr std::size_t directory_limit = 80;
constexpr std::size_t drive_count = 8;
// fgets into a 256-byte buffer: 255 bytes and the closing zero.
constexpr std::size_t line_buffer = 255;

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_graph(unsigned char c) { return c > ' ' && c < 127; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// strncasecmp(a, b, 4) == 0 on texts without zeros.
bool same_key(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < 4; ++i) {
    char x = i < a.size() ? lower(a[i]) : '\0';
    char y = i < b.size() ? lower(b[i]) : '\0';
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

FbbConfEntry parse_line(std::string_view line) {
  FbbConfEntry entry;
  std::size_t at = 0;
  // The key: up to four of its graphic characters; a '=' right after one ends it.
  while (at < line.size() && is_graph(static_cast<unsigned char>(line[at]))) {
    if (entry.key.size() < 4) entry.key += line[at];
    ++at;
    if (at < line.size() && line[at] == '=') break;
  }
  std::size_t equals = line.find('=', at);
  if (equals == std::string_view::npos) return entry;
  at = equals + 1;
  while (at < line.size() && is_space(static_cast<unsigned char>(line[at]))) ++at;
  std::string_view value = line.substr(at);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    std::size_t close = value.rfind('"');
    if (close != std::string_view::npos) value = value.substr(0, close);
  }
  entry.value = std::string(value);
  return entry;
}

std::string directory(std::string_view value) {
  std::string path(value);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string value_or_default(const std::vector<FbbConfEntry>& entries, std::string_view key) {
  std::optional<std::string> value = fbb_conf_value(entries, key);
  return value ? *value : std::string();
}

// `fbbdos`: drives split at blanks, commas and tabs; `*` marks no drive.
std::vector<std::string> drives(std::string_view value) {
  std::vector<std::string> result(drive_count);
  std::size_t drive = 0;
  std::size_t at = 0;
  auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  while (drive < drive_count) {
    while (at < value.size() && separator(value[at])) ++at;
    if (at >= value.size()) break;
    std::size_t end = at;
    while (end < value.size() && !separator(value[end])) ++end;
    std::string_view word = value.substr(at, end - at);
    if (word.front() != '*') result[drive] = directory(word);
    ++drive;
    at = end;
  }
  return result;
}

// The keys whose values name directories, as find_fbb reads them.
constexpr std::array directory_keys{"conf", "data", "pg", "fdir", "yapp", "fbbd"};

// A CR at a value's end is part of the directory's name for xfbbd, and for
// us: no file is found there. The sysop sees nothing of it on the screen.
void stray_cr_hints(const std::vector<FbbConfEntry>& entries, const std::string& file) {
  for (std::string_view key : directory_keys) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (!same_key(key, it->key)) continue;
      if (!it->value.empty() && it->value.back() == '\r')
        common::hint(file + ", line " + std::to_string(it->line) + ": the value of \"" + it->key +
                     "\" ends in a stray CR (a DOS line end), which becomes part of the directory's name; "
                     "save the file with Linux line ends");
      break;
    }
  }
}

}  // namespace

std::vector<FbbConfEntry> parse_fbb_conf(std::string_view text) {
  std::vector<FbbConfEntry> entries;
  std::size_t at = 0;
  std::size_t line_number = 1;
  while (at < text.size()) {
    // One fgets: up to and including LF, at most 255 bytes; a zero byte ends
    // the string there as far as the parser is concerned.
    std::size_t take = std::min(line_buffer, text.size() - at);
    std::size_t newline = text.substr(at, take).find('\n');
    if (newline != std::string_view::npos) take = newline + 1;
    std::string_view line = text.substr(at, take);
    at += take;
    const std::size_t this_line = line_number;
    if (line.back() == '\n') ++line_number;
    if (std::size_t zero = line.find('\0'); zero != std::string_view::npos) line = line.substr(0, zero);

    std::size_t start = 0;
    while (start < line.size() && is_space(static_cast<unsigned char>(line[start]))) ++start;
    line.remove_prefix(start);
    if (line.empty() || line.front() == '#') continue;
    if (line.back() == '\n') line.remove_suffix(1);
    entries.push_back(parse_line(line));
    entries.back().line = this_line;
  }
  return entries;
}

std::optional<std::string> fbb_conf_value(const std::vector<FbbConfEntry>& entries,
                                          std::string_view key) {
  // xfbbd puts each entry at the head of its list, so the last one written wins.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (same_key(key, it->key)) return it->value;
  for (const Default& d : defaults)
    if (same_key(key, d.key)) return std::string(d.value);
  return std::nullopt;
}

FbbConfig fbb_config_from(std::string_view text, std::string file) {
  std::vector<FbbConfEntry> entries = parse_fbb_conf(text);
  FbbConfig config;
  config.file = std::move(file);
  config.config = directory(value_or_default(entries, "conf"));
  config.data = directory(value_or_default(entries, "data"));
  config.pg = directory(value_or_default(entries, "pg"));
  config.fdir = directory(value_or_default(entries, "fdir"));
  config.yapp = directory(value_or_default(entries, "yapp"));
  config.fbbdos = drives(value_or_default(entries, "fbbd"));
  return config;
}

std::optional<FbbConfig> find_fbb(common::Environment& environment, common::Files& files) {
  std::optional<std::string> chosen = environment.get("FBBCONF");
  std::string path = chosen ? *chosen : std::string(default_fbb_conf);
  if (path.empty()) return std::nullopt;

  auto opened = files.open(path, common::OpenMode::Read);
  if (!opened) return std::nullopt;
  // Only read: a failed close loses nothing.
  common::Closing closing{std::move(*opened)};
  common::File& file = *closing.file;
  // A configuration is a few kilobytes; one larger than this is no FBB's.
  constexpr std::size_t limit = 1024 * 1024;
  std::string text;
  std::array<std::byte, 16 * 1024> block{};
  for (;;) {
    auto got = file.read(block);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    text.append(reinterpret_cast<const char*>(block.data()), *got);
    if (text.size() > limit) return std::nullopt;
  }
  (void)closing.close();
  FbbConfig config = fbb_config_from(text, path);
  stray_cr_hints(parse_fbb_conf(text), path);
  // A file put where a cut directory points would be in the wrong place.
  auto too_long = [](const std::string& dir) { return dir.size() > directory_limit; };
  if (too_long(config.config) || too_long(config.data) || too_long(config.pg) || too_long(config.fdir) ||
      too_long(config.yapp) || std::any_of(config.fbbdos.begin(), config.fbbdos.end(), too_long))
    return std::nullopt;
  return config;
}

std::string fbb_conf_tried(common::Environment& environment) {
  std::optional<std::string> chosen = environment.get("FBBCONF");
  if (!chosen) return std::string(default_fbb_conf);
  if (chosen->empty()) return "\"\" (FBBCONF is set but empty)";
  return *chosen + " (FBBCONF)";
}

}  // namespace host
