// The knob's motion and the actions at the ends of its track.
#include "lockscreen/drawing/slider.h"

#include <gtest/gtest.h>

#include "lockscreen/program/globals.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "platform/window/input.h"
#include "tests/lockscreen/drawing_fakes.h"

namespace {

using drawing_test::CallCount;
using drawing_test::g_calls;
using drawing_test::ResetProgram;

class Slider : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgram(240, 320, 0); }
};

TEST_F(Slider, MovesFreelyBetweenTheEnds) {
  MoveKnob(100);
  EXPECT_EQ(KnobX, 100);
  EXPECT_EQ(drawing_test::g_presents, 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Slider, RightEndUnlocksOnce) {
  MoveKnob(500);
  EXPECT_EQ(KnobX, KnobRightEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(KnobLatched, 1);
  StepKnob();  // a latched knob stays where it is
  EXPECT_EQ(KnobX, KnobRightEnd);
}

TEST_F(Slider, LeftEndIsTheRestWithoutSliderPosition) {
  MoveKnob(0);
  EXPECT_EQ(KnobX, KnobLeftEnd);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Slider, LeftEndTogglesTheRingModeOnceWithSlide2Ring) {
  SliderPosition = 1;
  Slide2Ring = 1;
  CalcLayout();
  HeldKey = VK_LEFT;
  MoveKnob(KnobLeftEnd - 5);
  EXPECT_EQ(CallCount("ChangeVibrate"), 1);
  EXPECT_EQ(EndActionGuard, 1);
  EXPECT_EQ(HeldKey, 0);
  StepKnob();  // the guard holds the knob until timer 1055
  EXPECT_EQ(KnobX, KnobLeftEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
}

TEST_F(Slider, LeftEndWithSliderPositionUnlocksWhenNotRinging) {
  SliderPosition = 1;
  CalcLayout();
  MoveKnob(KnobLeftEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
}

TEST_F(Slider, EndsOfTheSpecialScreens) {
  struct Case {
    const char* name;
    BYTE state, callKind, slide2Answer, slide2End, sliderPosition, callBlock, twoWay;
    int x;
    const char* call;
  };
  const Case cases[] = {
      {"outgoing left unlocks (through the PIN test)", 2, 4, 0, 0, 0, 0, 0, -1, "RequestUnlock 0"},
      {"outgoing right ends the call", 2, 4, 0, 0, 0, 0, 0, 1, "PostToService 93 0"},
      {"answer slider right answers", 1, 1, 1, 0, 0, 0, 0, 1, "SetOffLCD 0 0"},
      {"shutdown left confirms", 13, 0, 0, 0, 1, 0, 0, -1, "ConfirmShutDown"},
      {"shutdown right confirms", 13, 0, 0, 0, 0, 0, 0, 1, "ConfirmShutDown"},
      {"reminder left snoozes", 11, 0, 0, 0, 0, 0, 1, -1, "SnoozeNotification"},
      {"prompt left views", 12, 0, 0, 0, 0, 0, 1, -1, "RequestUnlock 0"},
      {"prompt right dismisses", 12, 0, 0, 0, 0, 0, 1, 1, "DismissNotification"},
      {"in-call lock right ends the call", 0, 0, 0, 0, 1, 2, 0, 1, "PostToService 93 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgram(240, 320, 0);
    ScreenState = c.state;
    LastCallKind = c.callKind;
    Slide2Answer = c.slide2Answer;
    Slide2End = c.slide2End;
    SliderPosition = c.sliderPosition;
    CallBlockMode = c.callBlock;
    TwoWaySlider = c.twoWay;
    MoveKnob(c.x < 0 ? 0 : 1000);
    EXPECT_EQ(CallCount(c.call), 1);
  }
}

TEST_F(Slider, StaleCallKindDoesNotTurnTheLockScreenIntoACallScreen) {
  LastCallKind = 4;  // the call ended behind the volume control
  MoveKnob(1000);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(CallCount("PostToService 93 0"), 0);
}

TEST_F(Slider, AnsweringLatchesTheKnobAtItsRest) {
  ScreenState = 1;
  LastCallKind = 1;
  Slide2Answer = 1;
  MoveKnob(1000);
  EXPECT_EQ(KnobX, KnobRightEnd);
  EXPECT_EQ(KnobLatched, 1);
  EXPECT_EQ(AnswerStarted, 1);
  EXPECT_EQ(RepeatCounter, 10);
  EXPECT_EQ(LabelSweepPos, kSweepPastEnd);
}

TEST_F(Slider, HeldKeyStepsAndSpringBackNeverOvershoots) {
  KnobGrabbed = 1;
  HeldKey = VK_RIGHT;
  StepKnob();
  EXPECT_EQ(KnobX, 20 + 24);
  HeldKey = VK_LEFT;
  StepKnob();
  EXPECT_EQ(KnobX, 20);
  KnobGrabbed = 0;
  HeldKey = 0;
  KnobX = 100;
  const int expected[] = {68, 36, 20, 20};
  for (int x : expected) {
    StepKnob();
    EXPECT_EQ(KnobX, x);
  }
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
}

TEST_F(Slider, SpringBackGoesToTheMiddleWithSliderPosition) {
  SliderPosition = 1;
  CalcLayout();
  KnobX = KnobRightEnd - 1;
  for (int i = 0; i < 10; ++i) StepKnob();
  EXPECT_EQ(KnobX, KnobMiddle);
}

TEST_F(Slider, InertiaStepsDecayAndThenStop) {
  SliderInertia = 1;
  KnobX = 100;
  InertiaD = -30;  // a flick to the right: 30 pixels in 100 ms
  InertiaT = 100;
  InertiaStep();  // trunc(1 x 100 x -30 / 100) = -30
  EXPECT_EQ(KnobX, 130);
  EXPECT_DOUBLE_EQ(InertiaD, -18);
  InertiaStep();
  EXPECT_EQ(KnobX, 148);
  // Once the step truncates to 0 the accumulators clear and the spring-back takes over.
  InertiaD = -0.5;
  InertiaStep();
  EXPECT_EQ(InertiaD, 0);
  EXPECT_EQ(InertiaT, 0u);
  StepKnob();
  EXPECT_EQ(KnobX, 148 - 32);
}

TEST_F(Slider, InertiaDoesNotMoveAGuardedKnob) {
  SliderInertia = 5;
  EndActionGuard = 1;
  KnobX = 100;
  InertiaD = -10;
  InertiaT = 50;
  InertiaStep();
  EXPECT_EQ(KnobX, 100);
  EXPECT_DOUBLE_EQ(InertiaD, -6);
}

TEST_F(Slider, LabelFadesOutOverSixteenPixels) {
  const struct {
    int distance;
    BYTE opacity;
  } cases[] = {{0, 32}, {1, 30}, {7, 18}, {15, 2}, {16, 0}, {40, 0}};
  for (const auto& c : cases) {
    KnobX = KnobLeftEnd + c.distance;
    LabelSweepPos = 448;
    UpdateLabelAlpha();
    EXPECT_EQ(LabelOpacity, c.opacity) << c.distance;
    EXPECT_EQ(LabelSweepPos, c.opacity == 0 ? 0 : 448);
  }
}

TEST_F(Slider, LabelFadeCountsScreenPixelsAtShiftOne) {
  ResetProgram(480, 800, 1);
  KnobX = KnobLeftEnd + 31;  // 15 units
  UpdateLabelAlpha();
  EXPECT_EQ(LabelOpacity, 2);
  KnobX = KnobLeftEnd + 32;
  UpdateLabelAlpha();
  EXPECT_EQ(LabelOpacity, 0);
}

TEST_F(Slider, CallLabelRestsInTheMiddleForAnOutgoingCall) {
  LastCallKind = 4;
  KnobX = KnobMiddle;
  UpdateCallLabelAlpha();
  EXPECT_EQ(LabelOpacity, 32);
  KnobX = KnobLeftEnd;
  UpdateCallLabelAlpha();
  EXPECT_EQ(LabelOpacity, 0);
}

}  // namespace
