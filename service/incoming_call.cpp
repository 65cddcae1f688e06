#include "service/incoming_call.h"

#include "service/globals.h"
#include "common/log.h"
#include "service/registry_values.h"

HWND IncomingCallWindow = nullptr;
HWND IncomingMenuWindow = nullptr;
HWND PhoneCallWindow = nullptr;

void LoadSimPhoneBook() {}
void FreeSimPhoneBook() {}

// "Phone: ..." style names are cut at the first ':', else at the first blank.
void ReadPhoneProgramName() {
  WCHAR name[64];
  if (!ReadTextValue(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\Phone", u"Default", name, 64)) name[0] = 0;
  WCHAR* cut = wcschr(name, u':');
  if (!cut) cut = wcschr(name, u' ');
  if (cut) *cut = 0;
  wcscpy(PhoneProgramName, name);
  DebugLog(u"PT (%s)", PhoneProgramName);
}

void FindIncomingCallWindow() { DebugLog(u"Incoming Wnd %0X", 0); }
void HideIncomingCallWindows() {}
void RestoreIncomingCallWindow() {}
