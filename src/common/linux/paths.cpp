// DOS paths onto the host's directories: drive letters, separators, case.
#include "common/linux/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/hint.h"
#include "common/linux/services.h"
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

// The first entry of listing `d`, in byte order, that `match` accepts. Closes `d`.
template <typename Match>
std::optional<std::string> first_listed(DIR* d, Match match) {
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (match(n) && (!best || n < *best)) best = std::string(n);
  }
  ::closedir(d);
  return best;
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
  return first_listed(d, match);
}

// What trying a name's spellings one by one found out.
struct Spellings {
  bool known = false;  // false: only a listing can tell
  std::optional<std::string> entry;
};

// The entry a listing would pick for `want` (the first case-insensitive match
// in byte order), found by asking for its spellings by name instead.
//
// Only the case of the letters tells the spellings apart. Where they differ
// first, the one with the upper-case letter sorts first; so the spellings in
// byte order are those of a count from 0 to 2^letters - 1 with the first
// letter as the highest bit and a set bit for lower case. The first of them
// that exists is the listing's answer, whatever else the directory holds: the
// all-upper-case one at once, the all-lower-case one only once every other
// spelling is known to be missing. Asking costs a lookup a spelling, reading
// the listing costs a little for each entry, so the count is walked only where
// the directory is much bigger than the spellings are many; any lookup that
// fails other than by a missing name leaves the question to the listing.
Spellings find_spelling(int dir_fd, std::string_view want) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (upper(want[i]) != lower(want[i])) letters.push_back(i);
  std::string name = upper(want);
  auto ask = [&]() -> int {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 1;
    return errno == ENOENT ? 0 : -1;
  };
  int upper_case = ask();
  if (upper_case > 0) return {true, name};
  if (upper_case < 0) return {};
  // A directory's size grows by some tens of bytes an entry on the usual file
  // systems; a lookup by name costs a few entries' worth of listing.
  constexpr std::uint64_t size_per_spelling = 32 * 4;
  // Past twenty letters only a directory of millions of entries would make the
  // count pay.
  struct stat dir_st;
  if (letters.size() > 20 || ::fstat(dir_fd, &dir_st) != 0) return {};
  const std::uint64_t spellings = std::uint64_t{1} << letters.size();
  if (spellings * size_per_spelling > static_cast<std::uint64_t>(dir_st.st_size)) return {};
  for (std::uint64_t count = 1; count < spellings; ++count) {
    for (std::size_t j = 0; j < letters.size(); ++j) {
      char& c = name[letters[j]];
      c = (count >> (letters.size() - 1 - j) & 1) != 0 ? lower(c) : upper(c);
    }
    int found = ask();
    if (found < 0) return {};
    if (found > 0) return {true, name};
  }
  return {true, std::nullopt};
}

// The entry of `dir` that `want` names: exact, else the first case-insensitive match.
std::optional<std::string> find_entry(const std::string& dir, std::string_view want, DosError& error) {
  if (want == "." || want == ".." || exists(join(dir, want))) return std::string(want);
  // Opened before any spelling is asked for, so a directory that cannot be
  // listed gives what it gave before (nothing, or error 4) even where a
  // lookup by name would have got through.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    error = listing_error(errno);
    return std::nullopt;
  }
  if (Spellings s = find_spelling(::dirfd(d), want); s.known) {
    ::closedir(d);
    return s.entry;
  }
  return first_listed(d, [&](std::string_view n) { return same_ignoring_case(n, want); });
}

}  // namespace

DosError from_errno(int error, DosError otherwise) {
  note_cause(error);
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

  // A path whose every part is spelt as on disk is found in one look-up:
  // the walk below would take each part as it is and give the same name.
  std::string exact = base;
  for (std::string_view part : parts) exact = join(exact, part);
  if (exists(exact)) return exact;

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
