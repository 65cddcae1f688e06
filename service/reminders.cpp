#include "service/reminders.h"

#include "service/registry_values.h"
#include "common/settings_store_values.h"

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

void StartSleepTimerListener() {}
void StopSleepTimerListener() {}
void StartReminderListeners() {}
void StopReminderListeners() {}
void RestoreNotificationOptions() {}
void DisableNotificationOptions() {}
void ReminderKindCheck(UINT) {}
void RescheduleReminder(UINT) {}
