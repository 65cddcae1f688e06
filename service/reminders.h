// Reminders, the sleep timer and the system's notification options. Until the notification
// database is driven, no listener runs; the reminder times are reset for real.
#pragma once

#include "platform/platform.h"

void RemoveServiceNotifications();
void ResetRemindTimes();
void StartSleepTimerListener();
void StopSleepTimerListener();
void StartReminderListeners();
void StopReminderListeners();
void RestoreNotificationOptions();  // left behind by an earlier run, or after a lock
void DisableNotificationOptions();  // while locked
void ReminderKindCheck(UINT kind_message);
void RescheduleReminder(UINT kind_message);
