// The power-notification thread and the road to the lock screen: display off, the wake-up delay,
// showing the lock screen, display on and the guards around it, delayed unlock and relock,
// unattended mode and the display power escape.
#pragma once

#include "platform/platform.h"
#include "service/shared_value.h"

// The road to the lock screen. The power thread and the UI thread both read and write most of it.
struct PowerRoadState {
  Shared<BYTE> DisplayOff;    // lParam of every post to the lock screen
  Shared<BYTE> BacklightOff;  // the backlight went off while the system stays on
  Shared<BYTE> BatteryPercent;
  Shared<BYTE> OnAC;
  Shared<BYTE> UnlockPending;        // a delayed unlock waits for timer 1037
  Shared<BYTE> UnlockWithoutAction;  // wParam of the WM_Unlock that timer 1037 posts
  Shared<BYTE> LockScreenStarting;   // started, its window not yet found (timer 1025)
  Shared<DWORD> LastOnTick;
  Shared<DWORD> ReminderChangeTick;  // 0: not set
  Shared<int> UnattendedModeCount;   // 0 or 1, never nested
  DWORD OsMajorVersion = 5;
  bool DisplayEscapeSupported = false;
  Shared<DWORD> LastWallpaperChange;  // minutes since 1601, local time
  HANDLE PowerThreadStopEvent = nullptr;
  HANDLE PowerThread = nullptr;
};
extern PowerRoadState Power;

void StartPowerThread();
// Sets the stop event, waits up to 300 ms, terminates a thread that has not ended.
void StopPowerThread();
DWORD PowerNotifyThread(LPVOID parameter);

// One message of the power queue, as the thread handles it (tests call it directly).
void HandlePowerMessage(const BYTE* bytes, DWORD count);
void HandlePowerInfo(BYTE ac_line, BYTE percent);
void HandlePowerTransition(const WCHAR* name, DWORD flags);
void OnDisplayOn();

// front 1: only bring it to the front when locked; prepared 1: start it hidden, even in a call.
void AwakingVarnel(int front, int prepared);
void SetSlideForeground();
void HidingVarnel();
void DelayUnlock(DWORD extra_ms);
void RelockOnAC();
void DelayWakeUp();
void BGAutoStart();
void AwakingPondle();
void StartUnattendedMode();
void StopUnattendedMode(int force);
void StopUnattendedModeLater(DWORD ms);
bool ProbeDisplayEscape();
void LcdPower(int off);
void CheckWallpaperChange();
bool SyncInProgress();
