// The fixed positions of the lock screen on the device profiles.
#include "lockscreen/drawing/layout.h"

#include <gtest/gtest.h>

#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/drawing/slider.h"

namespace {

using drawing_test::ResetProgram;

// Compares computed screen positions with hand-worked pixel values, first for whole device
// profiles and then for single settings and sizes. ResetProgram already leaves a computed layout,
// so the profile test reads it directly. Tests that then change settings, sizes, screen state or
// display angle must call the matching layout function again before reading Layout. The screen
// sides carry over between CalcLayout calls, which makes the order of calls matter in the rotation
// test.
struct Profile {
  int w, h;
  BYTE shift;
  int bandTop, rowTop, trackLeft, leftEnd, rightEnd, middle, knobTop, iconTop, firstIcon;
};

TEST(CalcLayout, SliderAndIconsOnEachProfile) {
  // Theme pictures at shift s: track 202 x 44, knob 48 x 40, icons 28 x 28, all shifted.
  const Profile profiles[] = {
      {240, 320, 0, 260, 268, 19, 20, 172, 96, 270, 232, 210},
      {480, 640, 1, 520, 536, 38, 40, 344, 192, 540, 464, 420},
      {480, 800, 1, 680, 696, 38, 40, 344, 192, 700, 624, 420},
      {800, 480, 1, 360, 376, 198, 200, 504, 352, 380, 304, 740},
  };
  for (const Profile& p : profiles) {
    SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h));
    ResetProgram(p.w, p.h, p.shift);
    EXPECT_EQ(Layout.SliderBandTop, p.bandTop);
    EXPECT_EQ(Layout.SliderRowTop, p.rowTop);
    EXPECT_EQ(Layout.TrackLeft, p.trackLeft);
    EXPECT_EQ(Layout.KnobLeftEnd, p.leftEnd);
    EXPECT_EQ(Layout.KnobRightEnd, p.rightEnd);
    EXPECT_EQ(Layout.KnobRightEnd - Layout.KnobLeftEnd, 152 << p.shift);
    EXPECT_EQ(Layout.KnobMiddle, p.middle);
    EXPECT_EQ(Layout.KnobTop, p.knobTop);
    EXPECT_EQ(Slider.KnobX, p.leftEnd);
    EXPECT_EQ(Layout.IconRowTop, p.iconTop);
    EXPECT_EQ(Layout.IconRowBottom, p.iconTop + (42 << p.shift));
    EXPECT_EQ(Layout.FirstIconX, p.firstIcon);
    EXPECT_EQ(Layout.BottomTextY, p.h - (13 << p.shift));
    // Integer division drops the fraction: 336 / 10 gives 33 at shift 0, and 672 / 10 gives 67 at
    // shift 1.
    EXPECT_EQ(NoticeIconStep(), (28 << p.shift) * 12 / 10);
  }
}

TEST(CalcLayout, LabelAnchors) {
  ResetProgram(240, 320, 0);
  // r = (202 - 48) / 2 = 77
  EXPECT_EQ(Layout.LeftLabelX, 19 + 38);
  EXPECT_EQ(Layout.RightLabelPairX, 240 - 38 - 19);
  EXPECT_EQ(Layout.RightLabelSingleX, 19 + 48 + 77);
  EXPECT_EQ(Layout.LabelCentreY, 268 + 22);
}

TEST(CalcLayout, KnobStartsInTheMiddleWithSliderPosition) {
  ResetProgram(480, 800, 1);
  Settings.SliderPosition = 1;
  // The knob's resting place is set during the layout pass, so the changed setting shows only
  // after this call.
  CalcLayout();
  EXPECT_EQ(Slider.KnobX, Layout.KnobMiddle);
}

TEST(CalcLayout, ShutdownSliderSitsUnderTheTopBar) {
  ResetProgram(480, 800, 1);
  State.ScreenState = SCREEN_SHUTDOWN;
  CalcLayout();
  // Gives 58, where the same profile otherwise has its slider row at 696.
  EXPECT_EQ(Layout.SliderRowTop, 32 + 26);
}

TEST(CalcLayout, TurnBetweenPortraitAndLandscapeSwapsTheSides) {
  ResetProgram(480, 800, 1);
  // Angles are the Windows display orientation values: 1 is 90 degrees, 2 is 180 and 4 is 270.
  drawing_test::g_displayAngle = 1;
  CalcLayout();
  EXPECT_EQ(Layout.ScreenWidth, 800);
  EXPECT_EQ(Layout.ScreenHeight, 480);
  EXPECT_EQ(Layout.KnobLeftEnd, 200);
  EXPECT_EQ(Layout.SliderBandTop, 360);
  // The sides are already 800 x 480 from the previous call; swapping for each new angle, rather
  // than only between portrait and landscape, would wrongly turn them back.
  drawing_test::g_displayAngle = 4;  // landscape the other way: no swap
  CalcLayout();
  EXPECT_EQ(Layout.ScreenWidth, 800);
  drawing_test::g_displayAngle = 2;
  CalcLayout();
  EXPECT_EQ(Layout.ScreenWidth, 480);
  EXPECT_EQ(Layout.ScreenHeight, 800);
}

TEST(CalcLayout, IgnoreScreenRotationKeepsTheSides) {
  ResetProgram(480, 800, 1);
  Settings.IgnoreScreenRotation = 1;
  drawing_test::g_displayAngle = 1;
  CalcLayout();
  EXPECT_EQ(Layout.ScreenWidth, 480);
  EXPECT_EQ(Layout.ScreenHeight, 800);
  // 40 is the portrait position; a swapped layout would give 200.
  EXPECT_EQ(Layout.KnobLeftEnd, 40);
}

TEST(CalcLayout, PromptBoxNeverReachesIntoTheSlider) {
  ResetProgram(240, 320, 0);
  Sizes.promptBoxWidth = 224;
  Sizes.promptBoxHeight = 120;
  CalcLayout();
  EXPECT_EQ(Layout.PromptBoxX, 8);
  EXPECT_EQ(Layout.PromptBoxY, 100);  // centred: (320 - 120) / 2
  Sizes.promptBoxHeight = 240;        // centred, its bottom would reach 280
  CalcLayout();
  // The slider row starts at 268, so the box moves up from its centred 40 to 28 and its bottom
  // just touches the row.
  EXPECT_EQ(Layout.PromptBoxY, 268 - 240);
}

TEST(CalcLayout, IconRowWithoutIconPictureLiesAtTheBottom) {
  ResetProgram(240, 320, 0);
  Sizes.iconHeight = 0;
  CalcLayout();
  EXPECT_EQ(Layout.IconRowTop, 320);
  // Sliding up puts the row 36 lower than usual, at 268 instead of 232.
  Settings.SlideUpUnlock = 1;
  Sizes.iconHeight = 28;
  CalcLayout();
  EXPECT_EQ(Layout.IconRowTop, 320 - 60 - 28 + 36);
}

TEST(LayoutDateX, FollowsAlignClock) {
  ResetProgram(480, 800, 1);
  Sizes.dateWidth = 200;
  Sizes.alarmTextWidth = 100;
  // Left margin 12, centred (480 - 200) / 2 = 140, and right 480 - 200 - 12 = 268, in the order of
  // AlignClock 0, 1, 2.
  const int dates[] = {12, 140, 268};
  // The alarm text gives up an extra 22 of width in the centred and right cases, which puts it at
  // 176 and 340.
  const int alarms[] = {12, (480 - 6 - 22 - 100) / 2, 480 - 18 - 22 - 100};
  for (BYTE align = 0; align < 3; ++align) {
    Settings.AlignClock = align;
    LayoutDateX();
    LayoutAlarmX();
    EXPECT_EQ(Layout.DateX, dates[align]);
    EXPECT_EQ(Layout.AlarmX, alarms[align]);
  }
}

TEST(LayoutTopBar, CurtainFollowsTheBlocks) {
  ResetProgram(480, 800, 1);
  Sizes.clockHeight = 100;
  Sizes.dateHeight = 30;
  CalcLayout();
  LayoutTopBar();
  // date top 100 + 56; block starts 6 below the date; no rows: end = start - c (6)
  EXPECT_EQ(Layout.DateTop, 156);
  EXPECT_EQ(Layout.AppointmentTop, 156 + 30 + 6);
  // Without rows the block ends above its own start, at 186 against 192, so the curtain comes to
  // 186 + 4 - 32 - 6 = 152.
  EXPECT_EQ(Layout.AppointmentBottom, Layout.AppointmentTop - 6);
  EXPECT_EQ(Layout.CurtainHeight, Layout.AppointmentBottom + 4 - 32 - 6);
  State.CallBlockMode = 1;
  Sizes.callBlockLineHeight = 20;
  LayoutTopBar();
  // Call block mode adds two lines of 20 and its spacing, so the curtain grows from 152 to 200
  // while the appointment block stays put.
  EXPECT_EQ(Layout.CurtainHeight, Layout.AppointmentBottom + 8 - 6 + 4 + 40 - 32);
}

}  // namespace
