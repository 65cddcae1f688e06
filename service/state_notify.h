// State notifications and unread counters: one broker notification a watched registry value on
// the service window (each change arrives as its WM_APP + n message with the new value in
// wParam), the counters read once at start, and the phone-skin probe.
#pragma once

#include "platform/platform.h"

constexpr int StateNotificationSlots = 52;

struct StateNotifyState {
  HREGNOTIFY Handles[StateNotificationSlots] = {};  // null: free
  bool PhoneSkin = false;                           // HKLM Security\Phone\Skin Enabled is 1
};
extern StateNotifyState StateNotify;

// Registers the table in order; an entry that cannot be registered is logged and skipped.
void RegisterStateNotifications();
void CloseStateNotifications();
// The SMS entry again under the hive KoreanSMSpatch now names, and the SMS count read anew.
void ReregisterSmsNotification();
// Every counter once (start-up), the caches of what is unread, and the reminder checks.
void ReadUnreadCounters();
void ProbePhoneSkin();

// The unread messages of the mail program's storages (at most ten), and the shell's reminders
// (subkeys of System\State\Shell\Reminders, at most 100).
LONG SumMailStorages();
LONG CountShellReminders();
