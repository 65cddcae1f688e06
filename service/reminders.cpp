#include "service/reminders.h"

#include "service/registry_values.h"
#include "common/settings_store_values.h"

// Stand-in: no notification database until the reminders are built.
void RemoveServiceNotifications() {}

void ResetRemindTimes() {
  static constexpr const WCHAR* names[] = {u"LastRemindReminderTime", u"LastRemindMissedCallTime",
                                           u"LastRemindEmailTime",    u"LastRemindSMSTime",
                                           u"LastRemindMMSTime",      u"LastRemindVmailTime"};
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  const BYTE zero[8] = {};
  for (const WCHAR* name : names) RegSetValueEx(key, name, 0, REG_BINARY, zero, sizeof(zero));
  RegCloseKey(key);
}

// Stand-in: no listener until the sleep timer is built.
void StartSleepTimerListener() {}

// Stand-in: no listener until the sleep timer is built.
void StopSleepTimerListener() {}

// Stand-in: no listeners until the reminders are built.
void StartReminderListeners() {}

// Stand-in: no listeners until the reminders are built.
void StopReminderListeners() {}

// Stand-in: the system's options are left as they are until the reminders are built.
void RestoreNotificationOptions() {}

// Stand-in: the system's options are left as they are until the reminders are built.
void DisableNotificationOptions() {}

// Stand-in: no reminder series until the reminders are built.
void ReminderKindCheck(UINT) {}

// Stand-in: no reminder series until the reminders are built.
void RescheduleReminder(UINT) {}
