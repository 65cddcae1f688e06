#include "service/shell.h"

void SubclassShell() {}
void RestoreShell() {}
void SetLockRegistryValues() {}
void RestoreLockRegistryValues() {}
void RestoreLongPressEndKey() {}
void RestoreSamsungMouse() {}
void SubclassNotificationBubble() {}
void RestoreNotificationBubble() {}
void Replace65LockButton() {}
void Restore65LockButton() {}
bool UpdateStartText() { return false; }
void StartInCallLockCheck() {}
