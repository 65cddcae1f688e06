/*
 * Turns pen and key messages into actions for the screen named by State.ScreenState. Each message
 * is first mapped to the display orientation, then handled by screen. A press leaves marks in
 * Pressed and Input, moves add distance and speed to Input, and the release acts on those marks
 * and clears them. Releases therefore depend on what the press recorded, and a handler that
 * returns early decides which marks survive.
 */
#include "lockscreen/drawing/input.h"

#include <algorithm>
#include <cmath>

#include "graphics/helpers.h"
#include "common/log.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "common/protocol.h"

InputState Input;
PressedFlags Pressed;

namespace {

// A sample below this speed is slow; IsFlick gives up only when both of the last two are.
constexpr double kFlickSpeed = 60.0;  // pixels per second
// The limit for two gaps: between the last two knob moves, and between the last move and the
// release.
constexpr DWORD kFlickPause = 150;    // ms

// Nothing that can give the PIN away is logged while a pad is up: no key, no pen position.
bool PadUp() { return State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD; }

bool InPromptState() {
  return State.ScreenState == SCREEN_REMINDER || State.ScreenState == SCREEN_MESSAGE ||
         State.ScreenState == SCREEN_MISSED_CALL || State.ScreenState == SCREEN_TASK ||
         State.ScreenState == SCREEN_APPOINTMENT;
}

bool OnAnswerSlider() { return State.ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider(); }

// The right and bottom edges lie outside, so two rectangles that share an edge never both contain
// a point, and an empty rectangle contains none.
bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void MapPen(LPARAM lParam) {
  // LOWORD and HIWORD give unsigned words, so the casts to short bring back the sign: an x of -5
  // arrives as 65531.
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  const POINT p = MapPointToOrientation(x, y, GetScreenAngle(false), Layout.LayoutOrientation,
                                        Layout.ScreenWidth, Layout.ScreenHeight);
  Input.PenX = p.x;
  Input.PenY = p.y;
}

UINT MapKey(UINT key) {
  return MapKeyToOrientation(key, GetScreenAngle(false), Layout.LayoutOrientation);
}

// A move's speed sample: the newer one becomes the older.
void AddSample(double samples[2], double distance, DWORD dt) {
  // The old sample must move before it is overwritten, or both slots would hold the new speed. A
  // move of 12 pixels in 40 ms gives 300; a dt of 0 gives speed 0 instead of a division by zero.
  samples[1] = samples[0];
  samples[0] = dt == 0 ? 0.0 : std::fabs(distance * 1000.0 / dt);
}

// One fast sample is enough, so {20, 80} still passes, but a pause over 150 ms before the last
// knob move or before the release rules a flick out.
bool IsFlick(const double samples[2], DWORD sinceLastMove) {
  const bool slow = samples[0] < kFlickSpeed && samples[1] < kFlickSpeed;
  return !slow && Input.LastMoveStep <= kFlickPause && sinceLastMove <= kFlickPause;
}

void ClearVertical() {
  Input.InertiaDy = 0;
  Input.InertiaTy = 0;
  Input.SpeedY[0] = Input.SpeedY[1] = 0;
}

void ClearMusicButtons() {
  Pressed.MusicHoldCount = 0;
  Pressed.MusicPrevPressed = Pressed.MusicPlayPressed = Pressed.MusicNextPressed = 0;
}

void ClearNoticePressed() {
  std::fill(std::begin(Pressed.NoticePressed), std::end(Pressed.NoticePressed), 0);
}

void ReleaseKnob() { Input.KnobGrabbed = 0; }

// Maps the pen's place along the bar to a volume of 0 to 100. With the bar from 40 to 240, a pen
// at 90 gives 50 * 100 / 200 = 25, and a pen past either end is clamped to 0 or 100.
void FollowMusicBar() {
  const RECT bar = MusicBarRect();
  const int width = bar.right - bar.left;
  // A pen more than a knob's height above the bar leaves the volume alone; the width test keeps
  // the division below from dividing by zero.
  if (Input.PenY < bar.top - MusicBarKnobHeight() || width <= 0) return;
  const int volume = std::clamp(Input.PenX - int(bar.left), 0, width) * 100 / width;
  SetPlayerVolume(volume);
}

// The stroke must start inside the slider band and have left it upward. InertiaDy grows as the pen
// rises, and the distance needed follows the resolution: 90 pixels at shift 0, 180 at shift 1.
void TrySlideUp() {
  if (!Settings.SlideUpUnlock || !Input.ListDrag || Input.PenY >= Layout.SliderBandTop ||
      Input.PenDownY < Layout.SliderBandTop)
    return;
  // The unlock request latches the knob, so a stroke that goes on unlocks once.
  if (Input.InertiaDy >= (90 << LayoutShift()) && !Input.KnobLatched) RequestUnlock(0);
}

void TryAppointmentSwipe() {
  if (MusicControlsOpen() || !Settings.ShowAppointment || !Input.ListDrag) return;
  if (Input.PenY <= Layout.AppointmentTop || Input.PenDownY >= Layout.SliderBandTop) return;
  // A pen that has moved to another row cancels the tap, so PenUpLocked finds -1 and skips its tap
  // branch.
  if (Pressed.TappedAppointmentRow >= 0 &&
      HitTestAppointment(Input.PenY) != Pressed.TappedAppointmentRow) {
    Pressed.TappedAppointmentRow = -1;
    DrawScreen(32, 32);
  }
  const int swipe = 25 << LayoutShift();
  // The view toggles on an upward swipe only when the shown rows reach the setting, and on a
  // downward one only when they are fewer. InertiaDy is positive upward, so at shift 0 the limits
  // are +25 and -25.
  const bool allShown = AppointmentsShown() >= Settings.ShowAppointment;
  if ((Input.InertiaDy >= swipe && allShown) || (Input.InertiaDy <= -swipe && !allShown)) {
    ToggleAppointmentView();
  }
}

void AccumulateVertical(DWORD now) {
  // Unsigned subtraction gives the right interval even when the tick count wraps around to 0
  // between two moves.
  const DWORD dt = now - Input.LastMoveTick;
  // Up is positive: a pen going from y 300 to 280 adds 20 to InertiaDy.
  const double dy = Input.LastKnobY - Input.PenY;
  AddSample(Input.SpeedY, dy, dt);
  Input.InertiaDy += dy;
  Input.LastKnobY = Input.PenY;
  Input.LastMoveTick = now;
}

// Leftward motion counts as positive, so a pen going from x 100 to 130 adds -30 to InertiaD. The
// early return leaves LastKnobX and LastMoveTick as they were, so the first move after the pen
// comes back covers the whole distance and time of the detour.
void DragKnob(DWORD now) {
  if (!OnAnswerSlider()) ResetAnimLCD();
  // A pen that wandered far above the slider no longer drives the knob.
  if (Input.PenY < Layout.KnobTop - Sizes.knobHeight) return;
  const DWORD dt = now - Input.LastMoveTick;
  const double dx = Input.LastKnobX - Input.PenX;
  AddSample(Input.SpeedX, dx, dt);
  Input.LastMoveStep = dt;
  Input.InertiaD += dx;
  Input.InertiaT += dt;
  Input.InertiaTy += dt;
  // A latched knob or a set EndActionGuard stops only the knob; distance, time and speed are still
  // recorded. Half the knob's width is taken off to keep its middle under the pen: PenX 120 with a
  // width of 60 passes 90.
  if (!Input.KnobLatched && !Timers.EndActionGuard) MoveKnob(Input.PenX - Slider.KnobWidth / 2);
  Input.LastKnobX = Input.PenX;
  Input.LastMoveTick = now;
}

// Judges each axis separately at the release and drops the motion of one that did not end in a
// flick. Samples change only on moves, so a fast stroke followed by a rest still holds high
// speeds; sinceLastMove is what exposes the rest. A SliderInertia of 0 drops the horizontal motion
// alone.
void DecideInertia() {
  const DWORD sinceLastMove = GetTickCount() - Input.LastMoveTick;
  if (!IsFlick(Input.SpeedX, sinceLastMove) || Settings.SliderInertia == 0) {
    Input.InertiaD = 0;
    Input.InertiaT = 0;
  }
  if (!IsFlick(Input.SpeedY, sinceLastMove)) {
    Input.InertiaDy = 0;
    Input.InertiaTy = 0;
  }
}

// Letting go of the knob ends here, before the tap handlers, so a drag that ends over an icon or a
// row is not taken for a tap. Otherwise the handlers run first and the marks are cleared after
// them, while the press is still on record.
void PenUpLocked() {
  if (Input.KnobGrabbed) {
    ResetAnimLCD();
    ReleaseKnob();
    return;
  }
  if (!MusicPanelPenUp()) SwapClockOnTap();
  OnLockItemTap();
  ClearNoticePressed();
  ClearVertical();
  ClearMusicButtons();
  Input.ListDrag = 0;
  if (Pressed.TappedAppointmentRow >= 0) {
    SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
    Pressed.TappedAppointmentRow = -1;
    SetScreenTimer(0);
  }
}

void PenUpPrompt() {
  if (Input.KnobGrabbed) {
    ResetAnimLCD();
    ReleaseKnob();
  } else if (!DismissNotifyOnTap()) {
    // The icon marks are cleared here only when DismissNotifyOnTap reports false.
    ClearNoticePressed();
  }
  ClearVertical();
  ClearMusicButtons();
  Input.ListDrag = 0;
}

// True only when the press marked this button and the pen lifts inside it. The mark is cleared
// either way, so sliding off a button cancels it.
bool Released(BYTE& flag, const RECT& r) {
  const bool acted = flag && Inside(r, Input.PenX, Input.PenY);
  flag = 0;
  return acted;
}

void PenUpIncomingCall() {
  // All three are released before any is acted on; calling Released inside the conditions would
  // skip the later ones and leave their marks set.
  const bool third = Released(Pressed.ThirdCallPressed, ThirdCallButtonRect());
  const bool answer = Released(Pressed.AnswerPressed, AnswerButtonRect());
  const bool end = Released(Pressed.EndPressed, EndButtonRect());
  if (State.LastCallKind == CALL_WAITING && third) {
    KillAllTimer(0);
    // 115 is the value of VK_F4, the key CheckReleasedButton posts for the same action.
    PostToService(WM_PhoneKey, 115, 0);
  } else if (answer) {
    AnswerCall();
  } else if (end) {
    EndKey(113);
  }
}

void PenUpPads() {
  if (State.ScreenState == SCREEN_DIAL_PAD) DialPadPenUp(Input.PenX, Input.PenY, TapOlderThan200());
  const int index = KeyGridIndex(Input.PenX, Input.PenY);
  // The key under the lifting pen must be the one marked at the press: with index 3 marked,
  // lifting over index 4 enters nothing.
  if (index >= 0 && Pressed.KeyPressed[index]) {
    const int label = PadKeyLabel(index);
    if (State.ScreenState == SCREEN_PIN) {
      PasswordKey(label);
    } else {
      DialPadKey(label);
    }
  }
  // Clears the whole grid, as the marked key may not be the one under the pen now.
  std::fill(std::begin(Pressed.KeyPressed), std::end(Pressed.KeyPressed), 0);
  SetScreenTimer(0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
}

// Makes a key stand in for a pen on the knob; OnKeyUp lets go again. Other keys change nothing.
void HoldKnobByKey(UINT key) {
  if (key != VK_ESCAPE && key != VK_LEFT && key != VK_RIGHT && key != VK_RWIN) return;
  ResetAnimLCD();
  Input.KnobGrabbed = 1;
  Input.HeldKey = BYTE(key);
}

void PressByKey(BYTE& flag) {
  flag = 1;
  PressFeedback();
}

// Only marks what was pressed; CheckReleasedButton acts on the key's release. While the answer
// slider is up, the answer keys need S2AAnsKey or the Bluetooth icon, and the end keys need
// S2AEndKey. That test also covers VK_F4 for a waiting call.
void KeyDownIncomingCall(UINT key) {
  const bool slider = IsAnswerSlider();
  if ((key == VK_LEFT || key == VK_RIGHT) && Settings.DpadOn && !Input.KnobLatched && slider) {
    HoldKnobByKey(key);
  } else if (key == VK_F1 || key == VK_F3) {
    if (!(slider && !Settings.S2AAnsKey && !BluetoothIconOn())) PressByKey(Pressed.AnswerPressed);
  } else if (key == VK_F2) {
    if (!(slider && !Settings.S2AEndKey)) PressByKey(Pressed.EndPressed);
  } else if (key == VK_F4) {
    if (slider && !Settings.S2AEndKey) return;
    PressByKey(State.LastCallKind == CALL_WAITING ? Pressed.ThirdCallPressed : Pressed.EndPressed);
  }
}

void KeyDownVolume(UINT key) {
  SetLockTimer(LockTimer::VolumeClose, key == VK_LWIN ? 0 : 3000);
  if (key != VK_LWIN) VolumeControlKey(key);
}

// A keyboard key on the PIN keypad or the dial pad, as the pad's label; -1 for no key of the pad.
int PadLabelForKey(UINT key) {
  // The digit row and the number pad give the same labels: '7' and VK_NUMPAD7 both give 7. The
  // star and hash keys count on the dial pad only, hence the PIN test between them.
  if (key >= '0' && key <= '9') return int(key - '0');
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return int(key - VK_NUMPAD0);
  if (State.ScreenState == SCREEN_PIN) return -1;
  if (key == VK_F8) return kDialLabelStar;
  if (key == VK_F9) return kDialLabelHash;
  return -1;
}

// Keyboard entry happens on the key's release and, unlike the pen's, looks at no KeyPressed mark.
void PadKeyReleased(UINT key) {
  if (key == VK_CANCEL || key == VK_BACK || key == VK_CLEAR) {
    if (State.ScreenState == SCREEN_DIAL_PAD)
      DialPadErase(false);
    else
      PasswordEraseKey();
    return;
  }
  const int label = PadLabelForKey(key);
  if (label < 0) return;
  if (State.ScreenState == SCREEN_PIN) {
    PasswordKey(label);
  } else {
    DialPadKey(label);
  }
}

}  // namespace

void PressFeedback() {
  DrawScreen(32, 32);
  if (Settings.HapticFeedback) PostToService(WM_Vibrate, 35, 0);
  SetScreenTimer(0);
}

// The comparison is strict: a tap exactly ms old does not count as older. The unsigned difference
// also holds across a wrap of the tick count.
bool TapOlderThan(DWORD ms) { return GetTickCount() - Input.TapTick > ms; }

bool TapOlderThan200() { return TapOlderThan(200); }

namespace {

// True only when a full DWORD was read, so the caller never writes back a partly filled value.
bool ReadLockValue(HKEY key, DWORD& value) {
  DWORD type = 0, bytes = sizeof(value);
  return RegQueryValueEx(key, u"Lock", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) ==
             ERROR_SUCCESS &&
         bytes == sizeof(value);
}

void WriteLockValue(HKEY key, DWORD value) {
  RegSetValueEx(key, u"Lock", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

void PulseSystemLock() {
  if (Settings.NoSystemLock) return;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"System\\State", 0, KEY_ALL_ACCESS, &key);
  if (opened != ERROR_SUCCESS) return;
  DWORD old = 0, now = 0;
  // When the value can't be read nothing is written, so the pulse never creates it.
  if (ReadLockValue(key, old)) {
    WriteLockValue(key, 0);
    // The calling thread waits here, so each pen-down and key-up takes at least this long unless
    // NoSystemLock is set or the value can't be read.
    Sleep(60);
    // Only our own 0 is put back: a value someone else wrote meanwhile stays.
    if (ReadLockValue(key, now) && now == 0) WriteLockValue(key, old);
  }
  RegCloseKey(key);
}

// The position must be mapped before the hit test, which works on PenX and PenY; KnobGrabbed is
// looked at only after it, when it reflects this press. The pulse follows whether or not anything
// was hit.
void OnPenDown(LPARAM lParam) {
  MapPen(lParam);
  HitTestPenDown();
  PulseSystemLock();
  if (Input.KnobGrabbed && !OnAnswerSlider()) ResetAnimLCD();
}

// The first taker wins: volume screens, then the pads, which ignore moves, then a grabbed music
// bar. Both swipe tests come before AccumulateVertical, so they judge the distance up to the
// previous move.
void OnPenMove(LPARAM lParam) {
  MapPen(lParam);
  if (State.ScreenState == SCREEN_VOLUME || State.ScreenState == SCREEN_VOLUME_IN_CALL) {
    VolumeControlPenMove(Input.PenX, Input.PenY);
    return;
  }
  if (PadUp()) return;
  if (Pressed.MusicBarGrabbed) {
    FollowMusicBar();
    return;
  }
  const DWORD now = GetTickCount();
  TrySlideUp();
  TryAppointmentSwipe();
  if (Input.ListDrag && State.ScreenState != SCREEN_INCOMING_CALL &&
      State.ScreenState != SCREEN_OUTGOING_CALL)
    AccumulateVertical(now);
  if (Input.KnobGrabbed) DragKnob(now);
}

void OnPenUp(LPARAM lParam) {
  MapPen(lParam);
  if (!PadUp())
    DebugLog(u"WM_LBUTTONUP x=%d y=%d p=%d", Input.PenX, Input.PenY, int(Input.KnobGrabbed));
  // Comes before the screen's own handler, since some of those clear the speeds this decision
  // reads.
  DecideInertia();
  const BYTE state = State.ScreenState;
  if (state == SCREEN_LOCK) {
    PenUpLocked();
  } else if (state == SCREEN_SHUTDOWN) {
    ReleaseKnob();
    ShutDownCancelRelease(Input.PenX, Input.PenY);
  } else if (InPromptState()) {
    PenUpPrompt();
  } else if (state <= 10 || (state >= 15 && state <= 17)) {
    const bool callSlider =
        OnAnswerSlider() || (state == SCREEN_OUTGOING_CALL && State.LastCallKind == CALL_OUTGOING);
    // With a call slider up, the release only lets go of the knob; the button handling in
    // OnPenUpByState is not reached.
    if (callSlider) {
      ReleaseKnob();
    } else {
      OnPenUpByState();
    }
  }
  // Forgetting the start keeps TrySlideUp from treating a later move as part of this stroke.
  Input.PenDownX = Input.PenDownY = -1;
}

void OnPenUpByState() {
  switch (State.ScreenState) {
    case SCREEN_INCOMING_CALL:
      PenUpIncomingCall();
      break;
    // The outgoing call's hang-up button only shows its press; the slider's right end hangs up.
    case SCREEN_OUTGOING_CALL:
      Pressed.HangUpPressed = 0;
      break;
    case SCREEN_VOLUME:
    case SCREEN_VOLUME_IN_CALL:
      VolumeControlPenUp();
      break;
    case SCREEN_PIN:
    case SCREEN_DIAL_PAD:
      PenUpPads();
      break;
    case SCREEN_BUSY_SMS_LOCK:
    case SCREEN_BUSY_SMS_APP:
      BusySmsPenUp(Input.PenX, Input.PenY);
      break;
    default:
      break;
  }
}

void OnKeyDown(UINT key) {
  const UINT pressed = key;
  key = MapKey(key);
  if (!PadUp()) DebugLog(u"WM_KEYDOWN %0X(%0X)", pressed, key);
  switch (State.ScreenState) {
    case SCREEN_LOCK:
      if (!Settings.DpadOn || Input.KnobLatched) return;
      // With the player's controls open the D-pad's left, right and action keys are the player's.
      if (MusicControlsOpen() && !Input.HeldKey && MusicKeyDown(key)) return;
      HoldKnobByKey(key);
      return;
    case SCREEN_INCOMING_CALL:
      KeyDownIncomingCall(key);
      return;
    case SCREEN_OUTGOING_CALL:
      if (key == VK_F2 || key == VK_F4) Pressed.HangUpPressed = 1;
      return;
    case SCREEN_VOLUME:
      KeyDownVolume(key);
      return;
    case SCREEN_VOLUME_IN_CALL:
      DebugLog(u"Current VC:%d", CurrentCallVolume());
      KeyDownVolume(key);
      return;
    case SCREEN_PIN:
    case SCREEN_DIAL_PAD:
      OnCallKeys(key);
      return;
    default:
      if (InPromptState() && Settings.DpadOn && !Input.KnobLatched) HoldKnobByKey(key);
      return;
  }
}

// The release of any key lets go of the knob, not just the one in HeldKey.
void OnKeyUp(UINT key) {
  const UINT released = key;
  key = MapKey(key);
  if (!PadUp()) DebugLog(u"WM_KEYUP %0X(%0X)", released, key);
  Input.KnobGrabbed = 0;
  Input.HeldKey = 0;
  Input.LastKnobX = Input.LastKnobY = 0;
  if (State.ScreenState == SCREEN_LOCK) {
    ResetAnimLCD();
    // A bar still grabbed by the pen is finished first, and this key's release is then not passed
    // to the player.
    if (Pressed.MusicBarGrabbed) {
      Pressed.MusicBarGrabbed = 0;
      PostToPlayer(WM_COMMAND, PLAYER_VOLUME_DONE, 0);
    } else if (Settings.DpadOn && !Input.KnobLatched && MusicControlsOpen()) {
      MusicKeyUp(key);
    }
  } else {
    CheckReleasedButton(key);
  }
  PulseSystemLock();
}

// The answer, end and waiting-call actions need the mark set by KeyDownIncomingCall, so a release
// without its press does nothing. Each mark is cleared before its action, so one press acts once.
// Muting with VK_F6 or VK_F7 needs no mark.
void CheckReleasedButton(UINT key) {
  if (PadUp()) {
    PadKeyReleased(key);
    return;
  }
  DebugLog(u"CheckReleasedButton S=%d K=%d", int(State.ScreenState), int(key));
  if (State.ScreenState == SCREEN_OUTGOING_CALL) {
    if (key == VK_F2 || key == VK_F4) Pressed.HangUpPressed = 0;
    return;
  }
  if (State.ScreenState != SCREEN_INCOMING_CALL) return;
  if ((key == VK_F1 || key == VK_F3) && Pressed.AnswerPressed) {
    Pressed.AnswerPressed = 0;
    AnswerCall();
  } else if (key == VK_F4 && State.LastCallKind == CALL_WAITING && Pressed.ThirdCallPressed) {
    Pressed.ThirdCallPressed = 0;
    KillAllTimer(0);
    PostToService(WM_PhoneKey, key, 0);
  } else if ((key == VK_F4 || key == VK_F2) && Pressed.EndPressed) {
    Pressed.EndPressed = 0;
    EndKey(key);
  } else if (key == VK_F6 || key == VK_F7) {
    MuteRing();
  }
}

void OnCallKeys(UINT key) {
  if (State.ScreenState == SCREEN_PIN) {
    PasswordPadCallKey(key);
  } else {
    DialPadCallKey(key);
  }
}
