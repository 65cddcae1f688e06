#include "lockscreen/screens/call_screens.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/prompts.h"

#include "lockscreen/program/settings.h"
#include "common/protocol.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/program/startup.h"

// Stand-in: posts the key to the service, as the call screen's end key does without a screen.
void EndKey(UINT key) { PostToService(WM_PhoneKey, key, 0); }

// Stand-in: nothing; the ring is muted by the call screens once they are built.
void MuteRing() {}

// Stand-in: no answer button (an empty rectangle) until the call screens are built.
RECT AnswerButtonRect() { return RECT{}; }

// Stand-in: no end button until the call screens are built.
RECT EndButtonRect() { return RECT{}; }

// Stand-in: no third-call button until the call screens are built.
RECT ThirdCallButtonRect() { return RECT{}; }

CallScreenState CallScreen;

namespace {
constexpr DWORD PhoneStatusCallUp = 0x10000;
}

// Stand-in: the call screen is its state and its repeat-lock timer, with no pictures.
void ShowCallerScreen(BYTE) {
  SetLockTimer(LockTimer::WM_StartRepeatCallerLock, 200);
  Timers.RepeatCounter = 0;
  SetScreenTimer(0);
  State.BusySmsFlag = 0;
}

// Stand-in: nothing to show for an outgoing call until the call screens are built.
void RunDialing(HWND) {}

// Stand-in: leaves the call state for the locked screen, or hides it, without pictures to release.
void EndCaller(BYTE stayLocked) {
  DebugLog(u"EndCaller %d", stayLocked);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
  KillLockTimer(LockTimer::CallClock);
  KillAllTimer(0);
  // A call's end never uncovers a phone whose PIN is due.
  if (!stayLocked && State.LockScreenUp && IsPinDue()) stayLocked = 1;
  if (!stayLocked) {
    PostToService(WM_UnhideTaskBar, 0, 0);
    SHFullScreen(Program.LockWindow, FULLSCREEN_SHOW);
    ShowWindow(Program.LockWindow, SW_HIDE);
    Display.Suspend();
    State.LockScreenUp = 0;
  }
  SetLockMode(0);
  ReloadClock();
  State.ScreenState = SCREEN_LOCK;
  State.LastCallKind = CALL_NONE;
  Slider.KnobX = KnobRest();
  if (stayLocked) {
    Unlocking.RelockPending = 1;
    SetLockTimer(LockTimer::WM_Starting, 0);
    if (State.BusySmsFlag) ShowBusySmsOverLock();
  } else if (State.BusySmsFlag) {
    SetLockTimer(LockTimer::BusySmsOverApp, 1500);
  }
}

// Stand-in: no caller pictures to lay out again until the call screens are built.
void AwakeCallerID() {}

bool IsCallUp() {
  DWORD status = 0;
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", &status)))
    return false;
  return (status & PhoneStatusCallUp) != 0;
}

bool CallerWithheld() {
  WCHAR number[40];
  if (!ReadSettingString(u"IncomingNumber", number, 40)) return true;
  return number[0] == 0 || _wcsicmp(number, u"unknown") == 0 || _wcsicmp(number, u"outofarea") == 0;
}

// Stand-in: no caller text until the call screens are built.
void UpdateIncomingProperty() {}

// Stand-in: no caller text until the call screens are built.
void UpdateIncomingCaller() {}

// Stand-in: no caller text until the call screens are built.
void RenderCallerText(LPCWSTR) {}

// Stand-in: the last call's details "read" whenever there is a phone window; nothing is rendered.
bool ReadLastCallDetails(HWND phoneWindow) { return phoneWindow != nullptr; }

// Stand-in: no last-call pictures until the call screens are built.
void ReleaseLastCallPictures() {}

// Stand-in: the call's details "read" whenever there is a phone window; nothing is rendered.
bool ReadInCallDetails(HWND phoneWindow) { return phoneWindow != nullptr; }

// Stand-in: no call time text until the call screens are built.
void UpdateElapsedTime() {}

// Stand-in: the last-call block goes at once instead of fading, until the call screens are built.
void StartLastCallFade() {
  State.CallBlockMode = 0;
  LayoutTopBar();
  ReleaseLastCallPictures();
}
