// Shell subclassing (Manila, the desktop, the notification bubble, the system incoming-call
// window, the 6.5 lock button), the in-call lock check and the lock-related device settings:
// while the lock screen is up, the shell's windows neither come to the front nor take keys.
#pragma once

#include "platform/platform.h"

// A window of another program whose procedure the service replaced.
struct SubclassedWindow {
  HWND Window = nullptr;
  LONG_PTR PreviousProc = 0;  // 0: not subclassed
};

constexpr DWORD NothingSaved = 255;  // the HTC long-press value in memory

struct ShellState {
  SubclassedWindow NotifyBubble;
  SubclassedWindow Desktop;
  SubclassedWindow Manila;
  SubclassedWindow IncomingWindow;
  SubclassedWindow LockButton;
  DWORD SavedLongPressEnd = NothingSaved;
  DWORD SavedMouseAction = 0;  // 0: none
  DWORD SavedSystemLock = 0;
  bool SystemLockSaved = false;
  bool LockButtonReplaced = false;
};
extern ShellState Shell;

// SHFullScreen hiding the task bar, the input-panel button and the start icon, shown, in front.
void BringLockScreenToFront();

// Manila (unless NoManilaLock) and the desktop, on lock; restored on unlock (the task bar is
// shown by the caller).
void SubclassShell();
void RestoreShell();
LRESULT DesktopWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT ManilaWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Timer 1041: Manila closed while locked; the lock screen comes back over what replaced it.
void OnManilaLost();

// The system lock state, the HTC long-press End key and the Samsung optical-mouse action.
void SetLockRegistryValues();
void RestoreLockRegistryValues();
// Also at start: a value left in Backup by a service that ended while locked goes back.
void RestoreLongPressEndKey();
void RestoreSamsungMouse();

// The system incoming-call window, while a call rings.
void SubclassIncomingWindow(HWND dialog);
LRESULT SystemIncomingWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void RestoreIncomingWindow();

// The notification bubble, for the whole run.
void SubclassNotificationBubble();
void RestoreNotificationBubble();
LRESULT NotifyWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The 6.5 start menu: its text, and its lock button locking with the lock screen.
bool UpdateStartText();
void Replace65LockButton();
void Restore65LockButton();
LRESULT LockButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void StartInCallLockCheck();
