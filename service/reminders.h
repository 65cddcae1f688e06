// Reminders, the sleep timer and the system's notification options. While something is unread
// (or a calendar reminder is up) the service repeats an alert every RemindSnooze minutes, within
// the daily window and for at most RemindRepeatHour hours: each repeat is a time notification of
// the device's notification database that sets one of the service's named events, heard by a
// listener thread. The sleep timer is one more such event. While locked, the system's own
// notifications of these kinds show no message on the screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "service/shared_value.h"

// The kind numbers of the listener records.
enum class ReminderKind : BYTE {
  MissedCall = 0,
  Vmail = 1,
  Sms = 2,
  Mms = 3,
  Email = 4,
  Reminder = 7,
  SleepTimer = 9,
  WindowStart = 10,
  WindowEnd = 11,
};

// A named event (manual reset), its stop event and the thread that listens to them.
struct ReminderListener {
  HANDLE Event = nullptr;
  HANDLE StopEvent = nullptr;
  ReminderKind Kind = ReminderKind::Reminder;
  HANDLE Thread = nullptr;  // null: not running
};

constexpr int ReminderKindCount = 6;          // the kinds that repeat an alert
constexpr int SystemNotificationClasses = 5;  // whose options are saved while locked

struct RemindersState {
  ReminderListener SleepTimer;
  ReminderListener Kinds[ReminderKindCount];  // reminder, missed call, e-mail, SMS, MMS, voice mail
  ReminderListener WindowStart;
  ReminderListener WindowEnd;
  // The counter of each kind as the UI thread last checked it; the daily window's listener reads
  // them.
  Shared<LONG> Counts[ReminderKindCount];
  // The system's options as read at the lock, until they are restored.
  bool OptionsSaved = false;
  DWORD SavedOptions[SystemNotificationClasses] = {};
};
extern RemindersState Reminders;

// Every notification of the database whose application text contains `text` is removed; 1 on
// success or when there are none, 0 at the first that cannot be removed (the rest stay).
int ClearNotifications(const WCHAR* text);
void RemoveServiceNotifications();  // every notification of the service ("Kestrin")
void ResetRemindTimes();

// The sleep timer's events and listener, armed from SleepTimer; stopping clears its notification.
void StartSleepTimerListener();
void StopSleepTimerListener();
// With RemindMode: the events of the enabled kinds and the daily window's start and end.
void StartReminderListeners();
void StopReminderListeners();

// Saved and disabled at WM_Locked (with LockNotification), restored at the unlock, the power-down
// and the shut-down; at start, what an earlier run left in the Backup subkey is restored.
void DisableNotificationOptions();
void RestoreNotificationOptions();

// After a counter of the kind of this WM_REMIND_* message changed (UI thread).
void ReminderKindCheck(UINT kind_message);
// For WM_REMIND_*: arms the next alert of the kind's series, or ends the series.
void RescheduleReminder(UINT kind_message);

// The daily window, when RemindStartTime and RemindEndTime differ: true when `now` (local ticks)
// lies in it. A window that crosses midnight runs from its start today to its end tomorrow.
bool InsideReminderWindow(uint64_t start_time, uint64_t end_time, uint64_t now);
