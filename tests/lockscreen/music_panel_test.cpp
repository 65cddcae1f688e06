// The music player's panel on the 240 x 320 device, with the player's values written to the
// registry and a stand-in window "Pondle" in this process that records the controls it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

// Drives the music panel through the registry values, pen and key input it reacts to, and checks
// the pictures, settings and player commands that result. Play writes a title and has the panel
// read it; Commands lets the messages arrive and returns what RecordingPlayer stored in PlayerLog.
// The panel works on globals (Settings, Music, Pressed, Input), so the fixture puts the first
// three back after each test. A test writes the artist, album name or control state before Play,
// which makes the panel take them up.
constexpr LPCWSTR kPlayer = u"Software\\Tolvane\\Pondle";

// Held in a function because the window procedure, a plain function without the fixture, and the
// tests must reach the same log.
std::vector<Posted>& PlayerLog() {
  static std::vector<Posted> log;
  return log;
}

// Each message also goes on to DefWindowProc, whose answer to WM_NCCREATE lets the window be
// created at all.
LRESULT RecordingPlayer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_SETFOCUS)
    PlayerLog().push_back({message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

// The static is set on the first call, so the class is registered once and the tests share one
// window. A failed creation would stay null and stop each later SetUp at its ASSERT.
HWND MakePlayerWindow() {
  static HWND window = [] {
    WNDCLASS wc = {};
    wc.lpfnWndProc = RecordingPlayer;
    wc.lpszClassName = PondleWindowName;
    RegisterClass(&wc);
    return CreateWindowEx(0, PondleWindowName, PondleWindowName, 0, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr, nullptr);
  }();
  return window;
}

// The commands (WM_COMMAND ids and values) the player got, in order.
std::vector<std::pair<WPARAM, LPARAM>> Commands() {
  // Posted commands reach RecordingPlayer only when this thread's queue is pumped. The log is read
  // but not emptied, so a second call returns the earlier commands again.
  PumpFor(5);
  std::vector<std::pair<WPARAM, LPARAM>> out;
  for (const Posted& p : PlayerLog())
    if (p.message == WM_COMMAND) out.emplace_back(p.wParam, p.lParam);
  return out;
}

using Command = std::pair<WPARAM, LPARAM>;

class MusicPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    saved_ = Settings;
    ASSERT_NE(MakePlayerWindow(), nullptr);
    Settings.PondleControl = 1;
    Settings.DpadOn = 1;
    DeleteSetting(u"LastPondleControl");
    for (LPCWSTR name : {u"CurrentArtist", u"CurrentAlbumName", u"CurrentAlbum"})
      DeleteValue(HKEY_CURRENT_USER, kPlayer, name);
    SetDword(HKEY_CURRENT_USER, kPlayer, u"Status", 0);
    PlayerLog().clear();
  }
  void TearDown() override {
    // The title goes and the panel updates before Settings is restored, since opening and closing
    // the controls writes Settings.ShowAppointment; the other way round an update could change the
    // restored values.
    DeleteValue(HKEY_CURRENT_USER, kPlayer, u"CurrentTitle");
    UpdateMusicTitle();
    UpdateMusicAlbum();
    Settings = saved_;
    Music = {};
    Pressed = {};
  }
  void Play(LPCWSTR title) {
    SetText(HKEY_CURRENT_USER, kPlayer, u"CurrentTitle", title);
    UpdateMusicTitle();
  }
  static void Line(Surface& line, LPCWSTR text, COLORREF colour) {
    RenderPanelText(line, Settings.TextHeight, 500, colour, text, DT_SINGLELINE | DT_NOPREFIX);
  }
  // Only sets up the state of a short, still tap: pen down and pen now at one place, 100 ms ago.
  // The caller ends it with MusicPanelPenUp.
  static void Tap(int x, int y) {
    Input.PenDownX = Input.PenX = x;
    Input.PenDownY = Input.PenY = y;
    Input.TapTick = GetTickCount() - 100;
  }
  LockSettings saved_;
};

TEST_F(MusicPanelTest, TheTitleTakesTheDateLinesPlace) {
  Settings.ShowAppointment = 2;
  SetText(HKEY_CURRENT_USER, kPlayer, u"CurrentArtist", u"The Band");
  SetText(HKEY_CURRENT_USER, kPlayer, u"CurrentAlbumName", u"First Album");
  Play(u"A Song");
  ASSERT_TRUE(MusicPanelShown());
  EXPECT_TRUE(MusicControlsOpen()) << "LastPondleControl missing counts as open";
  EXPECT_TRUE(MusicTitleShown());
  Surface title, artist, album;
  Line(title, u"A Song", RGB(255, 255, 255));
  Line(artist, u"The Band", RGB(200, 200, 200));
  Line(album, u"First Album", RGB(200, 200, 200));
  EXPECT_EQ(ClockImages.Date.height, artist.height + title.height + album.height)
      << "artist, title, album";
  EXPECT_EQ(ClockImages.Date.width, std::max({artist.width, title.width, album.width}));
  EXPECT_EQ(Sizes.dateWidth, ClockImages.Date.width);
  EXPECT_EQ(Settings.ShowAppointment, 0) << "the controls hide the appointments";

  SetSettingByte(u"LastPondleControl", 0);
  Play(u"A Song");
  EXPECT_FALSE(MusicControlsOpen());
  EXPECT_TRUE(SamePicture(ClockImages.Date, title)) << "closed: the title alone";
  EXPECT_EQ(Settings.ShowAppointment, 2) << "and the appointments back";

  // The stored state says open again, so PondleControl alone keeps the controls closed.
  SetSettingByte(u"LastPondleControl", 1);
  Settings.PondleControl = 0;
  Play(u"A Song");
  EXPECT_FALSE(MusicControlsOpen()) << "no controls without PondleControl";
}

TEST_F(MusicPanelTest, ABlankTitleKeepsTheDateAndNoTitleEndsThePanel) {
  UpdateDateOnly();
  // Kept in a surface of its own, as the title is drawn into ClockImages.Date.
  Surface date;
  ASSERT_TRUE(Surface::Crop(date, ClockImages.Date, ClockImages.Date.width, ClockImages.Date.height,
                            0, 0, 0));
  Play(u" ");
  EXPECT_TRUE(MusicPanelShown()) << "a title of one blank counts";
  EXPECT_FALSE(MusicTitleShown());
  EXPECT_TRUE(SamePicture(ClockImages.Date, date));

  Play(u"Song");
  DeleteValue(HKEY_CURRENT_USER, kPlayer, u"CurrentTitle");
  UpdateMusicTitle();
  EXPECT_FALSE(MusicPanelShown());
  EXPECT_TRUE(SamePicture(ClockImages.Date, date)) << "the date line again";
  // SetUp deleted this value, so the 1 was written by the panel.
  EXPECT_EQ(ReadSettingByte(u"LastPondleControl", 9), 1)
      << "the controls' state kept for next time";
}

TEST_F(MusicPanelTest, ALongTitleIsCutToTheScreensWidth) {
  SetSettingByte(u"LastPondleControl", 0);
  Play(u"A very long title of a song that goes on and on and on, far past the screen");
  EXPECT_LE(ClockImages.Date.width, Layout.ScreenWidth - 6);
  // The lower bound catches a title that is cut to nothing: on the 240 wide screen the width must
  // be 121 to 234.
  EXPECT_GT(ClockImages.Date.width, Layout.ScreenWidth / 2);
}

TEST_F(MusicPanelTest, TheDpadDrivesThePlayerWhileTheControlsAreOpen) {
  Play(u"Song");
  ASSERT_TRUE(MusicControlsOpen());
  const auto press = [](UINT key) {
    OnKeyDown(key);
    OnKeyUp(key);
  };
  Music.MusicVolume = 98;
  press(VK_UP);
  EXPECT_EQ(Music.MusicVolume, 100) << "not 104";
  Music.MusicVolume = 2;
  press(VK_DOWN);
  EXPECT_EQ(Music.MusicVolume, 0);
  press(VK_LEFT);
  press(VK_RIGHT);
  press(VK_RETURN);
  // Each volume key gives 304 with the new volume and then 305; left, right and return follow as
  // 303, 302 and 301.
  const std::vector<Command> expected = {{304, 100}, {305, 0}, {304, 0}, {305, 0},
                                         {303, 0},   {302, 0}, {301, 0}};
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(Input.KnobGrabbed, 0) << "left and right were the player's, not the knob's";
}

TEST_F(MusicPanelTest, AHeldNextButtonSeeksInStepsAndSkipsNothingOnRelease) {
  Play(u"Song");
  const RECT next = MusicButtonRect(2);
  Input.PenX = next.left + 2;
  Input.PenY = next.top + 2;
  ASSERT_TRUE(HitTestPenDown());
  ASSERT_EQ(Pressed.MusicNextPressed, 1);
  const DWORD down = Input.TapTick;
  // Moving TapTick back takes the place of waiting. The first repeat needs more than 1300 ms, the
  // next one more than 300 ms.
  Input.TapTick = down - 1300;
  EXPECT_FALSE(PlayerSeekRepeat()) << "1300 ms: not yet";
  Input.TapTick = down - 1301;
  EXPECT_TRUE(PlayerSeekRepeat());
  Input.TapTick = GetTickCount() - 300;
  EXPECT_FALSE(PlayerSeekRepeat());
  Input.TapTick = GetTickCount() - 301;
  EXPECT_TRUE(PlayerSeekRepeat()) << "300 ms after the first repeat";
  EXPECT_TRUE(MusicPanelPenUp());
  const std::vector<Command> expected = {{0x6C, 0}, {0x6C, 0}};
  EXPECT_EQ(Commands(), expected) << "no next on the release of a held button";
}

TEST_F(MusicPanelTest, AReleaseNearThePressedButtonActs) {
  Play(u"Song");
  const RECT play = MusicButtonRect(1);
  // RECT's right edge is exclusive, so right - 1 is the button's last column and dx counts pixels
  // past it: 9 is near enough, 11 is not. The release is the panel's in both cases, so
  // MusicPanelPenUp returns true even when no command goes out.
  for (const auto& [dx, acts] : {std::pair{9, true}, std::pair{11, false}}) {
    Input.PenX = play.left + 1;
    Input.PenY = play.top + 1;
    ASSERT_TRUE(HitTestPenDown());
    Input.PenX = play.right - 1 + dx;
    EXPECT_TRUE(MusicPanelPenUp());
    EXPECT_EQ(Commands().size(), acts ? 1u : 0u) << dx << " pixels beyond the button";
    PlayerLog().clear();
  }
}

TEST_F(MusicPanelTest, DraggingTheVolumeKnobSetsTheVolume) {
  Play(u"Song");
  const RECT bar = MusicBarRect();
  const int width = bar.right - bar.left, y = (bar.top + bar.bottom) / 2;
  Input.PenX = bar.left;
  Input.PenY = y;
  ASSERT_TRUE(HitTestPenDown());
  ASSERT_EQ(Pressed.MusicBarGrabbed, 1);
  // On a bar 200 pixels wide this is pixel 150, three quarters of the way, hence volume 75.
  OnPenMove(MAKELPARAM(bar.left + width * 3 / 4, y));
  EXPECT_EQ(Music.MusicVolume, 75);
  OnPenMove(MAKELPARAM(bar.right + 40, y));
  EXPECT_EQ(Music.MusicVolume, 100) << "held to the bar";
  OnPenUp(MAKELPARAM(bar.right + 40, y));
  const std::vector<Command> expected = {{304, 75}, {304, 100}, {305, 0}};
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(Pressed.MusicBarGrabbed, 0);
}

TEST_F(MusicPanelTest, AStillTapBelowTheClockOpensAndClosesTheControls) {
  Play(u"Song");
  ASSERT_TRUE(MusicControlsOpen());
  const int below = Layout.DateTop + 4, middle = Layout.ScreenWidth / 2;
  Tap(middle, Layout.MusicPanelTop + 2);
  EXPECT_TRUE(MusicPanelPenUp());
  EXPECT_TRUE(MusicControlsOpen()) << "a tap on the control row is no toggle";
  Tap(middle, below);
  EXPECT_TRUE(MusicPanelPenUp());
  EXPECT_FALSE(MusicControlsOpen());
  EXPECT_EQ(ReadSettingByte(u"LastPondleControl", 9), 0);
  Tap(middle, Layout.DateTop - 4);
  EXPECT_FALSE(MusicPanelPenUp()) << "the clock's own tap";
  Tap(middle, below);
  // Tap left both positions equal, so this alone puts the pen 25 pixels away from where it went
  // down.
  Input.PenX += 25;
  EXPECT_FALSE(MusicPanelPenUp()) << "a moved pen";
  Tap(middle, below);
  EXPECT_TRUE(MusicPanelPenUp());
  EXPECT_TRUE(MusicControlsOpen());
  EXPECT_EQ(ReadSettingByte(u"LastPondleControl", 9), 1);
}

TEST_F(MusicPanelTest, TheControlsFadeInAndOut) {
  Play(u"Song");
  // Opening adds 4 a frame. Closing, below, takes 8: 12 falls to 4 and then stops at 0, where an
  // unsigned byte would otherwise wrap to 252.
  for (BYTE fade : {4, 8, 12}) {
    DrawMusicPanel(32);
    EXPECT_EQ(Music.ControlsFade, fade);
  }
  EXPECT_TRUE(MusicPanelHoldsRender());
  CloseMusicPanel();
  EXPECT_FALSE(MusicControlsOpen());
  DrawMusicPanel(32);
  EXPECT_EQ(Music.ControlsFade, 4);
  DrawMusicPanel(32);
  EXPECT_EQ(Music.ControlsFade, 0);
  EXPECT_FALSE(MusicPanelHoldsRender());
}

TEST_F(MusicPanelTest, TheAlbumPictureReplacesTheWallpaperWithItsReflection) {
  WriteBmp(HostPath("\\My Documents\\album.bmp"), 64, 64, RGB(255, 0, 0));
  SetText(HKEY_CURRENT_USER, kPlayer, u"CurrentAlbum", u"\\My Documents\\album.bmp");
  Settings.PondleAlbum = 1;
  UpdateMusicAlbum();
  ASSERT_TRUE(MusicAlbumShown());
  EXPECT_NE(StatusImages.MusicRunning.width, 0) << "the music icon with the album";
  DrawWallpaper(32);
  // On 240 x 320 the album is 240 square with its top at 320 - 60 - 240 = 20; the reflection
  // starts at 260 and is sampled 4 rows down, at 264.
  const int side = Layout.ScreenWidth, top = Layout.ScreenHeight - 60 - side;
  EXPECT_EQ(Pixel(side / 2, top + side / 2), Display.MakeColor(255, 0, 0)) << "the album";
  const WORD reflected = Pixel(side / 2, top + side + 4);
  EXPECT_NE(reflected, 0);
  EXPECT_NE(reflected, Display.MakeColor(255, 0, 0)) << "the reflection, faint";
  Settings.PondleAlbum = 0;
  UpdateMusicAlbum();
  EXPECT_FALSE(MusicAlbumShown());
  EXPECT_EQ(StatusImages.MusicRunning.width, 0);
}

TEST_F(MusicPanelTest, AnUnlockBringsThePlayerToTheFront) {
  Play(u"Song");
  PostMessage(Program.LockWindow, WM_SETFOCUS, 0, 0);
  ASSERT_TRUE(Pump([] { return State.LockScreenUp == 1 && !ServiceMessages(WM_Locked).empty(); }));
  PostMessage(Program.LockWindow, WM_Unlock, 0, 0);
  EXPECT_TRUE(Pump([] {
    // wParam 1 tells the message meant for the player from the system's own WM_SETFOCUS, whose
    // wParam is a window handle.
    for (const Posted& p : PlayerLog())
      if (p.message == WM_SETFOCUS && p.wParam == 1) return true;
    return false;
  }));
}

}  // namespace
}  // namespace lockscreen_test
