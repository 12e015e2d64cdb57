// DOS paths onto the host's directories: drive letters, separators, case.
#include "common/linux/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/hint.h"
#include "common/words.h"

namespace common::linux_host {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string_view stem(std::string_view name) { return name.substr(0, name.find('.')); }

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty() || dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// Whether a directory that cannot be listed hides a name rather than lacks it:
// when the process has no file descriptor left, the lookup itself failed.
DosError listing_error(int error) {
  return error == EMFILE || error == ENFILE ? DosError::TooManyOpenFiles : DosError::None;
}

// The first entry of `dir`, in byte order, that `match` accepts. A directory
// that cannot be listed has none, unless `error` is given and the listing
// failed for want of a file descriptor.
template <typename Match>
std::optional<std::string> first_entry(const std::string& dir, Match match, DosError* error = nullptr) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    if (error != nullptr) *error = listing_error(errno);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (match(n) && (!best || n < *best)) best = std::string(n);
  }
  ::closedir(d);
  return best;
}

// The entry of `dir` that `want` names: exact, else the first case-insensitive match.
std::optional<std::string> find_entry(const std::string& dir, std::string_view want, DosError& error) {
  if (want == "." || want == ".." || exists(join(dir, want))) return std::string(want);
  return first_entry(dir, [&](std::string_view n) { return same_ignoring_case(n, want); }, &error);
}

}  // namespace

DosError from_errno(int error, DosError otherwise) {
  switch (error) {
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EXDEV:
    case EBUSY: return DosError::AccessDenied;
    case EBADF: return DosError::FileNotOpen;
    default: return otherwise;
  }
}

std::string new_name_case(const std::string& dir, std::string_view name) {
  auto twin = first_entry(dir, [&](std::string_view n) { return same_ignoring_case(stem(n), stem(name)); });
  if (!twin) return std::string(name);
  for (char c : stem(*twin))
    if (c >= 'A' && c <= 'Z') return std::string(name);
  std::string out(name);
  for (char& c : out) c = lower(c);
  return out;
}

DosResult<std::string> resolve(std::string_view path, Purpose purpose) {
  if (path.empty()) return DosError::FileNotFound;
  // No host name holds a zero byte; the system would take the name as ending there.
  if (path.find('\0') != std::string_view::npos) return DosError::FileNotFound;
  std::string base;
  if (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    std::string var = "SYSOPKIT_DRIVE_";
    var += upper(path[0]);
    const char* root = std::getenv(var.c_str());
    if (root == nullptr || *root == '\0') {
      hint("drive " + std::string(1, upper(path[0])) + ": is not mapped; set " + var +
           " to the directory that stands for it");
      return DosError::PathNotFound;
    }
    base = root;
    path.remove_prefix(2);
  } else if (path[0] == '/' || path[0] == '\\') {
    base = "/";
  }

  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && (path[i] == '/' || path[i] == '\\')) ++i;
    std::size_t start = i;
    while (i < path.size() && path[i] != '/' && path[i] != '\\') ++i;
    if (i > start) parts.push_back(path.substr(start, i - start));
  }
  // "C:\" and "/" name a directory itself.
  if (parts.empty()) return base.empty() ? std::string(".") : base;

  std::string dir = base;
  DosError error = DosError::None;
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
    auto found = find_entry(dir, parts[k], error);
    if (failed(error)) return error;
    if (!found) return DosError::PathNotFound;
    dir = join(dir, *found);
  }
  std::string_view last = parts.back();
  auto found = find_entry(dir, last, error);
  if (failed(error)) return error;
  if (found) return join(dir, *found);
  // The directory itself must be there for either purpose.
  if (!dir.empty()) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::PathNotFound;
  }
  if (purpose == Purpose::Existing) return DosError::FileNotFound;
  return join(dir, new_name_case(dir, last));
}

}  // namespace common::linux_host
