// Frame composition: which screens draw, the prompt's zoom-out, the resolution check.
#include "lockscreen/drawing/frame.h"

#include <gtest/gtest.h>

#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/show_unlock.h"

namespace {

using drawing_test::CallCount;
using drawing_test::ResetProgram;

// Each resolution accepts two neighbouring widths, 222 or 223 at shift 0 and 445 or 446 at shift
// 1. The 223 that passes at shift 0 fails at shift 1, so a picture made for the other resolution
// is refused.
TEST(SystemPicture, WidthMustFitTheResolution) {
  const struct {
    LONG width;
    BYTE shift;
    bool fits;
  } cases[] = {{222, 0, true}, {223, 0, true}, {224, 0, false}, {221, 0, false},
               {445, 1, true}, {446, 1, true}, {223, 1, false}, {0, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SystemPictureWidthFits(c.width, c.shift), c.fits) << c.width << " " << int(c.shift);
  }
}

TEST(DrawScreen, DrawsAndPresentsByState) {
  const struct {
    ScreenStateValue state;
    int presents;
  } cases[] = {{SCREEN_LOCK, 1},          {SCREEN_INCOMING_CALL, 1}, {SCREEN_PIN, 1},
               {SCREEN_REMINDER, 1},      {SCREEN_SHUTDOWN, 1},      {ScreenStateValue(5), 0},
               {ScreenStateValue(15), 0}, {ScreenStateValue(20), 0}};
  // Presents add up over calls, so each state starts from a fresh ResetProgram and the expected
  // count is that of a single DrawScreen.
  for (const auto& c : cases) {
    ResetProgram(240, 320, 0);
    State.ScreenState = c.state;
    DrawScreen(32, 32);
    EXPECT_EQ(drawing_test::g_presents, c.presents) << int(c.state);
  }
}

TEST(DrawScreen, NothingWhileARelockIsPendingOrTheDisplayIsSuspended) {
  ResetProgram(240, 320, 0);
  Unlocking.RelockPending = 1;
  EXPECT_EQ(DrawScreen(32, 32), 0);
  // The first condition is cleared before the second is set, so each one alone has to stop the
  // drawing.
  Unlocking.RelockPending = 0;
  Display.suspended = true;
  EXPECT_EQ(DrawScreen(32, 32), 0);
  EXPECT_EQ(drawing_test::g_presents, 0);
}

// LabelFade climbs by 4 with each DrawScreen call, from 0 to 4, 8 and 12.
TEST(DrawScreen, KnobAndLabelsFadeInAfterALabelChange) {
  ResetProgram(240, 320, 0);
  Slider.LabelFade = 0;
  const BYTE expected[] = {4, 8, 12};
  for (BYTE fade : expected) {
    DrawScreen(32, 32);
    EXPECT_EQ(Slider.LabelFade, fade);
  }
  // From 30 there is room for only 2 more, so the frame has to land on 32 and not run past it.
  Frame.ClockFade = 30;
  DrawScreen(32, 32);
  EXPECT_EQ(Frame.ClockFade, 32);
}

TEST(DrawPrompt, ShrinksInSixStepsThenReleasesAndResetsLockMode) {
  ResetProgram(240, 320, 0);
  Frame.PromptZoom = 32;
  State.ScreenState = SCREEN_LOCK;
  // Each call takes off 6 until 8 is left; the next would leave 2, but the zoom drops straight to
  // 0.
  const BYTE expected[] = {26, 20, 14, 8, 0};
  for (BYTE z : expected) {
    DrawPrompt(32);
    EXPECT_EQ(Frame.PromptZoom, z);
  }
  EXPECT_EQ(CallCount("ReleasePromptPictures"), 1);
  EXPECT_EQ(CallCount("SetLockMode 0"), 1);
  DrawPrompt(32);  // gone: nothing more
  EXPECT_EQ(CallCount("SetLockMode 0"), 1);
}

TEST(DrawPrompt, GrowsToFullWhileThePromptIsUp) {
  ResetProgram(240, 320, 0);
  State.ScreenState = SCREEN_MESSAGE;
  Frame.PromptZoom = 0;
  // Growth is 6 a call with 32 as the ceiling: 30 + 6 would be 36, so it stops at 32 and stays
  // there.
  const BYTE expected[] = {6, 12, 18, 24, 30, 32, 32};
  for (BYTE z : expected) {
    DrawPrompt(32);
    EXPECT_EQ(Frame.PromptZoom, z);
  }
}

TEST(DrawLastCallBlock, EndsOnceItsOpacityFallsBelowZero) {
  ResetProgram(240, 320, 0);
  State.CallBlockMode = 1;
  Frame.LastCallOpacity = 32;
  Frame.LastCallFadeStep = 0;
  DrawLastCallBlock(32);
  EXPECT_EQ(State.CallBlockMode, 1);  // it stays until timer 1035 starts the fade
  Frame.LastCallFadeStep = 2;
  // Sixteen calls at 2 each bring 32 down to exactly 0. The block still counts as shown at 0; the
  // seventeenth call would go below zero, and that one ends it and releases its pictures.
  for (int i = 0; i < 16; ++i) DrawLastCallBlock(32);
  EXPECT_EQ(Frame.LastCallOpacity, 0);
  EXPECT_EQ(State.CallBlockMode, 1);
  DrawLastCallBlock(32);
  EXPECT_EQ(State.CallBlockMode, 0);
  EXPECT_EQ(CallCount("ReleaseLastCallPictures"), 1);
}

TEST(DrawCallScreen, SweepRunsUntilTheKnobLatches) {
  ResetProgram(240, 320, 0);
  State.ScreenState = SCREEN_INCOMING_CALL;
  State.LastCallKind = 1;
  Settings.Slide2Answer = 1;
  // One sweep step is 112, so this start puts the first frame exactly on 3248, which still belongs
  // to the sweep; only the frame after it wraps to 0.
  Slider.LabelSweepPos = 3248 - 112;
  DrawScreen(32, 32);
  EXPECT_EQ(Slider.LabelSweepPos, 3248);
  DrawScreen(32, 32);
  EXPECT_EQ(Slider.LabelSweepPos, 0);  // past the end the next sweep starts
  // A latched knob freezes the sweep position but not the drawing: all three calls present.
  Input.KnobLatched = 1;
  Slider.LabelSweepPos = kSweepPastEnd;
  DrawScreen(32, 32);
  EXPECT_EQ(Slider.LabelSweepPos, kSweepPastEnd);
  EXPECT_EQ(drawing_test::g_presents, 3);
}

TEST(ThemeImages, FortyFourInTheirCheckingOrder) {
  EXPECT_EQ(std::u16string(ThemeCoreImages[0]), u"topbar.png");
  EXPECT_EQ(std::u16string(ThemeCoreImages[1]), u"system.png");
  // The last name is reached through the count, so a name appended with the count raised fails
  // here.
  EXPECT_EQ(std::u16string(ThemeCoreImages[kThemeCoreImageCount - 1]), u"pbutton.png");
}

}  // namespace
