// The choices a person makes in the browser and what they write into the settings store, with the
// messages that reach the settings program's window.
#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/lists.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/skin.h"
#include "common/protocol.h"
#include "tests/browser/program_fixture.h"

namespace browser_test {
namespace {

// Drives the browser from a request to its result: a test seeds a setting, sends a request with
// AskFor, taps through a list or grid, a menu and a confirmation popup, then reads back the stored
// setting, the messages the settings program got and whether the window went away. Taps land on
// rectangles taken from Layout or the open menu, so each step checks that the expected popup or
// mode is up before the next tap. Settings outlive a single step, which is why tests write or
// delete the values they depend on first.
void TapRect(const RECT& r) { Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The file list's row `i` under the pen.
void TapRow(int i) { Tap(100, (48 << Layout.Shift) + i * Layout.RowHeight + Layout.RowHeight / 2); }

// Waits for the resting position as well as the open flag, because the item taps that follow are
// aimed at a menu that must have stopped moving.
bool MenuUp() {
  return PumpUntil([] { return Popups.MenuOpen && Popups.MenuTop == Popups.MenuOpenTop; });
}

// A finished request shows as a window that is no longer visible, not as a closed one; messages
// are pumped while waiting.
bool Minimised() {
  return PumpUntil([] { return !IsWindowVisible(Program.Window); });
}

class ChoicesTest : public BrowserTest {
 protected:
  // This static function hides the fixture's own, so the base set-up has to be called by hand, and
  // first, before files are put on the device.
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    CopyContent("Sounds/bell.wav", u"\\Test\\Snd\\bell.wav");
    CopyContent("Sounds/chime.wav", u"\\Test\\Snd\\chime.wav");
    // Two bytes are enough: the theme test lists these files and picks one by name.
    WriteDeviceFile(u"\\Test\\Themes\\Night.varnel", {'P', 'K'});
    WriteDeviceFile(u"\\Test\\Themes\\Day.varnel", {'P', 'K'});
    // Gives pic0000.jpg to pic0002.jpg; the tests below rely on cell 0 and cell 1 being the first
    // two of them.
    FillFolder(u"\\Test\\Wall", 3);
  }
};

TEST_F(ChoicesTest, ASoundTapOpensTheSoundMenuAndItsChoiceEndsInItsValue) {
  const struct {
    int item;
    const char16_t* value;
  } choices[] = {{0, u"LockSound"}, {1, u"UnlockSound"}, {2, u"RemindSound"}};
  for (const auto& c : choices) {
    // Deleted so that a value from an earlier round cannot satisfy the check at the end. It must
    // come before the next line: in the third round both name RemindSound, and the folder to list
    // would be lost the other way round.
    DeleteSetting(c.value);
    WriteSetting(u"RemindSound", u"\\Test\\Snd\\*.wav");
    AskFor(REQUEST_REMIND_SOUND);  // whatever sound was asked for
    ASSERT_EQ(Browser.Mode, BrowseMode::FileList);
    // Rows are in name order, so row 0 is bell.wav and row 1 is chime.wav.
    TapRow(1);
    ASSERT_EQ(Popups.State, POPUP_SOUND_MENU);
    ASSERT_TRUE(MenuUp());
    TapRect(MenuItemRect(c.item));
    // Relies on the three sound popups having consecutive numbers in the order of the menu items:
    // item 2 gives POPUP_LOCK_SOUND + 2.
    ASSERT_EQ(Popups.State, POPUP_LOCK_SOUND + c.item);
    TapRect(Layout.TwoButtons[0]);
    EXPECT_EQ(ReadSetting(c.value), u"\\Test\\Snd\\chime.wav");
    EXPECT_TRUE(Minimised());
  }
}

TEST_F(ChoicesTest, PlayKeepsTheMenuOpenAndStopEndsTheSound) {
  WriteSetting(u"LockSound", u"\\Test\\Snd\\bell.wav");
  AskFor(REQUEST_LOCK_SOUND);
  TapRow(0);
  ASSERT_TRUE(MenuUp());
  // Taken before the tap on Play, so that sound events of earlier steps do not count.
  const int64_t since = TheDevice().LastTraceTime();
  TapRect(MenuItemRect(3));
  EXPECT_TRUE(Popups.MenuOpen);
  EXPECT_TRUE(TheDevice().WaitTrace(R"("ev":"sound","file":"\\\\Test\\\\Snd\\\\bell.wav")", 5000,
                                    nullptr, since));
  TapRect(MenuItemRect(4));
  EXPECT_TRUE(TheDevice().WaitTrace(R"("ev":"sound","stop":true)", 5000, nullptr, since));
  // The menu's Cancel closes it; nothing is written.
  TapRect(MenuCancelRect());
  EXPECT_FALSE(Popups.MenuOpen);
  // The popup state may clear a little after the menu flag. The wait's result is dropped because
  // the next check reports the actual state if it never clears.
  PumpUntil([] { return Popups.State == POPUP_NONE; });
  EXPECT_EQ(Popups.State, POPUP_NONE);
  EXPECT_EQ(ReadSetting(u"LockSound"), u"\\Test\\Snd\\bell.wav");
}

TEST_F(ChoicesTest, AThemeIsWrittenBeforeTheSettingsProgramIsTold) {
  WriteSetting(u"LoadTheme", u"\\Test\\Themes\\*.varnel");
  AskFor(REQUEST_THEME);
  ASSERT_EQ(Lists.TypedFiles.size(), 2u);
  // Day.varnel sorts before Night.varnel, so row 1 is Night.
  TapRow(1);
  ASSERT_EQ(Popups.State, POPUP_LOAD_THEME);
  TapRect(Layout.TwoButtons[1]);  // Cancel: nothing
  EXPECT_EQ(Popups.State, POPUP_NONE);
  EXPECT_EQ(SettingsMessages(WM_ThemeChosen), 0);
  TapRow(1);
  TapRect(Layout.TwoButtons[0]);
  // The setting is checked before the wait for the message: its receiver needs the chosen path to
  // be there already.
  EXPECT_EQ(ReadSetting(u"LoadTheme"), u"\\Test\\Themes\\Night.varnel");
  PumpUntil([] { return SettingsMessages(WM_ThemeChosen) == 1; });
  // Exactly one message in total, so the cancelled attempt above sent none.
  EXPECT_EQ(SettingsMessages(WM_ThemeChosen), 1);
  EXPECT_TRUE(Minimised());
}

TEST_F(ChoicesTest, TheProgramAfterUnlockIsStoredByItsFullPath) {
  DeleteSetting(u"UnlockRunEXE");
  AskFor(REQUEST_UNLOCK_PROGRAM);
  ASSERT_FALSE(Lists.TypedFiles.empty());
  // Copied before the taps, so the comparison does not depend on what the list holds afterwards.
  const std::u16string first = Lists.TypedFiles[0];
  TapRow(0);
  ASSERT_EQ(Popups.State, POPUP_UNLOCK_PROGRAM);
  TapRect(Layout.TwoButtons[0]);
  EXPECT_EQ(ReadSetting(u"UnlockRunEXE"), first);
  EXPECT_TRUE(Minimised());
}

TEST_F(ChoicesTest, ExceptionsAreAddedOneByOneByFileNameAndTheBrowserStaysOpen) {
  AskFor(REQUEST_EXCEPTION);
  ASSERT_GE(Lists.TypedFiles.size(), 2u);
  const std::u16string first = Lists.TypedFiles[0], second = Lists.TypedFiles[1];
  // The part after the last backslash. A path without one comes back whole, since npos + 1 wraps
  // to 0.
  auto name = [](const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); };
  TapRow(0);
  TapRect(Layout.TwoButtons[0]);
  EXPECT_EQ(ReadSetting(u"TempExceptionEXE"), name(first));
  PumpUntil([] { return SettingsMessages(WM_AddException) == 1; });
  EXPECT_EQ(Browser.Mode, BrowseMode::FileList);
  EXPECT_FALSE(Browser.Closing);
  EXPECT_EQ(Lists.AddedMarks[0], 1);
  TapRow(0);  // added: it can not be chosen again
  EXPECT_EQ(Popups.State, POPUP_NONE);
  TapRow(1);
  TapRect(Layout.TwoButtons[0]);
  // Both choices go through the same value, the second replacing the first, so each is checked
  // before the next tap.
  EXPECT_EQ(ReadSetting(u"TempExceptionEXE"), name(second));
  PumpUntil([] { return SettingsMessages(WM_AddException) == 2; });
  EXPECT_EQ(SettingsMessages(WM_AddException), 2);
  TapRect(Layout.DoneButton);
  EXPECT_TRUE(Minimised());
}

TEST_F(ChoicesTest, APictureBecomesTheWallpaperByItsPathFromThePictureView) {
  WriteSetting(u"Wallpaper", u"\\Test\\Wall\\");
  AskFor(REQUEST_WALLPAPER);
  ASSERT_TRUE(WaitForThumbnails());
  const POINT cell = CellOrigin(1);
  // CellOrigin counts from the top of the grid picture, which has a margin of half a screen above
  // the first row. Taking off Layout.H / 2 gives the screen position while the grid is unscrolled;
  // the 20 moves the tap inside the cell.
  Tap(int(cell.x) + 20, int(cell.y) - Layout.H / 2 + 20);
  ASSERT_EQ(Browser.Mode, BrowseMode::PictureView);
  TapRect(Layout.TopButtons[BAR_MENU]);
  ASSERT_TRUE(MenuUp());
  TapRect(MenuItemRect(0));
  ASSERT_EQ(Popups.State, POPUP_WALLPAPER);
  TapRect(Layout.PopupButtons[0]);
  EXPECT_EQ(ReadSetting(u"Wallpaper"), u"\\Test\\Wall\\pic0001.jpg");
  // The stored size includes the terminating zero: 22 characters and the zero, two bytes each,
  // make 46.
  EXPECT_EQ(SettingBytes(u"Wallpaper"), (wcslen(u"\\Test\\Wall\\pic0001.jpg") + 1) * 2);
  EXPECT_TRUE(Minimised());
}

TEST_F(ChoicesTest, AFolderBecomesTheWallpaperFolderWithItsBackslash) {
  const struct {
    const char16_t* folder;
    int button;
    const char16_t* value;
    const char16_t* written;
  } cases[] = {{u"\\Test\\Wall\\", 1, u"WallpaperL", u"\\Test\\Wall\\"},
               {u"\\", 0, u"Wallpaper", u"\\"}};
  for (const auto& c : cases) {
    WriteSetting(u"WallpaperL", c.folder);
    AskFor(REQUEST_WALLPAPER_LANDSCAPE);
    WaitForThumbnails();
    TapRect(Layout.BarButtons[BAR_MENU]);
    ASSERT_TRUE(MenuUp());
    TapRect(MenuItemRect(0));
    ASSERT_EQ(Popups.State, POPUP_WALLPAPER_FOLDER);
    TapRect(Layout.PopupButtons[c.button]);
    EXPECT_EQ(ReadSetting(c.value), c.written);
    EXPECT_TRUE(Minimised());
  }
}

TEST_F(ChoicesTest, TheMinimiseCornerWritesNothingAndLeavesTheSettingsBehind) {
  WriteSetting(u"Wallpaper", u"\\Test\\Wall\\");
  AskFor(REQUEST_WALLPAPER);
  // Read after the request has been handled, so the comparison covers the corner tap alone.
  const std::u16string before = ReadSetting(u"Wallpaper");
  Tap(Layout.W - 5, 5);
  EXPECT_TRUE(Minimised());
  EXPECT_EQ(ReadSetting(u"Wallpaper"), before);
  EXPECT_NE(GetForegroundWindow(), FindWindow(SettingsWindowName, SettingsWindowName));
  EXPECT_TRUE(SettingsLog().empty());
}

TEST_F(ChoicesTest, APopupLeftOpenByACloseKeyIsGoneAtTheNextRequest) {
  WriteSetting(u"Wallpaper", u"\\Test\\Wall\\");
  AskFor(REQUEST_WALLPAPER);
  ASSERT_TRUE(WaitForThumbnails());
  const POINT cell = CellOrigin(0);
  Tap(int(cell.x) + 20, int(cell.y) - Layout.H / 2 + 20);
  TapRect(Layout.TopButtons[BAR_MENU]);
  ASSERT_TRUE(MenuUp());
  TapRect(MenuItemRect(1));
  ASSERT_EQ(Popups.State, POPUP_DELETE);
  // Closes the browser while the delete question is still unanswered, leaving the popup state for
  // the next request to clear.
  Key(VK_F4);
  EXPECT_TRUE(Minimised());
  AskFor(REQUEST_WALLPAPER);
  EXPECT_EQ(Popups.State, POPUP_NONE);
  TapRect(Layout.TwoButtons[0]);  // where OK was
  // A popup surviving the second request would take the tap as its OK and delete the picture of
  // cell 0.
  EXPECT_TRUE(DeviceFileExists(u"\\Test\\Wall\\pic0000.jpg"));
}

}  // namespace
}  // namespace browser_test
