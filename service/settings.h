// The service's settings reader: the switches and delays Kestrin uses, read from the settings key
// at start and on WM_RefreshSetting, with the default of every missing value written back.
#pragma once

#include "common/settings_store_values.h"
#include "platform/platform.h"

// 1-byte switches and small numbers the service keeps.
// clang-format off
#define SERVICE_SWITCHES(X) \
  X(AutoStart)              \
  X(BlankStart)             \
  X(IdleStart)              \
  X(ACBlankStart)           \
  X(ACIdleStart)            \
  X(BlankOnTalk)            \
  X(ACBlankOnTalk)          \
  X(PowerButtonEndCall)     \
  X(CallerID)               \
  X(Slide2Answer)           \
  X(S2AAnsKey)              \
  X(ShowTask)               \
  X(ShowAlarm)              \
  X(ShowAppointment)        \
  X(AppointmentDays)        \
  X(ExceptionEXEisFG)       \
  X(ActionOnAC)             \
  X(ActionOnCradle)         \
  X(StylusOutUnlock)        \
  X(StylusInLock)           \
  X(KeyboardOpenUnlock)     \
  X(KeyboardCloseLock)      \
  X(UnlockOnRotate)         \
  X(VolumeControl)          \
  X(InCallVolumeControl)    \
  X(NoKeyBoardHook)         \
  X(PondleControl)          \
  X(HPstartPondle)          \
  X(HPclosePondle)          \
  X(NoPondle)               \
  X(NoSystemLock)           \
  X(NoManilaLock)           \
  X(NoHTCLongEndLock)       \
  X(Replace65Lock)          \
  X(NoPowerSuspend)         \
  X(VibrateOnConnect)       \
  X(PasswordLock)           \
  X(ProximityOff)           \
  X(ACProximityOff)         \
  X(ProximityUnlock)        \
  X(ACProximityUnlock)      \
  X(ProximityUnlockCheck)   \
  X(ACProximityUnlockCheck) \
  X(LockNotification)       \
  X(LockMsgPreview)         \
  X(ShowEmailPreview)       \
  X(ShowSMSPreview)         \
  X(ShowMMSPreview)         \
  X(InCallLock)             \
  X(ACInCallLock)           \
  X(NoVolumeKeyLock)        \
  X(AutoSnooze)             \
  X(SnoozeTime)             \
  X(RemindMode)             \
  X(RemindReminder)         \
  X(RemindMissedCall)       \
  X(RemindUnreadEmail)      \
  X(RemindUnreadSMS)        \
  X(RemindUnreadMMS)        \
  X(RemindUnreadVmail)      \
  X(RemindWakeup)           \
  X(RemindRepeatHour)       \
  X(RemindSnooze)           \
  X(NoSyncEmailUnread)      \
  X(WallpaperChangeTime)    \
  X(VibrationLED)           \
  X(ShowWeather)            \
  X(ShowOwnerInfo)          \
  X(ShowAllDay)             \
  X(ShowTodayPast)
// clang-format on

// REG_DWORD delays and numbers the service keeps.
// clang-format off
#define SERVICE_DWORDS(X) \
  X(BlankOnTalkDelayMS)   \
  X(WakeUpDelayMS)        \
  X(DelayUnknownCallerMS) \
  X(DelayBootUpMS)        \
  X(CanonicalPrefix)      \
  X(PasswordTime)
// clang-format on

// Values the service reads and never writes.
#define SERVICE_READ_ONLY_SWITCHES(X) X(DebugOn) X(KoreanSMSpatch) X(ResetTAPI)
#define SERVICE_READ_ONLY_DWORDS(X) X(CallerIDKeyDelay)

constexpr int ExceptionSlotCount = 20;
constexpr int SettingPathChars = 260;
constexpr int StartTextChars = 20;

struct ServiceSettings {
#define SERVICE_SETTING_BYTE(name) BYTE name;
#define SERVICE_SETTING_DWORD(name) DWORD name;
  SERVICE_SWITCHES(SERVICE_SETTING_BYTE)
  SERVICE_READ_ONLY_SWITCHES(SERVICE_SETTING_BYTE)
  SERVICE_DWORDS(SERVICE_SETTING_DWORD)
  SERVICE_READ_ONLY_DWORDS(SERVICE_SETTING_DWORD)
#undef SERVICE_SETTING_BYTE
#undef SERVICE_SETTING_DWORD
  WCHAR Wallpaper[SettingPathChars];
  WCHAR WallpaperL[SettingPathChars];
  WCHAR IncomingText[SettingPathChars];
  WCHAR StartText[StartTextChars];
  WCHAR Exceptions[ExceptionSlotCount][ExceptionNameChars];
};

extern ServiceSettings Settings;
extern bool SystemPasswordSet;  // HKLM ControlPanel\Password HintCounter is readable

// What the device answers, for the derived rules.
struct SettingProbes {
  bool htcLongEndKeyReadable;  // HKCU Software\HTC\LongPressEndKey AutoExecute
  bool proximitySensor;        // PSensorStatus readable, or the Samsung sensor answers
  bool pondleExists;
  DWORD osMajorVersion;
};

// Every value at its default (VibrationLED at the LED found at start), as before a read.
void SetDefaultSettings(ServiceSettings* settings, BYTE vibration_led);
// The clamps and derived values, in memory only; a number still outside the store's range then
// takes the store's default.
void ApplySettingRules(ServiceSettings* settings, const SettingProbes& probes);

// Reads the key (creating it with the first-start notices and every default on a new device),
// writes the missing defaults and the two subkeys, then locates the programs and probes the
// device. Returns true when the key was created now.
bool LoadSettings();

// The lock screen may ask the PIN at the next unlock: PasswordLock, read now, is on. The lock
// screen's grace after a lock is not credited, so that the service keeps a lock wherever the PIN
// could be due; a PasswordLock that is present but not a one-byte 0, or cannot be read, counts as
// on.
bool PinMayBeDue();
