// DEDEZO in process: the line it writes, the draw, and every way the run can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "common/hint.h"
#include "spreuk/expected.h"
#include "spreuk/spreuk.h"
#include "support/fake_platform.h"

namespace {

using common::DosError;
using spreuk_expected::record;

const std::string list_name = "C:\\FBB\\SPREUKEN.TXT";
const std::string lang_name = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.ENT";
const std::string temp_name = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.$$$";
const std::string lock_name = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.LCK";
const std::string kept_name = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.001";
const std::string old_text = "Welkom\r\n$W regel twee\r\nregel drie\r\n\x1A";

// As main() runs it: output left unflushed at the end is not checked again.
int dedezo(fake::FakePlatform& os) { return os.run(spreuk::run, spreuk::frame, ""); }

TEST(Dedezo, TheHeadingAndTheTrimmedRecordAreTheWholeFile) {
  struct Case {
    const char* name;
    std::string list;
    std::string saying;  // what follows the heading, before the final CR LF
  };
  const Case cases[] = {
      {"28 characters and 32 blanks", record("Wie het laatst lacht, lacht."), "Wie het laatst lacht, lacht."},
      {"all blanks", record(""), ""},
      {"leading blanks stay", record("   Oost west"), "   Oost west"},
      {"a record ending in CR LF keeps it and the blanks before it", record("Thuis best").substr(0, 58) + "\r\n",
       record("Thuis best").substr(0, 58) + "\r\n"},
      {"tab and zero byte at the end stay", std::string(58, 'x') + "\t" + std::string(1, '\0'),
       std::string(58, 'x') + "\t" + std::string(1, '\0')},
      {"only blanks go, not a zero byte before them", "ab" + std::string(1, '\0') + std::string(57, ' '),
       "ab" + std::string(1, '\0')},
      {"any byte, none converted", std::string("\xFF\x1A\x80$W") + std::string(55, '\x07'),
       std::string("\xFF\x1A\x80$W") + std::string(55, '\x07')},
      {"a list of 119 bytes holds one record", record("Eerste") + std::string(59, 'T'), "Eerste"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int second = 0; second < 5; ++second) {
      fake::FakePlatform os;
      os.clock.time = {9, 41, static_cast<std::uint8_t>(second), 37};
      os.files.put(list_name, c.list);
      os.files.put(lang_name, old_text);
      EXPECT_EQ(dedezo(os), 0);
      EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + c.saying + "\r\n");
      EXPECT_EQ(os.console.out, spreuk_expected::success);
      EXPECT_EQ(os.files.get(list_name), c.list);
      EXPECT_FALSE(os.files.has(temp_name));
    }
  }
  // The worked example: 60 + 28 + 2 bytes.
  fake::FakePlatform os;
  os.files.put(list_name, record(std::string(28, 'z')));
  dedezo(os);
  EXPECT_EQ(os.files.get(lang_name).size(), 90u);
}

TEST(Dedezo, TheNewTextIsCompleteAndDurableBeforeItTakesTheOldName) {
  fake::FakePlatform os;
  os.files.put(list_name, record("Spreuk"));
  os.files.put(lang_name, old_text);
  dedezo(os);
  std::vector<std::string> writes;
  for (const auto& entry : os.files.log)
    if (entry.rfind("open", 0) != 0 && entry.rfind("host_path", 0) != 0) writes.push_back(entry);
  // The old text, not one of DEDEZO's, gets its second name only once the new one is durable.
  EXPECT_EQ(writes, (std::vector<std::string>{"lock " + lock_name + " 10000", "close " + lang_name, "close " + list_name,
                                              "create " + temp_name, "sync " + temp_name, "close " + lang_name,
                                              "link " + lang_name + " " + kept_name, "is_at " + temp_name,
                                              "close " + temp_name, "replace " + temp_name + " " + lang_name}));
}

TEST(Dedezo, EveryWholeRecordAndNothingElseIsDrawn) {
  // Records 1 to 10, then a 59-byte tail that must never show.
  std::string list;
  for (int k = 1; k <= 10; ++k) list += record("Spreuk " + std::to_string(k));
  list += std::string(59, 'T');
  std::set<std::string> seen;
  for (int t = 0; t < 300; ++t) {
    fake::FakePlatform os;
    os.clock.time = {static_cast<std::uint8_t>(t % 24), static_cast<std::uint8_t>(t % 60),
                     static_cast<std::uint8_t>(t / 60), static_cast<std::uint8_t>(t % 100)};
    os.files.put(list_name, list);
    dedezo(os);
    const std::string& text = os.files.get(lang_name);
    ASSERT_EQ(text.substr(0, 60), spreuk_expected::heading);
    seen.insert(text.substr(60));
  }
  std::set<std::string> all;
  for (int k = 1; k <= 10; ++k) all.insert("Spreuk " + std::to_string(k) + "\r\n");
  EXPECT_EQ(seen, all);
}

TEST(Dedezo, TheDrawStaysWithinTheListAndRepeatsWithinAHundredth) {
  const std::uint64_t sizes[] = {1, 2, 3, 10, 1000, 1ULL << 40, (1ULL << 58) + 12345};
  for (std::uint64_t n : sizes) {
    SCOPED_TRACE(n);
    bool first = false, last_half = false;
    for (int h = 0; h < 100; ++h) {
      for (int s = 0; s < 60; s += 7) {
        common::DosTime now{static_cast<std::uint8_t>(h % 24), static_cast<std::uint8_t>(h % 60),
                            static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(h)};
        auto r = spreuk::draw_record(n, now);
        ASSERT_GE(r, 1u);
        ASSERT_LE(r, n);
        ASSERT_EQ(spreuk::draw_record(n, now), r);
        first = first || r == 1;
        last_half = last_half || r > n / 2;
      }
    }
    EXPECT_TRUE(first || n > 10);
    EXPECT_TRUE(last_half);
  }
  // The last hundredth of the day and the first one are seeds like any other.
  EXPECT_EQ(spreuk::draw_record(1, {23, 59, 59, 99}), 1u);
  EXPECT_EQ(spreuk::draw_record(1, {0, 0, 0, 0}), 1u);
  // The same draw on every build, the 32-bit ones too: the product is formed exactly.
  EXPECT_EQ(spreuk::draw_record((1ULL << 58) + 12345, {12, 34, 56, 78}), 91492827904096303u);
  EXPECT_EQ(spreuk::draw_record(~0ULL, {23, 59, 59, 99}), 10270101967675469824u);
}

TEST(Dedezo, AReadOnlyListIsReadAsAnyOther) {
  fake::FakePlatform os;
  os.files.put(list_name, record("Alleen lezen"));
  os.files.set_read_only(list_name);
  EXPECT_EQ(dedezo(os), 0);
  EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + "Alleen lezen\r\n");
  EXPECT_EQ(os.console.out, spreuk_expected::success);
  EXPECT_EQ(os.console.bells, 0);
  EXPECT_EQ(os.console.clears, 0);
}

// Every failure: the bell, a cleared screen, the error screen, exit code 0,
// the old language text kept whole, no new file left behind, no file open.
TEST(Dedezo, FailuresShowTheErrorScreenAndKeepTheLanguageText) {
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> setup;
    bool list_created_empty = false;
  };
  const Case cases[] = {
      {"read-only language file", [](auto& fs) { fs.set_read_only(lang_name); }},
      {"language directory missing",
       [](auto& fs) {
         fs.fail_lock(lock_name, DosError::PathNotFound);
         fs.fail_open(lang_name, DosError::PathNotFound);
         fs.fail_create(temp_name, DosError::PathNotFound);
       }},
      {"language directory missing, list missing too",
       [](auto& fs) {
         (void)fs.erase(list_name);
         fs.fail_lock(lock_name, DosError::PathNotFound);
         fs.fail_open(lang_name, DosError::PathNotFound);
         fs.fail_create(temp_name, DosError::PathNotFound);
       },
       true},
      {"another run holds the lock past the wait", [](auto& fs) { fs.hold_lock(lock_name); }},
      {"list directory missing",
       [](auto& fs) {
         (void)fs.erase(list_name);
         fs.fail_create(list_name, DosError::PathNotFound);
       }},
      {"list missing: created, holds no saying", [](auto& fs) { (void)fs.erase(list_name); }, true},
      {"list shorter than one record", [](auto& fs) { fs.put(list_name, std::string(59, 'x')); }},
      {"list unreadable", [](auto& fs) { fs.fail_read(list_name, DosError::DiskRead); }},
      {"list cannot be opened", [](auto& fs) { fs.fail_open(list_name, DosError::AccessDenied); }},
      {"too many open files", [](auto& fs) { fs.limit_open_files(1); }},
      {"disk full while writing", [](auto& fs) { fs.fail_write(temp_name, DosError::DiskWrite, 20); }},
      {"new file cannot be closed", [](auto& fs) { fs.fail_close(temp_name, DosError::DiskWrite); }},
      {"new file cannot take the name", [](auto& fs) { fs.fail_replace(temp_name, DosError::AccessDenied); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put(list_name, record("Spreuk"));
    os.files.put(lang_name, old_text);
    c.setup(os.files);
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
    EXPECT_EQ(os.console.bells, 1);
    EXPECT_EQ(os.console.clears, 1);
    EXPECT_EQ(os.files.get(lang_name), old_text);
    EXPECT_EQ(os.files.open_files, 0u);
    if (c.list_created_empty) {
      EXPECT_EQ(os.files.get(list_name), "");
    }
    EXPECT_FALSE(os.files.has(temp_name));
  }
}

// Another program made a NEDERLAN.$$$ of its own while this run wrote its
// text: that file is neither renamed into place nor removed.
TEST(Dedezo, ATemporaryTakenByAnotherProgramNeverReplacesTheText) {
  fake::FakePlatform os;
  os.files.put(list_name, record("Spreuk"));
  os.files.put(lang_name, old_text);
  os.files.take_over(temp_name);
  EXPECT_EQ(dedezo(os), 0);
  EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
  EXPECT_EQ(os.files.get(lang_name), old_text);
  EXPECT_EQ(os.files.get(temp_name), "another run's file");
  EXPECT_FALSE(os.files.locked(lock_name));
}

// A text that DEDEZO did not write is kept, byte for byte, under the first
// free number before it is replaced; an earlier copy is never overwritten,
// and DEDEZO's own texts are replaced without one.
TEST(Dedezo, TheSysopsOwnTextIsKeptUnderANewNumber) {
  const std::string ours = spreuk_expected::heading + "Vorige spreuk\r\n";
  auto numbered = [](int n) {
    char name[64];
    std::snprintf(name, sizeof name, "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.%03d", n);
    return std::string(name);
  };
  struct Case {
    const char* name;
    std::optional<std::string> text;  // the language text before the run
    std::vector<int> taken;           // copies there before
    bool without_links;
    std::optional<int> kept;          // the number it is kept under
  };
  const Case cases[] = {
      {"the sysop's text", old_text, {}, false, 1},
      {"one DEDEZO wrote", ours, {}, false, std::nullopt},
      {"no text yet", std::nullopt, {}, false, std::nullopt},
      {"the heading cut short is not DEDEZO's", spreuk_expected::heading.substr(0, 59), {}, false, 1},
      {"earlier copies stay", old_text, {1, 2, 4}, false, 3},
      {"a file system without links: the text itself is renamed", old_text, {1}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put(list_name, record("Spreuk"));
    if (c.text) os.files.put(lang_name, *c.text);
    for (int n : c.taken) os.files.put(numbered(n), "kopie " + std::to_string(n));
    if (c.without_links) os.files.fail_link(lang_name, DosError::AccessDenied);
    auto before = os.files.names();
    (void)common::take_hints();
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::success);
    EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + "Spreuk\r\n");
    for (int n : c.taken) EXPECT_EQ(os.files.get(numbered(n)), "kopie " + std::to_string(n));
    if (c.kept) {
      EXPECT_EQ(os.files.get(numbered(*c.kept)), *c.text);
      EXPECT_EQ(common::take_hints().back(), "the language text was not one of DEDEZO's: it is kept as " + numbered(*c.kept));
      before.push_back(numbered(*c.kept));
    }
    auto after = os.files.names();
    std::erase(after, lock_name);
    if (!c.text) std::erase(after, lang_name);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

// A run that fails once the text has been kept leaves it as it found it:
// no copy left, the text under its own name.
TEST(Dedezo, AFailureAfterKeepingTheTextLeavesItAsItWas) {
  for (bool without_links : {false, true}) {
    SCOPED_TRACE(without_links ? "renamed" : "linked");
    fake::FakePlatform os;
    os.files.put(list_name, record("Spreuk"));
    os.files.put(lang_name, old_text);
    if (without_links) os.files.fail_link(lang_name, DosError::AccessDenied);
    os.files.fail_replace(temp_name, DosError::AccessDenied);
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
    EXPECT_EQ(os.files.get(lang_name), old_text);
    EXPECT_FALSE(os.files.has(kept_name));
    EXPECT_FALSE(os.files.has(temp_name));
  }
  // Every number taken: nothing is replaced, nothing overwritten.
  fake::FakePlatform os;
  os.files.put(list_name, record("Spreuk"));
  os.files.put(lang_name, old_text);
  for (int n = 1; n <= 999; ++n) os.files.put(lang_name.substr(0, lang_name.size() - 3) + std::to_string(1000 + n).substr(1), "x");
  EXPECT_EQ(dedezo(os), 0);
  EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
  EXPECT_EQ(os.files.get(lang_name), old_text);
  EXPECT_EQ(os.files.get(kept_name), "x");
  EXPECT_FALSE(os.files.has(temp_name));
}

// A NEDERLAN.$$$ that a killed run left behind, even a read-only one, is
// removed and made anew; it never blocks the next saying.
TEST(Dedezo, ALeftoverOfAnEarlierRunIsReplaced) {
  fake::FakePlatform os;
  os.files.put(list_name, record("Spreuk"));
  os.files.put(lang_name, old_text);
  os.files.put(temp_name, "oud, van een afgebroken run");
  os.files.set_read_only(temp_name);
  EXPECT_EQ(dedezo(os), 0);
  EXPECT_EQ(os.console.out, spreuk_expected::success);
  EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + "Spreuk\r\n");
  EXPECT_FALSE(os.files.has(temp_name));
}

// The new text has its name, but the directory did not reach the disk: the
// sysop must hear of it, not read that all went well.
TEST(Dedezo, AFailedDirectorySyncShowsTheErrorScreen) {
  fake::FakePlatform os;
  os.files.put(list_name, record("Spreuk"));
  os.files.put(lang_name, old_text);
  os.files.fail_directory_sync(lang_name);
  EXPECT_EQ(dedezo(os), 0);
  EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
  EXPECT_EQ(os.console.bells, 1);
  EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + "Spreuk\r\n");
}

// Which files a run takes: drive C mapped (a DOS tree), else FBB's config
// directory when an FBB configuration is found. (With neither the DOS paths
// fail as an unmapped drive does: the fake has no drives, the end-to-end test
// shows that.)
TEST(Dedezo, DriveCOrElseFbbsConfigDirectoryHoldsTheFiles) {
  const std::string conf = "/srv/test/fbb.conf";
  const std::string fbb_list = "/srv/fbb/etc/spreuken.txt";
  const std::string fbb_lang = "/srv/fbb/etc/lang/nederlan.ent";
  const std::string fbb_temp = "/srv/fbb/etc/lang/nederlan.$$$";
  struct Case {
    const char* name;
    std::optional<std::string> drive_c;  // SYSOPKIT_DRIVE_C
    bool fbb_found;
    bool dos_tree;  // which of the two texts gets the saying
  };
  const Case cases[] = {
      {"drive C mapped: the DOS paths, though FBB is found", "/srv/c", true, true},
      {"drive C mapped, no FBB", "/srv/c", false, true},
      {"no drive C, FBB found", std::nullopt, true, false},
      {"an empty drive C maps nothing", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.environment.vars["FBBCONF"] = conf;
    if (c.drive_c) os.environment.vars["SYSOPKIT_DRIVE_C"] = *c.drive_c;
    if (c.fbb_found) os.files.put(conf, "# test\nconfig = /srv/fbb/etc\ndata = /srv/fbb/var\n");
    os.files.put(list_name, record("Van de DOS-schijf"));
    os.files.put(lang_name, old_text);
    os.files.put(fbb_list, record("Uit FBB's config"));
    os.files.put(fbb_lang, old_text);
    const auto before = os.files.names();

    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::success);
    EXPECT_EQ(os.files.get(lang_name), c.dos_tree ? spreuk_expected::heading + "Van de DOS-schijf\r\n" : old_text);
    EXPECT_EQ(os.files.get(fbb_lang), c.dos_tree ? old_text : spreuk_expected::heading + "Uit FBB's config\r\n");
    const std::string replaced =
        c.dos_tree ? "replace " + temp_name + " " + lang_name : "replace " + fbb_temp + " " + fbb_lang;
    EXPECT_NE(std::find(os.files.log.begin(), os.files.log.end(), replaced), os.files.log.end());
    // No file made or left anywhere, but the lock file beside the text.
    auto after = os.files.names();
    std::erase(after, c.dos_tree ? lock_name : "/srv/fbb/etc/lang/nederlan.lck");
    std::erase(after, c.dos_tree ? kept_name : "/srv/fbb/etc/lang/nederlan.001");
    EXPECT_EQ(after, before);
  }
}

TEST(Dedezo, InFbbsConfigDirectoryTheFailuresAreTheSame) {
  const std::string conf = "/srv/test/fbb.conf";
  const std::string fbb_list = "/srv/fbb/etc/spreuken.txt";
  const std::string fbb_lang = "/srv/fbb/etc/lang/nederlan.ent";
  {
    SCOPED_TRACE("a missing list is created empty there; the text stays");
    fake::FakePlatform os;
    os.environment.vars["FBBCONF"] = conf;
    os.files.put(conf, "config = /srv/fbb/etc\n");
    os.files.put(fbb_lang, old_text);
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
    EXPECT_EQ(os.files.get(fbb_list), "");
    EXPECT_EQ(os.files.get(fbb_lang), old_text);
  }
  {
    SCOPED_TRACE("a read-only text is left alone");
    fake::FakePlatform os;
    os.environment.vars["FBBCONF"] = conf;
    os.files.put(conf, "config = /srv/fbb/etc\n");
    os.files.put(fbb_list, record("Spreuk"));
    os.files.put(fbb_lang, old_text);
    os.files.set_read_only(fbb_lang);
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.console.out, spreuk_expected::error_screen);
    EXPECT_EQ(os.files.get(fbb_lang), old_text);
    EXPECT_EQ(os.files.open_files, 0u);
  }
}

TEST(Dedezo, AFailingConsoleStillLeavesTheNewText) {
  for (std::size_t after : {0u, 10u, 50u}) {
    SCOPED_TRACE(after);
    fake::FakePlatform os;
    os.files.put(list_name, record("Spreuk"));
    os.console.fail_after(after);
    EXPECT_EQ(dedezo(os), 0);
    EXPECT_EQ(os.files.get(lang_name), spreuk_expected::heading + "Spreuk\r\n");
    EXPECT_EQ(os.console.bells, 1);
  }
}

}  // namespace
