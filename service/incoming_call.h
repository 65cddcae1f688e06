// The system's incoming-call window, its softkey bar, the phone program's call window and the
// caller's name from the SIM phone book. Until the phone program's windows are driven, none is
// known.
#pragma once

#include "platform/platform.h"

constexpr DWORD PhoneProgramNameChars = 64;

struct IncomingCallState {
  HWND IncomingCallWindow = nullptr;  // the system's incoming-call dialog
  HWND IncomingMenuWindow = nullptr;  // its softkey bar ("menu_worker")
  HWND PhoneCallWindow = nullptr;     // the phone program's call window
  WCHAR PhoneProgramName[PhoneProgramNameChars] = {};  // the phone program's display name
};
extern IncomingCallState IncomingCall;

void LoadSimPhoneBook();
void FreeSimPhoneBook();
void ReadPhoneProgramName();
void FindIncomingCallWindow();
void HideIncomingCallWindows();
void RestoreIncomingCallWindow();
