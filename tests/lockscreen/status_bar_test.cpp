// The status bar on the 240 x 320 device (shift 0): what it reads, what it renders and where the
// frame puts it, checked against the geometry the bar is made of.
#include <gtest/gtest.h>

#include "graphics/blit.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

// Writes the values the bar reads into the registry or straight into StatusBar, calls the update
// functions that turn them into pictures in StatusImages, then draws onto a frame cleared to black
// and compares pixels. The expected picture is made from the same sources: text rendered again,
// theme files loaded again, or parts of the system picture drawn at computed places. An update has
// to come before the draw that shows it. Registry, StatusBar, Settings and State are shared
// between tests, so those that change them mostly put them back at their end.
constexpr LPCWSTR kPhone = u"System\\State\\Phone";
constexpr LPCWSTR kHardware = u"System\\State\\Hardware";
// The colours before blending; OverBlack gives the pixel they leave on a black frame at a given
// opacity.
constexpr COLORREF kGrey = RGB(230, 230, 230), kRed = RGB(230, 0, 0), kGreen = RGB(0, 230, 20);

class StatusBarTest : public PanelTest {
 protected:
  // A leftover Status could mean flight mode, and a leftover connection would narrow the room for
  // the operator name, so both are cleared before a test begins.
  void SetUp() override {
    PanelTest::SetUp();
    DeleteValue(HKEY_LOCAL_MACHINE, kPhone, u"Status");
    SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count", 0);
    StatusBar.ConnectionType = 0;
    StatusBar.StatusIcons[SLOT_CONNECTIONS] = 0;
  }
  void TearDown() override { DeleteValue(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name"); }
  // Renders the wanted words with the small text height and white colour and compares the two
  // pictures whole. This proves which words are shown, not that the glyphs are right.
  static bool ShowsText(LPCWSTR text) {
    Surface expected;
    RenderPanelText(expected, Lengths.SmallText, 400, RGB(255, 255, 255), text);
    return SamePicture(StatusImages.Operator, expected);
  }
};

// Without an icon 12 characters still fit, while 13 are cut to the first 10 and three dots. With a
// connection icon behind the name there is less room: "Nine Char" fits, but "Fifteen Letters"
// keeps just its first word.
TEST_F(StatusBarTest, OperatorNamesAreTrimmedAndCutToTheRoomBeforeTheIcons) {
  struct Case {
    LPCWSTR name;
    bool iconFollows;
    LPCWSTR shown;
  };
  const Case cases[] = {
      {u"Fifteen Letters", false, u"Fifteen Le..."},
      {u"Fifteen Letters", true, u"Fifteen..."},
      {u"Twelve Chars", false, u"Twelve Chars"},
      {u"Nine Char", true, u"Nine Char"},
      {u"  Spaced Out \t", false, u"Spaced Out"},
      // Control characters read as blanks: a line break in a name from the network breaks nothing.
      {u"Line\r\nBreak\x07X", false, u"Line  Brea..."},
      {u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
       u"AAAAA"
       u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
       u"AAAAAAAA"
       u"AAAAAAA",
       false, u"AAAAAAAAAA..."},  // 200 characters
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SetText(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name", c.name);
    // A nonzero connection type puts its icon after the name, which shortens the room for the
    // text.
    StatusBar.ConnectionType = c.iconFollows ? 3 : 0;
    UpdateOperator();
    EXPECT_TRUE(ShowsText(c.shown)) << "case " << i;
    // The last of the five signal bars covers columns 17 to 19, so a name at 22 stands clear of
    // them.
    EXPECT_EQ(StatusBar.OperatorX, 22);
    EXPECT_EQ(StatusBar.OperatorIsName, 1);
  }
}

// With no name the text moves to the margin, as no signal bars stand before it. Status 0x10 is
// flight mode, shown as a picture and, where the theme lacks that picture, in words.
TEST_F(StatusBarTest, NoNameIsNoServiceAndFlightModeIsItsPictureOrItsWords) {
  DeleteValue(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name");
  UpdateOperator();
  EXPECT_TRUE(ShowsText(u"No Service"));
  EXPECT_EQ(StatusBar.OperatorX, 1) << "the margin: no bars";

  SetDword(HKEY_LOCAL_MACHINE, kPhone, u"Status", 0x10);
  UpdateOperator();
  Surface flight;
  ASSERT_TRUE(LoadPicture(flight, u"flight.png"));
  EXPECT_TRUE(SamePicture(StatusImages.Operator, flight));
  EXPECT_EQ(StatusBar.OperatorIsName, 0);
  {
    // Hidden only within this block; the update has to run while the file is out of reach.
    HiddenThemeFile hidden("flight.png");
    UpdateOperator();
    EXPECT_TRUE(ShowsText(u"Flight Mode"));
  }
  EXPECT_EQ(StatusBar.OperatorX, 1);
}

TEST_F(StatusBarTest, AnOperatorLogoIsTakenOnlyFromTheOperatorFolder) {
  CopiedFile logo(GfxFolder() / "smusic.png", GfxFolder() / "operator" / "Carrier.png");
  // The blanks around the name must be trimmed before it becomes a file name, or Carrier.png would
  // not be found.
  SetText(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name", u" Carrier ");
  UpdateOperator();
  Surface music;
  ASSERT_TRUE(LoadPicture(music, u"smusic.png"));
  EXPECT_TRUE(SamePicture(StatusImages.Operator, music)) << "gfx\\operator\\Carrier.png";
  // A name that would reach out of the folder is shown as text.
  SetText(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name", u"..\\smusic");
  // Joined to the operator folder, this name would lead to gfx\smusic.png, which exists. A name
  // used unchecked would therefore show the picture instead of the text.
  UpdateOperator();
  EXPECT_TRUE(ShowsText(u"..\\smusic"));
}

// The gauge from W - 18 at rows 5..11, (percent + 2) x 7 / 50 wide, in the colour of the level.
TEST_F(StatusBarTest, TheGaugeShowsTheLevelInItsColour) {
  struct Case {
    BYTE percent, source;
    COLORREF colour;
    int width;
    BYTE opacity;
  };
  // Widths by the formula: 21 % gives 23 x 7 / 50 = 3, 50 % gives 7, 100 % gives 14 and 0 % gives
  // 0. On battery the gauge turns red at 20 % and below; on external power it is green and drawn
  // at the full opacity of 32.
  const Case cases[] = {{21, 0, kGrey, 3, 29},   {20, 0, kRed, 3, 29},   {0, 0, kRed, 0, 29},
                        {100, 0, kGrey, 14, 29}, {50, 1, kGreen, 7, 32}, {100, 1, kGreen, 14, 32}};
  const int x = Layout.ScreenWidth - 18;
  for (const Case& c : cases) {
    UpdateBattery(c.percent, c.source);
    // The bar is blended over what the frame holds, so pixels of the previous case would spoil the
    // comparison.
    Display.Clear(0);
    DrawTopBar(32);
    // Walks the whole width of a full gauge, so a gauge that is too long fails as surely as one
    // too short: at 50 % columns 0 to 6 must have the colour and 7 to 13 must not.
    for (int i = 0; i < 14; ++i) {
      const bool gauge = i < c.width;
      EXPECT_EQ(Pixel(x + i, 8) == OverBlack(c.colour, c.opacity), gauge)
          << int(c.percent) << "% column " << i;
    }
  }
  // By the formula 255 would give 257 x 7 / 50 = 35 columns, beyond the right edge of the panel,
  // which is just 18 away.
  UpdateBattery(255, 0);
  Display.Clear(0);
  DrawTopBar(32);
  EXPECT_EQ(Pixel(x, 8), 0) << "a level above 100 is not drawn";
  // Leaves an ordinary level behind for the tests that follow.
  UpdateBattery(50, 0);
}

TEST_F(StatusBarTest, AFullBatteryOnExternalPowerIsANewSourceForTheScreenOffTimers) {
  ShowWindow(Program.LockWindow, SW_SHOW);
  SetForegroundWindow(Program.LockWindow);
  // Clears the activity tick first, so a nonzero tick afterwards means that this update started
  // the screen-off timers afresh.
  const auto rearmed = [](BYTE percent, BYTE source) {
    Timers.LastActivityTick = 0;
    UpdateBattery(percent, source);
    return Timers.LastActivityTick != 0;
  };
  // Starts from battery, so that the first call below is a true change of source.
  UpdateBattery(80, 0);
  EXPECT_TRUE(rearmed(100, 1));
  EXPECT_EQ(StatusBar.PowerSource, FULL_ON_AC);
  EXPECT_TRUE(OnExternalPower());
  // A full battery on external power is stored as source 2 while the caller reports 1, so the same
  // report made twice still counts as a change.
  EXPECT_TRUE(rearmed(100, 1)) << "2 then 1 is a change";
  EXPECT_TRUE(rearmed(99, 0));
  EXPECT_FALSE(rearmed(98, 0)) << "battery then battery is no change";
  ShowWindow(Program.LockWindow, SW_HIDE);
}

// Bar i at 1 + 4i, 3 wide, down to row 12; a filled one from row 10 - 2i, an empty stub from 11.
TEST_F(StatusBarTest, SignalBarsRiseLeftToRight) {
  // The bars are drawn only with an operator name; without one the text takes their place at the
  // margin.
  SetText(HKEY_LOCAL_MACHINE, kPhone, u"Current Operator Name", u"Net");
  UpdateOperator();
  for (BYTE bars : {BYTE(0), BYTE(3), BYTE(5)}) {
    StatusBar.SignalBars = bars;
    Display.Clear(0);
    DrawTopBar(32);
    for (int i = 0; i < 5; ++i) {
      // With 3 bars, bar 2 is filled from row 10 - 4 = 6, while bar 3 is a stub from row 11.
      const int top = i < bars ? 10 - 2 * i : 11;
      // Column 2 + 4i is the middle of bar i. Its top row lit and the row above it black fix the
      // height exactly.
      EXPECT_EQ(Pixel(2 + 4 * i, top), OverBlack(kGrey, 29)) << int(bars) << " bars, bar " << i;
      EXPECT_EQ(Pixel(2 + 4 * i, top - 1), 0) << int(bars) << " bars, bar " << i;
      EXPECT_EQ(Pixel(4 + 4 * i, 11), 0) << "the gap after bar " << i;
    }
  }
}

// From the battery frame's left edge leftwards: each icon (w + 1) further, in slot order.
TEST_F(StatusBarTest, StatusIconsStandRightToLeftInSlotOrder) {
  StatusBar.StatusIcons[SLOT_SOUND] = ICON_NORMAL;
  StatusBar.StatusIcons[SLOT_BLUETOOTH] = ICON_BLUETOOTH;
  StatusBar.StatusIcons[SLOT_WIFI] = ICON_WIFI;
  StatusBar.StatusIcons[SLOT_HEADSET] = ICON_WIRED_HEADSET;
  // Loads the music picture, whose width the positions below need.
  UpdateMusicRunning(1);
  Display.Clear(0);
  DrawTopBar(32);
  const int W = Layout.ScreenWidth;
  // From the battery frame at W - 21, the widths 18, 13, 21 and 17 each take one column more: 19 +
  // 14 + 22 + 18 = 73 leads to W - 94. The music picture stands directly left of that, without a
  // gap.
  const int left = W - 21 - 19 - 14 - 22 - 18 - StatusImages.MusicRunning.width;
  // Copied out before the frame is cleared, because the expected icons are drawn onto the same
  // frame.
  const std::vector<WORD> drawn = Region(left, 0, W - 21 - left, 16);
  Display.Clear(0);
  struct Placed {
    int x, sourceX, width;
  };
  // Each entry gives the place on the panel, the column in the system picture and the width; W -
  // 40, for example, is W - 21 - 19.
  const Placed icons[] = {{W - 40, 45, 18}, {W - 54, 89, 13}, {W - 76, 110, 21}, {W - 94, 152, 17}};
  for (const Placed& p : icons)
    Pictures.SystemPicture.DrawPart(Display, p.x, 0, p.width, 0, p.sourceX, 0, DRAW_OPACITY, 29);
  StatusImages.MusicRunning.DrawPart(Display, W - 94 - StatusImages.MusicRunning.width, 0, 0, 0, 0,
                                     0, DRAW_OPACITY, 29);
  EXPECT_EQ(drawn, Region(left, 0, W - 21 - left, 16));
  UpdateMusicRunning(0);
  EXPECT_EQ(StatusImages.MusicRunning.width, 0);
}

TEST_F(StatusBarTest, TheMiddleShowsTheMarkOrTheSmallClock) {
  const int middle = Layout.ScreenWidth / 2;
  Display.Clear(0);
  DrawTopBarCentre(32);
  // Kept for the second half of the test, where the small clock must differ from it.
  const std::vector<WORD> mark = Region(middle - 4, 0, 8, 16);
  Display.Clear(0);
  Pictures.SystemPicture.DrawPart(Display, middle - 4, 0, 8, 0, 132, 0, DRAW_OPACITY, 29);
  EXPECT_EQ(mark, Region(middle - 4, 0, 8, 16));

  // The state is set before UpdateTime2 and the draw, since it is the PIN screen that puts the
  // small clock in the middle.
  State.ScreenState = SCREEN_PIN;
  UpdateTime2();
  // With an empty clock picture the middle would merely be blank, and the comparison below would
  // pass without a clock.
  ASSERT_GT(ClockImages.SmallClock.width, 0);
  Display.Clear(0);
  DrawTopBarCentre(32);
  EXPECT_NE(Region(middle - 4, 0, 8, 16), mark) << "the small clock in the PIN keypad's bar";
  State.ScreenState = SCREEN_LOCK;
}

TEST_F(StatusBarTest, StartUpReadsTheStatusValues) {
  // With no wired headset reported, the headset slot has to take its icon from the Bluetooth
  // value.
  SetDword(HKEY_LOCAL_MACHINE, kHardware, u"Bluetooth", 0x11);  // on, with a headset
  SetDword(HKEY_LOCAL_MACHINE, kHardware, u"Headset", 0);
  SetDword(HKEY_LOCAL_MACHINE, kHardware, u"Wifi", 2);
  SetDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count", 2);
  // 0x24 has bits 2 and 5 set; the type is the number of the highest one plus one, 5 + 1 = 6.
  SetDword(HKEY_LOCAL_MACHINE, kPhone, u"Cellular System Connected", 0x24);
  SetDword(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode", 1);
  UpdateStatusIcons();
  EXPECT_EQ(StatusBar.StatusIcons[SLOT_SOUND], ICON_VIBRATE);
  EXPECT_EQ(StatusBar.StatusIcons[SLOT_BLUETOOTH], ICON_BLUETOOTH);
  EXPECT_EQ(StatusBar.StatusIcons[SLOT_WIFI], ICON_WIFI);
  EXPECT_EQ(StatusBar.StatusIcons[SLOT_HEADSET], ICON_BT_HEADSET);
  EXPECT_EQ(StatusBar.StatusIcons[SLOT_CONNECTIONS], ICON_CONNECTIONS);
  EXPECT_EQ(StatusBar.ConnectionType, 6) << "the highest bit of 0x24";
  for (const auto& [mode, icon] : {std::pair{0u, ICON_NORMAL}, std::pair{4u, ICON_SILENT}}) {
    SetDword(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode", mode);
    EXPECT_EQ(ReadSoundProfile(), icon) << mode;
  }
  DeleteValue(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode");
  EXPECT_EQ(ReadSoundProfile(), ICON_NORMAL) << "a missing Mode is the normal profile";
  // These values outlive the test in the registry and would reach the next one that reads the
  // status.
  for (LPCWSTR name : {u"Bluetooth", u"Headset", u"Wifi"})
    DeleteValue(HKEY_LOCAL_MACHINE, kHardware, name);
  DeleteValue(HKEY_LOCAL_MACHINE, kPhone, u"Cellular System Connected");
}

TEST_F(StatusBarTest, TheLargeBatteryFillsWhileChargingAndFadesOutAfter) {
  Settings.ShowBattery = 1;
  UpdateBattery(50, 1);
  ASSERT_TRUE(ChargingScreenShown());
  // A reference, so the checks below see the fields change from frame to frame without reading
  // them anew.
  const LargeBattery& b = StatusBar.Battery;
  EXPECT_EQ(b.FillWidth, StatusImages.BatteryMiddle.width);
  EXPECT_EQ(Layout.ChargingX, (Layout.ScreenWidth - StatusImages.BatteryLeft.width -
                               StatusImages.BatteryMiddle.width - StatusImages.BatteryRight.width) /
                                  2);
  for (int frame = 0; frame < 40; ++frame) {
    DrawChargingScreen(32);
    // The fill grows from frame to frame but is held to the part the level stands for, here 50 %
    // of FillWidth.
    EXPECT_LE(b.FillLength, b.FillWidth / 2.0) << "at 50 % the fill restarts at half the width";
    Sleep(5);
  }
  EXPECT_EQ(b.Fade, 32);
  UpdateBattery(50, 0);
  // Once the charger is gone the fade drops by 8 a frame: 32, 24, 16, 8. The fourth frame reaches
  // 0, and the pictures are released with it.
  for (BYTE fade : {24, 16, 8}) {
    DrawChargingScreen(32);
    EXPECT_EQ(b.Fade, fade);
  }
  DrawChargingScreen(32);
  EXPECT_FALSE(ChargingScreenShown()) << "faded out and released";
  EXPECT_EQ(StatusImages.BatteryMiddle.width, 0);

  // A level from outside of more than 100 never draws a fill longer than the battery.
  UpdateBattery(255, 1);
  // Several frames, because the fill has to grow before an excessive level could carry it past the
  // end.
  for (int frame = 0; frame < 20; ++frame) {
    DrawChargingScreen(32);
    EXPECT_LE(b.FillLength, b.FillWidth);
  }
  UpdateBattery(50, 0);
  Settings.ShowBattery = 0;
  // The update back to battery only begins the fade, so the pictures are released here directly.
  ReleaseBatteryImages();
}

TEST_F(StatusBarTest, TheSingleImageFormShowsTheLevelInTens) {
  // Two different pictures serve as the 0 % and the 50 % image, so the comparison tells which of
  // them was chosen.
  CopiedFile zero(GfxFolder() / "smusic.png", GfxFolder() / "battery0.png");
  CopiedFile fifty(GfxFolder() / "flight.png", GfxFolder() / "battery50.png");
  Settings.ShowBattery = 1;
  // 57 is rounded down to the ten below it, which selects battery50.png.
  UpdateBattery(57, 1);
  Surface flight;
  ASSERT_TRUE(LoadPicture(flight, u"flight.png"));
  EXPECT_TRUE(SamePicture(StatusImages.BatterySingle, flight)) << "battery50.png";
  // The single image has no growing fill, so its width stays 0 and the left, middle and right
  // pieces are not needed.
  EXPECT_EQ(StatusBar.Battery.FillWidth, 0);
  EXPECT_EQ(StatusImages.BatteryMiddle.width, 0) << "the pieces are released";
  UpdateBattery(50, 0);
  Settings.ShowBattery = 0;
  ReleaseBatteryImages();
}

}  // namespace
}  // namespace lockscreen_test
