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

namespace {

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool IsPromptScreen(BYTE state) {
  return state == SCREEN_REMINDER || state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL ||
         state == SCREEN_TASK || state == SCREEN_APPOINTMENT;
}

int LastNoticeKind() { return ShowTask ? 8 : 7; }

void StoreTap() {
  PenDownX = PenX;
  PenDownY = PenY;
  TapTick = GetTickCount();
}

void StartListDrag() {
  StoreTap();
  ListDrag = 1;
  InertiaDy = 0;
  InertiaTy = 0;
  SpeedY[0] = SpeedY[1] = 0;
  LastKnobY = PenY;
  LastMoveTick = GetTickCount();
}

bool PressButton(const RECT& r, BYTE& flag) {
  if (!Inside(r, PenX, PenY)) return false;
  flag = 1;
  PressFeedback();
  return true;
}

bool TestMusicPanel() {
  if (!MusicPanelShown() || !PondleControl || !MusicControlsOpen()) return false;
  BYTE* flags[3] = {&MusicPrevPressed, &MusicPlayPressed, &MusicNextPressed};
  for (int button = 0; button < 3; ++button) {
    if (!PressButton(MusicButtonRect(button), *flags[button])) continue;
    // Next and previous repeat while held, timed from the press.
    if (button != 1) TapTick = GetTickCount();
    return true;
  }
  RECT bar = MusicBarRect();
  const int kw = MusicBarKnobWidth(), kh = MusicBarKnobHeight();
  bar = RECT{bar.left - kw, bar.top - kh, bar.right + kw, bar.bottom + kh};
  return PressButton(bar, MusicBarGrabbed);
}

bool TestNoticeIcons() {
  const int hit = NoticeIconAt(PenX, PenY);
  for (int kind = 0; kind < kNoticeKinds; ++kind) NoticePressed[kind] = kind == hit;
  if (hit < 0) return false;
  StoreTap();
  SetScreenTimer(0);
  SetOffLCD(OffLCD, ACOffLCD);
  return true;
}

bool InAppointmentBlock() { return PenY >= Len16 && PenY < SliderBandTop; }

bool TestAppointments() {
  StartListDrag();
  TappedAppointmentRow = HitTestAppointment(PenY);
  if (TappedAppointmentRow < 0) return false;
  SetScreenTimer(0);
  SetOffLCD(OffLCD, ACOffLCD);
  return true;
}

bool TestKnob() {
  KnobGrabbed = Inside(KnobGrabRect(), PenX, PenY);
  if (!KnobGrabbed) return false;
  LastKnobX = PenX;
  LastKnobY = PenY;
  LastMoveTick = GetTickCount();
  return true;
}

// The locked screen and the prompts: the slide-up area or the knob.
bool TestSlider() {
  if (!SlideUpUnlock) return TestKnob();
  if (PenY < SliderBandTop) return false;
  StartListDrag();
  InertiaD = 0;
  InertiaT = 0;
  SpeedX[0] = SpeedX[1] = 0;
  return true;
}

bool TestLockedScreen() {
  if (TestMusicPanel()) return true;
  if (CallBlockMode != 2) {
    if (TestNoticeIcons()) return true;
    if (InAppointmentBlock()) return TestAppointments();
  }
  return TestSlider();
}

bool TestPrompt() {
  const RECT box = {PromptBoxX, PromptBoxY, PromptBoxX + Sizes.promptBoxWidth,
                    PromptBoxY + Sizes.promptBoxHeight};
  if (Inside(box, PenX, PenY)) {
    StoreTap();
    return true;
  }
  if ((!TwoWaySlider || ScreenState == SCREEN_TASK) && TestNoticeIcons()) return true;
  return TestSlider();
}

bool TestIncomingCall() {
  if (IsAnswerSlider()) return TestKnob();
  if (LastCallKind == CALL_WAITING && PressButton(ThirdCallButtonRect(), ThirdCallPressed))
    return true;
  return PressButton(AnswerButtonRect(), AnswerPressed) || PressButton(EndButtonRect(), EndPressed);
}

bool TestKeyGrid() {
  const int index = KeyGridIndex(PenX, PenY);
  if (index < 0) return false;
  for (BYTE& key : KeyPressed) key = 0;
  KeyPressed[index] = 1;
  PressFeedback();
  TapTick = GetTickCount();
  return true;
}

bool TestDialPad() {
  StopStatusBlink();
  if (PadButtonsPenDown(PenX, PenY)) return true;
  return TestKeyGrid();
}

bool TestBusySms() {
  if (Inside(BusySmsButtonRect(0), PenX, PenY) || Inside(BusySmsButtonRect(1), PenX, PenY)) {
    PressFeedback();
    return true;
  }
  SetScreenTimer(0);
  return false;
}

}  // namespace

RECT KnobGrabRect() {
  const int half = KnobWidth / 2;
  return RECT{KnobX - half, KnobTop, KnobX + KnobWidth + half, KnobTop + Sizes.knobHeight};
}

int KeyGridIndex(int x, int y) {
  const int kw = Sizes.keyWidth, kh = Sizes.keyHeight;
  if (kw <= 0 || kh <= 0) return -1;
  const int left = (ScreenWidth - 3 * kw) / 2;
  const int top = KeypadBottomRowTop - 3 * kh;
  if (x < left || x >= left + 3 * kw || y < top || y >= KeypadBottomRowTop + kh) return -1;
  const int row = (y - top) / kh, column = (x - left) / kw;
  return 9 - 3 * row + column;
}

int NoticeIconAt(int x, int y) {
  if (Sizes.iconWidth <= 0 || y < IconRowTop || y >= IconRowBottom) return -1;
  int left = FirstIconX;
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    if (NoticeCount[kind] <= 0) continue;
    if (x >= left && x < left + Sizes.iconWidth) return kind;
    left -= NoticeIconStep();
  }
  return -1;
}

bool HitTestPenDown() {
  switch (ScreenState) {
    case SCREEN_LOCK:
      return TestLockedScreen();
    case SCREEN_INCOMING_CALL:
      return TestIncomingCall();
    case SCREEN_OUTGOING_CALL:
      return TestKnob();
    case SCREEN_VOLUME:
    case SCREEN_VOLUME_IN_CALL:
      return VolumeControlPenDown(PenX, PenY);
    case SCREEN_PIN:
      return TestKeyGrid();
    case SCREEN_DIAL_PAD:
      return TestDialPad();
    case SCREEN_BUSY_SMS_LOCK:
    case SCREEN_BUSY_SMS_APP:
      return TestBusySms();
    case SCREEN_SHUTDOWN:
      return ShutDownPenDown(PenX, PenY) || TestKnob();
    default:
      return IsPromptScreen(ScreenState) ? TestPrompt() : TestSlider();
  }
}
