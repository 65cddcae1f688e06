#include "lockscreen/core/settings.h"

#include <cstring>

#include "graphics/helpers.h"
#include "common/log.h"
#include "graphics/resolution.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"

BYTE DebugOn, OffLCD, BlankScreen, ACOffLCD, ACBlankScreen, DpadOn, ShowTask, ShowAppointment,
    AppointmentLine, AlignAppointment, AlignClock, ShowAlarm, ShowWeather, CurrentWeather,
    CallerID, Slide2Answer, Slide2End, S2AEndKey, S2AAnsKey, Slide2Ring, SendBusySMS, DisplayMode,
    GifSpeed, GifEndless, CacheGIF, WallpaperRandom, TopmostCurtain, TopCurtain, BottomCurtain,
    VolumeControl, TransparentVC, AutoSnooze, NoPondle, PondleControl, PondleAlbum, ShowMMS,
    ShowBattery, Unlock2Home, IgnoreScreenRotation, ShufflePassword, DigitalBattery,
    SliderInertia, SliderPosition, SlideTextMirror, HapticFeedback, LockNotification,
    LockMsgPreview, ShowOwnerInfo, CanonicalFormat, TextShadow, TextSize, SlideTextSize,
    CurtainAlpha, BatteryOnTop, NoSystemLock, SlideUpUnlock, ShowLunarDate, SnoozeTime;
DWORD WakeupDelayMS;
DWORD CanonicalPrefix;
uint64_t PasswordTime;
WCHAR DateFormat[50], AppointmentTimeFormat[20], AppointmentDateFormat[50];
WCHAR Wallpaper[MAX_PATH], WallpaperL[MAX_PATH];
WCHAR ClockPath[30], Clock2Path[30], TimeFormat[20], Time2Format[20];
WCHAR ClockFormat[20], Clock2Format[20];
BYTE ShadowShown;
int TextHeight;
int SlideTextHeight;
double GifDelayFactor;
UINT SnoozeCommand;
COLORREF TextColour;
COLORREF ShadowColour;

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

constexpr ByteSetting ByteSettings[] = {
    {u"DebugOn", &DebugOn}, {u"OffLCD", &OffLCD}, {u"BlankScreen", &BlankScreen},
    {u"ACOffLCD", &ACOffLCD}, {u"ACBlankScreen", &ACBlankScreen}, {u"DpadOn", &DpadOn},
    {u"ShowTask", &ShowTask}, {u"ShowAppointment", &ShowAppointment},
    {u"AppointmentLine", &AppointmentLine}, {u"AlignAppointment", &AlignAppointment},
    {u"AlignClock", &AlignClock}, {u"ShowAlarm", &ShowAlarm}, {u"ShowWeather", &ShowWeather},
    {u"CurrentWeather", &CurrentWeather}, {u"CallerID", &CallerID},
    {u"Slide2Answer", &Slide2Answer}, {u"Slide2End", &Slide2End}, {u"S2AEndKey", &S2AEndKey},
    {u"S2AAnsKey", &S2AAnsKey}, {u"Slide2Ring", &Slide2Ring}, {u"SendBusySMS", &SendBusySMS},
    {u"DisplayMode", &DisplayMode}, {u"GifSpeed", &GifSpeed}, {u"GifEndless", &GifEndless},
    {u"CacheGIF", &CacheGIF}, {u"WallpaperRandom", &WallpaperRandom},
    {u"TopmostCurtain", &TopmostCurtain}, {u"TopCurtain", &TopCurtain},
    {u"BottomCurtain", &BottomCurtain}, {u"VolumeControl", &VolumeControl},
    {u"TransparentVC", &TransparentVC}, {u"AutoSnooze", &AutoSnooze}, {u"NoPondle", &NoPondle},
    {u"PondleControl", &PondleControl}, {u"PondleAlbum", &PondleAlbum}, {u"ShowMMS", &ShowMMS},
    {u"ShowBattery", &ShowBattery}, {u"Unlock2Home", &Unlock2Home},
    {u"IgnoreScreenRotation", &IgnoreScreenRotation}, {u"ShufflePassword", &ShufflePassword},
    {u"DigitalBattery", &DigitalBattery}, {u"SliderInertia", &SliderInertia},
    {u"SliderPosition", &SliderPosition}, {u"SlideTextMirror", &SlideTextMirror},
    {u"HapticFeedback", &HapticFeedback}, {u"LockNotification", &LockNotification},
    {u"LockMsgPreview", &LockMsgPreview}, {u"ShowOwnerInfo", &ShowOwnerInfo},
    {u"CanonicalFormat", &CanonicalFormat}, {u"TextShadow", &TextShadow},
    {u"TextSize", &TextSize}, {u"SlideTextSize", &SlideTextSize},
    {u"CurtainAlpha", &CurtainAlpha}, {u"BatteryOnTop", &BatteryOnTop},
    {u"NoSystemLock", &NoSystemLock}, {u"SlideUpUnlock", &SlideUpUnlock},
    {u"ShowLunarDate", &ShowLunarDate}, {u"SnoozeTime", &SnoozeTime},
};

constexpr TextSetting TextSettings[] = {
    {u"DateFormat", DateFormat, 50},
    {u"AppointmentTimeFormat", AppointmentTimeFormat, 20},
    {u"AppointmentDateFormat", AppointmentDateFormat, 50},
    {u"Wallpaper", Wallpaper, MAX_PATH},
    {u"WallpaperL", WallpaperL, MAX_PATH},
    {u"ClockPath", ClockPath, 30},
    {u"Clock2Path", Clock2Path, 30},
    {u"TimeFormat", TimeFormat, 20},
    {u"Time2Format", Time2Format, 20},
};

// Every name the lock screen reads is a value of the store, whose entry gives its default.
constexpr bool InStore(LPCWSTR name, DWORD type, DWORD size) {
  for (const SettingValue& value : SettingsStoreValues)
    if (SettingNameEquals(value.name, name)) return value.type == type && value.size == size;
  return false;
}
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
  for (const TextSetting& s : TextSettings) wcscpy_s(s.text, s.capacity, FindSettingValue(s.name)->text);
  WakeupDelayMS = StoreDefault(u"WakeupDelayMS");
  CanonicalPrefix = StoreDefault(u"CanonicalPrefix");
  PasswordTime = StoreDefault(u"PasswordTime");
}

// A value of exactly `bytes` bytes; anything else leaves `out` as it was.
bool QueryExact(HKEY key, LPCWSTR name, void* out, DWORD bytes) {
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
  DWORD size = capacity * sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ) return false;
  DWORD chars = size / sizeof(WCHAR);
  if (chars > 0 && buffer[chars - 1] == 0) --chars;
  if (chars >= capacity) return false;
  buffer[chars] = 0;
  wcscpy_s(text, capacity, buffer);
  return true;
}

void ReadValues(HKEY key) {
  for (const ByteSetting& s : ByteSettings) QueryExact(key, s.name, s.value, 1);
  for (const TextSetting& s : TextSettings) QueryText(key, s.name, s.text, s.capacity);
  QueryExact(key, u"WakeupDelayMS", &WakeupDelayMS, 4);
  QueryExact(key, u"CanonicalPrefix", &CanonicalPrefix, 4);
  DWORD grace = 0;
  if (QueryExact(key, u"PasswordTime", &grace, 4)) PasswordTime = grace;
}

BYTE DisplayOffSeconds(BYTE seconds) { return seconds >= 1 && seconds <= 4 ? 5 : seconds; }

// A clock folder is one plain folder name (letters, digits, '_', '-') and a backslash.
bool IsPlainClockFolder(LPCWSTR path) {
  size_t length = wcslen(path);
  if (length < 2 || path[length - 1] != u'\\') return false;
  for (size_t i = 0; i + 1 < length; ++i) {
    WCHAR c = path[i];
    bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'-';
    if (!plain) return false;
  }
  return true;
}

void ApplyClampsAndDerived() {
  OffLCD = DisplayOffSeconds(OffLCD);
  ACOffLCD = DisplayOffSeconds(ACOffLCD);
  if (IsSmartphone()) DpadOn = 1;
  if (ShowAppointment > 6) ShowAppointment = 6;
  if (AlignAppointment > 2) AlignAppointment = 2;
  if (AlignClock > 2) AlignClock = 2;
  if (SliderPosition == 0) Slide2Ring = 0;
  if (GifSpeed > 10) GifSpeed = 10;
  GifDelayFactor = GifSpeed * 0.1;
  if (WakeupDelayMS < 500) WakeupDelayMS = 500;
  if (SliderInertia > 10) SliderInertia = 10;
  if (LockNotification == 0) LockMsgPreview = 0;
  if (PasswordTime > 86400) PasswordTime = 86400;
  if (CanonicalPrefix > 998) CanonicalPrefix = 998;
  if (TextSize > 4) TextSize = 2;
  if (SlideTextSize > 4) SlideTextSize = 2;
  TextHeight = (TextSize + 12) << ResolutionShift;
  SlideTextHeight = (SlideTextSize + 17) << ResolutionShift;
  ShadowShown = TextShadow != 0 && ResolutionShift == 1;
  DWORD hintCounter = 0;
  if (SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"ControlPanel\\Password", u"HintCounter",
                                 &hintCounter)))
    NoSystemLock = 1;
  switch (SnoozeTime) {
    case 1: SnoozeCommand = 8236; break;
    case 2: SnoozeCommand = 8231; break;
    case 3: SnoozeCommand = 8232; break;
    default: SnoozeCommand = 8230; break;
  }
  TrimWhitespace(AppointmentTimeFormat);
  if (AppointmentTimeFormat[0] == 0)
    wcscpy_s(AppointmentTimeFormat, 20, FindSettingValue(u"AppointmentTimeFormat")->text);
  TrimWhitespace(AppointmentDateFormat);
  if (!IsPlainClockFolder(ClockPath)) wcscpy_s(ClockPath, 30, FindSettingValue(u"ClockPath")->text);
  if (Clock2Path[0] != 0 && !IsPlainClockFolder(Clock2Path)) Clock2Path[0] = 0;
  TrimWhitespace(TimeFormat);
  wcscpy_s(ClockFormat, 20, TimeFormat);
  wcscpy_s(Clock2Format, 20, TimeFormat);
  if (TimeFormat[0] == 0) ClockPath[0] = 0;
  TrimWhitespace(Time2Format);
  if (Time2Format[0] == 0) Clock2Path[0] = 0;
  TextColour = RGB(255, 255, 255);
  ShadowColour = RGB(0, 0, 0);
}

}  // namespace

void LoadSettings() {
  SetDefaults();
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    ReadValues(key);
    RegCloseKey(key);
  }
  ApplyClampsAndDerived();
  g_Log.debugOn = DebugOn != 0;
}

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
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  if (service) PostMessage(service, message, wParam, lParam);
}

BYTE ReadSettingByte(LPCWSTR name, BYTE fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return fallback;
  BYTE value = fallback;
  QueryExact(key, name, &value, 1);
  RegCloseKey(key);
  return value;
}

bool ReadSettingString(LPCWSTR name, LPWSTR text, DWORD capacity) {
  text[0] = 0;
  if (capacity > MAX_PATH) capacity = MAX_PATH;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  bool read = QueryText(key, name, text, capacity);
  RegCloseKey(key);
  return read;
}
