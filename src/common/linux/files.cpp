// The real files: DOS paths resolved onto the host's directories, and
// replacements that keep the old file's rights and reach the disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/linux/paths.h"
#include "common/linux/services.h"
#include "common/wildcard.h"

namespace common::linux_host {

namespace {

class RealFile final : public File {
 public:
  explicit RealFile(int fd) : fd_(fd) {}
  ~RealFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DosResult<std::size_t> read(std::span<std::byte> into) override { return read_fully(into); }
  DosError write(std::span<const std::byte> bytes) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    return write_all(fd_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  using File::write;
  DosResult<std::size_t> read_at(std::uint64_t position, std::span<const std::span<std::byte>> pieces) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    // One preadv for up to IOV_MAX pieces; after a short read it goes on
    // from the byte where that read stopped.
    std::array<iovec, IOV_MAX> vec;
    std::size_t got = 0, next = 0, skip = 0;  // `skip` bytes of pieces[next] are read
    while (next < pieces.size()) {
      std::size_t count = 0;
      for (std::size_t i = next; i < pieces.size() && count < vec.size(); ++i, ++count) {
        const std::size_t from = i == next ? skip : 0;
        vec[count] = {pieces[i].data() + from, pieces[i].size() - from};
      }
      ssize_t n = ::preadv(fd_, vec.data(), static_cast<int>(count), static_cast<off_t>(position + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        note_cause(errno);
        return errno == EBADF ? DosError::FileNotOpen : (errno == EISDIR ? DosError::AccessDenied : DosError::DiskRead);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      for (auto left = static_cast<std::size_t>(n); left > 0 && next < pieces.size();) {
        const std::size_t rest = pieces[next].size() - skip;
        if (left < rest) {
          skip += left;
          left = 0;
        } else {
          left -= rest;
          skip = 0;
          ++next;
        }
      }
      while (next < pieces.size() && pieces[next].empty()) ++next;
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
    if (::fsync(fd_) == 0) return DosError::None;
    note_cause(errno);
    return DosError::DiskWrite;
  }
  DosResult<DosDateTime> last_write() override {
    struct stat st;
    if (fd_ < 0) return DosError::FileNotOpen;
    if (::fstat(fd_, &st) != 0) return DosError::DiskRead;
    return dos_stamp(st.st_mtime);
  }
  DosResult<bool> is_at(std::string_view path) override {
    if (fd_ < 0) return DosError::FileNotOpen;
    struct stat mine, there;
    if (::fstat(fd_, &mine) != 0) return DosError::DiskRead;
    auto host = resolve(path, Purpose::Existing);
    if (!host) return host.error() == DosError::FileNotFound || host.error() == DosError::PathNotFound
                          ? DosResult<bool>(false)
                          : DosResult<bool>(host.error());
    if (::lstat(host->c_str(), &there) != 0) {
      if (errno == ENOENT) return false;
      return from_errno(errno, DosError::AccessDenied);
    }
    return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
  }
  int descriptor() const { return fd_; }
  DosError close() override {
    if (fd_ < 0) return DosError::FileNotOpen;
    int fd = fd_;
    fd_ = -1;
    // A close that reports a failed write-back loses data: that is a write error.
    if (::close(fd) == 0 || errno == EINTR) return DosError::None;
    note_cause(errno);
    return DosError::DiskWrite;
  }

 private:
  // Reads until `into` is full or the file ends.
  DosResult<std::size_t> read_fully(std::span<std::byte> into) {
    if (fd_ < 0) return DosError::FileNotOpen;
    std::size_t got = 0;
    while (got < into.size()) {
      ssize_t n = ::read(fd_, into.data() + got, into.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        note_cause(errno);
        return errno == EBADF ? DosError::FileNotOpen : (errno == EISDIR ? DosError::AccessDenied : DosError::DiskRead);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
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

// A held flock: the descriptor's close lets it go, and so does the end of
// the process, so a killed run never leaves a lock behind.
class HeldLock final : public Lock {
 public:
  explicit HeldLock(int fd) : fd_(fd) {}
  ~HeldLock() override { ::close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// The lock file, opened for reading (a lock needs no more, so a run of
// another user may lock a file that it may not write). A missing one is made
// readable by all, whatever the umask. Never through a link, and never
// anything but a plain file: a FIFO planted there would block the open.
DosResult<int> open_lock_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) (void)::fchmod(fd, 0644);
    // Another run made it in between.
    else if (errno == EEXIST) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return errno == ELOOP ? DosError::AccessDenied : from_errno(errno, DosError::AccessDenied);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::AccessDenied;
  }
  return fd;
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
  if (error != EIO && error != ENOSPC && error != EDQUOT) return DosError::None;
  note_cause(error);
  return DosError::DiskWrite;
}

// Gives an open file the owner, group and permissions of `like`, through the
// descriptor, so no link at either name is ever followed. Owner and group are
// kept as far as this process may set them.
DosError take_attributes(int fd, const struct stat& like) {
  if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
    // A group outside this process's own: the file keeps this process's group.
  }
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
  bool on_read_only_file_system(std::string_view path) override {
    auto host = resolve(path, Purpose::Existing);
    struct statvfs st;
    return host && ::statvfs(host->c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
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
  DosResult<LockHandle> lock(std::string_view path, std::chrono::milliseconds wait) override {
    auto host = resolve(path, Purpose::New);
    if (!host) return host.error();
    auto fd = open_lock_file(*host);
    if (!fd) return fd.error();
    // Tried again every few milliseconds rather than waited for in flock()
    // itself: a blocking flock could only be cut short by a timer signal.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) return LockHandle(std::make_unique<HeldLock>(*fd));
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) {
        ::close(*fd);
        return from_errno(error, DosError::AccessDenied);
      }
      if (error == EWOULDBLOCK && std::chrono::steady_clock::now() >= until) {
        ::close(*fd);
        return LockHandle();
      }
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
};

}  // namespace

std::unique_ptr<Files> make_files() { return std::make_unique<RealFiles>(); }

}  // namespace common::linux_host
