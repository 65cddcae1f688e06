/*
 * Turns pen and key messages into scrolling of the current screen, with a fling after the release
 * and a bounce at the ends. OnPenDown resets the speed samples, OnPenMove adds to them and moves
 * the content at once, and OnPenUp keeps the gathered velocity only if the last speed was high
 * enough. MotionTick then spends that velocity frame by frame. Motion.penHeld gates it: while it
 * is set, neither the fling nor the bounce runs. A positive dy moves the content up and makes
 * Scroll.offset smaller.
 */
#include "settings/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/log.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/pages.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/time_rows.h"
#include "settings/wheels.h"

MotionState Motion;
ScrollState Scroll;

namespace {

constexpr DWORD kStillMs = 55;
constexpr double kFlingDecay = 0.9;
constexpr double kKeyScrollTime = 120;
constexpr DWORD kPressedRowMs = 1000;

// The halves are signed: 0xFFFB has to become -5, not 65531, when the pen is dragged past the
// window's left or top edge.
POINT PointOf(LPARAM point) { return {LONG(short(LOWORD(point))), LONG(short(HIWORD(point)))}; }

bool OnList() {
  return Program.SettingsScreen == State_Language || Program.SettingsScreen == State_Exception;
}

bool OnRowScreen() {
  BYTE screen = Program.SettingsScreen;
  return screen == State_Page || screen == State_Timer || screen == State_Theme;
}

void ClearPressMarks() {
  int page = Program.currentPage;
  for (int r = 0; r < Pages.pages[page].rowCount; ++r) Pages.rows[page][r].pressHighlight = 0;
  Editing.aboutLinkPressed = false;
  Editing.buttonRowPressed = false;
}

// Speed samples of a move: a faster move in the same direction adds to the fling, a change of
// direction restarts it, a slower one leaves it (an equal one counts as faster).
void SampleSpeed(int dy, DWORD dt) {
  Motion.previousSpeed = Motion.speed;
  if (dt != 0 && dy != 0) {
    Motion.speed = std::fabs(double(dy) * 1000 / dt);
    if (Motion.speed < Scaled(15)) {
      Motion.velocity = dy;
      Motion.accumulatedTime = dt;
    } else if (Motion.speed >= Motion.previousSpeed) {
      bool turned = (dy > 0) != (Motion.velocity > 0) && Motion.velocity != 0;
      Motion.velocity = turned ? dy : Motion.velocity + dy;
      Motion.accumulatedTime = turned ? dt : Motion.accumulatedTime + dt;
    }
  } else if (dt > kStillMs) {
    // After more than 55 ms without vertical movement the speed counts as 0, so OnPenUp drops the
    // velocity gathered before.
    Motion.speed = 0;
  }
}

void DragKnob(int x) {
  Editing.knobOffset = std::clamp(std::abs(x - Motion.downX), 0, Layout.switchWidth / 2);
}

void MoveContent(int x, int y, int dy) {
  if (Program.SettingsScreen == State_Timer) {
    if (InWheelWindow(y)) DragRoller(x, dy);
    return;
  }
  // Called for its side effect: it drops the list's touched row once the pen has strayed.
  if (OnList()) List.IsTapStill(x, y, Scroll.offset);
  ScrollPage(dy);
  if (!IsNearPenDown(x, y, Scaled(15))) {
    Program.pressedRow = kNoPressedRow;
    if (!OnList()) ClearPressMarks();
  }
}

int DistanceBeyondEnd() {
  if (Scroll.offset > 0) return Scroll.offset;
  if (Scroll.offset < Scroll.lowest) return Scroll.lowest - Scroll.offset;
  return 0;
}

void BounceBack() {
  Motion.velocity = 0;
  Motion.accumulatedTime = 0;
  int distance = DistanceBeyondEnd();
  int step = BounceStep(distance);
  Scroll.offset += Scroll.offset > 0 ? -step : step;
  if (DistanceBeyondEnd() == 0) Scroll.beyondEnd = false;
  Program.redraw = true;
}

void Fling() {
  double v = Motion.velocity;
  // The average speed over the gathered time, weighted with the velocity's size and keeping its
  // sign: 60 pixels over 100 ms give a step of 60 * 60 / 100 = 36, and after the decay 54 * 54 /
  // 100, cut to 29. Below one pixel the fling ends.
  int step = int(std::fabs(std::trunc(v)) * v / Motion.accumulatedTime);
  if (step == 0) {
    Motion.velocity = 0;
    Motion.accumulatedTime = 0;
    return;
  }
  if (Program.SettingsScreen == State_Timer) {
    if (std::abs(step) > 2)
      DragRoller(Motion.lastX, step);
    else
      SettleWheels(0, false);
  } else {
    ScrollPage(step);
  }
  Motion.velocity *= kFlingDecay;
  Program.redraw = true;
}

}  // namespace

void SetScrollRange(int contentHeight, int fitHeight, int margin) {
  int h = Layout.H;
  Scroll.pullLimit = h / 2;
  if (contentHeight < fitHeight) {
    Scroll.lowest = Scroll.barRange = Scroll.barLength = 0;
    return;
  }
  // With H 800, margin 20 and content 1500 this is 600 - 20 - 1500 = -920. Content short enough to
  // make it positive is held at 0.
  Scroll.lowest = std::min(0, h - h / 4 - margin - contentHeight);
  Scroll.barRange = Scroll.lowest - h / 4;
  int v = Layout.visibleHeight;
  Scroll.barLength = Scroll.barRange ? std::min(v, int(int64_t(v) * v / -Scroll.barRange)) : 0;
}

int BounceStep(int distance) {
  // No step is longer than the distance, so the end is met without overshoot. At shift 0, 100
  // pixels shrink to 75, 57, 43, 33, 13, 3 and 0.
  if (distance > Scaled(40)) return distance / 4;
  if (distance > Scaled(20)) return Scaled(20);
  if (distance > Scaled(10)) return Scaled(10);
  return distance;
}

void ScrollPage(int dy) {
  if (Scroll.lowest == 0) return;
  Scroll.offset -= dy;
  Program.redraw = true;
  if (Scroll.offset <= 0 && Scroll.offset >= Scroll.lowest) {
    Scroll.beyondEnd = false;
    return;
  }
  Scroll.beyondEnd = true;
  if (Motion.penHeld) return;
  Scroll.offset = std::clamp(Scroll.offset, Scroll.lowest - Scroll.pullLimit, Scroll.pullLimit);
}

void OnPenDown(LPARAM lParam) {
  POINT p = PointOf(lParam);
  if (Program.SettingsScreen != State_Password) DebugLog(u"x=%d, y=%d", int(p.x), int(p.y));
  Program.pressedRow = kNoPressedRow;
  // Runs before the lines below because lastMoveTick copies Motion.downTick, which has to hold
  // this press's tick by then, or the first dt would count from an older press.
  OnPenDownHitTest(p.x, p.y);
  Motion.speed = 0;
  Motion.lastX = p.x;
  Motion.lastY = p.y;
  Motion.lastMoveTick = Motion.downTick;
  Motion.velocity = 0;
  Motion.accumulatedTime = 0;
  Program.redraw = true;
}

void OnPenMove(LPARAM lParam) {
  if (Program.SettingsScreen == State_Password) return;
  POINT p = PointOf(lParam);
  if (Editing.switchHeld) {
    DragKnob(p.x);
    RenderFrame();
    return;
  }
  if (!Motion.penHeld) return;
  DWORD now = GetTickCount();
  DWORD dt = now - Motion.lastMoveTick;
  int dy = Motion.lastY - p.y;
  SampleSpeed(dy, dt);
  Motion.lastMoveTick = now;
  Motion.lastX = p.x;
  Motion.lastY = p.y;
  MoveContent(p.x, p.y, dy);
  RenderFrame();
}

void OnPenUp(LPARAM lParam) {
  POINT p = PointOf(lParam);
  if (Program.SettingsScreen == State_Password) {
    PinPenUp(p.x, p.y);
  } else {
    if (Motion.speed < Scaled(15)) {
      Motion.velocity = 0;
      Motion.accumulatedTime = 0;
    }
    Motion.penHeld = false;
    // Cleared first, so that after CheckReleaseRow it tells whether this very release opened the
    // browser; the pressed row then stays marked and a one-second timer is set.
    Editing.browserOpened = false;
    if (OnRowScreen()) {
      if (!Editing.repeatRan) CheckReleaseRow(p.x, p.y);
      if (Editing.browserOpened)
        SetTimer(Program.window, Timer_PressedRow, kPressedRowMs, nullptr);
      else
        Program.pressedRow = kNoPressedRow;
      ClearPressMarks();
      Editing.switchHeld = false;
      Motion.lastX = p.x;
      Motion.lastY = p.y;
    } else {
      CheckRelease(p.x, p.y);
      Program.pressedRow = kNoPressedRow;
    }
  }
  for (bool& pressed : Editing.barPressed) pressed = false;
  Motion.penHeld = false;
  Program.redraw = true;
}

void OnKeyDown(WPARAM key) {
  if (Program.SettingsScreen == State_Password) {
    PinKeyDown();
    return;
  }
  DebugLog(u"WM_KEYDOWN %0X", unsigned(key));
  if (key == VK_LWIN || key == VK_F3 || key == VK_F4) return ExitSettings();
  BYTE screen = Program.SettingsScreen;
  if ((screen != State_Menu && screen != State_Page) || Companions.exiting) return;
  if (key != VK_UP && key != VK_DOWN) return;
  int amount = key == VK_UP ? -Layout.rowHeight / 2 : Layout.rowHeight / 2;
  // A held key counts as a held pen: fling and bounce wait for OnKeyUp. With 60-pixel rows the
  // velocity left for it is 30 over 120 ms, so the fling starts at 30 * 30 / 120, cut to 7 pixels.
  Motion.penHeld = true;
  Motion.keyScroll = true;
  ScrollPage(amount);
  Motion.velocity = amount;
  Motion.accumulatedTime = kKeyScrollTime;
}

void OnKeyUp(WPARAM key) {
  if (Program.SettingsScreen == State_Password) return PinKeyReleased(key);
  // Without this check the release of any other key would end a pen drag.
  if (!Motion.keyScroll) return;
  Motion.keyScroll = false;
  Motion.penHeld = false;
  Motion.accumulatedTime = kKeyScrollTime;
}

void MotionTick() {
  RepeatPlusMinus();
  bool onWheels = Program.SettingsScreen == State_Timer;
  // The bounce comes before the fling and ends it, since BounceBack clears the velocity.
  if (!Motion.penHeld && Scroll.beyondEnd && !onWheels) {
    BounceBack();
    return;
  }
  bool flinging = !Motion.penHeld && Motion.velocity != 0 && Motion.accumulatedTime != 0;
  if (flinging) Fling();
  if (onWheels && !flinging) SettleWheels(Motion.lastX, Motion.penHeld);
}
