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
// - A number outside its range takes its default too (SettingNumberInRange), after the reader's own
//   clamps.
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
// The settings program's SaveSettings writes it, and it is a line of the backup file.
constexpr BYTE SettingSaved = 16;
// A path that the browser writes (never SaveSettings); a line of the backup file. The settings
// program clears it at once where its row is switched off or the defaults are restored.
constexpr BYTE SettingBrowserPath = 32;

struct SettingValue {
  const WCHAR* name;
  DWORD type;    // REG_BINARY, REG_DWORD or REG_SZ
  DWORD size;    // bytes of a fixed-size value: 1 or 8 (REG_BINARY), 4 (REG_DWORD); 0 otherwise
  DWORD number;  // default of a fixed-size value; an 8-byte value's default is zero-extended
  const WCHAR* text;  // default of a text; null for every other type
  BYTE flags;
  // What the settings program may write: a number from min to max (a value that no program
  // limits has the whole range of its type); a text of at most max characters.
  DWORD min;
  DWORD max;
};

constexpr SettingValue SettingByte(const WCHAR* name, DWORD byte, DWORD min, DWORD max,
                                   BYTE flags) {
  return {name, REG_BINARY, 1, byte, nullptr, flags, min, max};
}
constexpr SettingValue SettingDword(const WCHAR* name, DWORD number, DWORD min, DWORD max,
                                    BYTE flags) {
  return {name, REG_DWORD, 4, number, nullptr, flags, min, max};
}
// A FILETIME, or a 64-bit count of seconds; zero when missing.
constexpr SettingValue SettingTime(const WCHAR* name, BYTE flags) {
  return {name, REG_BINARY, 8, 0, nullptr, flags, 0, 0};
}
constexpr SettingValue SettingText(const WCHAR* name, const WCHAR* text, DWORD maxChars,
                                   BYTE flags) {
  return {name, REG_SZ, 0, 0, text, flags, 0, maxChars};
}

inline constexpr SettingValue SettingsStoreValues[] = {
    // General
    SettingByte(u"Autostart", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"AutoSnooze", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"SnoozeTime", 0, 0, 3,
                SettingServiceDefault | SettingSaved),  // 0 = 5, 1 = 10, 2 = 15, 3 = 60 minutes
    SettingByte(u"LockNotification", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"LockMsgPreview", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowSMSPreview", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowMMSPreview", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowEmailPreview", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Password
    SettingByte(u"PasswordLock", 0, 0, 1,
                SettingServiceDefault | SettingKeptOnReset | SettingSaved),
    SettingDword(u"PasswordTime", 0, 0, 43200,
                 SettingServiceDefault | SettingKeptOnReset | SettingSaved),  // seconds
    SettingByte(u"ShufflePassword", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // The PIN's crypto_pwhash_str digest as REG_BINARY bytes (older settings: four ASCII digits).
    {u"SavedPassword", REG_BINARY, 0, 0, nullptr, SettingKeptOnReset | SettingNoDefault, 0, 0},
    // Power: on battery, then the same on external power
    SettingByte(u"BlankStart", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"IdleStart", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"OffLCD", 17, 0, 60, SettingServiceDefault | SettingSaved),  // seconds; 0 never
    SettingByte(u"BlankScreen", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"BlankOnTalk", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"InCallLock", 0, 0, 3, SettingServiceDefault | SettingSaved),
    SettingByte(u"ProximityOff", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ProximityUnlock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ProximityUnlockCheck", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACBlankStart", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACIdleStart", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACOffLCD", 0, 0, 60, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACBlankScreen", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACBlankOnTalk", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACInCallLock", 0, 0, 3, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACProximityOff", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACProximityUnlock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ACProximityUnlockCheck", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Information
    SettingText(u"DateFormat", u"dddd', 'd MMMM", 49, SettingServiceDefault | SettingSaved),
    SettingText(u"TimeFormat", u"H':'mm", 19, SettingServiceDefault | SettingSaved),
    SettingText(u"ClockPath", u"clock\\", 29, SettingServiceDefault | SettingSaved),
    SettingText(u"Time2Format", u"H':'mm", 19, SettingServiceDefault | SettingSaved),
    SettingText(u"Clock2Path", u"clockH\\", 29, SettingServiceDefault | SettingSaved),
    SettingByte(u"AlignClock", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowAlarm", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowTask", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowMMS", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoSyncEmailUnread", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowWeather", 0, 0, 8, SettingServiceDefault | SettingSaved),
    SettingByte(u"CurrentWeather", 0, 0, 1, SettingSaved),
    SettingByte(u"ShowOwnerInfo", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"DigitalBattery", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Appointment
    SettingByte(u"ShowAppointment", 0, 0, 6, SettingServiceDefault | SettingSaved),
    SettingByte(u"AppointmentDays", 7, 0, 100, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowAllDay", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ShowTodayPast", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"AppointmentLine", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"AlignAppointment", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingText(u"AppointmentDateFormat", u"", 49,
                SettingServiceDefault | SettingSaved),  // empty: the short date
    SettingText(u"AppointmentTimeFormat", u"h':'mmt", 19, SettingServiceDefault | SettingSaved),
    // Phone
    SettingByte(u"CallerID", 0, 0, 3, SettingServiceDefault | SettingSaved),
    SettingByte(u"Slide2Answer", 0, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"Slide2End", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"S2AAnsKey", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"S2AEndKey", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"PowerButtonEndCall", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"SendBusySMS", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"CanonicalFormat", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingDword(u"CanonicalPrefix", 1, 1, 998,
                 SettingServiceDefault | SettingSaved),  // country code 1..998
    SettingByte(u"VolumeControl", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"TransparentVC", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoVolumeKeyLock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"InCallVolumeControl", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Wallpaper
    SettingText(u"Wallpaper", u"", 259,
                SettingServiceDefault | SettingKeptOnReset | SettingBrowserPath),
    SettingText(u"WallpaperL", u"", 259,
                SettingServiceDefault | SettingKeptOnReset | SettingBrowserPath),
    SettingByte(u"ShowBattery", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"BatteryOnTop", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"GifSpeed", 0, 0, 10, SettingServiceDefault | SettingSaved),
    SettingByte(u"GifEndless", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"CacheGIF", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"WallpaperChangeTime", 0, 0, 60,
                SettingServiceDefault | SettingSaved),  // minutes; 0 never
    SettingByte(u"WallpaperRandom", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Not on a page: the settings program writes back what it read, and ResetToDefaults keeps it.
    SettingByte(u"NoSoftKey", 0, 0, 1, SettingServiceDefault | SettingSaved | SettingKeptOnReset),
    // Appearance
    SettingByte(u"SliderPosition", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"SlideTextMirror", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"SlideTextSize", 2, 0, 4, SettingServiceDefault | SettingSaved),
    SettingByte(u"Slide2Ring", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"TopmostCurtain", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"TopCurtain", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"BottomCurtain", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"CurtainAlpha", 15, 0, 32, SettingServiceDefault | SettingSaved),  // opacity 0..32
    SettingByte(u"TextShadow", 0, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"TextSize", 2, 0, 4, SettingServiceDefault | SettingSaved),
    // Pondle
    SettingByte(u"PondleControl", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"HPstartPondle", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"HPclosePondle", 0, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoPondle", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"PondleAlbum", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingTime(u"SleepTimer", SettingNoDefault),  // local FILETIME; present only while armed
    // Feedback
    SettingText(u"LockSound", u"", 259, SettingServiceDefault | SettingBrowserPath),
    SettingText(u"UnlockSound", u"", 259, SettingServiceDefault | SettingBrowserPath),
    SettingByte(u"SliderInertia", 0, 0, 10, SettingServiceDefault | SettingSaved),
    SettingByte(u"VibrationLED", 255, 0, 255,
                SettingServiceDefault | SettingLastLedDefault | SettingSaved),
    SettingByte(u"HapticFeedback", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"VibrateOnConnect", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Reminder
    SettingByte(u"RemindMode", 0, 0, 2, SettingServiceDefault | SettingSaved),
    SettingText(u"RemindSound", u"", 259, SettingBrowserPath),
    SettingByte(u"RemindSnooze", 5, 1, 60, SettingServiceDefault | SettingSaved),  // minutes
    SettingByte(u"RemindRepeatHour", 12, 0, 12, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindWakeup", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingTime(u"RemindStartTime",
                SettingKeptOnReset | SettingSaved),  // local FILETIME of a time of day
    SettingTime(u"RemindEndTime",
                SettingKeptOnReset | SettingSaved),  // equal to the start: no window
    SettingByte(u"RemindReminder", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindMissedCall", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindUnreadSMS", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindUnreadMMS", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindUnreadEmail", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"RemindUnreadVmail", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Others
    SettingByte(u"DpadOn", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"UnlockOnRotate", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ActionOnAC", 1, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"ActionOnCradle", 0, 0, 2, SettingServiceDefault | SettingSaved),
    SettingByte(u"StylusOutUnlock", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"StylusInLock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"KeyboardOpenUnlock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"KeyboardCloseLock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingText(u"UnlockRunEXE", u"", 259, SettingServiceDefault | SettingBrowserPath),
    SettingByte(u"Unlock2Home", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"IgnoreScreenRotation", 0, 0, 1, SettingServiceDefault | SettingSaved),
    // Advanced
    SettingByte(u"NoPowerSuspend", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"DisplayMode", 2, 0, 2,
                SettingServiceDefault | SettingSaved),  // 0 raw buffer, 1 DirectDraw, 2 GDI
    SettingByte(u"KoreanSMSpatch", 0, 0, 1, SettingSaved),
    SettingByte(u"NoKeyBoardHook", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoManilaLock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoSystemLock", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"NoHTCLongEndLock", 0, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"Replace65Lock", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingByte(u"ExceptionEXEisFG", 1, 0, 1, SettingServiceDefault | SettingSaved),
    SettingDword(u"WakeupDelayMS", 500, 0, 4000, SettingServiceDefault | SettingSaved),
    SettingDword(u"BlankOnTalkDelayMS", 300, 0, 4000, SettingServiceDefault | SettingSaved),
    SettingDword(u"DelayBootUpMS", 5000, 0, 60000, SettingServiceDefault | SettingSaved),
    // Values that no settings page edits
    SettingByte(u"DebugOn", 0, 0, 255, 0),
    SettingText(u"LoadTheme", u"", 259, 0),  // theme package picked in the browser
    SettingText(u"TempExceptionEXE", u"", 259,
                0),                   // program picked in the browser for the exceptions
    SettingTime(u"LastLockTime", 0),  // seconds; 0 not locked
    SettingText(u"LastCacheGIF", u"", 259, 0),
    SettingByte(u"LastPondleControl", 1, 0, 255, 0),
    SettingText(u"DialNumber", u"", 259,
                0),  // written by the emergency dial pad, at most 80 characters
    SettingText(u"ShutDownEXE", u"", 259, 0),
    SettingByte(u"ShowLunarDate", 0, 0, 255, 0),
    SettingByte(u"SlideUpUnlock", 0, 0, 255, 0),
    SettingText(u"UserWeather", u"", 259, 0),
    SettingText(u"IncomingNumber", u"", 259, 0),
    SettingText(u"IncomingName", u"", 259, 0),
    SettingText(u"IncomingText", u"", 259, 0),  // empty: the service looks for the default title
    SettingText(u"StartText", u"", 259, 0),
    SettingDword(u"CallerIDKeyDelay", 70, 0, 0xFFFFFFFF, 0),
    SettingDword(u"DelayUnknownCallerMS", 4000, 0, 0xFFFFFFFF, SettingServiceDefault),
    SettingByte(u"ResetTAPI", 1, 0, 255, 0),
    SettingDword(u"NotifiedVersion", 0, 0, 0xFFFFFFFF, 0),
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
  auto fold = [](WCHAR c) {
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  };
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

// A number read from the key as the readers take it: a value outside its range (which no program
// writes) counts as the store's default.
constexpr DWORD SettingNumberInRange(const SettingValue& value, DWORD number) {
  return number < value.min || number > value.max ? value.number : number;
}

// ---- Subkeys of the settings key.

// The exceptions list: twenty REG_SZ slots. The service creates each missing slot with its default;
// an existing empty slot stays empty.
constexpr const WCHAR* ExceptionsSubkey = u"Exceptions";
// The service keeps each name in this many characters, its end included.
constexpr int ExceptionNameChars = 50;

struct SettingSlot {
  const WCHAR* name;
  const WCHAR* text;  // default
};

inline constexpr SettingSlot ExceptionSlots[] = {
    {u"ExceptionEXE00", u"iexplore.exe"},
    {u"ExceptionEXE01", u"VoiceCommander.exe"},
    {u"ExceptionEXE02", u"AlarmPopup.exe"},
    {u"ExceptionEXE03", u"SDDialer.exe"},
    {u"ExceptionEXE04", u"HTCAlbum.exe"},
    {u"ExceptionEXE05", u"wmplayer.exe"},
    {u"ExceptionEXE06", u"wceload.exe"},
    {u"ExceptionEXE07", u""},
    {u"ExceptionEXE08", u""},
    {u"ExceptionEXE09", u""},
    {u"ExceptionEXE10", u""},
    {u"ExceptionEXE11", u""},
    {u"ExceptionEXE12", u""},
    {u"ExceptionEXE13", u""},
    {u"ExceptionEXE14", u""},
    {u"ExceptionEXE15", u""},
    {u"ExceptionEXE16", u""},
    {u"ExceptionEXE17", u""},
    {u"ExceptionEXE18", u""},
    {u"ExceptionEXE19", u""},
};

// The slide-to-view program list: a program file and its parameters for each of ten entries,
// REG_SZ, created empty when missing.
constexpr const WCHAR* RimbleExeSubkey = u"RimbleEXE";

inline constexpr const WCHAR* RimbleExeValueNames[] = {
    u"0File",       u"0Parameters", u"1File",       u"1Parameters", u"2File",
    u"2Parameters", u"3File",       u"3Parameters", u"4File",       u"4Parameters",
    u"5File",       u"5Parameters", u"6File",       u"6Parameters", u"7File",
    u"7Parameters", u"8File",       u"8Parameters", u"9File",       u"9Parameters",
};

// The service's saved copies of the device settings it changes while locked.
constexpr const WCHAR* BackupSubkey = u"Backup";

// The service's caches, which the lock screen only reads.
constexpr const WCHAR* AppointmentsCacheSubkey = u"Appointments";
constexpr const WCHAR* TasksCacheSubkey = u"Tasks";
constexpr const WCHAR* SmsCacheSubkey = u"SMS";
constexpr const WCHAR* MmsCacheSubkey = u"MMS";
constexpr const WCHAR* MessageCacheSubkey = u"Message";
