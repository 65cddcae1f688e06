#include "service/state_notify.h"

#include "service/registry_values.h"

bool PhoneSkin = false;

// Stand-in: no state notifications until they are registered with the broker.
void RegisterStateNotifications() {}

// Stand-in: no state notifications until they are registered with the broker.
void ReregisterSmsNotification() {}

// Stand-in: the counters stay as stored until the state notifications are built.
void ReadUnreadCounters() {}

void ProbePhoneSkin() {
  DWORD enabled = 0;
  PhoneSkin = ReadDwordValue(HKEY_LOCAL_MACHINE, u"Security\\Phone\\Skin", u"Enabled", &enabled) && enabled == 1;
}
