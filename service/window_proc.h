// The hidden window "Kestrin": the service's switchboard for the system's messages, the other
// programs' requests, the broker's state notifications and its own threads and timers.
#pragma once

#include "platform/platform.h"
#include "platform/window/window.h"

LRESULT ServiceWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The lock-screen window: the cached handle while it is valid, else a new search.
HWND FindLockScreen();
bool LockScreenInFront();
// lParam is the display-off flag. 0 when there is no lock-screen window.
BOOL PostToLockScreen(UINT message, WPARAM wparam);
LRESULT SendToLockScreen(UINT message, WPARAM wparam);
void BroadcastState(UINT message, WPARAM wparam);
void BroadcastBattery();
void PostAndRepeatLock(UINT message, LONG count);
void RunCaller(BYTE pending);

// The listener list: the first free slot; the first slot equal to the window.
void AddListener(HWND window);
void RemoveListener(HWND window);

// The task bar out of sight (y = -height) and back.
void HideTaskBar();
void ShowTaskBar();

// The index 1..7 of the highest set bit of the low 7 bits, 0 for none.
LONG CellSystemIndexOf(WPARAM mask);
