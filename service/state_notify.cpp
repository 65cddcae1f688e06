#include "service/state_notify.h"

#include "service/registry_values.h"

bool PhoneSkin = false;

void RegisterStateNotifications() {}
void ReregisterSmsNotification() {}
void ReadUnreadCounters() {}

void ProbePhoneSkin() {
  DWORD enabled = 0;
  PhoneSkin = ReadDwordValue(HKEY_LOCAL_MACHINE, u"Security\\Phone\\Skin", u"Enabled", &enabled) && enabled == 1;
}
