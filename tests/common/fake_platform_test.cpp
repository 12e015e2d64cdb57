// The fakes that programs' tests lean on: the keyboard's script, the screen's
// record, and the files' fault stories.
#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace {

using common::KeyWait;

// Each row is one wait on a fresh keyboard, so no key left over from one row can reach the next.
TEST(FakeKeyboard, WaitsFollowTheScript) {
  struct Case {
    const char* name;
    std::string typed;
    bool pause_first;
    bool input_ends;
    // The keys the wait accepts. With "J" accepted and "qj" typed, q is dropped and j comes back
    // as 'J'.
    std::string keys;
    // At 0 the wait times out even though Enter is already typed.
    int limit;
    KeyWait end;
    char key;
  };
  const Case cases[] = {
      {"enter", "\r", false, false, "\r", 60, KeyWait::Key, '\r'},
      {"lf is enter", "\n", false, false, "\r", 60, KeyWait::Key, '\r'},
      {"other keys are dropped", "xy\r", false, false, "\r", 60, KeyWait::Key, '\r'},
      {"letters as upper case", "qj", false, false, "J", 60, KeyWait::Key, 'J'},
      {"nobody types", "", false, false, "\r", 60, KeyWait::TimeOut, '\xFF'},
      {"a pause before the key", "\r", true, false, "\r", 60, KeyWait::TimeOut, '\xFF'},
      {"input at its end", "ab", false, true, "\r", 60, KeyWait::EndOfInput, '\xFF'},
      {"no time at all", "\r", false, false, "\r", 0, KeyWait::TimeOut, '\xFF'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeKeyboard kb;
    // Queued ahead of the typed keys, so the wait meets the pause first and times out with Enter
    // still unread.
    if (c.pause_first) kb.pause();
    kb.type(c.typed);
    // Decides how a wait ends once the script runs out: EndOfInput when set, TimeOut when not.
    kb.input_ends = c.input_ends;
    auto got = kb.wait_key(c.keys, c.limit);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.key, c.key);
  }
}

TEST(FakeKeyboard, APauseEndsOneWaitAndTheKeysAfterItReachTheNext) {
  fake::FakeKeyboard kb;
  // The first wait drops the a and ends at the pause; the second starts behind it and finds Enter.
  kb.type("a").pause().type("\r");
  EXPECT_EQ(kb.wait_key("\r", 60).end, KeyWait::TimeOut);
  EXPECT_EQ(kb.wait_key("\r", 60).key, '\r');
}

// Screen and keyboard calls go into one log, so the test can check their order across both
// devices.
TEST(FakePlatform, ScreenAndKeyboardTellOneStory) {
  fake::FakePlatform os;
  auto& screen = os.platform.screen;
  // Read before the cursor is hidden, since the last step restores this shape; the log then shows
  // it as 0607.
  std::uint16_t saved = screen.cursor_shape();
  screen.set_cursor_shape(common::hidden_cursor_shape);
  os.platform.keyboard.break_off();
  screen.set_colours(common::colour_white, common::colour_blue);
  (void)screen.write("TITLE");
  (void)screen.write_line();
  screen.window(1, 4, 80, 24);
  (void)screen.write_line("a line");
  os.platform.keyboard.delay(500);
  screen.set_cursor_shape(saved);
  // The text and the line end written by separate calls stand as one entry, "text TITLE\r\n";
  // reading the cursor shape leaves none.
  EXPECT_EQ(os.screen.log, (std::vector<std::string>{"cursor 2000", "break_off", "colours 15 1", "text TITLE\r\n",
                                                     "window 1 4 80 24", "text a line\r\n", "delay 500",
                                                     "cursor 0607"}));
  EXPECT_EQ(os.screen.out, "TITLE\r\na line\r\n");
  // Holds only what was written since the window was set, while `out` above keeps the title too.
  EXPECT_EQ(os.screen.window_text(), "a line\r\n");
  EXPECT_FALSE(os.screen.cursor_hidden());
  EXPECT_TRUE(os.keyboard.break_is_off);
}

TEST(FakeScreen, AFailedWriteKeepsWhatGotOut) {
  fake::FakeScreen screen;
  // Three characters may pass: "abcd" leaves "abc" and fails, and the next write fails without
  // adding anything.
  screen.fail_after(3);
  EXPECT_EQ(screen.write("abcd"), common::DosError::DiskWrite);
  EXPECT_EQ(screen.write("e"), common::DosError::DiskWrite);
  EXPECT_EQ(screen.out, "abc");
}

// Each fault hits the one call its story names, and only from where it says.
TEST(FakeFiles, FaultsKeepToTheirStory) {
  using common::DosError;
  using common::OpenMode;
  fake::FakeFiles fs;
  fs.put("A.TMP", "new");
  fs.put("B.TMP", "new");
  fs.put("LIST", "old");
  // A rename fault must not touch replace, nor a replace fault rename, so each file is first put
  // through the other call.
  fs.fail_rename("A.TMP", DosError::AccessDenied);
  fs.fail_replace("B.TMP", DosError::AccessDenied);
  EXPECT_EQ(fs.replace("A.TMP", "LIST"), DosError::None);
  EXPECT_EQ(fs.get("LIST"), "new");
  EXPECT_EQ(fs.rename("B.TMP", "C.TMP"), DosError::None);
  EXPECT_EQ(fs.replace("C.TMP", "LIST"), DosError::None);  // the fault follows the name, not the bytes
  // The rename took B.TMP away, so the name is made again to meet its fault.
  fs.put("B.TMP", "newer");
  EXPECT_EQ(fs.replace("B.TMP", "LIST"), DosError::AccessDenied);
  // The refused replace leaves the target with the bytes that came by way of C.TMP.
  EXPECT_EQ(fs.get("LIST"), "new");

  fs.put("GOES", "text");
  // Two opens succeed; the third finds no file.
  fs.vanish_after("GOES", 2);
  auto first = fs.open("GOES", OpenMode::Read);
  ASSERT_TRUE(first);
  ASSERT_TRUE(fs.open("GOES", OpenMode::Read));
  EXPECT_EQ(fs.open("GOES", OpenMode::Read).error(), DosError::FileNotFound);
  EXPECT_FALSE(fs.has("GOES"));
  std::string into(4, '\0');
  auto got = (*first)->read(std::as_writable_bytes(std::span(into)));
  EXPECT_EQ(got.value(), 4u);  // a handle open before still reads it
  EXPECT_EQ(into, "text");

  fs.put("CHECKED", "x");
  // The last argument lets one close pass before the fault, so the second handle's close is the
  // one that fails.
  fs.fail_close("CHECKED", DosError::FileNotOpen, 1);
  auto check = fs.open("CHECKED", OpenMode::Read);
  ASSERT_TRUE(check);
  EXPECT_EQ((*check)->close(), DosError::None);
  auto use = fs.open("CHECKED", OpenMode::Read);
  ASSERT_TRUE(use);
  EXPECT_EQ((*use)->close(), DosError::FileNotOpen);
}

}  // namespace
