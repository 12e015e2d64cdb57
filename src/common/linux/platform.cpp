// The real platform: this process's standard streams, clock, files and children.
#include "common/linux/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "common/hint.h"
#include "common/linux/paths.h"
#include "common/linux/terminal.h"
#include "common/run_frame.h"
#include "common/wildcard.h"
#include "common/words.h"

extern char** environ;

namespace common::linux_host {

namespace {

DosError write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? DosError::FileNotOpen : DosError::DiskWrite;
    }
    if (n == 0) return DosError::DiskWrite;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return DosError::None;
}

DosDateTime dos_stamp(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  DosDateTime s;
  s.date = {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
            static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_wday)};
  // DOS keeps the seconds in two-second steps.
  s.time = {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
            static_cast<std::uint8_t>(tm.tm_sec & ~1), 0};
  return s;
}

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

class RealClock final : public Clock {
 public:
  DosDate today() override { return dos_stamp(std::time(nullptr)).date; }
  DosTime now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    DosTime t = dos_stamp(ts.tv_sec).time;
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    t.second = static_cast<std::uint8_t>(tm.tm_sec);
    t.hundredths = static_cast<std::uint8_t>(ts.tv_nsec / 10000000);
    return t;
  }
  bool set_date(int year, int month, int day) override {
    if (!dos_accepts_date(year, month, day)) return false;
    timespec ts{};
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    ts.tv_sec = t;
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
  }
};

class RealFile final : public File {
 public:
  explicit RealFile(int fd) : fd_(fd) {}
  ~RealFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DosResult<std::size_t> read(std::span<std::byte> into) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    std::size_t got = 0;
    while (got < into.size()) {
      ssize_t n = ::read(fd_, into.data() + got, into.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? DosError::FileNotOpen : (errno == EISDIR ? DosError::AccessDenied : DosError::DiskRead);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
  DosError write(std::span<const std::byte> bytes) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    return write_all(fd_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  using File::write;
  DosResult<std::size_t> read_at(std::uint64_t position, std::span<std::byte> into) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    std::size_t got = 0;
    while (got < into.size()) {
      ssize_t n = ::pread(fd_, into.data() + got, into.size() - got, static_cast<off_t>(position + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EBADF ? DosError::FileNotOpen : (errno == EISDIR ? DosError::AccessDenied : DosError::DiskRead);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
  DosError seek(std::uint64_t position) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? DosError::DiskRead : DosError::None;
  }
  DosResult<std::uint64_t> size() override {
    struct stat st;
    if (fd_ < 0) return DosError::FileNotOpen;
    if (::fstat(fd_, &st) != 0) return DosError::DiskRead;
    return static_cast<std::uint64_t>(st.st_size);
  }
  DosError sync() override {
    if (fd_ < 0) return DosError::FileNotOpen;
    return ::fsync(fd_) == 0 ? DosError::None : DosError::DiskWrite;
  }
  void start_write_back() override {
    // Only a hint: a failure shows, if at all, at sync().
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  DosResult<DosDateTime> last_write() override {
    struct stat st;
    if (fd_ < 0) return DosError::FileNotOpen;
    if (::fstat(fd_, &st) != 0) return DosError::DiskRead;
    return dos_stamp(st.st_mtime);
  }
  int descriptor() const { return fd_; }
  DosError close() override {
    if (fd_ < 0) return DosError::FileNotOpen;
    int fd = fd_;
    fd_ = -1;
    // A close that reports a failed write-back loses data: that is a write error.
    return ::close(fd) == 0 || errno == EINTR ? DosError::None : DosError::DiskWrite;
  }

 private:
  int fd_;
};

// Never blocks: the open itself is made without waiting (a FIFO would wait
// for its other end), and anything but a regular file or a character device
// (/dev/null, /dev/full) is refused as a file that cannot be opened.
DosResult<FileHandle> open_fd(const std::string& path, int flags, mode_t mode = 0666) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return from_errno(errno, DosError::AccessDenied);
  struct stat st;
  // DOS will not open a directory as a file either.
  bool usable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode));
  if (usable) {
    int fl = ::fcntl(fd, F_GETFL);
    usable = fl != -1 && ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
  }
  if (!usable) {
    ::close(fd);
    return DosError::AccessDenied;
  }
  return FileHandle(std::make_unique<RealFile>(fd));
}

// Makes a rename or link durable: the directory entry itself must reach the
// disk. A sync that fails for the disk's sake (EIO, a full disk) is a write
// error: the entry is there but may not last. A directory that this process
// may not open, or a file system that does not sync directories, is as before.
DosError sync_parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? DosError::None : DosError::DiskWrite;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EIO || error == ENOSPC || error == EDQUOT ? DosError::DiskWrite : DosError::None;
}

// Gives an open file the owner, group and permissions of `like`, through the
// descriptor, so no link at either name is ever followed. Owner and group are
// kept as far as this process may set them.
DosError take_attributes(int fd, const struct stat& like) {
  if (::fchown(fd, like.st_uid, like.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);  // fails outside this process's groups
  return ::fchmod(fd, like.st_mode & 07777) == 0 ? DosError::None : from_errno(errno, DosError::AccessDenied);
}

class RealFiles final : public Files {
 public:
  DosResult<FileHandle> open(std::string_view path, OpenMode mode) override {
    auto host = resolve(path, Purpose::Existing);
    if (!host) return host.error();
    int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
    return open_fd(host.value(), flags);
  }
  DosResult<FileHandle> create(std::string_view path) override {
    auto host = resolve(path, Purpose::New);
    if (!host) return host.error();
    // A link at the name is refused: written through, it would empty or make
    // whatever file it points at, with this process's rights.
    return open_fd(host.value(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
  }
  DosResult<FileHandle> create_temporary(std::string_view path, std::string_view like) override {
    auto host = resolve(path, Purpose::New);
    if (!host) return host.error();
    // Whatever an earlier run left at the name goes first, a link or a FIFO
    // planted there included (unlink removes the link, never its target).
    struct stat st;
    if (::lstat(host->c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return DosError::AccessDenied;
      if (::unlink(host->c_str()) != 0) return from_errno(errno, DosError::AccessDenied);
    }
    // The file it will replace sets the rights from the first moment on; until
    // they are set only the owner may read it.
    std::optional<struct stat> model;
    if (auto target = resolve(like, Purpose::Existing); target) {
      struct stat t;
      if (::stat(target->c_str(), &t) == 0 && S_ISREG(t.st_mode)) model = t;
    }
    auto file = open_fd(*host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, model ? 0600 : 0666);
    if (!file || !model) return file;
    if (auto e = take_attributes(static_cast<RealFile&>(**file).descriptor(), *model); failed(e)) {
      file.value().reset();
      ::unlink(host->c_str());
      return e;
    }
    return file;
  }
  DosError rename(std::string_view from, std::string_view to) override {
    auto a = resolve(from, Purpose::Existing);
    if (!a) return a.error();
    auto b = resolve(to, Purpose::New);
    if (!b) return b.error();
    if (::renameat2(AT_FDCWD, a->c_str(), AT_FDCWD, b->c_str(), RENAME_NOREPLACE) == 0) return sync_parent(*b);
    if (errno != EINVAL && errno != ENOSYS) return from_errno(errno, DosError::AccessDenied);
    // File systems without RENAME_NOREPLACE: link, then unlink, never replacing.
    if (::link(a->c_str(), b->c_str()) != 0) return from_errno(errno, DosError::AccessDenied);
    ::unlink(a->c_str());
    return sync_parent(*b);
  }
  DosError erase(std::string_view path) override {
    auto host = resolve(path, Purpose::Existing);
    if (!host) return host.error();
    struct stat st;
    if (::lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::AccessDenied;
    // DOS will not erase a read-only file: one this process may not write.
    if (::faccessat(AT_FDCWD, host->c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
      return DosError::AccessDenied;
    if (::unlink(host->c_str()) != 0) return from_errno(errno, DosError::AccessDenied);
    return DosError::None;
  }
  DosResult<std::vector<DirEntry>> find(std::string_view directory, std::string_view pattern) override {
    auto host = resolve(directory.empty() ? std::string_view(".") : directory, Purpose::Existing);
    if (!host) return host.error() == DosError::FileNotFound ? DosError::PathNotFound : host.error();
    DIR* d = ::opendir(host->c_str());
    if (d == nullptr) return from_errno(errno, DosError::PathNotFound);
    std::vector<DirEntry> found;
    while (dirent* e = ::readdir(d)) {
      std::string_view n(e->d_name);
      if (n == "." || n == ".." || !dos_match(pattern, n)) continue;
      struct stat st;
      std::string full = *host + "/" + std::string(n);
      if (::stat(full.c_str(), &st) != 0) continue;
      found.push_back({std::string(n), static_cast<std::uint64_t>(st.st_size), S_ISDIR(st.st_mode), dos_stamp(st.st_mtime)});
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return found;
  }
  DosError enter_directory(std::string_view path) override {
    auto host = resolve(path, Purpose::Existing);
    if (!host) return host.error() == DosError::FileNotFound ? DosError::PathNotFound : host.error();
    struct stat st;
    if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::PathNotFound;
    // Changing into a directory needs the right to search it.
    if (::faccessat(AT_FDCWD, host->c_str(), X_OK, AT_EACCESS) != 0) return DosError::AccessDenied;
    return DosError::None;
  }
  DosResult<std::string> host_path(std::string_view path) override {
    auto host = resolve(path.empty() ? std::string_view(".") : path, Purpose::Existing);
    if (!host) return host.error();
    std::string full = *host;
    if (full.empty() || full[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd) == nullptr) return from_errno(errno, DosError::PathNotFound);
      std::string below = std::move(full);
      full.assign(cwd);
      full.push_back('/');
      full.append(below);
    }
    // "." and ".." taken out by name: the result names the entry as a path
    // from the root, the way FBB builds its own.
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    while (!rest.empty()) {
      std::size_t cut = rest.find('/');
      std::string_view part = rest.substr(0, cut);
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) {
      out.push_back('/');
      out.append(part);
    }
    return out.empty() ? std::string("/") : out;
  }
  DosError link(std::string_view existing, std::string_view new_name) override {
    auto a = resolve(existing, Purpose::Existing);
    if (!a) return a.error();
    auto b = resolve(new_name, Purpose::New);
    if (!b) return b.error();
    if (::link(a->c_str(), b->c_str()) != 0) return from_errno(errno, DosError::AccessDenied);
    return sync_parent(*b);
  }
  DosError replace(std::string_view from, std::string_view to) override {
    auto a = resolve(from, Purpose::Existing);
    if (!a) return a.error();
    auto b = resolve(to, Purpose::New);
    if (!b) return b.error();
    // The new file takes the old one's owner, group and permissions, so that
    // whoever could read the old file (FBB running as its own user) reads the
    // new one. Set through a descriptor of the new file: a link planted at its
    // name is refused, never followed.
    // Only a file takes the place: never a link or a FIFO planted at its name.
    struct stat new_st;
    if (::lstat(a->c_str(), &new_st) != 0 || !S_ISREG(new_st.st_mode)) return DosError::AccessDenied;
    struct stat old_st;
    if (::stat(b->c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode)) {
      int fd = ::open(a->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == ELOOP) return DosError::AccessDenied;
      // A file this process may not read again keeps the rights it was created with.
      if (fd >= 0) {
        struct stat st;
        DosError e = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? take_attributes(fd, old_st) : DosError::AccessDenied;
        ::close(fd);
        if (failed(e)) return e;
      }
    }
    if (::rename(a->c_str(), b->c_str()) != 0) return from_errno(errno, DosError::AccessDenied);
    return sync_parent(*b);
  }
};

class RealEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::string program_path() override {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  std::string current_directory() override {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
  }
};

// COMMAND.COM's "/C NAME ARGUMENT": NAME.BAT from the current directory (any
// case), run as a shell script with ARGUMENT as its one parameter. No shell
// ever parses the argument.
class RealShell final : public Shell {
 public:
  std::optional<int> run(std::string_view program, std::string_view tail) override {
    if (upper(program) != "COMMAND.COM") return std::nullopt;
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    if (tail.size() < 2 || tail[0] != '/' || upper(tail[1]) != 'C') return std::nullopt;
    tail.remove_prefix(2);
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    std::size_t blank = tail.find(' ');
    std::string command(tail.substr(0, blank));
    std::optional<std::string> argument;
    if (blank != std::string_view::npos) argument = std::string(tail.substr(blank + 1));
    if (command.empty() || command.find('/') != std::string::npos || command.find('\\') != std::string::npos)
      return std::nullopt;
    if (command.find('.') == std::string::npos) command += ".BAT";
    auto script = resolve(command, Purpose::Existing);
    if (!script) return std::nullopt;
    // Only a file is a batch file: /bin/sh would wait for ever on a FIFO.
    struct stat st;
    if (::stat(script->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

    // "./" keeps /bin/sh from looking for the script along the PATH.
    if (script->find('/') == std::string::npos) script->insert(0, "./");
    std::string sh = "/bin/sh";
    std::vector<char*> argv{sh.data(), script->data()};
    if (argument) argv.push_back(argument->data());
    argv.push_back(nullptr);
    // The script gets the default SIGPIPE, not the one that this program ignores.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int started = ENOEXEC;
    if (::access(script->c_str(), X_OK) == 0)
      started = ::posix_spawn(&pid, script->c_str(), nullptr, &attr, argv.data() + 1, environ);
    // A script without a #! line cannot be run directly: /bin/sh runs it, as a shell would.
    if (started == ENOEXEC) started = ::posix_spawn(&pid, sh.c_str(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (started != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

class RealMemory final : public Memory {
 public:
  std::unique_ptr<std::byte[]> allocate(std::size_t bytes) override {
    return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[bytes]);
  }
  bool may_grow(std::size_t) override { return true; }
};

}  // namespace

struct RealPlatform::Parts {
  RealConsole console;
  RealClock clock;
  RealFiles files;
  RealEnvironment environment;
  RealInput input;
  RealShell shell;
  RealMemory memory;
  std::unique_ptr<Keyboard> keyboard = make_keyboard(console);
  std::unique_ptr<Screen> screen = make_screen(console);
  Platform platform{console, clock, files, environment, input, shell, memory, *keyboard, *screen};
};

namespace {

// A standard handle that was closed before the start is held by a stand-in
// that refuses its use (/dev/null opened the other way round), so that a
// file the program opens never lands on it: the console's output would be
// written into that file. Using the handle stays an error, as it was.
void hold_closed_standard_handles() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held == -1) held = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held == -1 || held == fd) continue;
    if (::dup2(held, fd) != -1) (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::close(held);
  }
}

}  // namespace

RealPlatform::RealPlatform() : parts_((hold_closed_standard_handles(), std::make_unique<Parts>())) {}
RealPlatform::~RealPlatform() = default;
Platform& RealPlatform::platform() { return parts_->platform; }

}  // namespace common::linux_host

namespace common {

int run_main(const About& about, const Program& program, const Frame& frame, int argc, char** argv) {
  // A closed pipe is a write error (101), not a signal: for --help and
  // --version too.
  std::signal(SIGPIPE, SIG_IGN);
  if (auto text = standard_option_text(about, argc, argv))
    return failed(linux_host::write_all(STDOUT_FILENO, text->data(), text->size())) ? to_int(DosError::DiskWrite) : 0;
  int code = 0;
  {
    linux_host::RealPlatform real;
    code = run_frame(program, frame, real.platform(), CommandTail::from_argv(argc, argv));
  }
  // After the platform has put the terminal back, so that a hint never lands
  // inside a full screen or between a prompt and its answer.
  std::string notes;
  for (const std::string& h : take_hints()) notes += std::string(about.name) + ": " + h + "\n";
  if (!notes.empty()) (void)linux_host::write_all(STDERR_FILENO, notes.data(), notes.size());
  return code;
}

}  // namespace common
