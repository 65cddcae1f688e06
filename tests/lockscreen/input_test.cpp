// Hit testing of pen-downs, the knob drag with its flick decision, and the pads' keys.
#include "lockscreen/drawing/input.h"

#include <gtest/gtest.h>

#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/notice_icons.h"
#include "platform/kernel/time.h"
#include "platform/window/input.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/program/screen_state.h"

namespace {

using drawing_test::CallCount;
using drawing_test::ResetProgram;

// Packs a pen position as a mouse message does, x in the low word and y in the high word. The mask
// matters for negative x: without it the sign bits of -4 would overwrite y. Point(-4, 280) gives
// 0x0118FFFC.
LPARAM Point(int x, int y) { return LPARAM(DWORD(x & 0xFFFF) | DWORD(y) << 16); }

class InputTest : public ::testing::Test {
 protected:
  // At shift 0 layout sizes equal base pixels, so the coordinates in these tests can be read
  // directly as screen pixels.
  void SetUp() override { ResetProgram(240, 320, 0); }
};

TEST_F(InputTest, KnobGrabAreaReachesHalfAKnobBeyondThePicture) {
  // Knob at 20..68, 270..310: the grab area is -4..92.
  const struct {
    // The knob is 48 wide, and half of that is added on both sides: 20 - 24 = -4 is the first
    // column inside, 68 + 24 = 92 the first outside. Nothing is added above or below.
    int x, y;
    bool grabbed;
  } cases[] = {{-4, 280, true}, {91, 280, true}, {92, 280, false}, {40, 269, false},
               {40, 270, true}, {40, 309, true}, {40, 310, false}};
  // No pen-up comes between the cases, so a pen-down that misses must itself clear the grab left
  // by the case before.
  for (const auto& c : cases) {
    OnPenDown(Point(c.x, c.y));
    EXPECT_EQ(Input.KnobGrabbed != 0, c.grabbed) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, SlideUpUnlockTakesTheBandInsteadOfTheKnob) {
  Settings.SlideUpUnlock = 1;
  OnPenDown(Point(40, 290));
  EXPECT_EQ(Input.KnobGrabbed, 0);
  EXPECT_EQ(Input.ListDrag, 1);
  OnPenMove(Point(40, 250));  // 40 up, still short of 90
  OnPenMove(Point(40, 200));
  EXPECT_EQ(CallCount("RequestUnlock 0"), 0);
  OnPenMove(Point(40, 190));  // Dy reached 90 with the pen above the band
  // The pen keeps rising in the same drag; a second request from these moves would raise the count
  // to 2.
  OnPenMove(Point(40, 180));
  OnPenMove(Point(40, 170));
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
}

TEST_F(InputTest, NotificationIconsStandRightToLeftForKindsWithACount) {
  // Kinds without a count take up no place, so kind 2 stands directly beside kind 7 although their
  // numbers are far apart.
  Notices.NotifyCount[2] = 3;
  Notices.NotifyCount[7] = 1;
  // Kind 7 first at 210..238, kind 2 one step (33) further left at 177..205.
  EXPECT_EQ(NoticeIconAt(215, 240), 7);
  EXPECT_EQ(NoticeIconAt(180, 240), 2);
  // 207 falls in the gap between the two icons, which end at 205 and begin at 210; a gap belongs
  // to neither.
  EXPECT_EQ(NoticeIconAt(207, 240), -1);
  EXPECT_EQ(NoticeIconAt(215, 231), -1);
  EXPECT_EQ(NoticeIconAt(215, 273), 7);  // the row reaches 1.5 icon heights down
  EXPECT_EQ(NoticeIconAt(215, 274), -1);
  OnPenDown(Point(180, 240));
  EXPECT_EQ(Pressed.NoticePressed[2], 1);
  EXPECT_EQ(Pressed.NoticePressed[7], 0);
  EXPECT_EQ(Input.PenDownX, 180);
  EXPECT_EQ(CallCount("SetOffLCD 17 0"), 1);
}

TEST_F(InputTest, KeyGridIndexCountsRowsFromTheTop) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();  // the bottom row at 280, the grid from 160
  // Indexes run left to right, three to a row, and grow upwards from the bottom row. For (100,
  // 200) the column is 100 / 80 = 1 and the row is the third from the bottom, so 2 x 3 + 1 = 7.
  EXPECT_EQ(KeyGridIndex(0, 160), 9);
  EXPECT_EQ(KeyGridIndex(239, 160), 11);
  EXPECT_EQ(KeyGridIndex(100, 200), 7);
  EXPECT_EQ(KeyGridIndex(0, 319), 0);
  EXPECT_EQ(KeyGridIndex(120, 300), 1);
  EXPECT_EQ(KeyGridIndex(120, 159), -1);
}

TEST_F(InputTest, PadKeyActsOnlyWhenReleasedOnThePressedKey) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();
  State.ScreenState = SCREEN_PIN;
  OnPenDown(Point(100, 200));  // index 7: digit 5
  EXPECT_EQ(Pressed.KeyPressed[7], 1);
  // Neither the key pressed nor the key released on may act, so both digits are checked.
  OnPenUp(Point(180, 200));  // released on index 8
  EXPECT_EQ(CallCount("PasswordKey 6"), 0);
  EXPECT_EQ(CallCount("PasswordKey 5"), 0);
  OnPenDown(Point(100, 200));
  // Ten pixels of movement stay within the same 80 x 40 key, so this still counts as a tap.
  OnPenUp(Point(110, 210));
  EXPECT_EQ(CallCount("PasswordKey 5"), 1);
  EXPECT_EQ(Pressed.KeyPressed[7], 0);
}

TEST_F(InputTest, PadTapsWorkAfterAStaleOutgoingCall) {
  Sizes.keyWidth = 80;
  Sizes.keyHeight = 40;
  CalcLayout();
  State.ScreenState = SCREEN_PIN;
  // The call kind is left over while the PIN pad is up; the tap at index 1 must still reach the
  // pad as digit 0.
  State.LastCallKind = 4;
  OnPenDown(Point(120, 300));
  OnPenUp(Point(120, 300));
  EXPECT_EQ(CallCount("PasswordKey 0"), 1);
}

TEST_F(InputTest, KeyboardKeysOnThePads) {
  const struct {
    ScreenStateValue state;
    UINT key;
    const char* call;
  } cases[] = {
      {SCREEN_PIN, '4', "PasswordKey 4"},
      {SCREEN_PIN, VK_NUMPAD9, "PasswordKey 9"},
      {SCREEN_PIN, VK_BACK, "PasswordEraseKey"},
      {SCREEN_DIAL_PAD, VK_F8, "DialPadKey 10"},
      {SCREEN_DIAL_PAD, VK_F9, "DialPadKey 11"},
      {SCREEN_DIAL_PAD, VK_BACK, "DialPadErase 0"},
      {SCREEN_DIAL_PAD, VK_NUMPAD0, "DialPadKey 0"},
  };
  for (const auto& c : cases) {
    ResetProgram(240, 320, 0);
    State.ScreenState = c.state;
    OnKeyUp(c.key);
    EXPECT_EQ(CallCount(c.call), 1) << c.call;
  }
  // Star and hash are no PIN digits.
  ResetProgram(240, 320, 0);
  State.ScreenState = SCREEN_PIN;
  OnKeyUp(VK_F8);
  OnKeyUp(VK_F9);
  // An empty call list is stricter than checking for two missing digits: the keys may not trigger
  // anything recorded at all.
  EXPECT_TRUE(drawing_test::g_calls.empty());
}

TEST_F(InputTest, HeldDpadKeyDrivesTheKnobUntilReleased) {
  Settings.DpadOn = 1;
  OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Input.KnobGrabbed, 1);
  EXPECT_EQ(Input.HeldKey, VK_RIGHT);
  // Six steps reach 164, still short of the end; the seventh would reach 188 and is held at 172,
  // where the unlock is requested.
  for (int i = 0; i < 7; ++i) StepKnob();  // 20 + 7 x 24 passes the right end at 172
  EXPECT_EQ(Slider.KnobX, Layout.KnobRightEnd);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  OnKeyUp(VK_RIGHT);
  EXPECT_EQ(Input.KnobGrabbed, 0);
  EXPECT_EQ(Input.HeldKey, 0);
}

TEST_F(InputTest, DpadIsIgnoredWhenOff) {
  OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Input.KnobGrabbed, 0);
}

// A drag with moves `stepMs` apart, each `dx` pixels; then the release after `pauseMs`.
class KnobDrag : public InputTest {
 protected:
  // Starts at x 44, the centre of the knob at rest. Setting LastMoveTick back before each move
  // fakes the time between moves, so speeds come out as wanted without sleeping.
  void Drag(int dx, DWORD stepMs, int moves) {
    OnPenDown(Point(44, 290));
    ASSERT_EQ(Input.KnobGrabbed, 1);
    int x = 44;
    for (int i = 0; i < moves; ++i) {
      x += dx;
      Input.LastMoveTick = GetTickCount() - stepMs;
      OnPenMove(Point(x, 290));
    }
  }
  // Sets the last move to now, so the pause before the release is practically nil and only the
  // drag itself decides about inertia.
  void Release() {
    Input.LastMoveTick = GetTickCount();
    OnPenUp(Point(Slider.KnobX, 290));
  }
};

TEST_F(KnobDrag, KnobFollowsThePenCentre) {
  Drag(10, 20, 3);
  EXPECT_EQ(Slider.KnobX, 74 - 24);
  // InertiaD is the pen's travel with its sign reversed: 44 - 74 = -30.
  EXPECT_NEAR(Input.InertiaD, -30, 1e-9);
  EXPECT_NEAR(Input.SpeedX[0], 500.0, 30.0);  // 10 pixels in about 20 ms
}

TEST_F(KnobDrag, FastFlickKeepsInertia) {
  Settings.SliderInertia = 1;
  Drag(10, 20, 3);
  Release();
  EXPECT_NE(Input.InertiaD, 0);
  EXPECT_EQ(Input.KnobGrabbed, 0);
}

TEST_F(KnobDrag, SlowReleaseCancelsInertia) {
  Settings.SliderInertia = 1;
  Drag(1, 100, 3);  // 10 pixels a second
  Release();
  EXPECT_EQ(Input.InertiaD, 0);
  EXPECT_EQ(Input.InertiaT, 0u);
}

TEST_F(KnobDrag, LongStepBeforeReleaseCancelsInertia) {
  Settings.SliderInertia = 1;
  // The travel of 80 pixels is longer than the 30 of the flick that keeps its inertia, so distance
  // does not save it when the last step took 200 ms.
  Drag(40, 200, 2);
  Release();
  EXPECT_EQ(Input.InertiaD, 0);
}

TEST_F(KnobDrag, PauseBeforeReleaseCancelsInertia) {
  Settings.SliderInertia = 1;
  Drag(10, 20, 3);
  // The drag is the same as in the fast flick. Release() is not used here because it would set
  // this tick to now and remove the pause.
  Input.LastMoveTick = GetTickCount() - 400;
  OnPenUp(Point(Slider.KnobX, 290));
  EXPECT_EQ(Input.InertiaD, 0);
}

TEST_F(KnobDrag, NoInertiaWhenSwitchedOff) {
  // SliderInertia keeps its value from ResetProgram; the same drag keeps its inertia once the
  // setting is 1.
  Drag(10, 20, 3);
  Release();
  EXPECT_EQ(Input.InertiaD, 0);
}

TEST_F(KnobDrag, PenFarAboveTheSliderIsIgnored) {
  Drag(10, 20, 1);
  const int x = Slider.KnobX;
  Input.LastMoveTick = GetTickCount() - 20;
  // The limit is 270 - 40 = 230, so 229 is the first row ignored. Were the move followed, the knob
  // would jump to 150 - 24 = 126.
  OnPenMove(Point(150, 229));  // more than a knob height above the knob's top (270)
  EXPECT_EQ(Slider.KnobX, x);
}

TEST_F(KnobDrag, DraggingToTheEndUnlocksOnce) {
  // The pen passes 94, 144, 194 and 244, which puts the knob at 70, 120 and 170; the last move
  // would give 220 and is held at the right end, 172.
  Drag(50, 20, 4);
  EXPECT_EQ(CallCount("RequestUnlock 0"), 1);
  EXPECT_EQ(Slider.KnobX, Layout.KnobRightEnd);
}

TEST(TapAge, MeasuredAcrossTheTickWrap) {
  Input.TapTick = GetTickCount() - 150;
  EXPECT_FALSE(TapOlderThan200());
  EXPECT_TRUE(TapOlderThan(100));
  // The unsigned difference is 0x80000000, a very old tap. Compared as a signed number it would be
  // negative and the tap would look new.
  Input.TapTick = GetTickCount() + 0x80000000u;
  EXPECT_TRUE(TapOlderThan200());
}

}  // namespace
