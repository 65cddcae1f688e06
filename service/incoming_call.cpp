#include "service/incoming_call.h"

#include "common/log.h"
#include "service/registry_values.h"

IncomingCallState IncomingCall;

// Stand-in: no SIM phone book until the incoming-call window is driven.
void LoadSimPhoneBook() {}

// Stand-in: no SIM phone book until the incoming-call window is driven.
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

// Stand-in: the incoming-call window is never found until it is driven.
void FindIncomingCallWindow() { DebugLog(u"Incoming Wnd %0X", 0); }

// Stand-in: nothing to hide until the incoming-call window is driven.
void HideIncomingCallWindows() {}

// Stand-in: nothing to restore until the incoming-call window is driven.
void RestoreIncomingCallWindow() {}
