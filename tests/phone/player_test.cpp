// The stand-in player Pondle on a device: `phone player` starts it and hands it what to play; the
// controls another program posts to its window change its registry values as a player's would.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

constexpr LPCWSTR kValues = u"Software\\Tolvane\\Pondle";

std::u16string Title() {
  WCHAR text[MAX_PATH] = {};
  // One WCHAR is held back from the size and the buffer starts zeroed, so the text is terminated
  // even if the stored value is not.
  DWORD size = sizeof(text) - sizeof(WCHAR), type = 0;
  HKEY key = nullptr;
  // A key that cannot be opened gives "?", which differs from the empty title expected after stop
  // and quit.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kValues, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"?";
  RegQueryValueEx(key, u"CurrentTitle", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

DWORD Number(LPCWSTR name) {
  // 0xFFFF comes back when the key cannot be opened; it equals none of the values the tests expect
  // (0, 1, 20, 73, 100).
  DWORD value = 0xFFFF, size = sizeof(value), type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kValues, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// Posting returns before the player has acted, so callers poll with TitleBecomes or NumberBecomes.
// The value travels as lParam; for 304 it is the volume.
void Command(WPARAM id, LPARAM value = 0) {
  HWND player = FindWindow(u"Pondle", u"Pondle");
  ASSERT_NE(player, nullptr);
  PostMessage(player, WM_COMMAND, id, value);
}

// The player answers posted controls in its own time.
bool TitleBecomes(const std::u16string& title) {
  return harness::Pump([&] { return Title() == title; }, 2000);
}
bool NumberBecomes(LPCWSTR name, DWORD value) {
  return harness::Pump([&] { return Number(name) == value; }, 2000);
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"player", "play", "First", "Second", "Third", "--artist", "Band"}), 0);
  }
  harness::Device device_;
};

TEST_F(Player, PlaysWhatThePhoneCommandGaveIt) {
  EXPECT_EQ(Title(), u"First");
  EXPECT_EQ(Number(u"Status"), 0u) << "0 is playing";
  const std::string shown = device_.PhoneOut({"player"});
  EXPECT_NE(shown.find("\"running\": true"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"CurrentArtist\": \"Band\""), std::string::npos) << shown;
  // The service finds the player by the installer's record.
  EXPECT_NE(
      device_.PhoneOut({"reg", "get", "HKLM\\Security\\AppInstall\\Tolvane Pondle", "InstallDir"})
          .find("\\\\Program Files\\\\Pondle"),
      std::string::npos);
}

TEST_F(Player, TheControlsStepPlayPauseAndSetTheVolume) {
  Command(302);
  EXPECT_TRUE(TitleBecomes(u"Second"));
  // Two steps back from Second: the first gives First, the second wraps round to Third.
  Command(303);
  Command(303);
  EXPECT_TRUE(TitleBecomes(u"Third")) << "previous from the first wraps to the last";
  // 301 toggles Status from 0 to 1 and back. The 1 is awaited before the second post, since after
  // both the value would be 0 again as if nothing had happened.
  Command(301);
  EXPECT_TRUE(NumberBecomes(u"Status", 1));
  Command(301);
  EXPECT_TRUE(NumberBecomes(u"Status", 0));
  Command(304, 73);
  EXPECT_TRUE(NumberBecomes(u"MusicVolume", 73));
  Command(304, 250);
  EXPECT_TRUE(NumberBecomes(u"MusicVolume", 100));
  // These three give no result to wait for, so the volume of 20 posted after them is the marker:
  // posts are taken in order, so once 20 shows they have been handled and the title can be
  // checked.
  Command(305);
  Command(0x6C);
  Command(0x6D);
  Command(304, 20);
  EXPECT_TRUE(NumberBecomes(u"MusicVolume", 20));
  EXPECT_EQ(Title(), u"Third") << "seek steps keep the track";
}

TEST_F(Player, PauseStopAndQuit) {
  // The values are read right after each phone command without polling, so a command must not
  // return before the player has updated the registry.
  ASSERT_EQ(device_.Phone({"player", "pause"}), 0);
  EXPECT_EQ(Number(u"Status"), 1u);
  ASSERT_EQ(device_.Phone({"player", "play", "Again"}), 0);
  EXPECT_EQ(Title(), u"Again");
  ASSERT_EQ(device_.Phone({"player", "stop"}), 0);
  EXPECT_EQ(Title(), u"");
  ASSERT_NE(FindWindow(u"Pondle", u"Pondle"), nullptr) << "a stopped player keeps running";
  ASSERT_EQ(device_.Phone({"player", "play", "Last"}), 0);
  ASSERT_EQ(device_.Phone({"player", "quit"}), 0);
  EXPECT_TRUE(harness::Pump([] { return FindWindow(u"Pondle", u"Pondle") == nullptr; }));
  EXPECT_EQ(Title(), u"") << "a player that ended plays nothing";
  EXPECT_EQ(device_.Phone({"player", "quit"}), 0) << "quitting no player is done at once";
}

TEST_F(Player, ComesToTheFrontWhenFocusIsSentWithOne) {
  HWND player = FindWindow(u"Pondle", u"Pondle");
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(IsWindowVisible(player)) << "started in the background";
  // SendMessage returns after the window has handled the message, so the checks below need no
  // polling.
  SendMessage(player, WM_SETFOCUS, 1, 0);
  EXPECT_TRUE(IsWindowVisible(player));
  EXPECT_EQ(GetForegroundWindow(), player);
}

}  // namespace
