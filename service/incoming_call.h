// The system's incoming-call window, its softkey bar, the phone program's call window and the
// caller's name from the SIM phone book. Until the phone program's windows are driven, none is
// known.
#pragma once

#include "platform/platform.h"

extern HWND IncomingCallWindow;  // the system's incoming-call dialog
extern HWND IncomingMenuWindow;  // its softkey bar ("menu_worker")
extern HWND PhoneCallWindow;     // the phone program's call window

void LoadSimPhoneBook();
void FreeSimPhoneBook();
void ReadPhoneProgramName();
void FindIncomingCallWindow();
void HideIncomingCallWindows();
void RestoreIncomingCallWindow();
