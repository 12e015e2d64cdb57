// One run at a time: the lock file's name, the two ways of meeting a held
// lock, and the checked last step of a replacement.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/hint.h"
#include "common/run_lock.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;
using common::WhenHeld;

// The lock file's name is derived from its target, the lock is taken and released by scope, and a
// written temporary is moved over its target. The fake file layer keeps the locks, the log and the
// planned faults, so each outcome can be read back from it.
TEST(RunLock, TheLockFileLiesBesideItsTarget) {
  const std::pair<const char*, const char*> cases[] = {
      {"INF.SYS", "INF.LCK"},
      {"C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.ENT", "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.LCK"},
      {"/srv/fbb/etc/lang/nederlan.ent", "/srv/fbb/etc/lang/nederlan.lck"},
      {"/var/ax25/fbb/yapplbl.dat", "/var/ax25/fbb/yapplbl.lck"},
      {"Mixed.Dat", "Mixed.LCK"},
      {"/srv/v1.2/inf", "/srv/v1.2/inf.lck"},  // a dot in a directory is no extension
      {"C:YAPPLBL.SYS", "C:YAPPLBL.LCK"},
      {"a.b.c", "a.b.lck"},
  };
  // Only the last dot after the last separator starts an extension, so a.b.c gives a.b.lck. Any
  // capital in these targets gives LCK, as Mixed.Dat shows; those without one give lck.
  for (auto [target, lock] : cases) EXPECT_EQ(common::lock_path_for(target), lock) << target;
}

TEST(RunLock, ARefusingRunDoesNotWaitAndAWaitingOneDoes) {
  fake::FakePlatform os;
  {
    auto first = common::RunLock::take(os.files, "INF.SYS", WhenHeld::Refuse);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(os.files.locked("INF.LCK"));
    EXPECT_EQ(os.files.get("INF.LCK"), "");  // made where it was missing
    // The first lock is still held here, and only the end of this block releases it. Even a
    // waiting run ends up busy, which is not the same as failed.
    auto second = common::RunLock::take(os.files, "INF.SYS", WhenHeld::Wait);
    EXPECT_TRUE(second.busy());
    EXPECT_FALSE(second.failed());
  }
  EXPECT_FALSE(os.files.locked("INF.LCK"));
  EXPECT_TRUE(os.files.has("INF.LCK"));  // left for the next run
  // The last number in each entry is the wait: 0 for Refuse, 10000 for Wait.
  EXPECT_EQ(os.files.log, (std::vector<std::string>{"lock INF.LCK 0", "lock INF.LCK 10000"}));

  // An error other than a held lock must come out as failed, with its code kept.
  os.files.fail_lock("LANG\\NEDERLAN.LCK", DosError::PathNotFound);
  auto failed = common::RunLock::take(os.files, "LANG\\NEDERLAN.ENT", WhenHeld::Wait);
  EXPECT_TRUE(failed.failed());
  EXPECT_FALSE(failed.busy());
  EXPECT_EQ(failed.error(), DosError::PathNotFound);
}

TEST(RunLock, OnlyTheFileWrittenTakesTheTargetsPlace) {
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> fault;
    DosError error;
    std::string target_after;
    std::string temporary_after;  // "-": none
  };
  const Case cases[] = {
      {"written, closed, renamed", [](auto&) {}, DosError::None, "new", "-"},
      {"another run took the name: its file stays", [](auto& fs) { fs.take_over("INF.$$$"); },
       DosError::FileNotFound, "old", "another run's file"},
      {"a failed close: the temporary goes", [](auto& fs) { fs.fail_close("INF.$$$", DosError::DiskWrite); },
       DosError::DiskWrite, "old", "-"},
      {"a failed rename: the temporary goes", [](auto& fs) { fs.fail_replace("INF.$$$", DosError::AccessDenied); },
       DosError::AccessDenied, "old", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)common::take_hints();
    fake::FakeFiles fs;
    fs.put("INF.SYS", "old");
    // Faults are planned by file name, before the temporary exists, so they strike later when it
    // is closed or renamed.
    c.fault(fs);
    common::Closing written{std::move(fs.create_temporary("INF.$$$", "INF.SYS").value())};
    ASSERT_EQ(written.file->write(std::string_view("new")), DosError::None);
    EXPECT_EQ(common::replace_written(fs, written, "INF.$$$", "INF.SYS"), c.error);
    // The file is let go in every case, including those where the close or the rename fails.
    EXPECT_EQ(written.file, nullptr);
    EXPECT_EQ(fs.get("INF.SYS"), c.target_after);
    // A dash stands for a missing file, which keeps "gone" apart from "present with other
    // contents".
    EXPECT_EQ(fs.has("INF.$$$") ? fs.get("INF.$$$") : "-", c.temporary_after);
    const auto hints = common::take_hints();
    // Only the taken-over name leaves a hint. The hints were emptied at the top of the loop, so an
    // earlier case cannot add to this count.
    EXPECT_EQ(hints.size(), c.error == DosError::FileNotFound ? 1u : 0u);
  }
}

}  // namespace
