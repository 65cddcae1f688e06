/*
 * Fills the global Settings at start and holds the registry and window-message helpers that go
 * with it. LoadSettings works in a fixed order: the store's defaults, the registry values over
 * them, the clamps, the store's ranges, and last the values derived from the result. Two tables
 * built from the header's lists drive the defaults, the reads and the range check, so a name added
 * to a list is handled without further code here. The on-demand readers open the key again and
 * leave Settings alone, but share the same size and type checks.
 */
#include "lockscreen/program/settings.h"

#include <cstring>

#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/resolution.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"

LockSettings Settings;

namespace {

struct ByteSetting {
  LPCWSTR name;
  BYTE* value;
};
struct TextSetting {
  LPCWSTR name;
  WCHAR* text;
  DWORD capacity;  // characters
};

// The macro makes both the registry name and the address from one word, so the two cannot differ
// in spelling: DebugOn gives the name "DebugOn" and &Settings.DebugOn.
#define LOCKSCREEN_SWITCH_ROW(name) {u"" #name, &Settings.name},
constexpr ByteSetting ByteSettings[] = {LOCKSCREEN_SWITCHES(LOCKSCREEN_SWITCH_ROW)};
#undef LOCKSCREEN_SWITCH_ROW

#define LOCKSCREEN_TEXT_ROW(name, chars) {u"" #name, Settings.name, chars},
constexpr TextSetting TextSettings[] = {LOCKSCREEN_TEXTS(LOCKSCREEN_TEXT_ROW)};
#undef LOCKSCREEN_TEXT_ROW

// Every name the lock screen reads is a value of the store, whose entry gives its default.
constexpr bool InStore(LPCWSTR name, DWORD type, DWORD size) {
  for (const SettingValue& value : SettingsStoreValues)
    if (SettingNameEquals(value.name, name)) return value.type == type && value.size == size;
  return false;
}
// Checked at compile time because the code below dereferences FindSettingValue's result without a
// test. A name added to the header but not to the store, or stored there with another type or
// size, stops the build instead of failing at start.
constexpr bool AllInStore() {
  for (const ByteSetting& s : ByteSettings)
    if (!InStore(s.name, REG_BINARY, 1)) return false;
  for (const TextSetting& s : TextSettings)
    if (!InStore(s.name, REG_SZ, 0)) return false;
  return InStore(u"WakeupDelayMS", REG_DWORD, 4) && InStore(u"CanonicalPrefix", REG_DWORD, 4) &&
         InStore(u"PasswordTime", REG_DWORD, 4);
}
static_assert(AllInStore());

DWORD StoreDefault(LPCWSTR name) { return FindSettingValue(name)->number; }

void SetDefaults() {
  for (const ByteSetting& s : ByteSettings) *s.value = BYTE(StoreDefault(s.name));
  for (const TextSetting& s : TextSettings)
    wcscpy_s(s.text, s.capacity, FindSettingValue(s.name)->text);
  Settings.WakeupDelayMS = StoreDefault(u"WakeupDelayMS");
  Settings.CanonicalPrefix = StoreDefault(u"CanonicalPrefix");
  Settings.PasswordTime = StoreDefault(u"PasswordTime");
}

// A value of exactly `bytes` bytes; anything else leaves `out` as it was.
bool QueryExact(HKEY key, LPCWSTR name, void* out, DWORD bytes) {
  // Values longer than 8 bytes make the query fail, and shorter ones are caught by the size test.
  // The type is not looked at, so 4 bytes of REG_BINARY serve as well as a REG_DWORD.
  BYTE buffer[8];
  DWORD size = sizeof(buffer);
  if (RegQueryValueEx(key, name, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS) return false;
  if (size != bytes) return false;
  memcpy(out, buffer, bytes);
  return true;
}

// A text that fits `capacity` characters with its terminator (stored with or without one).
bool QueryText(HKEY key, LPCWSTR name, LPWSTR text, DWORD capacity) {
  WCHAR buffer[MAX_PATH + 1] = {};
  // The size offered is the caller's capacity, not the buffer's, so capacity must not exceed
  // MAX_PATH + 1.
  DWORD size = capacity * sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ) return false;
  DWORD chars = size / sizeof(WCHAR);
  // With a capacity of 20, 19 characters and a terminator arrive as 40 bytes: chars is 20, drops
  // to 19 and fits. Twenty characters without a terminator stay 20 and are refused, as no room is
  // left for the zero.
  if (chars > 0 && buffer[chars - 1] == 0) --chars;
  if (chars >= capacity) return false;
  buffer[chars] = 0;
  wcscpy_s(text, capacity, buffer);
  return true;
}

void ReadValues(HKEY key) {
  for (const ByteSetting& s : ByteSettings) QueryExact(key, s.name, s.value, 1);
  for (const TextSetting& s : TextSettings) QueryText(key, s.name, s.text, s.capacity);
  QueryExact(key, u"WakeupDelayMS", &Settings.WakeupDelayMS, 4);
  QueryExact(key, u"CanonicalPrefix", &Settings.CanonicalPrefix, 4);
  // PasswordTime has 64 bits and the registry value 32. Reading through a DWORD sets the whole
  // member; a direct read would fill just four of its bytes.
  DWORD grace = 0;
  if (QueryExact(key, u"PasswordTime", &grace, 4)) Settings.PasswordTime = grace;
}

// Times of 1 to 4 seconds are raised to 5, while 0 passes through unchanged.
BYTE DisplayOffSeconds(BYTE seconds) { return seconds >= 1 && seconds <= 4 ? 5 : seconds; }

// A clock folder is one plain folder name (letters, digits, '_', '-') and a backslash.
bool IsPlainClockFolder(LPCWSTR path) {
  size_t length = wcslen(path);
  if (length < 2 || path[length - 1] != u'\\') return false;
  // Dots, colons and inner backslashes all fail this test, so the text cannot climb to a parent
  // folder, name a drive or reach a deeper folder: "Digital\" passes, "..\" and "a\b\" do not.
  for (size_t i = 0; i + 1 < length; ++i) {
    WCHAR c = path[i];
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'-';
    if (!plain) return false;
  }
  return true;
}

// Works on defaults and read values alike. Most limits pull a number to the nearest bound, but a
// text size above 4 goes to 2, and two switches are turned off when the setting they depend on is
// 0.
void ApplyClamps() {
  Settings.OffLCD = DisplayOffSeconds(Settings.OffLCD);
  Settings.ACOffLCD = DisplayOffSeconds(Settings.ACOffLCD);
  if (IsSmartphone()) Settings.DpadOn = 1;
  if (Settings.ShowAppointment > 6) Settings.ShowAppointment = 6;
  if (Settings.AlignAppointment > 2) Settings.AlignAppointment = 2;
  if (Settings.AlignClock > 2) Settings.AlignClock = 2;
  if (Settings.SliderPosition == 0) Settings.Slide2Ring = 0;
  if (Settings.GifSpeed > 10) Settings.GifSpeed = 10;
  if (Settings.WakeupDelayMS < 500) Settings.WakeupDelayMS = 500;
  if (Settings.SliderInertia > 10) Settings.SliderInertia = 10;
  if (Settings.LockNotification == 0) Settings.LockMsgPreview = 0;
  if (Settings.PasswordTime > 86400) Settings.PasswordTime = 86400;
  if (Settings.CanonicalPrefix > 998) Settings.CanonicalPrefix = 998;
  if (Settings.TextSize > 4) Settings.TextSize = 2;
  if (Settings.SlideTextSize > 4) Settings.SlideTextSize = 2;
  DWORD hintCounter = 0;
  // The value's presence alone decides: if it can be read, whatever its number, NoSystemLock is
  // turned on.
  if (SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"ControlPanel\\Password", u"HintCounter",
                                 &hintCounter)))
    Settings.NoSystemLock = 1;
}

// What the clamps left outside the store's range takes the store's default (a DisplayMode of 3
// would ask for a display back end that does not exist). PasswordTime keeps its own bound of a
// day.
void KeepStoreRanges() {
  // Running after the clamps matters: a GifSpeed of 20 is already 10 here and is judged as 10,
  // instead of losing the user's choice to the default.
  for (const ByteSetting& s : ByteSettings)
    *s.value = BYTE(SettingNumberInRange(*FindSettingValue(s.name), *s.value));
  Settings.WakeupDelayMS =
      SettingNumberInRange(*FindSettingValue(u"WakeupDelayMS"), Settings.WakeupDelayMS);
  Settings.CanonicalPrefix =
      SettingNumberInRange(*FindSettingValue(u"CanonicalPrefix"), Settings.CanonicalPrefix);
}

void ApplyDerived() {
  Settings.GifDelayFactor = Settings.GifSpeed * 0.1;
  // A TextSize of 2 at shift 1 gives (2 + 12) << 1 = 28, and a SlideTextSize of 2 gives 38.
  // ResolutionShift must be final before LoadSettings runs, because these heights are not computed
  // again here.
  Settings.TextHeight = (Settings.TextSize + 12) << ResolutionShift;
  Settings.SlideTextHeight = (Settings.SlideTextSize + 17) << ResolutionShift;
  Settings.ShadowShown = Settings.TextShadow != 0 && ResolutionShift == 1;
  switch (Settings.SnoozeTime) {
    case 1:
      Settings.SnoozeCommand = 8236;
      break;
    case 2:
      Settings.SnoozeCommand = 8231;
      break;
    case 3:
      Settings.SnoozeCommand = 8232;
      break;
    default:
      Settings.SnoozeCommand = 8230;
      break;
  }
  TrimWhitespace(Settings.AppointmentTimeFormat);
  if (Settings.AppointmentTimeFormat[0] == 0)
    wcscpy_s(Settings.AppointmentTimeFormat, 20, FindSettingValue(u"AppointmentTimeFormat")->text);
  TrimWhitespace(Settings.AppointmentDateFormat);
  // The clocks differ on a bad folder: the first falls back to the store's default, the second is
  // emptied. An empty Clock2Path is accepted as it is.
  if (!IsPlainClockFolder(Settings.ClockPath))
    wcscpy_s(Settings.ClockPath, 30, FindSettingValue(u"ClockPath")->text);
  if (Settings.Clock2Path[0] != 0 && !IsPlainClockFolder(Settings.Clock2Path))
    Settings.Clock2Path[0] = 0;
  TrimWhitespace(Settings.TimeFormat);
  wcscpy_s(Settings.ClockFormat, 20, Settings.TimeFormat);
  wcscpy_s(Settings.Clock2Format, 20, Settings.TimeFormat);
  // An empty format clears its clock's folder. This has to come after the folder check above,
  // which would otherwise replace the emptied ClockPath with the default.
  if (Settings.TimeFormat[0] == 0) Settings.ClockPath[0] = 0;
  TrimWhitespace(Settings.Time2Format);
  // Time2Format acts as a switch here: its text is not copied, since Clock2Format was taken from
  // TimeFormat.
  if (Settings.Time2Format[0] == 0) Settings.Clock2Path[0] = 0;
  Settings.TextColour = RGB(255, 255, 255);
  Settings.ShadowColour = RGB(0, 0, 0);
}

}  // namespace

void LoadSettings() {
  SetDefaults();
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    ReadValues(key);
    RegCloseKey(key);
  }
  ApplyClamps();
  KeepStoreRanges();
  ApplyDerived();
  g_Log.debugOn = Settings.DebugOn != 0;
}

// Opens an existing key and does not create one. The flush asks for the change to reach storage
// before the return, but its result is not part of the answer. The copy in Settings is not
// updated.
bool WriteSettingByte(HKEY root, LPCWSTR keyPath, LPCWSTR name, BYTE value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  bool written = RegSetValueEx(key, name, 0, REG_BINARY, &value, 1) == ERROR_SUCCESS;
  RegFlushKey(key);
  RegCloseKey(key);
  return written;
}

bool IsSmartphone() {
  WCHAR platform[64] = {};
  if (!SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0)) return false;
  return _wcsicmp(platform, u"Smartphone") == 0;
}

void PostToService(UINT message, WPARAM wParam, LPARAM lParam) {
  // The window is looked up on each call, so a service that was restarted is found under its new
  // handle. Posting keeps the caller from waiting for the service.
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  if (service) PostMessage(service, message, wParam, lParam);
}

BYTE ReadSettingByte(LPCWSTR name, BYTE fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return fallback;
  // Starting from the fallback is enough, because QueryExact leaves the byte untouched when it
  // fails.
  BYTE value = fallback;
  QueryExact(key, name, &value, 1);
  RegCloseKey(key);
  return value;
}

bool ReadSettingString(LPCWSTR name, LPWSTR text, DWORD capacity) {
  text[0] = 0;
  // Keeps the request within QueryText's local buffer. A caller with a larger buffer still gets at
  // most MAX_PATH - 1 characters.
  if (capacity > MAX_PATH) capacity = MAX_PATH;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  bool read = QueryText(key, name, text, capacity);
  RegCloseKey(key);
  return read;
}
