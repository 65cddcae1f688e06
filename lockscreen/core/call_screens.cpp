// Until the call screens are built: the answer-by-slider test, and no buttons.
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/prompts.h"

#include "lockscreen/core/settings.h"
#include "common/protocol.h"

// Setting 2 covers call kinds 1 and 2, any other non-zero setting only kind 1, and 0 none.
bool IsAnswerSlider() {
  return (Slide2Answer == 2 && (LastCallKind == 1 || LastCallKind == 2)) ||
         (Slide2Answer != 0 && LastCallKind == 1);
}

void EndKey(UINT key) { PostToService(WM_PhoneKey, key, 0); }

void MuteRing() {}

RECT AnswerButtonRect() { return RECT{}; }
RECT EndButtonRect() { return RECT{}; }
RECT ThirdCallButtonRect() { return RECT{}; }


BYTE CallerNameKnown = 0;

namespace {
constexpr DWORD PhoneStatusCallUp = 0x10000;
}

void ShowCallerScreen(BYTE) {
  SetTimer(LockWindow, WM_StartRepeatCallerLock, 200, nullptr);
  RepeatCounter = 0;
  SetScreenTimer(0);
  BusySmsFlag = 0;
}

void RunDialing(HWND) {}

// Returns from a call to the lock screen, or uncovers the phone when stayLocked is 0. Both ways
// reset the lock mode, clock, screen state, call kind and knob.
void EndCaller(BYTE stayLocked) {
  DebugLog(u"EndCaller %d", stayLocked);
  KillTimer(LockWindow, WM_StartRepeatLock);
  KillTimer(LockWindow, WM_StartRepeatCallerLock);
  KillTimer(LockWindow, TIMER_CALL_CLOCK);
  KillAllTimer(0);
  // A call's end never uncovers a phone whose PIN is due.
  if (!stayLocked && LockScreenUp && IsPinDue()) stayLocked = 1;
  if (!stayLocked) {
    PostToService(WM_UnhideTaskBar, 0, 0);
    SHFullScreen(LockWindow, FULLSCREEN_SHOW);
    ShowWindow(LockWindow, SW_HIDE);
    Display.Suspend();
    LockScreenUp = 0;
  }
  SetLockMode(0);
  ReloadClock();
  ScreenState = SCREEN_LOCK;
  LastCallKind = CALL_NONE;
  KnobX = KnobRest();
  if (stayLocked) {
    RelockPending = 1;
    // A zero delay leaves the relock to the message loop, after this function has returned.
    // DrawScreen draws nothing while RelockPending is set.
    SetTimer(LockWindow, WM_Starting, 0, nullptr);
    if (BusySmsFlag) ShowBusySmsOverLock();
  } else if (BusySmsFlag) {
    // With the phone uncovered, the busy message waits 1.5 seconds instead of being shown at once.
    SetTimer(LockWindow, TIMER_BUSY_SMS_APP, 1500, nullptr);
  }
}

void AwakeCallerID() {}

bool IsCallUp() {
  DWORD status = 0;
  // A status that cannot be read counts as no call.
  if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Status", &status)))
    return false;
  return (status & PhoneStatusCallUp) != 0;
}

// A number that cannot be read or is empty counts as withheld, as do the two marker words in any
// letter case.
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

// Ends the block at once: with CallBlockMode 0, DrawLockBody no longer calls DrawLastCallBlock.
void StartLastCallFade() {
  CallBlockMode = 0;
  LayoutTopBar();
  ReleaseLastCallPictures();
}
