// The real console: standard output (shown as UTF-8 on a UTF-8 terminal) and standard input's lines.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/linux/services.h"
#include "common/linux/terminal.h"

namespace common::linux_host {

namespace {

// Whether the user's locale names UTF-8, decided from the names alone as
// terminal programs do: the first of LC_ALL, LC_CTYPE and LANG that is set,
// then its codeset ("en_US.UTF-8", "C.utf8", "nl_NL.UTF-8@euro"). No locale
// is loaded, so a name that was never generated on this machine still counts,
// and a run whose output is no terminal pays nothing for it.
bool locale_is_utf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  if (name == nullptr) return false;
  std::string_view locale(name);
  std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (char c : codeset)
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return plain == "utf8";
}

// Standard output, buffered; shown as UTF-8 on a UTF-8 terminal.
class RealConsole final : public Console {
 public:
  RealConsole() {
    terminal_ = ::isatty(STDOUT_FILENO) == 1;
    if (terminal_) {
      if (locale_is_utf8()) {
        to_utf8_ = ::iconv_open("UTF-8", "CP437");
        if (to_utf8_ == reinterpret_cast<iconv_t>(-1)) to_utf8_ = nullptr;
      }
    }
  }
  ~RealConsole() override {
    (void)flush();
    if (to_utf8_ != nullptr) ::iconv_close(to_utf8_);
  }
  DosError write(std::string_view bytes) override {
    if (failed(error_)) return error_;
    buffer_.append(bytes);
    return buffer_.size() >= 16 * 1024 ? flush() : DosError::None;
  }
  DosError flush() override {
    if (failed(error_)) return error_;
    if (buffer_.empty()) return DosError::None;
    error_ = to_utf8_ != nullptr ? write_utf8() : write_all(STDOUT_FILENO, buffer_.data(), buffer_.size());
    // Any failure to write standard output, a closed one included, is a write error.
    if (failed(error_)) error_ = DosError::DiskWrite;
    buffer_.clear();
    return error_;
  }
  void bell() override {
    if (terminal_) (void)write("\a");
  }
  void clear_screen() override {
    if (!terminal_) return;
    // terminfo's clear; the ANSI one for a terminal that terminfo does not know.
    std::string clear = terminal_clear();
    (void)write(clear.empty() ? std::string_view("\x1b[H\x1b[2J") : std::string_view(clear));
  }

 private:
  DosError write_utf8() {
    std::string out(buffer_.size() * 3, '\0');
    char* in = buffer_.data();
    std::size_t in_left = buffer_.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    ::iconv(to_utf8_, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
      if (::iconv(to_utf8_, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1)) {
        // An unmappable byte goes out as it is.
        if (errno != EILSEQ && errno != EINVAL) break;
        *o++ = *in++;
        --in_left;
        --out_left;
      }
    }
    return write_all(STDOUT_FILENO, out.data(), static_cast<std::size_t>(o - out.data()));
  }

  std::string buffer_;
  bool terminal_ = false;
  iconv_t to_utf8_ = nullptr;
  DosError error_ = DosError::None;
};

class RealInput final : public LineInput {
 public:
  std::optional<std::string> read_line(std::size_t limit) override {
    std::string line;
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !fill()) return any ? std::optional(line) : std::nullopt;
      char c = buffer_[pos_++];
      if (skip_lf_) {
        skip_lf_ = false;
        if (c == '\n') continue;
      }
      any = true;
      if (c == '\r' || c == '\n') {
        skip_lf_ = c == '\r';  // a CR LF pair is one Enter, even across reads
        return line;
      }
      if (line.size() < limit) line.push_back(c);
    }
  }

 private:
  bool fill() {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
  }
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool skip_lf_ = false;
};

}  // namespace

std::unique_ptr<Console> make_console() { return std::make_unique<RealConsole>(); }
std::unique_ptr<LineInput> make_input() { return std::make_unique<RealInput>(); }

}  // namespace common::linux_host
