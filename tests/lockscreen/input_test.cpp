// Hit testing of pen-downs, the knob drag with its flick decision, and the pads' keys.
#include "lockscreen/drawing/input.h"

#include <gtest/gtest.h>

#include "lockscreen/program/globals.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/notice_icons.h"
#include "platform/kernel/time.h"
#include "platform/window/input.h"
#include "tests/lockscreen/drawing_fakes.h"

namespace {

using drawing_test::CallCount;
using drawing_test::ResetProgram;

LPARAM Point(int x, int y) { return LPARAM(DWORD(x & 0xFFFF) | DWORD(y) << 16); }

class Input : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgram(240, 320, 0); }
};

TEST_F(Input, KnobGrabAreaReachesHalfAKnobBeyondThePicture) {
  // Knob at 20..68, 270..310: the grab area is -4..92.
  const struct {
    int x, y;
    bool grabbed;
  } cases[] = {{-4, 280, true}, {91, 280, true}, {92, 280, false}, {40, 269, false},
               {40, 270, true}, {40, 309, true}, {40, 310, false}};
  for (const auto& c : cases) {
    OnPenDown(Point(c.x, c.y));
    EXPECT_EQ(KnobGrabbed != 0, c.grabbed) << c.x << "," << c.y;
  }
}

TEST_F(Input, SlideUpUnlockTakesTheBandInsteadOfTheKnob) {
  SlideUpUnlock = 1;
  OnPenDown(Point(40, 290));
  EXPECT_EQ(KnobGrabbed, 0);
  EXPECT_EQ(ListDrag, 1);
  OnPenMove(Point(40, 250));  // 40 up, still short of 90
  OnPenMove(Point(40, 200));
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
  OnPenMove(Point(40, 190));  // Dy reached 90 with the pen above the band
  OnPenMove(Point(40, 180));
  OnPenMove(Point(40, 170));
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
}

TEST_F(Input, NotificationIconsStandRightToLeftForKindsWithACount) {
  NoticeCount[2] = 3;
  NoticeCount[7] = 1;
  // Kind 7 first at 210..238, kind 2 one step (33) further left at 177..205.
  EXPECT_EQ(NoticeIconAt(215, 240), 7);
  EXPECT_EQ(NoticeIconAt(180, 240), 2);
  EXPECT_EQ(NoticeIconAt(207, 240), -1);
  EXPECT_EQ(NoticeIconAt(215, 231), -1);
  EXPECT_EQ(NoticeIconAt(215, 273), 7);  // the row reaches 1.5 icon heights down
  EXPECT_EQ(NoticeIconAt(215, 274), -1);
  OnPenDown(Point(180, 240));
  EXPECT_EQ(NoticePressed[2], 1);
  EXPECT_EQ(NoticePressed[7], 0);
  EXPECT_EQ(PenDownX, 180);
  EXPECT_EQ(CallCount("SetOffLCD 17 0"), 1);
}

TEST_F(Input, KeyGridIndexCountsRowsFromTheTop) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();  // the bottom row at 280, the grid from 160
  EXPECT_EQ(KeyGridIndex(0, 160), 9);
  EXPECT_EQ(KeyGridIndex(239, 160), 11);
  EXPECT_EQ(KeyGridIndex(100, 200), 7);
  EXPECT_EQ(KeyGridIndex(0, 319), 0);
  EXPECT_EQ(KeyGridIndex(120, 300), 1);
  EXPECT_EQ(KeyGridIndex(120, 159), -1);
}

TEST_F(Input, PadKeyActsOnlyWhenReleasedOnThePressedKey) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();
  ScreenState = 7;
  OnPenDown(Point(100, 200));  // index 7: digit 5
  EXPECT_EQ(KeyPressed[7], 1);
  OnPenUp(Point(180, 200));  // released on index 8
  EXPECT_EQ(CallCount("PasswordKey 6"), 0);
  EXPECT_EQ(CallCount("PasswordKey 5"), 0);
  OnPenDown(Point(100, 200));
  OnPenUp(Point(110, 210));
  EXPECT_EQ(CallCount("PasswordKey 5"), 1);
  EXPECT_EQ(KeyPressed[7], 0);
}

TEST_F(Input, PadTapsWorkAfterAStaleOutgoingCall) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();
  ScreenState = 7;
  LastCallKind = 4;
  OnPenDown(Point(120, 300));
  OnPenUp(Point(120, 300));
  EXPECT_EQ(CallCount("PasswordKey 0"), 1);
}

TEST_F(Input, KeyboardKeysOnThePads) {
  const struct {
    BYTE state;
    UINT key;
    const char* call;
  } cases[] = {
      {7, '4', "PasswordKey 4"},       {7, VK_NUMPAD9, "PasswordKey 9"},
      {7, VK_BACK, "PasswordKey 11"},  {8, VK_F8, "DialPadKey 10"},
      {8, VK_F9, "DialPadKey 11"},     {8, VK_BACK, "DialPadErase 0"},
      {8, VK_NUMPAD0, "DialPadKey 0"},
  };
  for (const auto& c : cases) {
    ResetProgram(240, 320, 0);
    ScreenState = c.state;
    OnKeyUp(c.key);
    EXPECT_EQ(CallCount(c.call), 1) << c.call;
  }
  // Star and hash are no PIN digits.
  ResetProgram(240, 320, 0);
  ScreenState = 7;
  OnKeyUp(VK_F8);
  OnKeyUp(VK_F9);
  EXPECT_TRUE(drawing_test::g_calls.empty());
}

TEST_F(Input, HeldDpadKeyDrivesTheKnobUntilReleased) {
  DpadOn = 1;
  OnKeyDown(VK_RIGHT);
  EXPECT_EQ(KnobGrabbed, 1);
  EXPECT_EQ(HeldKey, VK_RIGHT);
  for (int i = 0; i < 7; ++i) StepKnob();  // 20 + 7 x 24 passes the right end at 172
  EXPECT_EQ(KnobX, KnobRightEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  OnKeyUp(VK_RIGHT);
  EXPECT_EQ(KnobGrabbed, 0);
  EXPECT_EQ(HeldKey, 0);
}

TEST_F(Input, DpadIsIgnoredWhenOff) {
  OnKeyDown(VK_RIGHT);
  EXPECT_EQ(KnobGrabbed, 0);
}

// A drag with moves `stepMs` apart, each `dx` pixels; then the release after `pauseMs`.
class KnobDrag : public Input {
 protected:
  void Drag(int dx, DWORD stepMs, int moves) {
    OnPenDown(Point(44, 290));
    ASSERT_EQ(KnobGrabbed, 1);
    int x = 44;
    for (int i = 0; i < moves; ++i) {
      x += dx;
      LastMoveTick = GetTickCount() - stepMs;
      OnPenMove(Point(x, 290));
    }
  }
  void Release() {
    LastMoveTick = GetTickCount();
    OnPenUp(Point(KnobX, 290));
  }
};

TEST_F(KnobDrag, KnobFollowsThePenCentre) {
  Drag(10, 20, 3);
  EXPECT_EQ(KnobX, 74 - 24);
  EXPECT_NEAR(InertiaD, -30, 1e-9);
  EXPECT_NEAR(SpeedX[0], 500.0, 30.0);  // 10 pixels in about 20 ms
}

TEST_F(KnobDrag, FastFlickKeepsInertia) {
  SliderInertia = 1;
  Drag(10, 20, 3);
  Release();
  EXPECT_NE(InertiaD, 0);
  EXPECT_EQ(KnobGrabbed, 0);
}

TEST_F(KnobDrag, SlowReleaseCancelsInertia) {
  SliderInertia = 1;
  Drag(1, 100, 3);  // 10 pixels a second
  Release();
  EXPECT_EQ(InertiaD, 0);
  EXPECT_EQ(InertiaT, 0u);
}

TEST_F(KnobDrag, LongStepBeforeReleaseCancelsInertia) {
  SliderInertia = 1;
  Drag(40, 200, 2);
  Release();
  EXPECT_EQ(InertiaD, 0);
}

TEST_F(KnobDrag, PauseBeforeReleaseCancelsInertia) {
  SliderInertia = 1;
  Drag(10, 20, 3);
  LastMoveTick = GetTickCount() - 400;
  OnPenUp(Point(KnobX, 290));
  EXPECT_EQ(InertiaD, 0);
}

TEST_F(KnobDrag, NoInertiaWhenSwitchedOff) {
  Drag(10, 20, 3);
  Release();
  EXPECT_EQ(InertiaD, 0);
}

TEST_F(KnobDrag, PenFarAboveTheSliderIsIgnored) {
  Drag(10, 20, 1);
  const int x = KnobX;
  LastMoveTick = GetTickCount() - 20;
  OnPenMove(Point(150, 229));  // more than a knob height above the knob's top (270)
  EXPECT_EQ(KnobX, x);
}

TEST_F(KnobDrag, DraggingToTheEndUnlocksOnce) {
  Drag(50, 20, 4);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(KnobX, KnobRightEnd);
}

TEST(TapAge, MeasuredAcrossTheTickWrap) {
  TapTick = GetTickCount() - 150;
  EXPECT_FALSE(TapOlderThan200());
  EXPECT_TRUE(TapOlderThan(100));
  TapTick = GetTickCount() + 0x80000000u;
  EXPECT_TRUE(TapOlderThan200());
}

}  // namespace
