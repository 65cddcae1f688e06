#include "service/reminders.h"

#include <memory>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "service/exceptions.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"

RemindersState Reminders;

namespace {

constexpr uint64_t TicksPerSecond = 10000000;
constexpr uint64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr uint64_t TicksPerDay = 1440 * TicksPerMinute;
constexpr uint64_t SleepTimerLeadTicks = 5 * TicksPerSecond;  // a sleep time closer is dropped
constexpr DWORD ListenerStopWaitMs = 2000;
constexpr DWORD ReminderUnattendedMs = 9000;
constexpr DWORD SleepTimerVibrationMs = 150;
constexpr const WCHAR* NamedEventPrefix = NOTIFICATION_NAMED_EVENT_PREFIX;
constexpr const WCHAR* SleepTimerEvent = u"KestrinNotifyPondle";
constexpr const WCHAR* WindowStartEvent = u"KestrinNotifyStart";
constexpr const WCHAR* WindowEndEvent = u"KestrinNotifyEndStart";
constexpr const WCHAR* BackupKey = u"Software\\Tolvane\\Varnel\\Backup";

struct KindInfo {
  ReminderKind kind;
  const WCHAR* event;
  const WCHAR* last_time;  // the series' first alert, seconds since 1601
  UINT message;            // WM_REMIND_*
  BYTE ServiceSettings::*setting;
  LONG ServiceState::*counter;
  const WCHAR* gone_text;  // logged when the count is back to 0
};

// In the order of Reminders.Kinds and of the checks.
const KindInfo KindTable[ReminderKindCount] = {
    {ReminderKind::Reminder, u"KestrinNotifyReminder", u"LastRemindReminderTime",
     WM_REMIND_REMINDER, &ServiceSettings::RemindReminder, &ServiceState::ActiveReminders,
     u"WM_DEL_REMIND_REMINDER"},
    {ReminderKind::MissedCall, u"KestrinNotifyMissedCall", u"LastRemindMissedCallTime",
     WM_REMIND_MISSEDCALL, &ServiceSettings::RemindMissedCall, &ServiceState::MissedCalls,
     u"WM_DEL_REMIND_MISSEDCALL"},
    {ReminderKind::Email, u"KestrinNotifyEmail", u"LastRemindEmailTime", WM_REMIND_UNREADEMAIL,
     &ServiceSettings::RemindUnreadEmail, &ServiceState::UnreadEmails,
     u"WM_DEL_REMIND_UNREADEMAIL"},
    {ReminderKind::Sms, u"KestrinNotifySMS", u"LastRemindSMSTime", WM_REMIND_UNREADSMS,
     &ServiceSettings::RemindUnreadSMS, &ServiceState::UnreadSMS, u"WM_DEL_REMIND_UNREADSMS"},
    {ReminderKind::Mms, u"KestrinNotifyMMS", u"LastRemindMMSTime", WM_REMIND_UNREADMMS,
     &ServiceSettings::RemindUnreadMMS, &ServiceState::UnreadMMS, u"WM_DEL_REMIND_UNREADMMS"},
    {ReminderKind::Vmail, u"KestrinNotifyVmail", u"LastRemindVmailTime", WM_REMIND_UNREADVMAIL,
     &ServiceSettings::RemindUnreadVmail, &ServiceState::UnreadVoiceMails,
     u"WM_DEL_REMIND_UNREADVMAIL"},
};

// The system's notification classes: reminders, SMS, missed calls, MMS, e-mail.
struct OptionClass {
  const WCHAR* key;
  const WCHAR* backup;
};
const OptionClass OptionClasses[SystemNotificationClasses] = {
    {u"ControlPanel\\Notifications\\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}", u"LastReminderOption"},
    {u"ControlPanel\\Notifications\\{A877D65B-239C-47a7-9304-0D347F580408}",
     u"LastSMSReminderOption"},
    {u"ControlPanel\\Notifications\\{A877D660-239C-47a7-9304-0D347F580408}",
     u"LastMissedCallOption"},
    {u"ControlPanel\\Notifications\\{C3465585-39EF-4c9b-B2A3-5558BF27BFB0}",
     u"LastMMSReminderOption"},
    {u"ControlPanel\\Notifications\\{A877D65A-239C-47a7-9304-0D347F580408}",
     u"LastEmailReminderOption"},
};
constexpr DWORD OptionShowsMessage = 0x8;

int IndexOf(UINT kind_message) {
  for (int i = 0; i < ReminderKindCount; ++i)
    if (KindTable[i].message == kind_message) return i;
  return -1;
}

// ---- time

uint64_t Ticks(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

uint64_t LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME t{};
  SystemTimeToFileTime(&now, &t);
  return Ticks(t);
}

SYSTEMTIME SystemTimeOf(uint64_t ticks) {
  FILETIME t{DWORD(ticks), DWORD(ticks >> 32)};
  SYSTEMTIME s{};
  FileTimeToSystemTime(&t, &s);
  return s;
}

// Today at the hour and minute of a time of day (a FILETIME of which only those count).
uint64_t TodayAt(uint64_t time_of_day, uint64_t now) {
  SYSTEMTIME t = SystemTimeOf(time_of_day);
  return now - now % TicksPerDay + (t.wHour * 60 + t.wMinute) * TicksPerMinute;
}

double Days(uint64_t ticks) { return double(ticks) / double(TicksPerDay); }

void DeleteSettingValue(const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

bool ReadSetting(const WCHAR* name, uint64_t* value) {
  return ReadTimeValue(HKEY_CURRENT_USER, SettingsKeyPath, name, value);
}

void SaveLastRemindSecond(const WCHAR* name, uint64_t seconds) {
  WriteTimeValue(HKEY_CURRENT_USER, SettingsKeyPath, name, seconds);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegFlushKey(key);
    RegCloseKey(key);
  }
  DebugLog(u"SaveLastRemindSecond %s=%0X", name, DWORD(seconds));
}

// ---- the notification database

HANDLE Arm(const WCHAR* event, uint64_t moment) {
  WCHAR application[MAX_PATH];
  _snwprintf(application, MAX_PATH, u"%s%s", NamedEventPrefix, event);
  CE_NOTIFICATION_TRIGGER trigger{};
  trigger.dwSize = sizeof(trigger);
  trigger.dwType = CNT_TIME;
  trigger.lpszApplication = application;
  trigger.stStartTime = SystemTimeOf(moment);
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr);
}

// The application text of a notification, or false for one that has none.
bool RemoveIfNamed(HANDLE notification, const WCHAR* text, bool* failed) {
  DWORD bytes = 0;
  if (!CeGetUserNotification(notification, 0, &bytes, nullptr)) {
    DebugLog(u"CeGetUserNotification failed!");
    return false;
  }
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes]);
  if (!buffer) {
    DebugLog(u"lpBuffer is NULL!");
    return false;
  }
  if (!CeGetUserNotification(notification, bytes, &bytes, buffer.get())) {
    DebugLog(u"CeGetUserNotification failed!");
    return false;
  }
  auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.get());
  // Another program's notification may carry no trigger or no application at all.
  const WCHAR* application = header->pcent ? header->pcent->lpszApplication : nullptr;
  if (!application || !wcsstr(application, text)) return false;
  if (CeClearUserNotification(notification)) return true;
  DebugLog(u"CeClearUserNotification <%s> failed <%d>!", application, GetLastError());
  *failed = true;
  return false;
}

// ---- the series

uint64_t LastRemind(const KindInfo& k) {
  uint64_t seconds = 0;
  return ReadSetting(k.last_time, &seconds) ? seconds : 0;
}

// Arms an alert RemindSnooze minutes from now; a series without a start starts now.
void AddReminderAt(const KindInfo& k) {
  uint64_t moment = LocalNow() + uint64_t(Settings.RemindSnooze) * TicksPerMinute;
  SYSTEMTIME at = SystemTimeOf(moment);
  DebugLog(u"AddReminder %d.%d.%d", at.wHour, at.wMinute, at.wSecond);
  HANDLE armed = Arm(k.event, moment);
  if (armed && LastRemind(k) == 0) SaveLastRemindSecond(k.last_time, moment / TicksPerSecond);
  DebugLog(u"AddReminder %s(%d)", k.event, armed ? 1 : 0);
}

// The daily window's start (0) or end (1), at its next moment (today, or tomorrow once passed).
void AddReminder(const WCHAR* event, int which) {
  if (!ReadSettingSwitch(u"RemindMode", 0)) return;
  uint64_t start = 0, end = 0;
  ReadSetting(u"RemindStartTime", &start);
  ReadSetting(u"RemindEndTime", &end);
  if (start == end) return;
  uint64_t now = LocalNow();
  uint64_t moment = TodayAt(which ? end : start, now);
  if (moment <= now) moment += TicksPerDay;  // passed, or the moment that just fired
  DebugLog(u"cTime=%f rTime=%f", Days(now), Days(moment));
  HANDLE armed = Arm(event, moment);
  SYSTEMTIME at = SystemTimeOf(moment);
  DebugLog(u"AddReminder %s(%0x) %d.%d %d.%d.%d", event, DWORD(reinterpret_cast<uintptr_t>(armed)),
           at.wHour, at.wMinute, at.wDay, at.wMonth, at.wYear);
}

// The sleep timer from SleepTimer; a time past or under 5 s ahead, or one that cannot be armed,
// is removed from the settings.
bool AddTimer(const WCHAR* event) {
  uint64_t moment = 0;
  if (!ReadSetting(u"SleepTimer", &moment)) return false;
  uint64_t now = LocalNow();
  if (moment < now || moment - now < SleepTimerLeadTicks) {
    DeleteSettingValue(u"SleepTimer");
    return false;
  }
  SYSTEMTIME at = SystemTimeOf(moment);
  DebugLog(u"AddTimer %d.%d.%d", at.wHour, at.wMinute, at.wSecond);
  HANDLE armed = Arm(event, moment);
  if (armed) {
    CloseHandle(armed);
  } else {
    DeleteSettingValue(u"SleepTimer");
    DebugLog(u"AddTimer failed");
  }
  DebugLog(u"AddTimer %s(%d)", event, armed ? 1 : 0);
  return armed != nullptr;
}

// The kind's check: an alert series starts (count above 0) or ends (count 0). Any thread.
void Notify(int index) {
  const KindInfo& k = KindTable[index];
  if (!(Settings.*k.setting)) return;
  if (Reminders.Counts[index] > 0) {
    SaveLastRemindSecond(k.last_time, 0);
    PostMessage(Startup.ServiceWindow, k.message, 0, 0);
    return;
  }
  DebugLog(k.gone_text);
  ClearNotifications(k.event);
  SaveLastRemindSecond(k.last_time, 0);
}

// ---- the listeners

void StopPondle() {
  WCHAR title[MAX_PATH];
  DWORD status = 1;
  bool playing =
      ReadTextValue(HKEY_CURRENT_USER, u"Software\\Tolvane\\Pondle", u"CurrentTitle", title,
                    MAX_PATH) &&
      title[0] &&
      ReadDwordValue(HKEY_CURRENT_USER, u"Software\\Tolvane\\Pondle", u"Status", &status) &&
      status == 0;
  HWND pondle = FindWindow(PondleWindowName, nullptr);
  if (!pondle) return;
  if (playing) {
    PostMessage(pondle, WM_COMMAND, PondlePlayPause, 0);
    Sleep(200);
  }
  PostMessage(pondle, WM_CLOSE, 0, 0);
}

void OnSleepTime() {
  if (Power.DisplayOff) StartUnattendedMode();
  DebugLog(u"Timer Notification");
  if (Settings.DebugOn) Vibrate(SleepTimerVibrationMs);
  StopPondle();
  StartServiceTimer(ServiceTimer::Sleep, 2000);
}

void OnReminderTime(ReminderKind kind) {
  DebugLog(u"Reminder Listener %d", int(kind));
  if (Settings.RemindWakeup) {
    SetPowerStateFlags(PowerFlagOn);
  } else if (Power.DisplayOff) {
    StartUnattendedMode();
    StopUnattendedModeLater(ReminderUnattendedMs);
  }
  if (!IsInCall()) PostToLockScreen(WM_RemindAlert, Settings.RemindMode & 1);
  for (const KindInfo& k : KindTable)
    if (k.kind == kind) PostMessage(Startup.ServiceWindow, k.message, 0, 0);
}

void OnWindowTime(ReminderKind kind) {
  DebugLog(u"Start Reminder %d", int(kind));
  if (kind == ReminderKind::WindowStart) {
    for (int i = 0; i < ReminderKindCount; ++i) Notify(i);
    AddReminder(WindowStartEvent, 0);
    return;
  }
  for (const KindInfo& k : KindTable) {
    if (k.kind == ReminderKind::Reminder) continue;  // calendar reminders go on overnight
    ClearNotifications(k.event);
    SaveLastRemindSecond(k.last_time, 0);
  }
  AddReminder(WindowEndEvent, 1);
}

const WCHAR* QuitText(ReminderKind kind) {
  if (kind == ReminderKind::SleepTimer) return u"Timer Notification: quit";
  if (kind == ReminderKind::WindowStart || kind == ReminderKind::WindowEnd)
    return u"StartEnd Reminder: quit";
  return u"Reminder Listener: quit";
}

const WCHAR* ErrorText(ReminderKind kind) {
  if (kind == ReminderKind::SleepTimer) return u"Error: TimerEventListener";
  if (kind == ReminderKind::WindowStart || kind == ReminderKind::WindowEnd)
    return u"Error: StartEnd Reminder";
  return u"Error: Reminder Listener";
}

DWORD ListenerThread(LPVOID parameter) {
  const ReminderListener& record = *static_cast<const ReminderListener*>(parameter);
  HANDLE waits[2] = {record.Event, record.StopEvent};
  for (;;) {
    ResetEvent(record.Event);
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
      DebugLog(QuitText(record.Kind));
      return 0;
    }
    if (woke != WAIT_OBJECT_0) {
      DebugLog(ErrorText(record.Kind));
      return 0;
    }
    if (record.Kind == ReminderKind::SleepTimer)
      OnSleepTime();
    else if (record.Kind == ReminderKind::WindowStart || record.Kind == ReminderKind::WindowEnd)
      OnWindowTime(record.Kind);
    else
      OnReminderTime(record.Kind);
  }
}

void CreateEvents(ReminderListener* record, ReminderKind kind, const WCHAR* event,
                  const WCHAR* stop) {
  WCHAR stop_name[MAX_PATH];
  if (!stop) _snwprintf(stop_name, MAX_PATH, u"%sStop", event);
  record->Kind = kind;
  record->Event = CreateEvent(nullptr, TRUE, FALSE, event);
  record->StopEvent = CreateEvent(nullptr, TRUE, FALSE, stop ? stop : stop_name);
}

void StartEventListener(ReminderListener* record) {
  DebugLog(u"StartEventListener");
  if (!record->Event || !record->StopEvent) return;
  ResetEvent(record->StopEvent);
  record->Thread = CreateThread(nullptr, 0, ListenerThread, record, 0, nullptr);
}

// The stop event stays set until the listener is started again, so that a listener busy with
// its reaction still sees it at its next wait.
void StopEventListener(ReminderListener* record) {
  DebugLog(u"StopEventListener");
  if (!record->Thread) return;
  SetEvent(record->StopEvent);
  if (WaitForSingleObject(record->Thread, ListenerStopWaitMs) != WAIT_OBJECT_0)
    TerminateThread(record->Thread, 0);
  CloseHandle(record->Thread);
  record->Thread = nullptr;
}

void CloseEvents(ReminderListener* record) {
  StopEventListener(record);
  if (record->Event) CloseHandle(record->Event);
  if (record->StopEvent) CloseHandle(record->StopEvent);
  record->Event = record->StopEvent = nullptr;
}

// ---- the system's options

void WriteOptions(const DWORD* values, DWORD clear) {
  for (int i = 0; i < SystemNotificationClasses; ++i)
    WriteDwordValue(HKEY_CURRENT_USER, OptionClasses[i].key, u"Options", values[i] & ~clear);
}

void SaveReminderOption() {
  DWORD* saved = Reminders.SavedOptions;
  for (int i = 0; i < SystemNotificationClasses; ++i) {
    saved[i] = 0;
    ReadDwordValue(HKEY_CURRENT_USER, OptionClasses[i].key, u"Options", &saved[i]);
    WriteDwordValue(HKEY_CURRENT_USER, BackupKey, OptionClasses[i].backup, saved[i]);
  }
  HKEY backup = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, BackupKey, 0, KEY_ALL_ACCESS, &backup) == ERROR_SUCCESS) {
    RegFlushKey(backup);
    RegCloseKey(backup);
  }
  Reminders.OptionsSaved = true;
  DebugLog(u"SaveReminderOption R=%0X S=%0X C=%0X M=%0X E=%0X", saved[0], saved[1], saved[2],
           saved[3], saved[4]);
}

void DeleteBackup(int index) {
  HKEY backup = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, BackupKey, 0, KEY_ALL_ACCESS, &backup) != ERROR_SUCCESS)
    return;
  RegDeleteValue(backup, OptionClasses[index].backup);
  RegCloseKey(backup);
}

// What a run that ended while locked left behind.
void RestoreFromBackup() {
  for (int i = 0; i < SystemNotificationClasses; ++i) {
    DWORD value = 0;
    if (!ReadDwordValue(HKEY_CURRENT_USER, BackupKey, OptionClasses[i].backup, &value)) continue;
    WriteDwordValue(HKEY_CURRENT_USER, OptionClasses[i].key, u"Options", value);
    DeleteBackup(i);
  }
}

}  // namespace

// ---- the notification database

int ClearNotifications(const WCHAR* text) {
  DebugLog(u"Clearing Notification: %s", text);
  DWORD count = 0;
  if (!CeGetUserNotificationHandles(nullptr, 0, &count)) {
    DebugLog(u"CeGetUserNotificationHandles failed <%d>!", GetLastError());
    return 0;
  }
  if (count == 0) return 1;
  DebugLog(u"Clearing Notification %d", count);
  std::unique_ptr<HANDLE[]> handles(new (std::nothrow) HANDLE[count]);
  if (!handles) {
    DebugLog(u"pHandles is NULL");
    return 0;
  }
  if (!CeGetUserNotificationHandles(handles.get(), count, &count)) {
    DebugLog(u"CeGetUserNotificationHandles failed!");
    return 0;
  }
  bool failed = false;
  for (DWORD i = 0; i < count && !failed; ++i) RemoveIfNamed(handles[i], text, &failed);
  if (failed) return 0;
  DebugLog(u"Cleared Notification");
  return 1;
}

void RemoveServiceNotifications() { ClearNotifications(u"Kestrin"); }

void ResetRemindTimes() {
  for (const KindInfo& k : KindTable)
    WriteTimeValue(HKEY_CURRENT_USER, SettingsKeyPath, k.last_time, 0);
}

// ---- listeners

void StartSleepTimerListener() {
  ReminderListener* record = &Reminders.SleepTimer;
  if (!record->Event) CreateEvents(record, ReminderKind::SleepTimer, SleepTimerEvent, nullptr);
  StartEventListener(record);
  AddTimer(SleepTimerEvent);
}

void StopSleepTimerListener() {
  ClearNotifications(SleepTimerEvent);
  StopEventListener(&Reminders.SleepTimer);
}

void StartReminderListeners() {
  for (int i = 0; i < ReminderKindCount; ++i)
    if (Settings.*KindTable[i].setting)
      CreateEvents(&Reminders.Kinds[i], KindTable[i].kind, KindTable[i].event, nullptr);
  CreateEvents(&Reminders.WindowStart, ReminderKind::WindowStart, WindowStartEvent,
               u"KestrinNotifyStop");
  CreateEvents(&Reminders.WindowEnd, ReminderKind::WindowEnd, WindowEndEvent,
               u"KestrinNotifyEndStop");
  StartEventListener(&Reminders.WindowStart);
  StartEventListener(&Reminders.WindowEnd);
  AddReminder(WindowStartEvent, 0);
  AddReminder(WindowEndEvent, 1);
}

void StopReminderListeners() {
  CloseEvents(&Reminders.SleepTimer);
  for (ReminderListener& record : Reminders.Kinds) CloseEvents(&record);
  CloseEvents(&Reminders.WindowStart);
  CloseEvents(&Reminders.WindowEnd);
}

// ---- the system's options

void DisableNotificationOptions() {
  if (!Settings.LockNotification || Reminders.OptionsSaved) return;  // once a lock
  SaveReminderOption();
  WriteOptions(Reminders.SavedOptions, OptionShowsMessage);
  DebugLog(u"DisableReminderOption");
}

void RestoreNotificationOptions() {
  if (!Reminders.OptionsSaved) {
    RestoreFromBackup();
    return;
  }
  DebugLog(u"RestoreReminderOption");
  WriteOptions(Reminders.SavedOptions, 0);
  for (int i = 0; i < SystemNotificationClasses; ++i) DeleteBackup(i);
  Reminders.OptionsSaved = false;
}

// ---- the series

void ReminderKindCheck(UINT kind_message) {
  int index = IndexOf(kind_message);
  if (index < 0) return;
  Reminders.Counts[index] = Service.*KindTable[index].counter;
  Notify(index);
}

bool InsideReminderWindow(uint64_t start_time, uint64_t end_time, uint64_t now) {
  uint64_t s = TodayAt(start_time, now);
  uint64_t e = TodayAt(end_time, now);
  uint64_t c = now;
  if (s >= e) {  // over midnight
    if (c < e) c += TicksPerDay;
    e += TicksPerDay;
  }
  DebugLog(u"cTime=%f sTime=%f eTime=%f", Days(c), Days(s), Days(e));
  return c >= s && c < e;
}

void RescheduleReminder(UINT kind_message) {
  int index = IndexOf(kind_message);
  if (index < 0) return;
  const KindInfo& k = KindTable[index];
  ReminderListener* record = &Reminders.Kinds[index];
  ClearNotifications(k.event);
  uint64_t last = LastRemind(k);
  uint64_t seconds = LocalNow() / TicksPerSecond;
  DebugLog(u"Current Second %0X", DWORD(seconds));
  bool go = record->Event && (Settings.RemindRepeatHour == 0 || last == 0 ||
                              seconds <= last + uint64_t(Settings.RemindRepeatHour) * 3600);
  uint64_t start = 0, end = 0;
  ReadSetting(u"RemindStartTime", &start);
  ReadSetting(u"RemindEndTime", &end);
  if (go && start != end) go = InsideReminderWindow(start, end, LocalNow());
  if (!go) {
    SaveLastRemindSecond(k.last_time, 0);
    return;
  }
  StopEventListener(record);
  StartEventListener(record);
  AddReminderAt(k);
}
