// The lock screen's settings, read once at start from the settings key, and the small registry
// helpers the lock screen shares.
#pragma once

#include <cwchar>  // before the platform's WCHAR overloads of the same names

#include <cstdint>

#include "common/log.h"
#include "platform/platform.h"

// The 1-byte switches and small numbers the lock screen reads, each under its own name.
// clang-format off
#define LOCKSCREEN_SWITCHES(X) \
  X(DebugOn)                   \
  X(OffLCD)                    \
  X(BlankScreen)               \
  X(ACOffLCD)                  \
  X(ACBlankScreen)             \
  X(DpadOn)                    \
  X(ShowTask)                  \
  X(ShowAppointment)           \
  X(AppointmentLine)           \
  X(AlignAppointment)          \
  X(AlignClock)                \
  X(ShowAlarm)                 \
  X(ShowWeather)               \
  X(CurrentWeather)            \
  X(CallerID)                  \
  X(Slide2Answer)              \
  X(Slide2End)                 \
  X(S2AEndKey)                 \
  X(S2AAnsKey)                 \
  X(Slide2Ring)                \
  X(SendBusySMS)               \
  X(DisplayMode)               \
  X(GifSpeed)                  \
  X(GifEndless)                \
  X(CacheGIF)                  \
  X(WallpaperRandom)           \
  X(TopmostCurtain)            \
  X(TopCurtain)                \
  X(BottomCurtain)             \
  X(VolumeControl)             \
  X(TransparentVC)             \
  X(AutoSnooze)                \
  X(NoPondle)                  \
  X(PondleControl)             \
  X(PondleAlbum)               \
  X(ShowMMS)                   \
  X(ShowBattery)               \
  X(Unlock2Home)               \
  X(IgnoreScreenRotation)      \
  X(ShufflePassword)           \
  X(DigitalBattery)            \
  X(SliderInertia)             \
  X(SliderPosition)            \
  X(SlideTextMirror)           \
  X(HapticFeedback)            \
  X(LockNotification)          \
  X(LockMsgPreview)            \
  X(ShowOwnerInfo)             \
  X(CanonicalFormat)           \
  X(TextShadow)                \
  X(TextSize)                  \
  X(SlideTextSize)             \
  X(CurtainAlpha)              \
  X(BatteryOnTop)              \
  X(NoSystemLock)              \
  X(SlideUpUnlock)             \
  X(ShowLunarDate)             \
  X(SnoozeTime)
// clang-format on

// The texts, each with the characters its buffer holds.
// clang-format off
#define LOCKSCREEN_TEXTS(X)    \
  X(DateFormat, 50)            \
  X(AppointmentTimeFormat, 20) \
  X(AppointmentDateFormat, 50) \
  X(Wallpaper, MAX_PATH)       \
  X(WallpaperL, MAX_PATH)      \
  X(ClockPath, 30)             \
  X(Clock2Path, 30)            \
  X(TimeFormat, 20)            \
  X(Time2Format, 20)
// clang-format on

// What LoadSettings read, with the values derived from it.
struct LockSettings {
#define LOCKSCREEN_SWITCH_MEMBER(name) BYTE name;
#define LOCKSCREEN_TEXT_MEMBER(name, chars) WCHAR name[chars];
  LOCKSCREEN_SWITCHES(LOCKSCREEN_SWITCH_MEMBER)
  LOCKSCREEN_TEXTS(LOCKSCREEN_TEXT_MEMBER)
#undef LOCKSCREEN_SWITCH_MEMBER
#undef LOCKSCREEN_TEXT_MEMBER
  DWORD WakeupDelayMS;
  DWORD CanonicalPrefix;
  uint64_t PasswordTime;  // seconds of PIN grace
  // Derived at start.
  WCHAR ClockFormat[20], Clock2Format[20];  // the two clocks' formats (TimeFormat)
  BYTE ShadowShown;                         // TextShadow on and resolution shift 1
  int TextHeight;                           // (TextSize + 12) << shift
  int SlideTextHeight;                      // (SlideTextSize + 17) << shift
  double GifDelayFactor;                    // GifSpeed x 0.1
  UINT SnoozeCommand;                       // the reminder's snooze command id
  COLORREF TextColour;                      // every rendered text
  COLORREF ShadowColour;
};
extern LockSettings Settings;

// Reads every value the lock screen takes at start; a missing value, or one of another size,
// keeps its default, and a number the clamps leave outside the store's range takes it. The clamps
// and derived values are computed also when the key is missing.
void LoadSettings();
// One byte as REG_BINARY under root\keyPath; false when the key cannot be opened or the write
// fails.
bool WriteSettingByte(HKEY root, LPCWSTR keyPath, LPCWSTR name, BYTE value);
bool IsSmartphone();
// Finds the service window and posts to it; nothing when the service is not running.
void PostToService(UINT message, WPARAM wParam, LPARAM lParam);

// A byte of the settings key read on demand; `fallback` when it is missing or of another size.
BYTE ReadSettingByte(LPCWSTR name, BYTE fallback);
// A text of the settings key read on demand into `capacity` characters, always terminated;
// false (and the empty text) when it is missing, of another type or too long.
bool ReadSettingString(LPCWSTR name, LPWSTR text, DWORD capacity);
