// The settings store: every value of HKEY_CURRENT_USER "Software\Tolvane\Varnel" with its registry
// type, size and default, and the subkeys the programs keep under it. The service writes these
// defaults for missing values; the lock screen, the settings program and the browser read the key
// with them. Header-only on purpose: the service includes it without linking another subsystem.
//
// Rules of the key:
// - Value names compare without regard to case. The service spells two names "AutoStart" and
//   "WakeUpDelayMS"; they are the values "Autostart" and "WakeupDelayMS" (FindSettingValue).
// - A switch, choice or small number is a 1-byte REG_BINARY; a delay, the country code and the PIN
//   grace time a 4-byte REG_DWORD; a time of day or a moment an 8-byte REG_BINARY, low half first;
//   a path, folder or picture a REG_SZ in UTF-16.
// - The settings program and the service write texts without the terminating zero; the browser and
//   single-value clears write it. A reader terminates what it reads.
// - A value of another type or size than its entry says is not read; the reader's default stays.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Registry value types, until the platform's registry header provides them.
#ifndef REG_SZ
#define REG_SZ 1
#endif
#ifndef REG_BINARY
#define REG_BINARY 3
#endif
#ifndef REG_DWORD
#define REG_DWORD 4
#endif

// Under HKEY_CURRENT_USER.
constexpr const WCHAR* SettingsKeyPath = u"Software\\Tolvane\\Varnel";

// ---- Flags of a value.
// The service writes the default whenever the value is missing, at each of its settings reads.
constexpr BYTE SettingServiceDefault = 1;
// The settings program's "Default" button leaves the value as it is.
constexpr BYTE SettingKeptOnReset = 2;
// Nothing is written or assumed for a missing value (no PIN, no sleep timer).
constexpr BYTE SettingNoDefault = 4;
// The default is the device's last notification LED: the LED count minus 1, 255 when there is none.
constexpr BYTE SettingLastLedDefault = 8;

struct SettingValue {
  const WCHAR* name;
  DWORD type;         // REG_BINARY, REG_DWORD or REG_SZ
  DWORD size;         // bytes of a fixed-size value: 1 or 8 (REG_BINARY), 4 (REG_DWORD); 0 otherwise
  DWORD number;       // default of a fixed-size value; an 8-byte value's default is zero-extended
  const WCHAR* text;  // default of a text; null for every other type
  BYTE flags;
};

constexpr SettingValue SettingByte(const WCHAR* name, DWORD byte, BYTE flags) {
  return {name, REG_BINARY, 1, byte, nullptr, flags};
}
constexpr SettingValue SettingDword(const WCHAR* name, DWORD number, BYTE flags) {
  return {name, REG_DWORD, 4, number, nullptr, flags};
}
// A FILETIME, or a 64-bit count of seconds; zero when missing.
constexpr SettingValue SettingTime(const WCHAR* name, BYTE flags) {
  return {name, REG_BINARY, 8, 0, nullptr, flags};
}
constexpr SettingValue SettingText(const WCHAR* name, const WCHAR* text, BYTE flags) {
  return {name, REG_SZ, 0, 0, text, flags};
}

inline constexpr SettingValue SettingsStoreValues[] = {
    // General
    SettingByte(u"Autostart", 1, SettingServiceDefault),
    SettingByte(u"AutoSnooze", 0, SettingServiceDefault),
    SettingByte(u"SnoozeTime", 0, SettingServiceDefault),  // 0 = 5, 1 = 10, 2 = 15, 3 = 60 minutes
    SettingByte(u"LockNotification", 0, SettingServiceDefault),
    SettingByte(u"LockMsgPreview", 0, SettingServiceDefault),
    SettingByte(u"ShowSMSPreview", 0, SettingServiceDefault),
    SettingByte(u"ShowMMSPreview", 0, SettingServiceDefault),
    SettingByte(u"ShowEmailPreview", 0, SettingServiceDefault),
    // Password
    SettingByte(u"PasswordLock", 0, SettingServiceDefault | SettingKeptOnReset),
    SettingDword(u"PasswordTime", 0, SettingServiceDefault | SettingKeptOnReset),  // seconds
    SettingByte(u"ShufflePassword", 0, SettingServiceDefault),
    // The PIN's crypto_pwhash_str digest as REG_BINARY bytes (older settings: four ASCII digits).
    {u"SavedPassword", REG_BINARY, 0, 0, nullptr, SettingKeptOnReset | SettingNoDefault},
    // Power: on battery, then the same on external power
    SettingByte(u"BlankStart", 1, SettingServiceDefault),
    SettingByte(u"IdleStart", 1, SettingServiceDefault),
    SettingByte(u"OffLCD", 17, SettingServiceDefault),  // seconds; 0 never
    SettingByte(u"BlankScreen", 0, SettingServiceDefault),
    SettingByte(u"BlankOnTalk", 0, SettingServiceDefault),
    SettingByte(u"InCallLock", 0, SettingServiceDefault),
    SettingByte(u"ProximityOff", 0, SettingServiceDefault),
    SettingByte(u"ProximityUnlock", 0, SettingServiceDefault),
    SettingByte(u"ProximityUnlockCheck", 0, SettingServiceDefault),
    SettingByte(u"ACBlankStart", 0, SettingServiceDefault),
    SettingByte(u"ACIdleStart", 0, SettingServiceDefault),
    SettingByte(u"ACOffLCD", 0, SettingServiceDefault),
    SettingByte(u"ACBlankScreen", 0, SettingServiceDefault),
    SettingByte(u"ACBlankOnTalk", 0, SettingServiceDefault),
    SettingByte(u"ACInCallLock", 0, SettingServiceDefault),
    SettingByte(u"ACProximityOff", 0, SettingServiceDefault),
    SettingByte(u"ACProximityUnlock", 0, SettingServiceDefault),
    SettingByte(u"ACProximityUnlockCheck", 0, SettingServiceDefault),
    // Information
    SettingText(u"DateFormat", u"dddd', 'd MMMM", SettingServiceDefault),
    SettingText(u"TimeFormat", u"H':'mm", SettingServiceDefault),
    SettingText(u"ClockPath", u"clock\\", SettingServiceDefault),
    SettingText(u"Time2Format", u"H':'mm", SettingServiceDefault),
    SettingText(u"Clock2Path", u"clockH\\", SettingServiceDefault),
    SettingByte(u"AlignClock", 1, SettingServiceDefault),
    SettingByte(u"ShowAlarm", 1, SettingServiceDefault),
    SettingByte(u"ShowTask", 1, SettingServiceDefault),
    SettingByte(u"ShowMMS", 0, SettingServiceDefault),
    SettingByte(u"NoSyncEmailUnread", 0, SettingServiceDefault),
    SettingByte(u"ShowWeather", 0, SettingServiceDefault),
    SettingByte(u"CurrentWeather", 0, 0),
    SettingByte(u"ShowOwnerInfo", 0, SettingServiceDefault),
    SettingByte(u"DigitalBattery", 0, SettingServiceDefault),
    // Appointment
    SettingByte(u"ShowAppointment", 0, SettingServiceDefault),
    SettingByte(u"AppointmentDays", 7, SettingServiceDefault),
    SettingByte(u"ShowAllDay", 1, SettingServiceDefault),
    SettingByte(u"ShowTodayPast", 0, SettingServiceDefault),
    SettingByte(u"AppointmentLine", 0, SettingServiceDefault),
    SettingByte(u"AlignAppointment", 1, SettingServiceDefault),
    SettingText(u"AppointmentDateFormat", u"", SettingServiceDefault),  // empty: the short date
    SettingText(u"AppointmentTimeFormat", u"h':'mmt", SettingServiceDefault),
    // Phone
    SettingByte(u"CallerID", 0, SettingServiceDefault),
    SettingByte(u"Slide2Answer", 0, SettingServiceDefault),
    SettingByte(u"Slide2End", 0, SettingServiceDefault),
    SettingByte(u"S2AAnsKey", 0, SettingServiceDefault),
    SettingByte(u"S2AEndKey", 1, SettingServiceDefault),
    SettingByte(u"PowerButtonEndCall", 1, SettingServiceDefault),
    SettingByte(u"SendBusySMS", 0, SettingServiceDefault),
    SettingByte(u"CanonicalFormat", 0, SettingServiceDefault),
    SettingDword(u"CanonicalPrefix", 1, SettingServiceDefault),  // country code 1..998
    SettingByte(u"VolumeControl", 0, SettingServiceDefault),
    SettingByte(u"TransparentVC", 0, SettingServiceDefault),
    SettingByte(u"NoVolumeKeyLock", 0, SettingServiceDefault),
    SettingByte(u"InCallVolumeControl", 0, SettingServiceDefault),
    // Wallpaper
    SettingText(u"Wallpaper", u"", SettingServiceDefault | SettingKeptOnReset),
    SettingText(u"WallpaperL", u"", SettingServiceDefault | SettingKeptOnReset),
    SettingByte(u"ShowBattery", 1, SettingServiceDefault),
    SettingByte(u"BatteryOnTop", 0, SettingServiceDefault),
    SettingByte(u"GifSpeed", 0, SettingServiceDefault),
    SettingByte(u"GifEndless", 0, SettingServiceDefault),
    SettingByte(u"CacheGIF", 1, SettingServiceDefault),
    SettingByte(u"WallpaperChangeTime", 0, SettingServiceDefault),  // minutes; 0 never
    SettingByte(u"WallpaperRandom", 0, SettingServiceDefault),
    // Appearance
    SettingByte(u"SliderPosition", 0, SettingServiceDefault),
    SettingByte(u"SlideTextMirror", 0, SettingServiceDefault),
    SettingByte(u"SlideTextSize", 2, SettingServiceDefault),
    SettingByte(u"Slide2Ring", 0, SettingServiceDefault),
    SettingByte(u"TopmostCurtain", 1, SettingServiceDefault),
    SettingByte(u"TopCurtain", 1, SettingServiceDefault),
    SettingByte(u"BottomCurtain", 1, SettingServiceDefault),
    SettingByte(u"CurtainAlpha", 15, SettingServiceDefault),  // opacity 0..32
    SettingByte(u"TextShadow", 0, SettingServiceDefault),
    SettingByte(u"TextSize", 2, SettingServiceDefault),
    // Pondle
    SettingByte(u"PondleControl", 1, SettingServiceDefault),
    SettingByte(u"HPstartPondle", 1, SettingServiceDefault),
    SettingByte(u"HPclosePondle", 0, SettingServiceDefault),
    SettingByte(u"NoPondle", 0, SettingServiceDefault),
    SettingByte(u"PondleAlbum", 1, SettingServiceDefault),
    SettingTime(u"SleepTimer", SettingNoDefault),  // local FILETIME; present only while armed
    // Feedback
    SettingText(u"LockSound", u"", SettingServiceDefault),
    SettingText(u"UnlockSound", u"", SettingServiceDefault),
    SettingByte(u"SliderInertia", 0, SettingServiceDefault),
    SettingByte(u"VibrationLED", 255, SettingServiceDefault | SettingLastLedDefault),
    SettingByte(u"HapticFeedback", 0, SettingServiceDefault),
    SettingByte(u"VibrateOnConnect", 0, SettingServiceDefault),
    // Reminder
    SettingByte(u"RemindMode", 0, SettingServiceDefault),
    SettingText(u"RemindSound", u"", 0),
    SettingByte(u"RemindSnooze", 5, SettingServiceDefault),  // minutes
    SettingByte(u"RemindRepeatHour", 12, SettingServiceDefault),
    SettingByte(u"RemindWakeup", 0, SettingServiceDefault),
    SettingTime(u"RemindStartTime", SettingKeptOnReset),  // local FILETIME of a time of day
    SettingTime(u"RemindEndTime", SettingKeptOnReset),    // equal to the start: no window
    SettingByte(u"RemindReminder", 0, SettingServiceDefault),
    SettingByte(u"RemindMissedCall", 0, SettingServiceDefault),
    SettingByte(u"RemindUnreadSMS", 0, SettingServiceDefault),
    SettingByte(u"RemindUnreadMMS", 0, SettingServiceDefault),
    SettingByte(u"RemindUnreadEmail", 0, SettingServiceDefault),
    SettingByte(u"RemindUnreadVmail", 0, SettingServiceDefault),
    // Others
    SettingByte(u"DpadOn", 0, SettingServiceDefault),
    SettingByte(u"UnlockOnRotate", 0, SettingServiceDefault),
    SettingByte(u"ActionOnAC", 1, SettingServiceDefault),
    SettingByte(u"ActionOnCradle", 0, SettingServiceDefault),
    SettingByte(u"StylusOutUnlock", 1, SettingServiceDefault),
    SettingByte(u"StylusInLock", 0, SettingServiceDefault),
    SettingByte(u"KeyboardOpenUnlock", 0, SettingServiceDefault),
    SettingByte(u"KeyboardCloseLock", 0, SettingServiceDefault),
    SettingText(u"UnlockRunEXE", u"", SettingServiceDefault),
    SettingByte(u"Unlock2Home", 0, SettingServiceDefault),
    SettingByte(u"IgnoreScreenRotation", 0, SettingServiceDefault),
    // Advanced
    SettingByte(u"NoPowerSuspend", 0, SettingServiceDefault),
    SettingByte(u"DisplayMode", 2, SettingServiceDefault),  // 0 raw buffer, 1 DirectDraw, 2 GDI
    SettingByte(u"KoreanSMSpatch", 0, 0),
    SettingByte(u"NoKeyBoardHook", 1, SettingServiceDefault),
    SettingByte(u"NoManilaLock", 0, SettingServiceDefault),
    SettingByte(u"NoSystemLock", 1, SettingServiceDefault),
    SettingByte(u"NoHTCLongEndLock", 0, SettingServiceDefault),
    SettingByte(u"Replace65Lock", 1, SettingServiceDefault),
    SettingByte(u"ExceptionEXEisFG", 1, SettingServiceDefault),
    SettingDword(u"WakeupDelayMS", 500, SettingServiceDefault),
    SettingDword(u"BlankOnTalkDelayMS", 300, SettingServiceDefault),
    SettingDword(u"DelayBootUpMS", 5000, SettingServiceDefault),
    // Values that no settings page edits
    SettingByte(u"DebugOn", 0, 0),
    SettingByte(u"NoSoftKey", 0, SettingServiceDefault),
    SettingText(u"LoadTheme", u"", 0),         // theme package picked in the browser
    SettingText(u"TempExceptionEXE", u"", 0),  // program picked in the browser for the exceptions
    SettingTime(u"LastLockTime", 0),           // seconds; 0 not locked
    SettingText(u"LastCacheGIF", u"", 0),
    SettingByte(u"LastPondleControl", 1, 0),
    SettingText(u"DialNumber", u"", 0),  // written by the emergency dial pad, at most 80 characters
    SettingText(u"ShutDownEXE", u"", 0),
    SettingByte(u"ShowLunarDate", 0, 0),
    SettingByte(u"SlideUpUnlock", 0, 0),
    SettingText(u"UserWeather", u"", 0),
    SettingText(u"IncomingNumber", u"", 0),
    SettingText(u"IncomingName", u"", 0),
    SettingText(u"IncomingText", u"", 0),  // empty: the service looks for the default title
    SettingText(u"StartText", u"", 0),
    SettingDword(u"CallerIDKeyDelay", 70, 0),
    SettingDword(u"DelayUnknownCallerMS", 4000, SettingServiceDefault),
    SettingByte(u"ResetTAPI", 1, 0),
    SettingDword(u"NotifiedVersion", 0, 0),
    // Start of each repeating reminder series, seconds since 1601 (local); 0 none running.
    SettingTime(u"LastRemindReminderTime", 0),
    SettingTime(u"LastRemindMissedCallTime", 0),
    SettingTime(u"LastRemindEmailTime", 0),
    SettingTime(u"LastRemindSMSTime", 0),
    SettingTime(u"LastRemindMMSTime", 0),
    SettingTime(u"LastRemindVmailTime", 0),
};

// Value names are ASCII; the comparison ignores the case of ASCII letters.
constexpr bool SettingNameEquals(const WCHAR* a, const WCHAR* b) {
  auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; };
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  return *a == *b;
}

// The entry of a value name in any spelling, or null for a name the store does not hold.
constexpr const SettingValue* FindSettingValue(const WCHAR* name) {
  for (const SettingValue& value : SettingsStoreValues) {
    if (SettingNameEquals(value.name, name)) return &value;
  }
  return nullptr;
}

// ---- Subkeys of the settings key.

// The exceptions list: twenty REG_SZ slots. The service creates each missing slot with its default;
// an existing empty slot stays empty.
constexpr const WCHAR* ExceptionsSubkey = u"Exceptions";

struct SettingSlot {
  const WCHAR* name;
  const WCHAR* text;  // default
};

inline constexpr SettingSlot ExceptionSlots[] = {
    {u"ExceptionEXE00", u"iexplore.exe"},   {u"ExceptionEXE01", u"VoiceCommander.exe"},
    {u"ExceptionEXE02", u"AlarmPopup.exe"}, {u"ExceptionEXE03", u"SDDialer.exe"},
    {u"ExceptionEXE04", u"HTCAlbum.exe"},   {u"ExceptionEXE05", u"wmplayer.exe"},
    {u"ExceptionEXE06", u"wceload.exe"},    {u"ExceptionEXE07", u""},
    {u"ExceptionEXE08", u""},               {u"ExceptionEXE09", u""},
    {u"ExceptionEXE10", u""},               {u"ExceptionEXE11", u""},
    {u"ExceptionEXE12", u""},               {u"ExceptionEXE13", u""},
    {u"ExceptionEXE14", u""},               {u"ExceptionEXE15", u""},
    {u"ExceptionEXE16", u""},               {u"ExceptionEXE17", u""},
    {u"ExceptionEXE18", u""},               {u"ExceptionEXE19", u""},
};

// The slide-to-view program list: a program file and its parameters for each of ten entries, REG_SZ,
// created empty when missing.
constexpr const WCHAR* RimbleExeSubkey = u"RimbleEXE";

inline constexpr const WCHAR* RimbleExeValueNames[] = {
    u"0File", u"0Parameters", u"1File", u"1Parameters", u"2File", u"2Parameters", u"3File",
    u"3Parameters", u"4File", u"4Parameters", u"5File", u"5Parameters", u"6File", u"6Parameters",
    u"7File", u"7Parameters", u"8File", u"8Parameters", u"9File", u"9Parameters",
};

// The service's saved copies of the device settings it changes while locked.
constexpr const WCHAR* BackupSubkey = u"Backup";

// The service's caches, which the lock screen only reads.
constexpr const WCHAR* AppointmentsCacheSubkey = u"Appointments";
constexpr const WCHAR* TasksCacheSubkey = u"Tasks";
constexpr const WCHAR* SmsCacheSubkey = u"SMS";
constexpr const WCHAR* MmsCacheSubkey = u"MMS";
constexpr const WCHAR* MessageCacheSubkey = u"Message";
