#include "service/incoming_call.h"

#include "common/log.h"
#include "service/registry_values.h"

IncomingCallState IncomingCall;

void LoadSimPhoneBook() {}
void FreeSimPhoneBook() {}

// "Phone: ..." style names are cut at the first ':', else at the first blank.
void ReadPhoneProgramName() {
  WCHAR name[PhoneProgramNameChars];
  if (!ReadTextValue(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\Phone", u"Default", name, PhoneProgramNameChars))
    name[0] = 0;
  WCHAR* cut = wcschr(name, u':');
  if (!cut) cut = wcschr(name, u' ');
  if (cut) *cut = 0;
  wcscpy(IncomingCall.PhoneProgramName, name);
  DebugLog(u"PT (%s)", IncomingCall.PhoneProgramName);
}

void FindIncomingCallWindow() { DebugLog(u"Incoming Wnd %0X", 0); }
void HideIncomingCallWindows() {}
void RestoreIncomingCallWindow() {}
