/*
 * Decides what a pen press lands on and marks it for the drawing and for later pen events.
 * HitTestPenDown chooses the tests by screen state; each tries its areas in order of priority, and
 * the first hit ends the search. Hits are recorded in the shared Pressed and Input values, and the
 * result says whether the press was taken. The rectangles come from the same layout and picture
 * sizes as the drawing, so a change to one has to be carried over to the other.
 */
#include "lockscreen/drawing/hit_test.h"

#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/drawing/slider.h"

namespace {

// The right and bottom edges lie outside, so two buttons that share an edge cannot both be hit,
// and an empty rectangle is never hit.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool IsPromptScreen(BYTE state) {
  return state == SCREEN_REMINDER || state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL ||
         state == SCREEN_TASK || state == SCREEN_APPOINTMENT;
}

void StoreTap() {
  Input.PenDownX = Input.PenX;
  Input.PenDownY = Input.PenY;
  Input.TapTick = GetTickCount();
}

void StartListDrag() {
  StoreTap();
  Input.ListDrag = 1;
  // Inertia and both speed samples are cleared so that the new drag does not carry on the motion
  // of the last one.
  Input.InertiaDy = 0;
  Input.InertiaTy = 0;
  Input.SpeedY[0] = Input.SpeedY[1] = 0;
  Input.LastKnobY = Input.PenY;
  Input.LastMoveTick = GetTickCount();
}

bool PressButton(const RECT& r, BYTE& flag) {
  if (!Inside(r, Input.PenX, Input.PenY)) return false;
  flag = 1;
  PressFeedback();
  return true;
}

bool TestMusicPanel() {
  if (!MusicPanelShown() || !Settings.PondleControl || !MusicControlsOpen()) return false;
  BYTE* flags[3] = {&Pressed.MusicPrevPressed, &Pressed.MusicPlayPressed,
                    &Pressed.MusicNextPressed};
  for (int button = 0; button < 3; ++button) {
    if (!PressButton(MusicButtonRect(button), *flags[button])) continue;
    // Next and previous repeat while held, timed from the press.
    if (button != 1) Input.TapTick = GetTickCount();
    return true;
  }
  RECT bar = MusicBarRect();
  const int kw = MusicBarKnobWidth(), kh = MusicBarKnobHeight();
  // The thin bar is widened by a whole knob on each side: a bar of 200 by 10 with a knob of 20 by
  // 30 can be grabbed within 240 by 70.
  bar = RECT{bar.left - kw, bar.top - kh, bar.right + kw, bar.bottom + kh};
  return PressButton(bar, Pressed.MusicBarGrabbed);
}

bool TestNoticeIcons() {
  const int hit = NoticeIconAt(Input.PenX, Input.PenY);
  // Marks the icon that was hit and clears the others. A miss gives -1, which matches no kind and
  // so clears them all.
  for (int kind = 0; kind < NOTIFY_KINDS; ++kind) Pressed.NoticePressed[kind] = kind == hit;
  if (hit < 0) return false;
  StoreTap();
  SetScreenTimer(0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  return true;
}

bool InAppointmentBlock() {
  return Input.PenY >= Lengths.Margin && Input.PenY < Layout.SliderBandTop;
}

bool TestAppointments() {
  // Started before the row is looked up, so a press between rows can still scroll the list
  // although the result is false.
  StartListDrag();
  Pressed.TappedAppointmentRow = HitTestAppointment(Input.PenY);
  if (Pressed.TappedAppointmentRow < 0) return false;
  SetScreenTimer(0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  return true;
}

bool TestKnob() {
  // Assigned on a miss as well, so an earlier grab does not linger.
  Input.KnobGrabbed = Inside(KnobGrabRect(), Input.PenX, Input.PenY);
  if (!Input.KnobGrabbed) return false;
  Input.LastKnobX = Input.PenX;
  Input.LastKnobY = Input.PenY;
  Input.LastMoveTick = GetTickCount();
  return true;
}

// The locked screen and the prompts: the slide-up area or the knob.
bool TestSlider() {
  if (!Settings.SlideUpUnlock) return TestKnob();
  if (Input.PenY < Layout.SliderBandTop) return false;
  StartListDrag();
  Input.InertiaD = 0;
  Input.InertiaT = 0;
  Input.SpeedX[0] = Input.SpeedX[1] = 0;
  return true;
}

bool TestLockedScreen() {
  if (TestMusicPanel()) return true;
  // While the call block is in mode 2, icons and appointments cannot be pressed. Otherwise a press
  // inside the appointment block is settled there and never falls through to the slider.
  if (State.CallBlockMode != 2) {
    if (TestNoticeIcons()) return true;
    if (InAppointmentBlock()) return TestAppointments();
  }
  return TestSlider();
}

bool TestPrompt() {
  const RECT box = {Layout.PromptBoxX, Layout.PromptBoxY, Layout.PromptBoxX + Sizes.promptBoxWidth,
                    Layout.PromptBoxY + Sizes.promptBoxHeight};
  if (Inside(box, Input.PenX, Input.PenY)) {
    StoreTap();
    return true;
  }
  // With a two-way slider the icons are left out, except on the task prompt.
  if ((!Slider.TwoWaySlider || State.ScreenState == SCREEN_TASK) && TestNoticeIcons()) return true;
  return TestSlider();
}

bool TestIncomingCall() {
  if (IsAnswerSlider()) return TestKnob();
  if (State.LastCallKind == CALL_WAITING &&
      PressButton(ThirdCallButtonRect(), Pressed.ThirdCallPressed))
    return true;
  return PressButton(AnswerButtonRect(), Pressed.AnswerPressed) ||
         PressButton(EndButtonRect(), Pressed.EndPressed);
}

bool TestKeyGrid() {
  const int index = KeyGridIndex(Input.PenX, Input.PenY);
  if (index < 0) return false;
  // Cleared first so that one key at most is marked.
  for (BYTE& key : Pressed.KeyPressed) key = 0;
  Pressed.KeyPressed[index] = 1;
  PressFeedback();
  Input.TapTick = GetTickCount();
  return true;
}

bool TestDialPad() {
  StopStatusBlink();
  if (DialPadPenDown(Input.PenX, Input.PenY)) return true;
  return TestKeyGrid();
}

bool TestBusySms() {
  if (Inside(BusySmsButtonRect(0), Input.PenX, Input.PenY) ||
      Inside(BusySmsButtonRect(1), Input.PenX, Input.PenY)) {
    PressFeedback();
    return true;
  }
  SetScreenTimer(0);
  return false;
}

}  // namespace

RECT KnobGrabRect() {
  // Half a knob is added on both sides: a knob 60 wide at 40 can be grabbed from 10 up to 130.
  const int half = Slider.KnobWidth / 2;
  return RECT{Slider.KnobX - half, Layout.KnobTop, Slider.KnobX + Slider.KnobWidth + half,
              Layout.KnobTop + Sizes.knobHeight};
}

int KeyGridIndex(int x, int y) {
  const int kw = Sizes.keyWidth, kh = Sizes.keyHeight;
  if (kw <= 0 || kh <= 0) return -1;
  const int left = (Layout.ScreenWidth - 3 * kw) / 2;
  const int top = Layout.KeypadBottomRowTop - 3 * kh;
  // Checked before the division, because a small negative offset would truncate to 0 and count as
  // the first row or column.
  if (x < left || x >= left + 3 * kw || y < top || y >= Layout.KeypadBottomRowTop + kh) return -1;
  const int row = (y - top) / kh, column = (x - left) / kw;
  // Rows count from the top but indexes from the bottom: the top row holds 9 to 11, the bottom row
  // 0 to 2, and row 1 with column 2 gives 8.
  return 9 - 3 * row + column;
}

// The upper bound for the loops over the row, here and in the drawing; kind 8 takes part only
// while tasks are shown.
int LastNoticeKind() { return Settings.ShowTask ? 8 : 7; }

int NoticeIconAt(int x, int y) {
  if (Sizes.iconWidth <= 0 || y < Layout.IconRowTop || y >= Layout.IconRowBottom) return -1;
  int left = Layout.FirstIconX;
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    // Kinds without a count take no slot. With the first icon at 200, a step of 40 and counts on
    // kinds 7 and 5 alone, kind 5 is found at 160.
    if (Notices.NotifyCount[kind] == 0) continue;
    if (x >= left && x < left + Sizes.iconWidth) return kind;
    left -= NoticeIconStep();
  }
  return -1;
}

bool HitTestPenDown() {
  switch (State.ScreenState) {
    case SCREEN_LOCK:
      return TestLockedScreen();
    case SCREEN_INCOMING_CALL:
      return TestIncomingCall();
    case SCREEN_OUTGOING_CALL:
      return TestKnob();
    case SCREEN_VOLUME:
    case SCREEN_VOLUME_IN_CALL:
      return VolumeControlPenDown(Input.PenX, Input.PenY);
    case SCREEN_PIN:
      return TestKeyGrid();
    case SCREEN_DIAL_PAD:
      return TestDialPad();
    case SCREEN_BUSY_SMS_LOCK:
    case SCREEN_BUSY_SMS_APP:
      return TestBusySms();
    case SCREEN_SHUTDOWN:
      // The screen's own controls come first; the knob gets the press only if they decline it.
      return ShutDownPenDown(Input.PenX, Input.PenY) || TestKnob();
    default:
      return IsPromptScreen(State.ScreenState) ? TestPrompt() : TestSlider();
  }
}
