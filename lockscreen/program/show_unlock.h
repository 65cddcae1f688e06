// Showing the lock screen, the unlock request with its one PIN test, the unlock itself, and the
// display's idle timeout.
#pragma once

#include "lockscreen/drawing/fly.h"
#include "platform/platform.h"

struct UnlockState {
  DWORD UnlockTick;    // GetTickCount at the last unlock, 0 before the first
  BYTE PinAccepted;    // the PIN keypad took the right PIN
  BYTE RelockPending;  // a call's end keeps the device locked; nothing is drawn
  double GifFramePosition = 1.0;
};
extern UnlockState Unlocking;

void FadeInStart(BYTE withFlyIn);
// The one test of every unlock path: a PIN is due unless PasswordLock is off or fewer than
// PasswordTime seconds of device ticks have passed since the lock screen was shown after the last
// unlock. A restart, a clock change or a forced PIN (WM_LOCK_PASSWORD) makes it due.
bool IsPinDue();
// Forgets the moment of the last lock, so the next unlock request asks the PIN.
void ForcePinDue();
void RequestUnlock(BYTE withoutAction);
void Unlock(BYTE animate, BYTE withoutAction);
void TurnScreenOff(BYTE blank);

bool RunUnlockProgram();
void OpenMissedCalls();
void OpenReminder();
void OpenMessage(int kind);
bool ChargingPictureShown();
