// PARTPOST in process: the title box, the questions, the part count, 7P.DAT and every failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "partpost/partpost.h"
#include "support/fake_platform.h"
#include "expected.h"

namespace {

using common::DosError;

using namespace partpost_expected;

std::string hex(int n) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X", n);
  return s;
}

std::string message(std::string_view send, std::string_view title, int part, int highest, std::string_view content) {
  return std::string(send) + "\r\n" + std::string(title) + " P" + hex(part) + "/P" + hex(highest) + "\r\n" +
         std::string(content) + "\r\n***END\r\n";
}

std::string content_of(int part) { return "part " + hex(part) + " of the set\n"; }

// Parts FILE.P01 to FILE.Pnn, each with content_of(n).
void put_parts(fake::FakeFiles& fs, int count, std::string_view name = "FILE") {
  for (int n = 1; n <= count; ++n) fs.put(std::string(name) + ".P" + hex(n), content_of(n));
}

int run(fake::FakePlatform& os, std::vector<std::string> answers) {
  os.input.lines = std::move(answers);
  return os.run(partpost::run, partpost::frame, "");
}

TEST(Partpost, ThreePartsGiveThreeMessages) {
  fake::FakePlatform os;
  put_parts(os.files, 3);
  os.files.put("7P.DAT", "an older run");
  EXPECT_EQ(run(os, {"FILE", "SP 7PLUS @ WW", "medium.bin"}), 0);
  EXPECT_EQ(os.console.out, all_prompts);
  EXPECT_EQ(os.files.get("7P.DAT"), message("SP 7PLUS @ WW", "medium.bin", 1, 3, content_of(1)) +
                                        message("SP 7PLUS @ WW", "medium.bin", 2, 3, content_of(2)) +
                                        message("SP 7PLUS @ WW", "medium.bin", 3, 3, content_of(3)));
}

TEST(Partpost, PartsAreCountedInUpperCaseHexFrom01WithoutGaps) {
  struct Case {
    const char* name;
    std::vector<int> on_disk;
    int expected_count;
  };
  std::vector<int> all_256;
  for (int n = 0; n <= 255; ++n) all_256.push_back(n);  // P00 too: what FF wraps to
  const Case cases[] = {
      {"a single part", {1}, 1},
      {"09 0A 0F 10 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 17},
      {"a gap ends the set", {1, 2, 4, 5}, 2},
      {"255 parts, no 256th looked for", all_256, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    for (int n : c.on_disk) os.files.put("FILE.P" + hex(n), content_of(n));
    EXPECT_EQ(run(os, {"FILE", "S", "T"}), 0);
    std::string expected;
    for (int n = 1; n <= c.expected_count; ++n) expected += message("S", "T", n, c.expected_count, content_of(n));
    EXPECT_EQ(os.files.get("7P.DAT"), expected);
    for (const auto& call : os.files.log) EXPECT_NE(call, "open FILE.P00");
  }
}

TEST(Partpost, PartContentGoesInByteForByteUpToTheCut) {
  const std::string big(36'025, 'x');
  struct Case {
    const char* name;
    std::string part;
    std::string in_message;
  };
  const Case cases[] = {
      {"empty part", "", ""},
      {"line end at its end", "line\r\n", "line\r\n"},
      {"Ctrl-Z, zero bytes and CP437", std::string("a\x1A\0\xB0\xDB\r", 6), std::string("a\x1A\0\xB0\xDB\r", 6)},
      {"exactly the largest part", big, big},
      {"one byte more is cut", big + "y", big},
      {"a much larger file is cut", big + std::string(100'000, 'z'), big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put("FILE.P01", c.part);
    EXPECT_EQ(run(os, {"FILE", "S", "T"}), 0);
    EXPECT_EQ(os.files.get("7P.DAT"), message("S", "T", 1, 1, c.in_message));
  }
}

TEST(Partpost, AnswersAreUsedAsTypedWithinTheirLimits) {
  const std::string name72(72, 'N');
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::string header;
  };
  const Case cases[] = {
      {"empty send command and title", {"FILE", "", ""}, "\r\n P01/P01\r\n"},
      {"blanks and bytes kept",
       {"FILE", " sb ALL @ EU < ME ", "\xB0 t\xE9st "},
       " sb ALL @ EU < ME \r\n\xB0 t\xE9st  P01/P01\r\n"},
      {"send command cut at 75, title at 68",
       {"FILE", std::string(75, 's') + "S", std::string(68, 't') + "T"},
       std::string(75, 's') + "\r\n" + std::string(68, 't') + " P01/P01\r\n"},
      {"name cut at 72", {name72 + "XYZ", "S", "T"}, "S\r\nT P01/P01\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put("FILE.P01", "x");
    os.files.put(name72 + ".P01", "x");
    EXPECT_EQ(run(os, c.answers), 0);
    EXPECT_EQ(os.files.get("7P.DAT"), c.header + "x\r\n***END\r\n");
  }
}

TEST(Partpost, NoFirstPartIsReportedAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"no such set", {"OTHER"}},
      {"typed with its extension", {"FILE.P01"}},
      {"typed with a trailing blank", {"FILE "}},
      {"empty name", {""}},
      {"input ended", {}},
      {"a zero byte in the name", {std::string("FILE\0X", 6)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    os.files.put("FILE.P01", "x");
    os.files.put("7P.DAT", "kept");
    EXPECT_EQ(run(os, c.answers), 255);
    EXPECT_EQ(os.console.out, title_box + name_prompt + "\r\n7PLUS files not found\r\n");
    EXPECT_EQ(os.files.get("7P.DAT"), "kept");
  }

  fake::FakePlatform os;  // part 01 missing, part 02 present
  os.files.put("FILE.P02", "x");
  EXPECT_EQ(run(os, {"FILE", "S", "T"}), 255);
  EXPECT_EQ(os.console.out, title_box + name_prompt + "\r\n7PLUS files not found\r\n");
  EXPECT_EQ(os.input.next, 1u) << "no more questions asked";
  EXPECT_FALSE(os.files.has("7P.DAT"));
}

TEST(Partpost, APartThatExistsButCannotBeOpenedIsADiskAccessError) {
  // Only a part that is not there ends the set; one that is there but cannot
  // be opened would otherwise drop it and every part after it unannounced.
  for (DosError e : {DosError::AccessDenied, DosError::TooManyOpenFiles, DosError::DiskRead}) {
    for (const char* part : {"FILE.P01", "FILE.P02"}) {
      SCOPED_TRACE(std::string(part) + " error " + std::to_string(common::to_int(e)));
      fake::FakePlatform os;
      put_parts(os.files, 3);
      os.files.put("7P.DAT", "kept");
      os.files.fail_open(part, e);
      EXPECT_EQ(run(os, {"FILE", "S", "T"}), 255);
      EXPECT_EQ(os.console.out, title_box + name_prompt + "\r\nDisk access error\r\n");
      EXPECT_EQ(os.input.next, 1u) << "no more questions asked";
      EXPECT_EQ(os.files.get("7P.DAT"), "kept");
    }
  }
}

TEST(Partpost, TheWorkAreaIsOneBlockThatMayBeRefused) {
  fake::FakePlatform refused;
  refused.memory.budget = 36'495;
  put_parts(refused.files, 1);
  EXPECT_EQ(run(refused, {"FILE", "S", "T"}), 255);
  EXPECT_EQ(refused.console.out, "\r\nInsufficient memory space\r\n");
  EXPECT_TRUE(refused.files.log.empty());
  EXPECT_EQ(refused.input.next, 0u);

  fake::FakePlatform enough;
  enough.memory.budget = 36'496;
  put_parts(enough.files, 1);
  EXPECT_EQ(run(enough, {"FILE", "S", "T"}), 0);
}

TEST(Partpost, DiskAccessErrorsLeaveTheOld7PDatAsItWas) {
  const std::string first = message("S", "T", 1, 3, content_of(1));
  struct Case {
    const char* name;
    std::function<void(fake::FakeFiles&)> fault;
  };
  const Case cases[] = {
      {"7P.DAT read-only", [](auto& fs) { fs.set_read_only("7P.DAT"); }},
      {"the new file cannot be created", [](auto& fs) { fs.fail_create("7P.$$$", DosError::AccessDenied); }},
      {"part 01 unreadable", [](auto& fs) { fs.fail_read("FILE.P01", DosError::DiskRead); }},
      {"part 02 unreadable", [](auto& fs) { fs.fail_read("FILE.P02", DosError::DiskRead); }},
      {"part 02 cannot be closed", [](auto& fs) { fs.fail_close("FILE.P02", DosError::FileNotOpen); }},
      {"part 02 gone by the time its message is built", [](auto& fs) { fs.vanish_after("FILE.P02", 1); }},
      {"disk full in message 2", [&](auto& fs) { fs.fail_write("7P.$$$", DosError::DiskWrite, first.size() + 5); }},
      {"disk full in the last byte", [&](auto& fs) { fs.fail_write("7P.$$$", DosError::DiskWrite, 3 * first.size() - 1); }},
      {"the new file cannot be closed", [](auto& fs) { fs.fail_close("7P.$$$", DosError::DiskWrite); }},
      {"the new file cannot take the name", [](auto& fs) { fs.fail_replace("7P.$$$", DosError::AccessDenied); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform os;
    put_parts(os.files, 3);
    os.files.put("7P.DAT", "old");
    c.fault(os.files);
    EXPECT_EQ(run(os, {"FILE", "S", "T"}), 255);
    EXPECT_EQ(os.console.out, all_prompts + "\r\nDisk access error\r\n");
    EXPECT_EQ(os.files.get("7P.DAT"), "old");
    EXPECT_FALSE(os.files.has("7P.$$$"));
  }
}

TEST(Partpost, The7PDatIsWholeAndOnTheDiskBeforeItTakesTheName) {
  fake::FakePlatform os;
  put_parts(os.files, 2);
  os.files.put("7P.DAT", "old");
  os.files.put("7P.$$$", "left by a killed run");
  ASSERT_EQ(os.files.link("7P.DAT", "ELSEWHERE.DAT"), DosError::None);  // a second name of the old 7P.DAT
  os.files.log.clear();
  os.files.log_writes = true;
  EXPECT_EQ(run(os, {"FILE", "S", "T"}), 0);
  std::vector<std::string> story;
  for (const auto& entry : os.files.log)
    if (entry.find("7P.") != std::string::npos) story.push_back(entry);
  // The old 7P.DAT is only tried for writing, as DOS's create would need.
  EXPECT_EQ(story, (std::vector<std::string>{"open 7P.DAT", "close 7P.DAT", "create 7P.$$$", "write 7P.$$$", "write 7P.$$$", "sync 7P.$$$",
                                             "close 7P.$$$", "replace 7P.$$$ 7P.DAT"}));
  EXPECT_EQ(os.files.get("7P.DAT"), message("S", "T", 1, 2, content_of(1)) + message("S", "T", 2, 2, content_of(2)));
  EXPECT_EQ(os.files.get("ELSEWHERE.DAT"), "old") << "written through the link";
  EXPECT_FALSE(os.files.has("7P.$$$"));
}

}  // namespace
