// Shell subclassing (Manila, the desktop, the notification bubble, the 6.5 lock button), the
// in-call lock check and the lock-related device settings. Until the shell's windows are driven,
// nothing is subclassed and no device setting is changed.
#pragma once

#include "platform/platform.h"

void SubclassShell();
void RestoreShell();  // Manila and the desktop; the task bar is shown by the caller
void SetLockRegistryValues();
void RestoreLockRegistryValues();
void RestoreLongPressEndKey();
void RestoreSamsungMouse();
void SubclassIncomingWindow(HWND dialog);  // the system incoming-call window
void SubclassNotificationBubble();
void RestoreNotificationBubble();
void Replace65LockButton();
void Restore65LockButton();
bool UpdateStartText();
void StartInCallLockCheck();
