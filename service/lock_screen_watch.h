// The lock screen's process, watched on a thread of its own: when it ends while the device is
// locked, the service starts it again at once and it locks, so that a killed or crashed lock
// screen leaves the phone locked. Like the power thread, the watch starts the lock screen itself
// rather than waiting for the UI thread, which may be sleeping. A lock screen the service did not
// start (it ran before the service did) is found by its window and its process watched the same
// way, until the service starts one.
#pragma once

#include "platform/platform.h"

struct LockScreenWatchState {
  HANDLE Thread = nullptr;
  HANDLE WakeEvent = nullptr;  // auto-reset: a new process to watch, or the end of the watch
  DWORD LastRestartTick = 0;   // 0: no restart yet; the watch thread's own
};
extern LockScreenWatchState LockScreenWatch;

void StartLockScreenWatch();
void StopLockScreenWatch();
// Takes the process handle of a lock screen the service has just started (closed at once when
// nothing watches, as in a one-shot start).
void WatchLockScreen(HANDLE process);
