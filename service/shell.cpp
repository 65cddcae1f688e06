#include "service/shell.h"

// Stand-in: nothing subclassed until the shell subclassing is built.
void SubclassShell() {}

// Stand-in: nothing subclassed until the shell subclassing is built.
void RestoreShell() {}

// Stand-in: no device setting changed until the shell subclassing is built.
void SetLockRegistryValues() {}

// Stand-in: no device setting changed until the shell subclassing is built.
void RestoreLockRegistryValues() {}

// Stand-in: no device setting changed until the shell subclassing is built.
void RestoreLongPressEndKey() {}

// Stand-in: no device setting changed until the shell subclassing is built.
void RestoreSamsungMouse() {}

// Stand-in: nothing subclassed until the shell subclassing is built.
void SubclassNotificationBubble() {}

// Stand-in: nothing subclassed until the shell subclassing is built.
void RestoreNotificationBubble() {}

// Stand-in: the 6.5 lock button is left until the shell subclassing is built.
void Replace65LockButton() {}

// Stand-in: the 6.5 lock button is left until the shell subclassing is built.
void Restore65LockButton() {}

// Stand-in: the start-menu text is never read until the shell subclassing is built.
bool UpdateStartText() { return false; }

// Stand-in: no in-call lock until the shell subclassing is built.
void StartInCallLockCheck() {}

// Stand-in: nothing subclassed until the shell subclassing is built.
void SubclassIncomingWindow(HWND) {}
