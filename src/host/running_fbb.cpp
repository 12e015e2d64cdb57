// Which running xfbbd uses a directory, read from /proc.
#include "host/running_fbb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <optional>

#include "host/fbb_config.h"

namespace host {

namespace {

constexpr std::string_view fbb_daemon = "xfbbd";
constexpr std::string_view deleted_mark = " (deleted)";

struct DirId {
  dev_t dev;
  ino_t ino;
  friend bool operator==(const DirId&, const DirId&) = default;
};

// The directory a path leads to (through every link), or nothing.
std::optional<DirId> dir_id(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return DirId{st.st_dev, st.st_ino};
}

std::optional<std::string> read_link(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// A small file whole (the files of /proc report no size); nothing when it
// cannot be read or is larger than `limit`.
std::optional<std::string> read_small(const std::string& path, std::size_t limit = 1 << 20) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view without_deleted_mark(std::string_view path) {
  return path.ends_with(deleted_mark) ? path.substr(0, path.size() - deleted_mark.size()) : path;
}

// A process that has ended and waits for its parent writes nothing any more.
bool has_ended(const std::string& process) {
  const std::optional<std::string> stat = read_small(process + "/stat");
  if (!stat) return false;
  // The state follows the name in brackets, and the name may hold ")".
  const std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return false;
  const char state = (*stat)[close + 2];
  return state == 'Z' || state == 'X';
}

// By its executable; where that link may not be read, by its name or its
// first command-line word. A daemon replaced on disk by an upgrade still runs.
bool is_fbb_daemon(const std::string& process) {
  if (const std::optional<std::string> exe = read_link(process + "/exe"))
    return base_name(without_deleted_mark(*exe)) == fbb_daemon;
  if (std::optional<std::string> comm = read_small(process + "/comm")) {
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    if (*comm == fbb_daemon) return true;
  }
  if (const std::optional<std::string> cmdline = read_small(process + "/cmdline")) {
    const std::string_view first(cmdline->c_str());  // up to the first zero
    if (base_name(first) == fbb_daemon) return true;
  }
  return false;
}

// The value of `name` in an environment block (NAME=value, zero-separated).
std::optional<std::string> environment_value(std::string_view block, std::string_view name) {
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find('\0', at);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view entry = block.substr(at, end - at);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return std::string(entry.substr(name.size() + 1));
    at = end + 1;
  }
  return std::nullopt;
}

enum class Verdict : std::uint8_t { Uses, DoesNotUse, Unknown };

// Whether the xfbbd at `process` (its /proc directory) uses `target`.
Verdict judge(const std::string& process, const DirId& target) {
  bool all_read = true;
  // The paths the process names, seen from its own root.
  std::string root = process + "/root";
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) root.clear();
  const std::string cwd = process + "/cwd";

  const std::optional<DirId> current = dir_id(cwd);
  if (current && *current == target) return Verdict::Uses;
  if (!current) all_read = false;

  if (DIR* fds = ::opendir((process + "/fd").c_str())) {
    bool uses = false;
    while (dirent* e = ::readdir(fds)) {
      if (e->d_name[0] == '.') continue;
      const std::optional<std::string> open = read_link(process + "/fd/" + e->d_name);
      if (!open || open->empty() || open->front() != '/' || open->ends_with(deleted_mark)) continue;
      const std::size_t slash = open->rfind('/');
      const std::string dir = slash == 0 ? std::string("/") : open->substr(0, slash);
      if (dir_id(root + dir) == target || dir_id(root + *open) == target) {
        uses = true;
        break;
      }
    }
    ::closedir(fds);
    if (uses) return Verdict::Uses;
  } else {
    all_read = false;
  }

  // Its data directory, from the configuration it reads, as xfbbd forms it.
  const std::optional<std::string> environment = read_small(process + "/environ");
  if (!environment) return Verdict::Unknown;
  const std::string conf = environment_value(*environment, "FBBCONF").value_or(std::string(default_fbb_conf));
  if (!conf.empty()) {
    const std::optional<std::string> text = read_small(conf.front() == '/' ? root + conf : cwd + "/" + conf);
    if (!text) return Verdict::Unknown;
    const std::string data = fbb_conf_value(parse_fbb_conf(*text), "data").value_or(std::string());
    if (!data.empty() && dir_id(data.front() == '/' ? root + data : cwd + "/" + data) == target) return Verdict::Uses;
  }
  return all_read ? Verdict::DoesNotUse : Verdict::Unknown;
}

}  // namespace

namespace {

FbbUse look_once(std::string_view directory, std::string_view proc) {
  FbbUse use;
  const std::optional<DirId> target = dir_id(std::string(directory));
  if (!target) return use;
  DIR* all = ::opendir(std::string(proc).c_str());
  if (all == nullptr) return use;
  std::vector<int> pids;
  while (dirent* e = ::readdir(all)) {
    const std::string_view name(e->d_name);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (name.size() > 9) continue;
    pids.push_back(std::stoi(std::string(name)));
  }
  ::closedir(all);
  std::sort(pids.begin(), pids.end());
  for (int pid : pids) {
    const std::string process = std::string(proc) + "/" + std::to_string(pid);
    if (!is_fbb_daemon(process) || has_ended(process)) continue;
    switch (judge(process, *target)) {
      case Verdict::Uses: use.users.push_back(pid); break;
      case Verdict::Unknown:
        // One that ended while it was looked at uses nothing any more.
        if (dir_id(process) && !has_ended(process)) use.unknown.push_back(pid);
        break;
      case Verdict::DoesNotUse: break;
    }
  }
  return use;
}

}  // namespace

FbbUse fbb_using(std::string_view directory, std::string_view proc) {
  FbbUse use = look_once(directory, proc);
  if (use.users.empty() && !use.unknown.empty()) {
    // An xfbbd that is starting or ending cannot always be read whole: one
    // more look a moment later. One that stays unreadable stays unknown.
    const timespec pause{0, 250'000'000};
    (void)::nanosleep(&pause, nullptr);
    use = look_once(directory, proc);
  }
  return use;
}

}  // namespace host
