// The fake keyboard and screen that programs' tests lean on: their script and their record.
#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace {

using common::KeyWait;

// Scripted keys, pauses and an end of input decide how each wait on the fake keyboard ends, while
// the fake screen records what is written and done. Keyboard calls such as delay and break_off
// land in the screen's log too, so one list proves the order across both devices.
TEST(FakeKeyboard, WaitsFollowTheScript) {
  struct Case {
    const char* name;
    std::string typed;
    bool pause_first;
    bool input_ends;
    std::string keys;
    int limit;
    KeyWait end;
    char key;
  };
  // The key is '\xFF' whenever no key ended the wait. In "qj" the q is dropped and the j matches
  // J. A limit of 0 times out even with Enter already typed.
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
    if (c.pause_first) kb.pause();
    kb.type(c.typed);
    // This decides what happens once the typed keys run out: the wait ends as EndOfInput instead
    // of TimeOut.
    kb.input_ends = c.input_ends;
    auto got = kb.wait_key(c.keys, c.limit);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.key, c.key);
  }
}

TEST(FakeKeyboard, APauseEndsOneWaitAndTheKeysAfterItReachTheNext) {
  fake::FakeKeyboard kb;
  kb.type("a").pause().type("\r");
  // The "a" is dropped and the pause then uses up this wait, leaving Enter for the next one.
  EXPECT_EQ(kb.wait_key("\r", 60).end, KeyWait::TimeOut);
  EXPECT_EQ(kb.wait_key("\r", 60).key, '\r');
}

TEST(FakePlatform, ScreenAndKeyboardTellOneStory) {
  fake::FakePlatform os;
  auto& screen = os.platform.screen;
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
  // A write and the line end after it are joined into one text entry. The last entry shows that
  // the saved shape was 0607.
  EXPECT_EQ(os.screen.log, (std::vector<std::string>{"cursor 2000", "break_off", "colours 15 1", "text TITLE\r\n",
                                                     "window 1 4 80 24", "text a line\r\n", "delay 500",
                                                     "cursor 0607"}));
  EXPECT_EQ(os.screen.out, "TITLE\r\na line\r\n");
  // Only text written since the window was set counts here, so TITLE is absent.
  EXPECT_EQ(os.screen.window_text(), "a line\r\n");
  EXPECT_FALSE(os.screen.cursor_hidden());
  EXPECT_TRUE(os.keyboard.break_is_off);
}

TEST(FakeScreen, AFailedWriteKeepsWhatGotOut) {
  fake::FakeScreen screen;
  screen.fail_after(3);
  EXPECT_EQ(screen.write("abcd"), common::DosError::DiskWrite);
  // The allowance of three bytes was used up by "abc", so later writes fail as well and add
  // nothing.
  EXPECT_EQ(screen.write("e"), common::DosError::DiskWrite);
  EXPECT_EQ(screen.out, "abc");
}

}  // namespace
