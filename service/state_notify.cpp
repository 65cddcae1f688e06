#include "service/state_notify.h"

#include <string>
#include <vector>

#include "common/log.h"
#include "common/protocol.h"
#include "service/appointments.h"
#include "service/message_cache.h"
#include "service/registry_values.h"
#include "service/reminders.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/window_proc.h"

StateNotifyState StateNotify;

namespace {

constexpr int SmsSlot = 2;
constexpr int FirstMailStorageSlot = 26;
constexpr int MailStorageSlots = 10;
constexpr LONG MaxReminders = 100;
constexpr const WCHAR* PhoneKey = u"System\\State\\Phone";
constexpr const WCHAR* SmsKey = u"System\\State\\Messages\\SMS\\Unread";
constexpr const WCHAR* MmsKey = u"System\\State\\Messages\\MMS\\Unread";
constexpr const WCHAR* VoiceMailKey = u"System\\State\\Messages\\VMail\\Total\\Unread";
constexpr const WCHAR* HardwareKey = u"System\\State\\Hardware";
constexpr const WCHAR* PondleKey = u"Software\\Tolvane\\Pondle";
constexpr const WCHAR* WindowsLiveKey = u"Services\\Windows Live\\Plugins\\Messaging\\IMCall";
constexpr const WCHAR* MailStoragesKey = u"Software\\WebIS\\Mail2\\Storages";
constexpr const WCHAR* RemindersKey = u"System\\State\\Shell\\Reminders";

// One registration: a value, the message its changes arrive as, and when given a mask of the bits
// whose change counts and a batch time.
struct Entry {
  int slot;
  HKEY hive;
  std::u16string key;
  const WCHAR* value;
  UINT message;
  DWORD mask = 0;
  DWORD batch_ms = 0;
};

HKEY SmsHive() { return Settings.KoreanSMSpatch ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

const WCHAR* EmailKey() {
  return Settings.NoSyncEmailUnread ? u"System\\State\\Messages\\OtherEmail\\Unread"
                                    : u"System\\State\\Messages\\TotalEmail\\Unread";
}

Entry SmsEntry() { return {SmsSlot, SmsHive(), SmsKey, u"Count", WM_CHANGE_MESSAGINGSMSUNREAD}; }

bool TasksShown() { return Settings.ShowTask == 1 || Settings.ShowTask == 2; }

// Entry 24: where the weather program the user chose keeps its last update (3 is a registered
// window message, which the window procedure hears by itself).
void AddWeather(std::vector<Entry>* e) {
  struct Source {
    BYTE choice;
    HKEY hive;
    const WCHAR* key;
    const WCHAR* value;
  };
  static const Source sources[] = {
      {5, HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", u"UserWeather"},
      {6, HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Weather", u"LastUpdate"},
      {7, HKEY_CURRENT_USER, u"Software\\HTC\\Manila", u"Weather.LastUpdateTime"},
      {8, HKEY_CURRENT_USER, u"Software\\Elecont\\Weather\\Exchange",
       u"CurrentTemperatureUpdatedTime"},
  };
  for (const Source& s : sources)
    if (Settings.ShowWeather == s.choice)
      e->push_back({24, s.hive, s.key, s.value, WM_CHANGE_WEATHER});
}

// Entries 26..35: each mail storage of the mail program, at most ten, to the first gap.
void AddMailStorages(std::vector<Entry>* e) {
  HKEY storages = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, MailStoragesKey, 0, KEY_READ, &storages) != ERROR_SUCCESS)
    return;
  WCHAR name[MAX_PATH];
  for (DWORD index = 0; index < MailStorageSlots; ++index) {
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(storages, index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    DebugLog(u"Found FM %d Path:%s", index, name);
    e->push_back({FirstMailStorageSlot + int(index), HKEY_CURRENT_USER,
                  std::u16string(MailStoragesKey) + u"\\" + name, u"TotalUnreadMessages",
                  WM_CHANGE_FLEXMAILUNREAD});
  }
  RegCloseKey(storages);
}

// Entry 37: the keyboard slide, where the device keeps it.
void AddKeyboardSlide(std::vector<Entry>* e) {
  if (ValueExists(HKEY_LOCAL_MACHINE, u"System\\GDI\\Rotation", u"SlideKey"))
    e->push_back(
        {37, HKEY_LOCAL_MACHINE, u"System\\GDI\\Rotation", u"SlideKey", WM_CHANGE_KEYBOARD});
  else if (ValueExists(HKEY_LOCAL_MACHINE, u"Software\\OEM\\Keyboard", u"SlidingOut"))
    e->push_back(
        {37, HKEY_LOCAL_MACHINE, u"Software\\OEM\\Keyboard", u"SlidingOut", WM_CHANGE_KEYBOARD});
}

// The table in its order, with the entries the settings and the device leave out left out.
std::vector<Entry> Entries() {
  std::vector<Entry> e;
  HKEY lm = HKEY_LOCAL_MACHINE, cu = HKEY_CURRENT_USER;
  e.push_back({0, lm, PhoneKey, u"Signal Strength Raw", WM_CHANGE_SIGNALSTRENGTH});
  e.push_back({1, cu, PhoneKey, u"Missed Call Count", WM_CHANGE_PHONEMISSEDCALLS});
  e.push_back(SmsEntry());
  e.push_back({3, cu, MmsKey, u"Count", WM_CHANGE_MESSAGINGMMSUNREAD});
  e.push_back({4, cu, VoiceMailKey, u"Count", WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD});
  e.push_back({5, cu, EmailKey(), u"Count", WM_CHANGE_MESSAGINGTOTALEMAILUNREAD});
  if (ValueExists(cu, u"ControlPanel\\Keybd", u"StylusOutStatus"))
    e.push_back({6, cu, u"ControlPanel\\Keybd", u"StylusOutStatus", WM_CHANGE_STYLUS});
  e.push_back({7, lm, WindowsLiveKey, u"UnreadCount", WM_CHANGE_WLMUNREAD});
  e.push_back({8, lm, HardwareKey, u"Bluetooth", WM_CHANGE_BLUETOOTHHW, 0x14, 1500});
  e.push_back({9, lm, PhoneKey, u"Cellular System Connected", WM_CHANGE_CELLSYSTEMCONNECTED});
  e.push_back({10, lm, PhoneKey, u"Current Operator Name", WM_CHANGE_SN_PHONEOPERATORNAME});
  e.push_back({11, cu, u"System\\State\\Shell\\Alarms", u"Next", WM_CHANGE_NEXTALARM});
  e.push_back({12, lm, PhoneKey, u"Status", WM_CHANGE_SN_PHONEOPERATORNAME, 16});
  if (TasksShown())
    e.push_back({13, cu, u"System\\State\\Tasks", Settings.ShowTask == 1 ? u"Active" : u"Due Today",
                 WM_CHANGE_TASKSACTIVE});
  e.push_back({14, lm, HardwareKey, u"Headset", WM_CHANGE_HEADPHONE});
  e.push_back(
      {15, cu, u"ControlPanel\\Notifications\\ShellOverrides", u"Mode", WM_CHANGE_SN_PHONERINGER});
  e.push_back({16, lm, HardwareKey, u"Bluetooth", WM_CHANGE_SN_BLUETOOTH, 1});
  e.push_back({17, lm, HardwareKey, u"Wifi", WM_CHANGE_SN_WIFI, 2});
  e.push_back({18, lm, u"Drivers\\BuiltIn\\RIL", u"CFU_State", WM_CHANGE_CALLFORWARD});
  e.push_back({19, lm, u"System\\State\\Connections", u"Count", WM_CHANGE_CONNECTIONSCOUNT});
  e.push_back({20, cu, PondleKey, u"CurrentTitle", WM_CHANGE_PONDLETITLE});
  e.push_back({21, cu, PondleKey, u"CurrentAlbum", WM_CHANGE_PONDLEALBUM, 0, 500});
  e.push_back({22, cu, PondleKey, u"Status", WM_CHANGE_PONDLESTATUS});
  e.push_back({23, cu, PondleKey, u"MusicVolume", WM_CHANGE_PONDLEVOLUME});
  AddWeather(&e);
  AddMailStorages(&e);
  AddKeyboardSlide(&e);
  e.push_back({38, cu, u"Software\\Tolvane\\Varnel", u"Wallpaper", WM_CHANGE_WALLPAPER});
  e.push_back({39, cu, u"Software\\Tolvane\\Varnel", u"WallpaperL", WM_CHANGE_WALLPAPER});
  e.push_back({40, cu, RemindersKey, u"Active", WM_SET_CHANGE_REMINDER});
  if (Settings.ShowAppointment) {
    e.push_back({41, cu, u"System\\State\\Appointments", u"Current", WM_CHANGE_APPOINTMENTS});
    e.push_back(
        {42, cu, u"System\\State\\Appointments\\HomeScreen", u"Subject", WM_CHANGE_APPOINTMENTS});
  }
  if (Settings.ShowOwnerInfo) {
    e.push_back({43, cu, u"ControlPanel\\Owner", u"Name", WM_CHANGE_OWNERINFO});
    e.push_back({44, cu, u"ControlPanel\\Owner", u"Telephone", WM_CHANGE_OWNERINFO});
  }
  e.push_back({45, lm, u"System\\State\\ActiveSync", u"Synchronizing", WM_CHANGE_ACTIVESYNC});
  if (Settings.ActionOnCradle) e.push_back({46, lm, HardwareKey, u"Cradled", WM_CHANGE_CRADLED});
  if (Settings.CallerID) {
    e.push_back({47, lm, PhoneKey, u"Incoming Caller Name", WM_CHANGE_INCOMINGCALLERNAME});
    e.push_back({48, lm, PhoneKey, u"Incoming Caller PropName", WM_CHANGE_CALLERPROPNAME});
    e.push_back({49, lm, PhoneKey, u"Caller Number", WM_CHANGE_CALLERNUMBER});
    e.push_back({50, lm, PhoneKey, u"Caller Name", WM_CHANGE_CALLERNAME});
  }
  if ((Settings.ProximityOff || Settings.ACProximityOff) &&
      ValueExists(lm, PhoneKey, u"PSensorStatus"))
    e.push_back({51, lm, u"Software\\HTC\\Proximity", u"ProximityDetectStatus", WM_PROXIMITY});
  return e;
}

HRESULT Register(const Entry& e) {
  NOTIFICATIONCONDITION condition{REG_CT_ANYCHANGE, e.mask, {}};
  HREGNOTIFY* handle = &StateNotify.Handles[e.slot];
  HRESULT result = RegistryNotifyWindow(e.hive, e.key.c_str(), e.value, Startup.ServiceWindow,
                                        e.message, 0, e.mask ? &condition : nullptr, handle);
  if (FAILED(result)) {
    *handle = nullptr;
    DebugLog(u"ERROR: can't register SNAPI %d", e.slot);
    return result;
  }
  if (e.batch_ms) RegistryBatchNotification(*handle, e.batch_ms, e.batch_ms);
  return result;
}

LONG ReadCount(HKEY hive, const WCHAR* key, const WCHAR* value) {
  DWORD count = 0;
  return ReadDwordValue(hive, key, value, &count) ? LONG(count) : 0;
}

void CacheEmailOfLastAccount() {
  WCHAR account[MAX_PATH];
  ReadTextValue(HKEY_CURRENT_USER, u"System\\State\\Messages", u"Last Received Account", account,
                MAX_PATH);
  DebugLog(u"Last Email A/C:%s", account);
  CacheNewestMessage(account);
}

}  // namespace

// A missing key fails its registration; the later entries are still registered (a phone without
// one program's key keeps every other notification).
void RegisterStateNotifications() {
  DebugLog(u"Register SNAPI");
  CloseStateNotifications();
  HRESULT last = S_OK;
  for (const Entry& e : Entries()) last = Register(e);
  DebugLog(u"Finsih Register SNAPI %d", last);
}

void CloseStateNotifications() {
  for (HREGNOTIFY& handle : StateNotify.Handles) {
    if (handle) RegistryCloseNotification(handle);
    handle = nullptr;
  }
}

void ReregisterSmsNotification() {
  HREGNOTIFY& handle = StateNotify.Handles[SmsSlot];
  if (handle) RegistryCloseNotification(handle);
  handle = nullptr;
  Register(SmsEntry());
  Service.UnreadSMS = ReadCount(SmsHive(), SmsKey, u"Count");
}

LONG SumMailStorages() {
  HKEY storages = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, MailStoragesKey, 0, KEY_READ, &storages) != ERROR_SUCCESS)
    return 0;
  LONG sum = 0;
  WCHAR name[MAX_PATH];
  for (DWORD index = 0; index < MailStorageSlots; ++index) {
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(storages, index, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    DebugLog(u"Found FM %d Path:%s", index, name);
    DWORD unread = 0;
    if (ReadDwordValue(storages, name, u"TotalUnreadMessages", &unread)) sum += LONG(unread);
  }
  RegCloseKey(storages);
  return sum;
}

LONG CountShellReminders() {
  LONG count = 0;
  HKEY reminders = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, RemindersKey, 0, KEY_READ, &reminders) != ERROR_SUCCESS)
    return 0;
  WCHAR name[MAX_PATH];
  for (; count < MaxReminders; ++count) {
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(reminders, DWORD(count), name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    DebugLog(u"Found Reminder %d Path:%s", count, name);
  }
  RegCloseKey(reminders);
  return count;
}

void ReadUnreadCounters() {
  DebugLog(u"Get Unread");
  Service.MissedCalls = ReadCount(HKEY_CURRENT_USER, PhoneKey, u"Missed Call Count");
  Service.UnreadVoiceMails = ReadCount(HKEY_CURRENT_USER, VoiceMailKey, u"Count");
  Service.UnreadSMS = ReadCount(SmsHive(), SmsKey, u"Count");
  if (Settings.LockNotification && Service.UnreadSMS > 0) CacheNewestMessage(u"SMS");
  Service.UnreadMMS = ReadCount(HKEY_CURRENT_USER, MmsKey, u"Count");
  if (Settings.LockNotification && Service.UnreadMMS > 0) CacheNewestMessage(u"MMS");
  Service.UnreadEmails = ReadCount(HKEY_CURRENT_USER, EmailKey(), u"Count");
  if (Settings.LockNotification && Service.UnreadEmails > 0) CacheEmailOfLastAccount();
  if (TasksShown()) {
    Service.ActiveTasks = ReadCount(HKEY_CURRENT_USER, u"System\\State\\Tasks",
                                    Settings.ShowTask == 1 ? u"Active" : u"Due Today");
    if (Service.ActiveTasks > 0) RewriteTaskCache();
  }
  Service.PondleStatus = DWORD(ReadCount(HKEY_CURRENT_USER, PondleKey, u"Status"));
  Service.PondleVolume = DWORD(ReadCount(HKEY_CURRENT_USER, PondleKey, u"MusicVolume"));
  Service.MailStorageUnread = SumMailStorages();
  DebugLog(u"FM Unread:%d", Service.MailStorageUnread);
  Service.WindowsLiveUnread = ReadCount(HKEY_LOCAL_MACHINE, WindowsLiveKey, u"UnreadCount");
  Service.CellSystemIndex = CellSystemIndexOf(
      WPARAM(ReadCount(HKEY_LOCAL_MACHINE, PhoneKey, u"Cellular System Connected")));
  Service.ActiveReminders = Service.LastPostedReminders = CountShellReminders();
  Service.ActiveSyncState =
      ReadCount(HKEY_LOCAL_MACHINE, u"System\\State\\ActiveSync", u"Synchronizing");
  for (UINT kind : {WM_REMIND_REMINDER, WM_REMIND_MISSEDCALL, WM_REMIND_UNREADEMAIL,
                    WM_REMIND_UNREADSMS, WM_REMIND_UNREADMMS, WM_REMIND_UNREADVMAIL})
    ReminderKindCheck(kind);
}

void ProbePhoneSkin() {
  DWORD enabled = 0;
  StateNotify.PhoneSkin =
      ReadDwordValue(HKEY_LOCAL_MACHINE, u"Security\\Phone\\Skin", u"Enabled", &enabled) &&
      enabled == 1;
}
