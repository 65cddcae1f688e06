// The power-notification thread and the road to the lock screen: display off, the wake-up delay,
// showing the lock screen, display on and the guards around it, delayed unlock and relock,
// unattended mode and the display power escape.
#pragma once

#include "platform/platform.h"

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
