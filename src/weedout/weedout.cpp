// WEEDOUT: sort, purge and rewrite of the user list.
#include "weedout/weedout.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "weedout/stages.h"

namespace weedout {

namespace {

// After the reading pass: what it found.
void show_statistics(Report& report, const Counts& counts) {
  report.line();
  report.line(texts::statistics);
  if (counts.count > 0) report.line(right9(counts.count) + std::string(texts::active));
  if (counts.purged > 0) report.line(right9(counts.purged) + std::string(texts::purged));
  if (counts.erased > 0) report.line(right9(counts.erased) + std::string(texts::erased));
  report.line(texts::rule);
  report.line(right9(counts.records) + std::string(texts::total));
  report.line(texts::rule);
  report.line();
}

// INF.$$$ as made before the reading pass: where the run ends before the
// writing pass takes it, by an error or a console that fails, the zeros
// stop and it goes again.
class EarlyTarget {
 public:
  EarlyTarget(common::Files& files, const std::string& path, Prefill& prefill, common::DosResult<common::FileHandle>& target)
      : files_(files), path_(path), prefill_(prefill), target_(target) {}
  ~EarlyTarget() {
    if (kept_) return;
    prefill_.stop();
    if (target_) {
      (void)target_.value()->close();
      (void)files_.erase(path_);
    }
  }
  EarlyTarget(const EarlyTarget&) = delete;
  EarlyTarget& operator=(const EarlyTarget&) = delete;
  void keep() { kept_ = true; }

 private:
  common::Files& files_;
  const std::string& path_;
  Prefill& prefill_;
  common::DosResult<common::FileHandle>& target_;
  bool kept_ = false;
};

}  // namespace

std::string right9(std::uint64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%9" PRIu64, n);
  return text;
}

std::string progress_mark(std::uint64_t n) {
  if (n == 0 || n % 100 != 0) return {};
  if (n % 5000 == 0) return right9(n) + "\r\n";
  if (n % 1000 == 0) return std::string(1, static_cast<char>('0' + n % 10000 / 1000));
  if (n % 500 == 0) return ":";
  return ".";
}

int run(common::Platform& os, const common::CommandTail& tail) { return run_with(os, tail, Buffers{}); }

int run_with(common::Platform& os, const common::CommandTail& tail, const Buffers& buffers) {
  Report report(os.console);
  for (auto text : texts::title) report.line(text);
  report.line();
  // A console that cannot be written ends the run here, before any file is touched.
  report.flush();
  if (tail.count() != 1) {
    show_help(report);
    return to_int(Exit::Finished);
  }

  // Setup.
  DateField valid_from = 0;  // VALIDFROM
  if (auto exit = get_start(os, report, tail.word(1), valid_from)) return to_int(*exit);
  std::string user_dir;  // USERDIR
  if (auto exit = find_user_dir(os, report, user_dir)) return to_int(*exit);
  const std::string list_path = user_dir + std::string(texts::list_name);
  const std::string new_path = user_dir + std::string(texts::new_name);

  report.say(texts::opening);
  // Read/write access, as FBB's own tools open it: a read-only list is refused.
  auto source = os.files.open(list_path, common::OpenMode::ReadWrite);  // SOURCE
  if (!source) {
    report.line(texts::failed);
    report.say(texts::error2);
    report.say(list_path);
    return to_int(Exit::CantOpen);
  }
  auto list_bytes = (*source)->size();
  ListFile file{list_path, list_bytes ? *list_bytes : 0, host::user_record_32, {}};
  if (auto exit = choose_layout(os, report, **source, file.length, list_path, file.layout, file.stated)) {
    (void)(*source)->close();  // only read so far
    return to_int(*exit);
  }
  const std::size_t record_size = file.layout.record_size;
  report.line(texts::ok);
  report.line(texts::reading);
  report.say(texts::pass_indent);

  Work work;
  if (!work.take(os.memory, buffers, file.length, record_size)) {
    report.line(texts::failed);
    report.line(texts::error9);
    return to_int(Exit::NoMemory);
  }

  // A leftover INF.$$$ is overwritten: removed, then made anew with no more
  // rights than INF.SYS, as it holds the same users and passwords. A list
  // that the writing pass takes in chunks on real files gets it before the
  // reading pass, for the zeros written ahead; where that fails, or the run
  // ends before the writing pass, it goes as if it had never been made.
  common::DosResult<common::FileHandle> target = common::DosError::FileNotOpen;  // TARGET
  Prefill prefill;
  const bool early = (*source)->takes_parallel_calls() && file.length / record_size > work.write_records;
  if (early) {
    target = os.files.create_temporary(new_path, list_path);
    if (target && (*target)->takes_parallel_calls()) prefill.start(**target, record_size);
  }
  EarlyTarget undo(os.files, new_path, prefill, target);

  // The reading pass: kinds, counts and the list of the active users.
  UserList list(os.memory);
  if (list_bytes) list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*list_bytes / record_size, UserList::none)));
  Counts counts;
  Chunks chunks;
  if (auto exit = read_pass(report, **source, file, work, valid_from, list, chunks, counts, prefill)) return to_int(*exit);
  report.line(texts::done);
  show_statistics(report, counts);

  // The writing pass.
  report.say(texts::creating);
  undo.keep();
  if (!target) target = os.files.create_temporary(new_path, list_path);
  if (!target) {
    report.line(texts::failed);
    report.say(texts::error4);
    report.line(new_path);
    return to_int(Exit::CantCreate);
  }
  prefill.stop();
  report.line(texts::ok);
  report.line(texts::writing);
  report.say(texts::pass_indent);

  std::uint64_t written = 0;
  bool no_failure = list.size() > work.write_records ? sort_out(report, list, **source, **target, work, chunks, written)
                                                      : gather_out(report, list, **source, **target, work, written);
  if (no_failure) {
    report.line(texts::done);
    report.line(std::to_string(written) + std::string(texts::written));
    report.say(texts::closing);
    // On disk before the old list is given up.
    no_failure = !failed((*target)->sync());
  }
  no_failure = !failed((*target)->close()) && no_failure;
  no_failure = !failed((*source)->close()) && no_failure;
  if (!no_failure) {
    report.line(texts::failed);
    report.line(texts::error5);
    return to_int(Exit::CantClose);
  }
  report.line(texts::ok);

  // The rotation.
  report.say(texts::renaming);
  report.flush();
  if (!rotate(os.files, user_dir)) {
    report.line(texts::failed);
    report.line(texts::error8);
    return to_int(Exit::CantRename);
  }
  report.line(texts::renamed);
  report.line(texts::finished);
  return to_int(Exit::Finished);
}

}  // namespace weedout
