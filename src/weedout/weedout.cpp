// WEEDOUT: sort, purge and rewrite of the user list.
#include "weedout/weedout.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "common/hint.h"
#include "common/run_lock.h"
#include "host/running_fbb.h"
#include "weedout/reading.h"
#include "weedout/report.h"
#include "weedout/rotation.h"
#include "weedout/setup.h"
#include "weedout/writing.h"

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

// ERROR 11 where a running xfbbd uses the list's directory, or one runs whose
// directories cannot be read.
std::optional<Exit> refuse_live_list(common::Platform& os, Report& report, const std::string& list_path,
                                     std::string_view proc) {
  auto host_path = os.files.host_path(list_path);
  if (!host_path) return std::nullopt;  // no list: opening it fails
  const std::size_t slash = host_path->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string directory = host_path->substr(0, slash + 1);
  const host::FbbUse use = host::fbb_using(directory, proc);
  if (use.clear()) return std::nullopt;
  std::string pids;
  for (int pid : use.users.empty() ? use.unknown : use.users) pids += (pids.empty() ? "" : ", ") + std::to_string(pid);
  return report.fail(std::string(use.users.empty() ? texts::error11_unknown : texts::error11) + pids + std::string(texts::stop_fbb),
                     Exit::LiveList);
}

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

int run_with(common::Platform& os, const common::CommandTail& command, const Buffers& buffers, std::string_view proc) {
  // The options are taken out; what is left is the command line of old, one word of weeks.
  bool dry_run = false, keep_flagged = false;
  std::vector<std::string_view> words;
  for (std::size_t i = 1; i <= command.count(); ++i) {
    const std::string_view word = command.word(i);
    if (word == texts::dry_run_option) dry_run = true;
    else if (word == texts::keep_flagged_option) keep_flagged = true;
    else words.push_back(word);
  }
  const common::CommandTail tail = common::CommandTail::from_words(words);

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
  Rules rules{0, keep_flagged};
  if (auto exit = get_start(os, report, tail.word(1), rules.valid_from)) return to_int(*exit);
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
  if (auto exit = choose_layout(os, report, **source, file)) {
    (void)(*source)->close();  // only read so far
    return to_int(*exit);
  }
  // One run at a time, and never under a running FBB; a dry run changes nothing.
  common::RunLock lock;
  if (!dry_run) {
    lock = common::RunLock::take(os.files, list_path, common::WhenHeld::Refuse);
    if (lock.busy()) return to_int(report.fail(texts::error12, Exit::Busy));
    if (lock.failed())
      return to_int(report.fail_on(texts::failed, texts::error4, common::lock_path_for(list_path), Exit::CantCreate));
    if (auto exit = refuse_live_list(os, report, list_path, proc)) return to_int(*exit);
  }
  const std::size_t record_size = file.layout.record_size;
  report.line(texts::ok);
  report.line(texts::reading);
  report.say(texts::pass_indent);

  // The reading pass's buffer is the writing pass's window later.
  Room<std::byte> buffer;
  if (!buffer.take(os.memory, std::max<std::size_t>(buffers.read_records, 1) * record_size))
    return to_int(report.fail(texts::error9, Exit::NoMemory));

  // The reading pass: kinds, counts and the list of the active users.
  UserList list(os.memory);
  list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file.length / record_size, UserList::none)));
  Counts counts;
  PurgedUsers purged(os.memory);
  if (auto exit = read_pass(report, **source, file, {buffer.begin(), buffer.size()}, rules, list, counts, purged))
    return to_int(*exit);
  // Had once the list is built, so that it never adds to the replay's peak.
  Gathering room;
  if (!dry_run && !room.take(os.memory, {buffer.begin(), buffer.size()}, record_size, buffers.write_records, list.size()))
    return to_int(report.fail(texts::error9, Exit::NoMemory));
  report.line(texts::done);
  show_statistics(report, counts);
  if (dry_run) {
    (void)(*source)->close();  // only read
    for (const PurgedUser& user : purged.all()) report.line(std::string(texts::would_purge) + purge_line(user));
    report.line(texts::dry_run_done);
    return to_int(Exit::Finished);
  }

  // The writing pass. A leftover INF.$$$ is overwritten: removed, then made
  // anew with no more rights than INF.SYS, as it holds the same users and
  // passwords.
  report.say(texts::creating);
  auto target = os.files.create_temporary(new_path, list_path);  // TARGET
  if (!target) return to_int(report.fail_on(texts::failed, texts::error4, new_path, Exit::CantCreate));
  report.line(texts::ok);
  report.line(texts::writing);
  report.say(texts::pass_indent);

  std::uint64_t written = 0;
  bool no_failure = gather_out(report, list, **source, **target, room, written);
  if (no_failure) {
    report.line(texts::done);
    report.line(std::to_string(written) + std::string(texts::written));
    report.say(texts::closing);
    // On disk before the old list is given up.
    no_failure = !failed((*target)->sync());
  }
  // Still the file written, not one another program has put at its name.
  auto ours = (*target)->is_at(new_path);
  no_failure = !failed((*target)->close()) && no_failure;
  no_failure = !failed((*source)->close()) && no_failure;
  if (!no_failure) return to_int(report.fail(texts::error5, Exit::CantClose));
  report.line(texts::ok);

  // The rotation.
  report.say(texts::renaming);
  report.flush();
  if (!ours || !*ours) {
    common::hint(texts::taken_over);
    return to_int(report.fail(texts::error8, Exit::CantRename));
  }
  bool replaced = false;
  const bool rotated = rotate(os.files, user_dir, replaced);
  // Purged only once the new list has INF.SYS's name.
  if (replaced)
    for (const PurgedUser& user : purged.all()) common::hint(std::string(texts::purged_user) + purge_line(user));
  if (!rotated) return to_int(report.fail(texts::error8, Exit::CantRename));
  report.line(texts::renamed);
  report.line(texts::finished);
  return to_int(Exit::Finished);
}

}  // namespace weedout
