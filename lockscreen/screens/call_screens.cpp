// Until the call screens are built: the answer-by-slider test, and no buttons.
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

void EndKey(UINT key) { PostToService(WM_PhoneKey, key, 0); }

void MuteRing() {}

RECT AnswerButtonRect() { return RECT{}; }
RECT EndButtonRect() { return RECT{}; }
RECT ThirdCallButtonRect() { return RECT{}; }



CallScreenState CallScreen;

namespace {
constexpr DWORD PhoneStatusCallUp = 0x10000;
}

void ShowCallerScreen(BYTE) {
  SetLockTimer(LockTimer::WM_StartRepeatCallerLock, 200);
  Timers.RepeatCounter = 0;
  SetScreenTimer(0);
  State.BusySmsFlag = 0;
}

void RunDialing(HWND) {}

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

void UpdateIncomingProperty() {}
void UpdateIncomingCaller() {}
void RenderCallerText(LPCWSTR) {}
bool ReadLastCallDetails(HWND phoneWindow) { return phoneWindow != nullptr; }
void ReleaseLastCallPictures() {}
bool ReadInCallDetails(HWND phoneWindow) { return phoneWindow != nullptr; }
void UpdateElapsedTime() {}

void StartLastCallFade() {
  State.CallBlockMode = 0;
  LayoutTopBar();
  ReleaseLastCallPictures();
}
