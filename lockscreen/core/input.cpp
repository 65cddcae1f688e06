/*
 * Turns pen and key messages into actions on whichever screen ScreenState names. Pen points and
 * most key tests work in the layout's orientation: MapPen and MapKey run first in the handlers, so
 * the rest can compare against layout positions directly. A press sets flags such as AnswerPressed
 * or KnobGrabbed, moves add up distance and speed in the Inertia and Speed values, and the release
 * decides what acts. Keys grab the same knob and set the same press flags as the pen, so both end
 * in the same calls. OnPenUp must run DecideInertia before the release handlers, because it drops
 * distances that were not a flick.
 */
#include "lockscreen/core/input.h"

#include <algorithm>
#include <cmath>

#include "graphics/helpers.h"
#include "common/log.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/dial_pad.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/hit_test.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/pin_keypad.h"
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/core/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "common/protocol.h"

int PenX, PenY;
// While these are -1, TrySlideUp rejects the stroke, since its start has to lie at or below
// SliderBandTop.
int PenDownX = -1, PenDownY = -1;
DWORD TapTick;
BYTE KnobGrabbed;
// The pen position last added to the inertia sums, not the knob's own place; the next distance is
// measured from here.
int LastKnobX, LastKnobY;
BYTE HeldKey;
// While set, DragKnob still measures the pen but leaves the knob where it is, and key presses do
// not grab it.
BYTE KnobLatched;
BYTE ListDrag;
// Signed sums: InertiaD grows as the pen moves left, InertiaDy as it moves up.
double InertiaD;
DWORD InertiaT;
double InertiaDy;
DWORD InertiaTy;
DWORD LastMoveStep;
double SpeedX[2];
double SpeedY[2];
DWORD LastMoveTick;
BYTE NoticePressed[kNoticeKinds];
BYTE AnswerPressed, EndPressed, ThirdCallPressed, HangUpPressed;
BYTE MusicPrevPressed, MusicPlayPressed, MusicNextPressed, MusicBarGrabbed;
int MusicHoldCount;
// Starts at -1 because 0 is a valid row.
int TappedAppointmentRow = -1;
BYTE KeyPressed[kPadKeys];

namespace {

// Sent as the command's wParam. The first carries a volume of 0 to 100 in lParam while the bar
// follows the pen; the second tells the player that the drag is over.
constexpr UINT kPlayerVolume = 304, kPlayerVolumeDone = 305;
constexpr double kFlickSpeed = 60.0;  // pixels per second
constexpr DWORD kFlickPause = 150;    // ms

// Nothing that can give the PIN away is logged while a pad is up: no key, no pen position.
bool PadUp() { return ScreenState == SCREEN_PIN || ScreenState == SCREEN_DIAL_PAD; }

bool InPromptState() {
  return ScreenState == SCREEN_REMINDER || ScreenState == SCREEN_MESSAGE ||
         ScreenState == SCREEN_MISSED_CALL || ScreenState == SCREEN_TASK ||
         ScreenState == SCREEN_APPOINTMENT;
}

// The answer slider is treated apart from the others: grabbing or dragging it does not call
// ResetAnimLCD, and a pen release on it skips the button handling.
bool OnAnswerSlider() { return ScreenState == SCREEN_INCOMING_CALL && IsAnswerSlider(); }

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void MapPen(LPARAM lParam) {
  // The casts to short keep the sign, so a point left of or above the window stays negative
  // instead of becoming about 65000.
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  const POINT p = MapPointToOrientation(x, y, GetScreenAngle(false), LayoutOrientation, ScreenWidth,
                                        ScreenHeight);
  PenX = p.x;
  PenY = p.y;
}

UINT MapKey(UINT key) { return MapKeyToOrientation(key, GetScreenAngle(false), LayoutOrientation); }

// A move's speed sample: the newer one becomes the older.
void AddSample(double samples[2], double distance, DWORD dt) {
  samples[1] = samples[0];
  // Speeds are unsigned pixels per second: 12 pixels in 20 ms give 600. Two moves within the same
  // tick count as 0, which avoids a division by zero.
  samples[0] = dt == 0 ? 0.0 : std::fabs(distance * 1000.0 / dt);
}

bool IsFlick(const double samples[2], DWORD sinceLastMove) {
  // One fast sample out of two is enough, so a last move that slows down just before the release
  // does not spoil the flick.
  const bool slow = samples[0] < kFlickSpeed && samples[1] < kFlickSpeed;
  return !slow && LastMoveStep <= kFlickPause && sinceLastMove <= kFlickPause;
}

void ClearVertical() {
  InertiaDy = 0;
  InertiaTy = 0;
  SpeedY[0] = SpeedY[1] = 0;
}

void ClearMusicButtons() {
  MusicHoldCount = 0;
  MusicPrevPressed = MusicPlayPressed = MusicNextPressed = 0;
}

void ClearNoticePressed() { std::fill(std::begin(NoticePressed), std::end(NoticePressed), 0); }

void ReleaseKnob() { KnobGrabbed = 0; }

void PostToPlayer(UINT command, LPARAM lParam) {
  // The player is looked up for each message, so it may start or quit at any time; without its
  // window the command is dropped.
  if (HWND player = FindWindow(PondleWindowName, nullptr)) {
    PostMessage(player, WM_COMMAND, command, lParam);
  }
}

void FollowMusicBar() {
  const RECT bar = MusicBarRect();
  const int width = bar.right - bar.left;
  // The width test protects the division below and keeps clamp's upper bound from falling under
  // its lower one.
  if (PenY < bar.top - MusicBarKnobHeight() || width <= 0) return;
  // Multiplying before dividing keeps the percentage in integers: 50 pixels into a bar 200 wide
  // gives 5000 / 200 = 25. A pen beyond either end gives 0 or 100.
  const int volume = std::clamp(PenX - int(bar.left), 0, width) * 100 / width;
  PostToPlayer(kPlayerVolume, volume);
}

void TrySlideUp() {
  // The stroke has to start in the slider band and now be above it. TryAppointmentSwipe refuses
  // strokes that start in the band, so one stroke cannot do both.
  if (!SlideUpUnlock || !ListDrag || PenY >= SliderBandTop || PenDownY < SliderBandTop) return;
  // The unlock request latches the knob, so a stroke that goes on unlocks once.
  if (InertiaDy >= (90 << LayoutShift()) && !KnobLatched) RequestUnlock(0);
}

void TryAppointmentSwipe() {
  if (MusicControlsOpen() || !ShowAppointment || !ListDrag) return;
  if (PenY <= AppointmentTop || PenDownY >= SliderBandTop) return;
  // A pen that leaves the tapped row cancels the tap; the redraw removes the row's pressed look.
  if (TappedAppointmentRow >= 0 && HitTestAppointment(PenY) != TappedAppointmentRow) {
    TappedAppointmentRow = -1;
    DrawScreen(32, 32);
  }
  // With a shift of 1 the swipe takes 50 pixels. Upwards acts when all the rows are shown,
  // downwards when some are hidden, so going on in the same direction does not toggle straight
  // back once the view has changed.
  const int swipe = 25 << LayoutShift();
  const bool allShown = AppointmentsShown() >= ShowAppointment;
  if ((InertiaDy >= swipe && allShown) || (InertiaDy <= -swipe && !allShown)) {
    ToggleAppointmentView();
  }
}

void AccumulateVertical(DWORD now) {
  const DWORD dt = now - LastMoveTick;
  const double dy = LastKnobY - PenY;
  AddSample(SpeedY, dy, dt);
  InertiaDy += dy;
  LastKnobY = PenY;
  LastMoveTick = now;
}

void DragKnob(DWORD now) {
  // Dragging the knob counts as use of the screen, except on the answer slider.
  if (!OnAnswerSlider()) ResetAnimLCD();
  // A pen that wandered far above the slider no longer drives the knob.
  if (PenY < KnobTop - Sizes.knobHeight) return;
  const DWORD dt = now - LastMoveTick;
  const double dx = LastKnobX - PenX;
  AddSample(SpeedX, dx, dt);
  LastMoveStep = dt;
  InertiaD += dx;
  InertiaT += dt;
  InertiaTy += dt;
  // Half a knob is taken off so that the knob's centre, not its left edge, sits under the pen.
  if (!KnobLatched && !EndActionGuard) MoveKnob(PenX - KnobWidth / 2);
  LastKnobX = PenX;
  LastMoveTick = now;
}

void DecideInertia() {
  // Unsigned tick arithmetic stays right when GetTickCount wraps round to 0.
  const DWORD sinceLastMove = GetTickCount() - LastMoveTick;
  // Clearing the sum is what turns a release into a plain let-go. A pen that rested more than 150
  // ms before lifting ends here, as does any release with SliderInertia off.
  if (!IsFlick(SpeedX, sinceLastMove) || SliderInertia == 0) {
    InertiaD = 0;
    InertiaT = 0;
  }
  if (!IsFlick(SpeedY, sinceLastMove)) {
    InertiaDy = 0;
    InertiaTy = 0;
  }
}

void PenUpLocked() {
  // Letting go of the knob is not a tap, so nothing below runs and the vertical sums are left
  // alone.
  if (KnobGrabbed) {
    ResetAnimLCD();
    ReleaseKnob();
    return;
  }
  // The tap is handled while the pressed flags and the tapped row still hold what the press set;
  // they are cleared afterwards.
  OnLockItemTap();
  ClearNoticePressed();
  ClearVertical();
  ClearMusicButtons();
  ListDrag = 0;
  if (TappedAppointmentRow >= 0) {
    SetOffLCD(OffLCD, ACOffLCD);
    TappedAppointmentRow = -1;
    SetScreenTimer(0);
  }
}

void PenUpPrompt() {
  if (KnobGrabbed) {
    ResetAnimLCD();
    ReleaseKnob();
  } else if (!DismissNotifyOnTap()) {
    ClearNoticePressed();
  }
  ClearVertical();
  ClearMusicButtons();
  ListDrag = 0;
}

// A button acts when both the press and the release fall on it. The flag is cleared either way, so
// sliding off a button cancels it.
bool Released(BYTE& flag, const RECT& r) {
  const bool acted = flag && Inside(r, PenX, PenY);
  flag = 0;
  return acted;
}

void PenUpIncomingCall() {
  // All three are evaluated before the choice. Calling Released inside the conditions would skip
  // some calls and leave their buttons pressed.
  const bool third = Released(ThirdCallPressed, ThirdCallButtonRect());
  const bool answer = Released(AnswerPressed, AnswerButtonRect());
  const bool end = Released(EndPressed, EndButtonRect());
  if (LastCallKind == CALL_WAITING && third) {
    KillAllTimer(0);
    // 115 is VK_F4, and 113 below is VK_F2: the buttons send the same codes as the keys in
    // CheckReleasedButton.
    PostToService(WM_PhoneKey, 115, 0);
  } else if (answer) {
    AnswerCall();
  } else if (end) {
    EndKey(113);
  }
}

void PenUpPads() {
  PadButtonsPenUp(PenX, PenY, TapOlderThan200());
  const int index = KeyGridIndex(PenX, PenY);
  // A key types if it is still marked pressed under the release point, so sliding from one key to
  // another types nothing.
  if (index >= 0 && KeyPressed[index]) {
    const int label = PadKeyLabel(index);
    if (ScreenState == SCREEN_PIN) {
      PasswordKey(label);
    } else {
      DialPadKey(label);
    }
  }
  std::fill(std::begin(KeyPressed), std::end(KeyPressed), 0);
  SetScreenTimer(0);
  SetOffLCD(OffLCD, ACOffLCD);
}

void HoldKnobByKey(UINT key) {
  if (key != VK_ESCAPE && key != VK_LEFT && key != VK_RIGHT && key != VK_RWIN) return;
  ResetAnimLCD();
  // From here the key stands in for the pen: the knob counts as grabbed until OnKeyUp lets it go.
  KnobGrabbed = 1;
  HeldKey = BYTE(key);
}

void PressByKey(BYTE& flag) {
  flag = 1;
  PressFeedback();
}

// While the answer slider is up, the answer and end keys work only where S2AAnsKey or S2AEndKey
// allows them, or, for answering, when BluetoothIconOn says so. Without the slider they are always
// taken. The keys merely mark the press here; the call is answered or ended in
// CheckReleasedButton.
void KeyDownIncomingCall(UINT key) {
  const bool slider = IsAnswerSlider();
  if ((key == VK_LEFT || key == VK_RIGHT) && DpadOn && !KnobLatched && slider) {
    HoldKnobByKey(key);
  } else if (key == VK_F1 || key == VK_F3) {
    if (!(slider && !S2AAnsKey && !BluetoothIconOn())) PressByKey(AnswerPressed);
  } else if (key == VK_F2) {
    if (!(slider && !S2AEndKey)) PressByKey(EndPressed);
  } else if (key == VK_F4) {
    if (slider && !S2AEndKey) return;
    PressByKey(LastCallKind == CALL_WAITING ? ThirdCallPressed : EndPressed);
  }
}

void KeyDownVolume(UINT key) {
  // Setting the same timer id again restarts it, so each key keeps the control open for another
  // three seconds. VK_LWIN asks for 0 and closes it at the next timer message.
  SetTimer(LockWindow, TIMER_VOLUME_CLOSE, key == VK_LWIN ? 0 : 3000, nullptr);
  if (key != VK_LWIN) VolumeControlKey(key);
}

// A keyboard key on the PIN keypad or the dial pad, as the pad's label; -1 for no key of the pad.
int PadLabelForKey(UINT key) {
  if (key >= '0' && key <= '9') return int(key - '0');
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return int(key - VK_NUMPAD0);
  const bool erase = key == VK_CANCEL || key == VK_BACK || key == VK_CLEAR;
  // On the dial pad the erase keys get no label, because PadKeyReleased has already dealt with
  // them.
  if (ScreenState == SCREEN_PIN) return erase ? kPinLabelDelete : -1;
  if (key == VK_F8) return kDialLabelStar;
  if (key == VK_F9) return kDialLabelHash;
  return -1;
}

void PadKeyReleased(UINT key) {
  if (ScreenState == SCREEN_DIAL_PAD && (key == VK_CANCEL || key == VK_BACK || key == VK_CLEAR)) {
    DialPadErase(false);
    return;
  }
  const int label = PadLabelForKey(key);
  if (label < 0) return;
  if (ScreenState == SCREEN_PIN) {
    PasswordKey(label);
  } else {
    DialPadKey(label);
  }
}

}  // namespace

void PressFeedback() {
  DrawScreen(32, 32);
  if (HapticFeedback) PostToService(WM_Vibrate, 35, 0);
  SetScreenTimer(0);
}

// Strictly more than ms: a tap exactly 200 ms old does not count as older than 200.
bool TapOlderThan(DWORD ms) { return GetTickCount() - TapTick > ms; }

bool TapOlderThan200() { return TapOlderThan(200); }

namespace {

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

// Sets the system's Lock value to 0 for 60 ms and then puts the old one back. The Sleep blocks the
// calling thread, so the callers do their own work first. If the value cannot be read, nothing is
// written.
void PulseSystemLock() {
  if (NoSystemLock) return;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"System\\State", 0, KEY_ALL_ACCESS, &key);
  if (opened != ERROR_SUCCESS) return;
  DWORD old = 0, now = 0;
  if (ReadLockValue(key, old)) {
    WriteLockValue(key, 0);
    Sleep(60);
    // Only our own 0 is put back: a value someone else wrote meanwhile stays.
    if (ReadLockValue(key, now) && now == 0) WriteLockValue(key, old);
  }
  RegCloseKey(key);
}

void OnPenDown(LPARAM lParam) {
  MapPen(lParam);
  HitTestPenDown();
  PulseSystemLock();
  if (KnobGrabbed && !OnAnswerSlider()) ResetAnimLCD();
}

void OnPenMove(LPARAM lParam) {
  MapPen(lParam);
  if (ScreenState == SCREEN_VOLUME || ScreenState == SCREEN_VOLUME_IN_CALL) {
    VolumeControlPenMove(PenX, PenY);
    return;
  }
  if (PadUp()) return;
  if (MusicBarGrabbed) {
    FollowMusicBar();
    return;
  }
  const DWORD now = GetTickCount();
  // Both gestures are checked before this move is added, so they judge the distance up to the
  // previous move.
  TrySlideUp();
  TryAppointmentSwipe();
  if (ListDrag && ScreenState != SCREEN_INCOMING_CALL && ScreenState != SCREEN_OUTGOING_CALL)
    AccumulateVertical(now);
  if (KnobGrabbed) DragKnob(now);
}

void OnPenUp(LPARAM lParam) {
  MapPen(lParam);
  if (!PadUp()) LogMessage(u"WM_LBUTTONUP x=%d y=%d p=%d", PenX, PenY, int(KnobGrabbed));
  DecideInertia();
  const BYTE state = ScreenState;
  if (state == SCREEN_LOCK) {
    PenUpLocked();
  } else if (state == SCREEN_SHUTDOWN) {
    ReleaseKnob();
    ShutDownPenUp();
  } else if (InPromptState()) {
    PenUpPrompt();
  } else if (state <= 10 || (state >= 15 && state <= 17)) {
    const bool callSlider =
        OnAnswerSlider() || (state == SCREEN_OUTGOING_CALL && LastCallKind == CALL_OUTGOING);
    if (callSlider) {
      ReleaseKnob();
    } else {
      OnPenUpByState();
    }
  }
  PenDownX = PenDownY = -1;
}

void OnPenUpByState() {
  switch (ScreenState) {
    case SCREEN_INCOMING_CALL:
      PenUpIncomingCall();
      break;
    // The outgoing call's hang-up button only shows its press; the slider's right end hangs up.
    case SCREEN_OUTGOING_CALL:
      HangUpPressed = 0;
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
      BusySmsPenUp(PenX, PenY);
      break;
    default:
      break;
  }
}

void OnKeyDown(UINT key) {
  const UINT pressed = key;
  key = MapKey(key);
  if (!PadUp()) LogMessage(u"WM_KEYDOWN %0X(%0X)", pressed, key);
  switch (ScreenState) {
    case SCREEN_LOCK:
      if (!DpadOn || KnobLatched) return;
      // The four keys that HoldKnobByKey accepts set HeldKey, so their auto-repeat does not reach
      // MusicKeyDown again. Other keys go on repeating into it.
      if (MusicControlsOpen() && !HeldKey) MusicKeyDown(key);
      HoldKnobByKey(key);
      return;
    case SCREEN_INCOMING_CALL:
      KeyDownIncomingCall(key);
      return;
    case SCREEN_OUTGOING_CALL:
      if (key == VK_F2 || key == VK_F4) HangUpPressed = 1;
      return;
    case SCREEN_VOLUME:
      KeyDownVolume(key);
      return;
    case SCREEN_VOLUME_IN_CALL:
      LogMessage(u"Current VC:%d", CurrentCallVolume());
      KeyDownVolume(key);
      return;
    case SCREEN_PIN:
    case SCREEN_DIAL_PAD:
      // Digits are not handled here: they type on release, through PadKeyReleased.
      OnCallKeys(key);
      return;
    default:
      if (InPromptState() && DpadOn && !KnobLatched) HoldKnobByKey(key);
      return;
  }
}

void OnKeyUp(UINT key) {
  const UINT released = key;
  key = MapKey(key);
  if (!PadUp()) LogMessage(u"WM_KEYUP %0X(%0X)", released, key);
  // Releasing any key frees the knob, even if a different key grabbed it.
  KnobGrabbed = 0;
  HeldKey = 0;
  LastKnobX = LastKnobY = 0;
  if (ScreenState == SCREEN_LOCK) {
    ResetAnimLCD();
    if (MusicBarGrabbed) {
      MusicBarGrabbed = 0;
      PostToPlayer(kPlayerVolumeDone, 0);
    } else if (DpadOn && !KnobLatched && MusicControlsOpen()) {
      MusicKeyUp(key);
    }
  } else {
    CheckReleasedButton(key);
  }
  PulseSystemLock();
}

void CheckReleasedButton(UINT key) {
  if (PadUp()) {
    PadKeyReleased(key);
    return;
  }
  LogMessage(u"CheckReleasedButton S=%d K=%d", int(ScreenState), int(key));
  if (ScreenState == SCREEN_OUTGOING_CALL) {
    if (key == VK_F2 || key == VK_F4) HangUpPressed = 0;
    return;
  }
  if (ScreenState != SCREEN_INCOMING_CALL) return;
  // The flag ties the release to a press on this screen: a key already down when the call came in
  // does not answer it.
  if ((key == VK_F1 || key == VK_F3) && AnswerPressed) {
    AnswerPressed = 0;
    AnswerCall();
  } else if (key == VK_F4 && LastCallKind == CALL_WAITING && ThirdCallPressed) {
    ThirdCallPressed = 0;
    KillAllTimer(0);
    PostToService(WM_PhoneKey, key, 0);
  } else if ((key == VK_F4 || key == VK_F2) && EndPressed) {
    EndPressed = 0;
    EndKey(key);
  } else if (key == VK_F6 || key == VK_F7) {
    MuteRing();
  }
}

void OnCallKeys(UINT key) {
  if (ScreenState == SCREEN_PIN) {
    PasswordPadCallKey(key);
  } else {
    DialPadCallKey(key);
  }
}
