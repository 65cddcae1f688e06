// The settings program's copy of the settings store: one variable a value of the key (the
// store's table in common/ gives each value's type, size, default and range), read at start by
// LoadSettings, written back by SaveSettings with its text backup, and reset by ResetToDefaults.
#pragma once

#include <vector>

#include "common/settings_store_values.h"
#include "platform/platform.h"

// The one-byte values that SaveSettings writes, in no particular order (the store's table
// gives the order of the backup file).
// clang-format off
#define SETTINGS_STORE_BYTES(X) \
  X(Autostart)                  \
  X(AutoSnooze)                 \
  X(SnoozeTime)                 \
  X(LockNotification)           \
  X(LockMsgPreview)             \
  X(ShowSMSPreview)             \
  X(ShowMMSPreview)             \
  X(ShowEmailPreview)           \
  X(PasswordLock)               \
  X(ShufflePassword)            \
  X(BlankStart)                 \
  X(IdleStart)                  \
  X(OffLCD)                     \
  X(BlankScreen)                \
  X(BlankOnTalk)                \
  X(InCallLock)                 \
  X(ProximityOff)               \
  X(ProximityUnlock)            \
  X(ProximityUnlockCheck)       \
  X(ACBlankStart)               \
  X(ACIdleStart)                \
  X(ACOffLCD)                   \
  X(ACBlankScreen)              \
  X(ACBlankOnTalk)              \
  X(ACInCallLock)               \
  X(ACProximityOff)             \
  X(ACProximityUnlock)          \
  X(ACProximityUnlockCheck)     \
  X(AlignClock)                 \
  X(ShowAlarm)                  \
  X(ShowTask)                   \
  X(ShowMMS)                    \
  X(NoSyncEmailUnread)          \
  X(ShowWeather)                \
  X(CurrentWeather)             \
  X(ShowOwnerInfo)              \
  X(DigitalBattery)             \
  X(ShowAppointment)            \
  X(AppointmentDays)            \
  X(ShowAllDay)                 \
  X(ShowTodayPast)              \
  X(AppointmentLine)            \
  X(AlignAppointment)           \
  X(CallerID)                   \
  X(Slide2Answer)               \
  X(Slide2End)                  \
  X(S2AAnsKey)                  \
  X(S2AEndKey)                  \
  X(PowerButtonEndCall)         \
  X(SendBusySMS)                \
  X(CanonicalFormat)            \
  X(VolumeControl)              \
  X(TransparentVC)              \
  X(NoVolumeKeyLock)            \
  X(InCallVolumeControl)        \
  X(ShowBattery)                \
  X(BatteryOnTop)               \
  X(GifSpeed)                   \
  X(GifEndless)                 \
  X(CacheGIF)                   \
  X(WallpaperChangeTime)        \
  X(WallpaperRandom)            \
  X(NoSoftKey)                  \
  X(SliderPosition)             \
  X(SlideTextMirror)            \
  X(SlideTextSize)              \
  X(Slide2Ring)                 \
  X(TopmostCurtain)             \
  X(TopCurtain)                 \
  X(BottomCurtain)              \
  X(CurtainAlpha)               \
  X(TextShadow)                 \
  X(TextSize)                   \
  X(PondleControl)              \
  X(HPstartPondle)              \
  X(HPclosePondle)              \
  X(NoPondle)                   \
  X(PondleAlbum)                \
  X(SliderInertia)              \
  X(VibrationLED)               \
  X(HapticFeedback)             \
  X(VibrateOnConnect)           \
  X(RemindMode)                 \
  X(RemindSnooze)               \
  X(RemindRepeatHour)           \
  X(RemindWakeup)               \
  X(RemindReminder)             \
  X(RemindMissedCall)           \
  X(RemindUnreadSMS)            \
  X(RemindUnreadMMS)            \
  X(RemindUnreadEmail)          \
  X(RemindUnreadVmail)          \
  X(DpadOn)                     \
  X(UnlockOnRotate)             \
  X(ActionOnAC)                 \
  X(ActionOnCradle)             \
  X(StylusOutUnlock)            \
  X(StylusInLock)               \
  X(KeyboardOpenUnlock)         \
  X(KeyboardCloseLock)          \
  X(Unlock2Home)                \
  X(IgnoreScreenRotation)       \
  X(NoPowerSuspend)             \
  X(DisplayMode)                \
  X(KoreanSMSpatch)             \
  X(NoKeyBoardHook)             \
  X(NoManilaLock)               \
  X(NoSystemLock)               \
  X(NoHTCLongEndLock)           \
  X(Replace65Lock)              \
  X(ExceptionEXEisFG)
// clang-format on

// clang-format off
#define SETTINGS_STORE_DWORDS(X) \
  X(PasswordTime)                \
  X(CanonicalPrefix)             \
  X(WakeupDelayMS)               \
  X(BlankOnTalkDelayMS)          \
  X(DelayBootUpMS)
// clang-format on

// The pictures and clock folders, with the characters of their buffers.
// clang-format off
#define SETTINGS_STORE_TEXTS(X) \
  X(DateFormat, 50)             \
  X(TimeFormat, 20)             \
  X(ClockPath, 50)              \
  X(Time2Format, 20)            \
  X(Clock2Path, 50)             \
  X(AppointmentDateFormat, 50)  \
  X(AppointmentTimeFormat, 20)
// clang-format on

// The paths that the browser writes and the rows re-read.
// clang-format off
#define SETTINGS_STORE_PATHS(X) \
  X(Wallpaper)                  \
  X(WallpaperL)                 \
  X(LockSound)                  \
  X(UnlockSound)                \
  X(RemindSound)                \
  X(UnlockRunEXE)
// clang-format on

#define SETTINGS_STORE_TIMES(X) X(RemindStartTime) X(RemindEndTime)

struct SettingsValues {
#define SETTINGS_BYTE_MEMBER(name) BYTE name;
#define SETTINGS_DWORD_MEMBER(name) DWORD name;
#define SETTINGS_TEXT_MEMBER(name, chars) WCHAR name[chars];
#define SETTINGS_PATH_MEMBER(name) WCHAR name[MAX_PATH];
#define SETTINGS_TIME_MEMBER(name) FILETIME name;
  SETTINGS_STORE_BYTES(SETTINGS_BYTE_MEMBER)
  SETTINGS_STORE_DWORDS(SETTINGS_DWORD_MEMBER)
  SETTINGS_STORE_TEXTS(SETTINGS_TEXT_MEMBER)
  SETTINGS_STORE_PATHS(SETTINGS_PATH_MEMBER)
  SETTINGS_STORE_TIMES(SETTINGS_TIME_MEMBER)
#undef SETTINGS_BYTE_MEMBER
#undef SETTINGS_DWORD_MEMBER
#undef SETTINGS_TEXT_MEMBER
#undef SETTINGS_PATH_MEMBER
#undef SETTINGS_TIME_MEMBER
  BYTE DebugOn;
  FILETIME SleepTimer;  // 0: no sleep timer
};

extern SettingsValues Settings;

// What the program keeps about the key besides the values.
struct SettingsStoreState {
  BYTE CallerIDAtStart;
  BYTE CallerIDSaved;  // 99 until a save of this run wrote CallerID
  bool keyExisted;     // LoadSettings found the key
  // SavedPassword as read (a digest, or four ASCII digits of older settings) or as made by the
  // PIN keypad; empty: no PIN. Written only while PasswordLock is on.
  std::vector<BYTE> storedPin;
  bool storedPinUsable;  // storedPin verifies PINs (false: unreadable, kept as it was)
  // Paths that ResetToDefaults emptied: the next save writes them empty.
  bool clearPathAtSave[6];
};

extern SettingsStoreState Store;

// The variable of a store value, with its buffer's size in characters for a text (0 otherwise);
// null for a value the settings program does not keep.
struct SettingBinding {
  const SettingValue* entry;
  void* variable;
  DWORD chars;
};
const SettingBinding* FindSettingBinding(const SettingValue& entry);
const SettingBinding* SettingBindings(size_t* count);

// Decodes a value as the registry gave it into its variable: only a value of the entry's type
// and size (a text: at most its table limit and its buffer) is taken; false leaves the variable.
bool DecodeStoredValue(const SettingBinding& binding, DWORD type, const BYTE* data, DWORD bytes);

// Every variable at its start value: the store's defaults, VibrationLED at `lastLed`.
void SetStartValues(BYTE lastLed);
void LoadSettings();
void ApplyNoSoftKey();
// Copies the rows into the variables, writes the key and the backup file. False (and nothing
// written) when the key cannot be created or a value cannot be written.
bool SaveSettings();
void ResetToDefaults();
// A path that the browser has written since: the next save leaves it as it is.
void ForgetPathClear(const WCHAR* name);

// The backup "varnel Settings.reg" of the values as they are in memory, with the subkeys of
// `key`'s Exceptions and RimbleEXE (false when the file could not be written whole; an earlier
// backup then stays).
bool WriteBackupFile(HKEY key);

// The PIN keypad's results: a new PIN (made into its digest at once) or none.
bool SetNewPin(const char* pin, size_t length);
void ClearStoredPin();
bool StoredPinMatches(const char* pin, size_t length);
