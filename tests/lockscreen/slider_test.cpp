// The knob's motion and the actions at the ends of its track.
#include "lockscreen/drawing/slider.h"

#include <gtest/gtest.h>

#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "platform/window/input.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/timers.h"

namespace {

using drawing_test::CallCount;
using drawing_test::g_calls;
using drawing_test::ResetProgram;

// Calls the knob's functions directly, without a window, and checks the shared Slider, Input and
// Timers values they leave behind. The drawing fakes record the calls that reach the rest of the
// program as text, which CallCount counts. MoveKnob sets a position and runs the action at an end;
// StepKnob and InertiaStep move the knob on by one tick. The latch and the guard set at an end
// outlast the move, so each test, and each row of the table of ends, starts from ResetProgram.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgram(240, 320, 0); }
};

TEST_F(SliderTest, MovesFreelyBetweenTheEnds) {
  MoveKnob(100);
  EXPECT_EQ(Slider.KnobX, 100);
  EXPECT_EQ(drawing_test::g_presents, 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SliderTest, RightEndUnlocksOnce) {
  // 500 lies beyond the 240-pixel screen, so the knob must stop at its right end. The latch set
  // there keeps the following step from springing back.
  MoveKnob(500);
  EXPECT_EQ(Slider.KnobX, Layout.KnobRightEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(Input.KnobLatched, 1);
  StepKnob();  // a latched knob stays where it is
  EXPECT_EQ(Slider.KnobX, Layout.KnobRightEnd);
}

TEST_F(SliderTest, LeftEndIsTheRestWithoutSliderPosition) {
  // Without SliderPosition the left end is where the knob rests, so reaching it must trigger
  // nothing.
  MoveKnob(0);
  EXPECT_EQ(Slider.KnobX, Layout.KnobLeftEnd);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SliderTest, LeftEndTogglesTheRingModeOnceWithSlide2Ring) {
  Settings.SliderPosition = 1;
  Settings.Slide2Ring = 1;
  // The layout is worked out again after the settings change and before an end's position is read
  // from it.
  CalcLayout();
  Input.HeldKey = VK_LEFT;
  MoveKnob(Layout.KnobLeftEnd - 5);
  EXPECT_EQ(CallCount("ChangeVibrate"), 1);
  EXPECT_EQ(Timers.EndActionGuard, 1);
  // The held key is dropped at the end, so it cannot go on driving the knob.
  EXPECT_EQ(Input.HeldKey, 0);
  StepKnob();  // the guard holds the knob until timer 1055
  EXPECT_EQ(Slider.KnobX, Layout.KnobLeftEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
}

TEST_F(SliderTest, LeftEndWithSliderPositionUnlocksWhenNotRinging) {
  Settings.SliderPosition = 1;
  CalcLayout();
  MoveKnob(Layout.KnobLeftEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
}

TEST_F(SliderTest, EndsOfTheSpecialScreens) {
  struct Case {
    const char* name;
    ScreenStateValue state;
    BYTE callKind, slide2Answer, slide2End, sliderPosition, callBlock, twoWay;
    // Only the sign counts: -1 moves the knob to 0 and 1 moves it to 1000, both past the ends of
    // the track.
    int x;
    const char* call;
  };
  // The same screen can act at either end depending on the settings: shutdown confirms on the left
  // with SliderPosition and on the right without it.
  const Case cases[] = {
      {"outgoing left unlocks (through the PIN test)", SCREEN_OUTGOING_CALL, 4, 0, 0, 0, 0, 0, -1,
       "RequestUnlock 0"},
      {"outgoing right ends the call", SCREEN_OUTGOING_CALL, 4, 0, 0, 0, 0, 0, 1,
       "PostToService WM_EndCall 0"},
      {"answer slider right answers", SCREEN_INCOMING_CALL, 1, 1, 0, 0, 0, 0, 1, "SetOffLCD 0 0"},
      {"shutdown left confirms", SCREEN_SHUTDOWN, 0, 0, 0, 1, 0, 0, -1, "ConfirmShutDown"},
      {"shutdown right confirms", SCREEN_SHUTDOWN, 0, 0, 0, 0, 0, 0, 1, "ConfirmShutDown"},
      {"reminder left snoozes", SCREEN_REMINDER, 0, 0, 0, 0, 0, 1, -1, "SnoozeNotification"},
      {"prompt left views", SCREEN_MESSAGE, 0, 0, 0, 0, 0, 1, -1, "RequestUnlock 0"},
      {"prompt right dismisses", SCREEN_MESSAGE, 0, 0, 0, 0, 0, 1, 1, "DismissNotification"},
      {"in-call lock right ends the call", SCREEN_LOCK, 0, 0, 0, 1, 2, 0, 1,
       "PostToService WM_EndCall 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgram(240, 320, 0);
    State.ScreenState = c.state;
    State.LastCallKind = c.callKind;
    Settings.Slide2Answer = c.slide2Answer;
    Settings.Slide2End = c.slide2End;
    Settings.SliderPosition = c.sliderPosition;
    State.CallBlockMode = c.callBlock;
    Slider.TwoWaySlider = c.twoWay;
    MoveKnob(c.x < 0 ? 0 : 1000);
    // Checks that the named call came exactly once; other calls made on the way are not looked at.
    EXPECT_EQ(CallCount(c.call), 1);
  }
}

TEST_F(SliderTest, StaleCallKindDoesNotTurnTheLockScreenIntoACallScreen) {
  State.LastCallKind = 4;  // the call ended behind the volume control
  MoveKnob(1000);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(CallCount("PostToService WM_EndCall 0"), 0);
}

TEST_F(SliderTest, AnsweringLatchesTheKnobAtItsRest) {
  State.ScreenState = SCREEN_INCOMING_CALL;
  State.LastCallKind = 1;
  Settings.Slide2Answer = 1;
  MoveKnob(1000);
  EXPECT_EQ(Slider.KnobX, Layout.KnobRightEnd);
  EXPECT_EQ(Input.KnobLatched, 1);
  EXPECT_EQ(Slider.AnswerStarted, 1);
  EXPECT_EQ(Timers.RepeatCounter, 10);
  EXPECT_EQ(Slider.LabelSweepPos, kSweepPastEnd);
}

TEST_F(SliderTest, HeldKeyStepsAndSpringBackNeverOvershoots) {
  // A held key moves the knob 24 pixels a step, from 20 to 44 and back. Key and grab are both
  // cleared before the spring-back is tried.
  Input.KnobGrabbed = 1;
  Input.HeldKey = VK_RIGHT;
  StepKnob();
  EXPECT_EQ(Slider.KnobX, 20 + 24);
  Input.HeldKey = VK_LEFT;
  StepKnob();
  EXPECT_EQ(Slider.KnobX, 20);
  Input.KnobGrabbed = 0;
  Input.HeldKey = 0;
  Slider.KnobX = 100;
  // The spring-back takes 32 pixels a step: 100, 68, 36, and then 4 would lie past the rest at 20,
  // so it stops there and stays.
  const int expected[] = {68, 36, 20, 20};
  for (int x : expected) {
    StepKnob();
    EXPECT_EQ(Slider.KnobX, x);
  }
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
}

TEST_F(SliderTest, SpringBackGoesToTheMiddleWithSliderPosition) {
  Settings.SliderPosition = 1;
  CalcLayout();
  // One pixel short of the end, so no end action latches the knob. Ten steps of 32 cover 320
  // pixels, more than the screen's width, so it must have arrived.
  Slider.KnobX = Layout.KnobRightEnd - 1;
  for (int i = 0; i < 10; ++i) StepKnob();
  EXPECT_EQ(Slider.KnobX, Layout.KnobMiddle);
}

TEST_F(SliderTest, InertiaStepsDecayAndThenStop) {
  Settings.SliderInertia = 1;
  Slider.KnobX = 100;
  // The distance is negative for a flick to the right, so the step is subtracted: 100 - (-30) =
  // 130. Each step then leaves 0.6 of the distance, and -18 gives 130 + 18 = 148.
  Input.InertiaD = -30;  // a flick to the right: 30 pixels in 100 ms
  Input.InertiaT = 100;
  InertiaStep();  // trunc(1 x 100 x -30 / 100) = -30
  EXPECT_EQ(Slider.KnobX, 130);
  EXPECT_DOUBLE_EQ(Input.InertiaD, -18);
  InertiaStep();
  EXPECT_EQ(Slider.KnobX, 148);
  // Once the step truncates to 0 the accumulators clear and the spring-back takes over.
  Input.InertiaD = -0.5;
  InertiaStep();
  EXPECT_EQ(Input.InertiaD, 0);
  EXPECT_EQ(Input.InertiaT, 0u);
  StepKnob();
  EXPECT_EQ(Slider.KnobX, 148 - 32);
}

TEST_F(SliderTest, InertiaDoesNotMoveAGuardedKnob) {
  // Unguarded, this flick would move the knob by 5 x 100 x 10 / 50 = 100 pixels. Under the guard
  // it stays put, but the distance still decays from -10 to -6, so the flick dies away meanwhile.
  Settings.SliderInertia = 5;
  Timers.EndActionGuard = 1;
  Slider.KnobX = 100;
  Input.InertiaD = -10;
  Input.InertiaT = 50;
  InertiaStep();
  EXPECT_EQ(Slider.KnobX, 100);
  EXPECT_DOUBLE_EQ(Input.InertiaD, -6);
}

TEST_F(SliderTest, LabelFadesOutOverSixteenPixels) {
  const struct {
    int distance;
    BYTE opacity;
  } cases[] = {{0, 32}, {1, 30}, {7, 18}, {15, 2}, {16, 0}, {40, 0}};
  // Opacity is 32 less 2 for each pixel: 7 pixels give 32 - 14 = 18. From 16 pixels on it stays at
  // 0, and only then does the sweep go back to its start.
  for (const auto& c : cases) {
    Slider.KnobX = Layout.KnobLeftEnd + c.distance;
    Slider.LabelSweepPos = 448;
    UpdateLabelAlpha();
    EXPECT_EQ(Slider.LabelOpacity, c.opacity) << c.distance;
    EXPECT_EQ(Slider.LabelSweepPos, c.opacity == 0 ? 0 : 448);
  }
}

TEST_F(SliderTest, LabelFadeCountsScreenPixelsAtShiftOne) {
  ResetProgram(480, 800, 1);
  // The distance is halved with the fraction dropped, so 31 pixels count as 15 and leave an
  // opacity of 32 - 30 = 2.
  Slider.KnobX = Layout.KnobLeftEnd + 31;  // 15 units
  UpdateLabelAlpha();
  EXPECT_EQ(Slider.LabelOpacity, 2);
  Slider.KnobX = Layout.KnobLeftEnd + 32;
  UpdateLabelAlpha();
  EXPECT_EQ(Slider.LabelOpacity, 0);
}

TEST_F(SliderTest, CallLabelRestsInTheMiddleForAnOutgoingCall) {
  State.LastCallKind = 4;
  // For call kind 4 the fade is measured from the middle of the track, so the left end, where the
  // lock screen's label is at its brightest, shows none.
  Slider.KnobX = Layout.KnobMiddle;
  UpdateCallLabelAlpha();
  EXPECT_EQ(Slider.LabelOpacity, 32);
  Slider.KnobX = Layout.KnobLeftEnd;
  UpdateCallLabelAlpha();
  EXPECT_EQ(Slider.LabelOpacity, 0);
}

}  // namespace
