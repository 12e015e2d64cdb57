// An in-memory platform for in-process tests.
#include "support/fake_platform.h"

#include "common/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fake {

using common::DosResult;

// Output up to the limit is kept and the rest dropped: with a limit of 10 and 8 bytes out, a write
// of 5 appends 2 and answers DiskWrite. From then on failed_ refuses each write and makes flush()
// fail too. A write that lands exactly on the limit still succeeds.
DosError FakeConsole::write(std::string_view bytes) {
  if (failed_) return DosError::DiskWrite;
  if (limit_ && out.size() + bytes.size() > *limit_) {
    out.append(bytes.substr(0, *limit_ - out.size()));
    failed_ = true;
    return DosError::DiskWrite;
  }
  out.append(bytes);
  return DosError::None;
}

// Any entry added here ends the run of text that write() joins, so text after a cursor move starts
// an entry of its own.
void FakeScreen::note(std::string entry) { log.push_back(std::move(entry)); }

void FakeScreen::set_colours(std::uint8_t fg, std::uint8_t bg) {
  foreground = fg;
  background = bg;
  note("colours " + std::to_string(fg) + " " + std::to_string(bg));
}

void FakeScreen::normal_colours() {
  foreground = common::colour_light_grey;
  background = common::colour_black;
  note("normal colours");
}

void FakeScreen::window(int left, int top, int right, int bottom) {
  // out is not cleared for a new window; window_text() returns what was appended after this mark.
  window_start_ = out.size();
  note("window " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
       std::to_string(bottom));
}

void FakeScreen::go_to(int column, int row) { note("go_to " + std::to_string(column) + " " + std::to_string(row)); }

void FakeScreen::set_cursor_shape(std::uint16_t s) {
  shape = s;
  // Four hex digits and the terminator need 5 of the 8 bytes, as a 16-bit value never prints
  // longer.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", s);
  note(std::string("cursor ") + hex);
}

DosError FakeScreen::write(std::string_view text) {
  if (failed_) return DosError::DiskWrite;
  DosError result = DosError::None;
  // The limit counts text over all windows together. The part that fits goes into both out and
  // log; later writes leave no trace in either.
  if (limit_ && out.size() + text.size() > *limit_) {
    text = text.substr(0, *limit_ - out.size());
    failed_ = true;
    result = DosError::DiskWrite;
  }
  out.append(text);
  // rfind with position 0 tests for a prefix: "ab" then "cd" gives one entry, "text abcd".
  if (!log.empty() && log.back().rfind("text ", 0) == 0)
    log.back().append(text);
  else
    log.push_back("text " + std::string(text));
  return result;
}

FakeKeyboard& FakeKeyboard::type(std::string_view keys) {
  for (char c : keys) script_.emplace_back(c);
  return *this;
}

FakeKeyboard& FakeKeyboard::pause() {
  script_.emplace_back(std::nullopt);
  return *this;
}

// Takes script entries until one is among `keys`. Other keys are consumed and lost, and a pause is
// consumed as it ends the wait, so the next call goes on after it.
common::KeyPress FakeKeyboard::wait_key(std::string_view keys, int limit_seconds) {
  events.push_back("wait_key " + std::to_string(limit_seconds));
  // A wait without time is logged but leaves the script alone; the keys stay for the next wait.
  if (limit_seconds <= 0) return {common::KeyWait::TimeOut};
  while (!script_.empty()) {
    std::optional<char> next = script_.front();
    script_.pop_front();
    if (!next) return {common::KeyWait::TimeOut};
    char key = common::key_of(*next);
    if (keys.find(key) != std::string_view::npos) return {common::KeyWait::Key, key};
  }
  return {input_ends ? common::KeyWait::EndOfInput : common::KeyWait::TimeOut};
}

// Nothing sleeps: the time is only added up, so tests stay fast.
void FakeKeyboard::delay(int milliseconds) {
  delayed_ms += milliseconds;
  events.push_back("delay " + std::to_string(milliseconds));
}

void FakeKeyboard::break_off() {
  break_is_off = true;
  events.push_back("break_off");
}

// A refused date leaves the clock as it was; an accepted one goes through set(), which also works
// out the day of the week.
bool FakeClock::set_date(int year, int month, int day) {
  if (refuse_set || !common::dos_accepts_date(year, month, day)) return false;
  set(year, month, day);
  return true;
}

// The form in which every map and set here holds its names: ".\DATA\A.TXT" becomes "DATA/A.TXT".
// Only one leading "./" goes, and ".." is not resolved. Apart from that prefix the length is
// unchanged, which find() relies on to cut the shown spelling.
std::string FakeFiles::key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = c == '\\' ? '/' : common::upper(c);
  if (k.rfind("./", 0) == 0) k.erase(0, 2);
  return k;
}

FakeFiles::Node* FakeFiles::node(std::string_view name) {
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : it->second.get();
}
const FakeFiles::Node* FakeFiles::node(std::string_view name) const {
  auto it = nodes_.find(key(name));
  return it == nodes_.end() ? nullptr : it->second.get();
}

// An existing node is reused, so open handles and linked names see the new bytes, and its
// read-only flag and stamp stay.
void FakeFiles::put(std::string_view name, std::string_view bytes) {
  auto& n = nodes_[key(name)];
  if (!n) n = std::make_shared<Node>();
  n->name = std::string(name);
  n->bytes = std::string(bytes);
}

// Key and shown name both lose their trailing separators, so they end alike and lookups that strip
// the path the same way match.
void FakeFiles::put_directory(std::string_view name) {
  std::string k = key(name);
  std::string shown(name);
  while (!k.empty() && k.back() == '/') k.pop_back();
  while (!shown.empty() && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  directories_[k] = shown;
}

DosError FakeFiles::enter_directory(std::string_view path) {
  log.push_back("enter " + std::string(path));
  std::string k = key(path);
  while (!k.empty() && k.back() == '/') k.pop_back();
  return directories_.count(k) ? DosError::None : DosError::PathNotFound;
}

// Files are looked up before directories, and with the path unstripped: a trailing separator can
// only match a directory.
DosResult<std::string> FakeFiles::host_path(std::string_view path) {
  log.push_back("host_path " + std::string(path));
  if (const Node* n = node(path)) return shown_name(key(path), *n);
  std::string k = key(path);
  while (!k.empty() && k.back() == '/') k.pop_back();
  if (auto d = directories_.find(k); d != directories_.end()) return d->second;
  return DosError::FileNotFound;
}

bool FakeFiles::has(std::string_view name) const { return node(name) != nullptr; }

const std::string& FakeFiles::get(std::string_view name) const {
  // Gives the reference something lasting to refer to after a failed expectation, which does not
  // stop the test.
  static const std::string none;
  const Node* n = node(name);
  EXPECT_NE(n, nullptr) << "no file " << name;
  return n ? n->bytes : none;
}

// A node knows one name only. After "a.txt" is linked as "b.txt", the key of the second differs
// from that of the node's name, and the spelling comes from link_names_.
std::string FakeFiles::shown_name(const std::string& k, const Node& n) const {
  if (key(n.name) == k) return n.name;
  auto second = link_names_.find(k);  // a second name made by link()
  return second != link_names_.end() ? second->second : n.name;
}

std::vector<std::string> FakeFiles::names() const {
  std::vector<std::string> out;
  for (auto& [k, n] : nodes_) out.push_back(shown_name(k, *n));
  return out;
}

// An open handle on a node. It shares ownership, so it reads on after the name is erased, renamed
// or replaced. Faults are looked up by the key it was opened under, even after a rename. It refers
// to its FakeFiles, which must outlive it.
class FakeFile final : public common::File {
 public:
  FakeFile(FakeFiles& fs, std::shared_ptr<FakeFiles::Node> node, std::string key, bool writable)
      : fs_(fs), node_(std::move(node)), key_(std::move(key)), writable_(writable), ordinal_(++fs_.handles_made_[key_]) {
    ++fs_.open_files;
  }
  ~FakeFile() override {
    // close() has already lowered the count, so only a handle dropped while open does it here.
    if (open_) --fs_.open_files;
  }
  DosResult<std::size_t> read(std::span<std::byte> into) override {
    if (!open_) return DosError::FileNotOpen;
    // A position past the end gives 0 bytes instead of a wrapped subtraction.
    std::size_t n = std::min(into.size(), pos_ < node_->bytes.size() ? node_->bytes.size() - pos_ : 0);
    if (auto f = fs_.read_faults_.find(key_); f != fs_.read_faults_.end()) {
      // The whole read fails and nothing is copied: with `after` 10, a read of 8 passes and the
      // next 8 fail, as 16 is over 10. The test for 0 makes a file shorter than `after` fail at
      // its end instead of ending normally.
      if (read_so_far_ + n > f->second.after || n == 0) return f->second.error;
    }
    std::memcpy(into.data(), node_->bytes.data() + pos_, n);
    pos_ += n;
    read_so_far_ += n;
    return n;
  }
  DosError write(std::span<const std::byte> bytes) override {
    if (!open_) return DosError::FileNotOpen;
    if (!writable_) return DosError::AccessDenied;
    if (fs_.log_writes) fs_.log.push_back("write " + node_->name);
    std::size_t n = bytes.size();
    DosError e = DosError::None;
    if (auto f = fs_.write_faults_.find(key_); f != fs_.write_faults_.end()) {
      // Room is measured from the position, not from the bytes written: with `after` 100 and
      // position 90, a write of 20 stores 10 and answers the error.
      std::size_t room = f->second.after > pos_ ? f->second.after - pos_ : 0;
      if (n > room) {
        n = room;
        e = f->second.error;
      }
    }
    // Only ever grows the file; a gap left by a seek past the end is filled with zero bytes.
    if (node_->bytes.size() < pos_ + n) node_->bytes.resize(pos_ + n);
    std::memcpy(node_->bytes.data() + pos_, bytes.data(), n);
    pos_ += n;
    return e;
  }
  using File::write;
  DosError seek(std::uint64_t position) override {
    if (!open_) return DosError::FileNotOpen;
    pos_ = position;
    return DosError::None;
  }
  DosResult<std::uint64_t> size() override {
    if (!open_) return DosError::FileNotOpen;
    return static_cast<std::uint64_t>(node_->bytes.size());
  }
  DosError sync() override {
    fs_.log.push_back("sync " + node_->name);
    return open_ ? DosError::None : DosError::FileNotOpen;
  }
  DosResult<common::DosDateTime> last_write() override {
    if (!open_) return DosError::FileNotOpen;
    return node_->stamp;
  }
  // Compares the node itself, not name or bytes: a renamed file is found at its new name, while a
  // file made anew under the old name is not this one.
  DosResult<bool> is_at(std::string_view path) override {
    fs_.log.push_back("is_at " + std::string(path));
    if (!open_) return DosError::FileNotOpen;
    const std::string k = FakeFiles::key(path);
    // erase() answers how many entries it removed, so the takeover happens on the first question
    // only.
    if (fs_.take_over_.erase(k)) {
      fs_.nodes_.erase(k);  // a new file, not new bytes in this one
      fs_.put(path, "another run's file");
    }
    auto it = fs_.nodes_.find(k);
    return it != fs_.nodes_.end() && it->second == node_;
  }
  DosError close() override {
    if (!open_) return DosError::FileNotOpen;
    // Done before the fault is looked up: a close that fails still ends the handle, and a second
    // close answers FileNotOpen.
    open_ = false;
    --fs_.open_files;
    fs_.log.push_back("close " + node_->name);
    // Ordinals start at 1: with `after` 1 the first handle closes well and the second fails.
    if (auto f = fs_.close_faults_.find(key_); f != fs_.close_faults_.end() && ordinal_ > f->second.after)
      return f->second.error;
    return DosError::None;
  }

 private:
  FakeFiles& fs_;
  std::shared_ptr<FakeFiles::Node> node_;
  std::string key_;
  bool writable_;
  bool open_ = true;
  std::size_t pos_ = 0;
  std::size_t read_so_far_ = 0;
  // Must stay declared after fs_ and key_, since its initialiser uses both.
  std::size_t ordinal_;  // this handle's place among the name's opens and creates
};

DosResult<common::FileHandle> FakeFiles::open(std::string_view path, common::OpenMode mode) {
  log.push_back("open " + std::string(path));
  std::string k = key(path);
  if (auto f = open_faults_.find(k); f != open_faults_.end()) return f->second;
  // With a count of 1 the first open makes handle 1, and the second finds 1 >= 1 and drops the
  // name. Refused opens make no handle and do not count.
  if (auto v = vanish_faults_.find(k); v != vanish_faults_.end() && handles_made_[k] >= v->second) nodes_.erase(k);
  auto it = nodes_.find(k);
  if (it == nodes_.end()) return directories_.count(k) ? DosError::AccessDenied : DosError::FileNotFound;
  if (mode != common::OpenMode::Read && it->second->read_only) return DosError::AccessDenied;
  if (max_open_ && open_files >= *max_open_) return DosError::TooManyOpenFiles;
  return common::FileHandle(std::make_unique<FakeFile>(*this, it->second, k, mode != common::OpenMode::Read));
}

DosResult<common::FileHandle> FakeFiles::create(std::string_view path) {
  log.push_back("create " + std::string(path));
  std::string k = key(path);
  if (auto f = create_faults_.find(k); f != create_faults_.end()) return f->second;
  if (max_open_ && open_files >= *max_open_) return DosError::TooManyOpenFiles;
  // Makes an empty slot for a new name, filled below. The refusals that can meet a new name come
  // before it, so no null node stays in the map for other methods to dereference.
  auto& n = nodes_[k];
  if (n && n->read_only) return DosError::AccessDenied;
  if (!n) {
    n = std::make_shared<Node>();
    n->name = std::string(path);
  }
  // Truncates in place: other handles and linked names on this node see it emptied too.
  n->bytes.clear();
  return common::FileHandle(std::make_unique<FakeFile>(*this, n, k, true));
}

DosResult<common::FileHandle> FakeFiles::create_temporary(std::string_view path, std::string_view like) {
  (void)like;
  std::string k = key(path);
  // Dropping the name makes create() build a fresh node, so a read-only leftover is no obstacle
  // and its other names keep their bytes. With a planned create fault the leftover stays.
  if (!create_faults_.count(k)) nodes_.erase(k);
  return create(path);
}

DosError FakeFiles::rename(std::string_view from, std::string_view to) {
  log.push_back("rename " + std::string(from) + " " + std::string(to));
  std::string a = key(from), b = key(to);
  if (auto f = rename_faults_.find(a); f != rename_faults_.end()) return f->second;
  auto it = nodes_.find(a);
  if (it == nodes_.end()) return DosError::FileNotFound;
  // Unlike replace(), an existing target is refused, and so is a change of case alone, since both
  // names have the same key.
  if (nodes_.count(b)) return DosError::AccessDenied;
  auto n = it->second;
  nodes_.erase(it);
  n->name = std::string(to);
  nodes_[b] = n;
  // The move is already done when this error is answered; link() and replace() do the same.
  return dir_sync_faults_.count(b) ? DosError::DiskWrite : DosError::None;
}

DosError FakeFiles::erase(std::string_view path) {
  log.push_back("erase " + std::string(path));
  std::string k = key(path);
  if (auto f = erase_faults_.find(k); f != erase_faults_.end()) return f->second;
  auto it = nodes_.find(k);
  if (it == nodes_.end()) return DosError::FileNotFound;
  if (it->second->read_only) return DosError::AccessDenied;
  // Only this name goes; the bytes live on while a link or an open handle shares the node.
  nodes_.erase(it);
  return DosError::None;
}

DosResult<std::vector<common::DirEntry>> FakeFiles::find(std::string_view directory, std::string_view pattern) {
  log.push_back("find " + std::string(directory) + " " + std::string(pattern));
  std::string dir = key(directory);
  // The closing slash keeps "DATA" from matching "DATA2/X". An empty directory stays empty and
  // stands for the top level.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // key() leaves a bare "." alone, so it arrives here as "./" and must become the top level.
  if (dir == "./" ) dir.clear();
  std::string pat = key(pattern);
  // The real platform's own matcher, so that a fault in it shows here too.
  auto match = [](std::string_view p, std::string_view n) { return common::dos_match(p, n); };
  std::vector<common::DirEntry> out;
  for (auto& [k, n] : nodes_) {
    if (k.rfind(dir, 0) != 0) continue;
    std::string_view rest = std::string_view(k).substr(dir.size());
    if (rest.find('/') != std::string_view::npos || !match(pat, rest)) continue;
    // A second name (a link) shares the node but not its spelling.
    const bool own_name = n->name.size() >= rest.size() && key(n->name).ends_with(rest);
    std::string shown = own_name ? n->name.substr(n->name.size() - rest.size()) : std::string(rest);
    out.push_back({shown, n->bytes.size(), false, n->stamp});
  }
  const std::size_t files_found = out.size();
  for (auto& [k, name] : directories_) {
    if (k.rfind(dir, 0) != 0) continue;
    std::string_view rest = std::string_view(k).substr(dir.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos || !match(pat, rest)) continue;
    out.push_back({name.substr(name.size() - rest.size()), 0, true, {}});
  }
  // Files alone keep the order of their keys. Once directories are added, the whole list is sorted
  // by shown name, where upper case comes before lower case.
  if (out.size() > files_found)
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

DosError FakeFiles::link(std::string_view existing, std::string_view new_name) {
  log.push_back("link " + std::string(existing) + " " + std::string(new_name));
  std::string a = key(existing), b = key(new_name);
  if (auto f = link_faults_.find(a); f != link_faults_.end()) return f->second;
  auto it = nodes_.find(a);
  if (it == nodes_.end()) return DosError::FileNotFound;
  if (nodes_.count(b)) return DosError::AccessDenied;
  // A second name for the same bytes, as a hard link.
  nodes_[b] = it->second;
  // The node keeps its first name, so the new spelling has to be held here for shown_name().
  link_names_[b] = std::string(new_name);
  return dir_sync_faults_.count(b) ? DosError::DiskWrite : DosError::None;
}

DosError FakeFiles::replace(std::string_view from, std::string_view to) {
  log.push_back("replace " + std::string(from) + " " + std::string(to));
  std::string a = key(from), b = key(to);
  if (auto f = replace_faults_.find(a); f != replace_faults_.end()) return f->second;
  auto it = nodes_.find(a);
  if (it == nodes_.end()) return DosError::FileNotFound;
  auto n = it->second;
  nodes_.erase(it);
  n->name = std::string(to);
  // A file already at the target loses this name, even a read-only one; handles open on it keep
  // the old bytes.
  nodes_[b] = n;
  return dir_sync_faults_.count(b) ? DosError::DiskWrite : DosError::None;
}

namespace {
// A lock of the fake's own run: the name is free again when it goes.
class FakeLock final : public common::Lock {
 public:
  FakeLock(std::set<std::string>& held, std::string key) : held_(held), key_(std::move(key)) { held_.insert(key_); }
  ~FakeLock() override { held_.erase(key_); }

 private:
  std::set<std::string>& held_;
  std::string key_;
};
}  // namespace

// Never really waits; the time is only logged. An error means the lock file could not be had, an
// empty handle that someone holds it, including this run itself. The lock file is made if missing
// and stays after the lock is released.
DosResult<common::LockHandle> FakeFiles::lock(std::string_view path, std::chrono::milliseconds wait) {
  log.push_back("lock " + std::string(path) + " " + std::to_string(wait.count()));
  std::string k = key(path);
  if (auto f = lock_faults_.find(k); f != lock_faults_.end()) return f->second;
  if (!nodes_.count(k)) put(path, "");
  if (outside_locks_.count(k) || held_locks_.count(k)) return common::LockHandle();
  return common::LockHandle(std::make_unique<FakeLock>(held_locks_, k));
}

std::optional<std::string> FakeEnvironment::get(std::string_view name) {
  auto it = vars.find(std::string(name));
  return it == vars.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> FakeInput::read_line(std::size_t limit) {
  if (next >= lines.size()) return std::nullopt;
  // What exceeds the limit is lost, not kept for the next call: "hello" with limit 3 gives "hel",
  // then the next line.
  return lines[next++].substr(0, limit);
}

std::unique_ptr<std::byte[]> FakeMemory::allocate(std::size_t bytes) {
  // Compared before the count goes up: with refuse_from 2 the first two requests pass and each
  // later one is refused.
  const bool refused = (budget && *budget < bytes) || (refuse_from && allocations >= *refuse_from);
  ++allocations;
  if (refused) return nullptr;
  // Only granted requests use up the budget, and freeing gives nothing back: of 100, a grant of 60
  // leaves 40, so 50 is refused and 40 still fits.
  if (budget) *budget -= bytes;
  return std::make_unique<std::byte[]>(bytes);
}

}  // namespace fake
