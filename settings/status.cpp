/*
 * Reads the device's state from the registry and the LED driver into Status, and prepares the
 * operator's name as a picture or as drawn text. Call UpdateStatusIcons before UpdateOperator,
 * because the icons it finds decide how much of the name is kept. GetVibratorLed belongs before
 * LoadSettings, which takes its result as a default. The remaining functions probe for hardware
 * and programs, ask for window messages when a watched path changes in the settings key, and run
 * the vibrator.
 */
#include "settings/status.h"

#include <algorithm>
#include <iterator>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "graphics/helpers.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/layout.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "settings/words.h"

StatusValues Status;
StatusPictures StatusPics;

namespace {

constexpr const WCHAR* kPhoneKey = u"System\\State\\Phone";
constexpr const WCHAR* kHardwareKey = u"System\\State\\Hardware";
constexpr DWORD kRadioOff = 0x10;
constexpr int kOperatorLimit = 12;
constexpr int kOperatorLimitWithIcons = 9;

// Asks for the size only, without a data buffer, so any type and any content counts, even a stored
// 0.
bool ValueReadable(HKEY hive, const WCHAR* path, const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD bytes = 0;
  bool readable = RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return readable;
}

// A missing value and a stored 0 look the same to the caller.
DWORD ReadDword(HKEY hive, const WCHAR* path, const WCHAR* name) {
  DWORD value = 0;
  if (FAILED(RegistryGetDWORD(hive, path, name, &value))) return 0;
  return value;
}

// An operator's name picks its logo only when it is a plain file name.
bool IsPlainFileName(const WCHAR* name) {
  // The name becomes part of a path, so separators, a colon and the dot names are refused: with
  // them the path could point outside the operator folder. "A/B" therefore gets no logo and is
  // shown as text.
  if (name[0] == 0 || wcscmp(name, u".") == 0 || wcscmp(name, u"..") == 0) return false;
  for (const WCHAR* c = name; *c; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':' || *c < 0x20) return false;
  return wcslen(name) < 64;
}

bool LoadOperatorLogo(const WCHAR* name) {
  if (!IsPlainFileName(name)) return false;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\operator\\%s.png", Companions.ProgramFolder, name);
  DebugLog(u"Operator Logo: %s", path);
  if (!FileExists(path)) return false;
  return StatusPics.operatorImage.LoadFile(Display, path, 0, 0, 0) != 0;
}

// Uses the same surface as the operator logos, so only one of the two pictures is held at a time.
bool LoadFlightPicture() {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\stflight.png", Companions.ProgramFolder);
  if (!FileExists(path)) return false;
  return StatusPics.operatorImage.LoadFile(Display, path, 0, 0, 0) != 0;
}

// Returns the number of the highest set bit among bits 0 to 6, counted from 1: 0x05 has bits 0 and
// 2 and gives 3. Zero means that none of them is set.
BYTE HighestCellularSystem(DWORD bits) {
  for (int bit = 6; bit >= 0; --bit)
    if (bits & (1u << bit)) return BYTE(bit + 1);
  return 0;
}

// Paired by index with kWatchedMessages, so both arrays must keep the same order.
constexpr const WCHAR* kWatchedNames[kWatchedValues] = {
    u"Wallpaper", u"WallpaperL", u"LockSound", u"UnlockSound", u"UnlockRunEXE", u"RemindSound"};
constexpr UINT kWatchedMessages[kWatchedValues] = {WM_WallpaperChanged,    WM_WallpaperLChanged,
                                                   WM_LockSoundChanged,    WM_UnlockSoundChanged,
                                                   WM_UnlockRunEXEChanged, WM_RemindSoundChanged};

}  // namespace

// `out` must hold the whole name, since it is copied before being trimmed and cut. The limit is
// lower while a connection or cellular icon is present.
void ShortenOperatorName(const WCHAR* name, WCHAR* out, int chars) {
  wcscpy_s(out, size_t(chars), name);
  TrimWhitespace(out);
  int limit =
      (Status.connectionsIcon || Status.cellularState) ? kOperatorLimitWithIcons : kOperatorLimit;
  if (int(wcslen(out)) > limit && chars > limit + 1) {
    // A 15-letter name under the limit of 12 keeps 10 letters and gets three dots, 13 characters
    // in all. The test on `chars` makes sure that these limit + 1 characters and the zero fit.
    out[limit - 2] = 0;
    wcscat(out, u"...");
  }
}

// Radio off comes first and wins over any operator name still in the registry. Otherwise a missing
// name gives the no-service text, and a present one gives its logo or, failing that, the shortened
// name.
void UpdateOperator() {
  Status.operatorIndent = Scaled(1);
  wcscpy_s(Status.operatorText, kOperatorChars, u" ");
  Status.operatorImageShown = false;
  DWORD status = ReadDword(HKEY_LOCAL_MACHINE, kPhoneKey, u"Status");
  WCHAR name[kOperatorChars] = {};
  if (status & kRadioOff) {
    Status.operatorImageShown = LoadFlightPicture();
    if (!Status.operatorImageShown)
      wcscpy_s(Status.operatorText, kOperatorChars, Words.s_FlightMode);
  } else if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, kPhoneKey, u"Current Operator Name", name,
                                      kOperatorChars))) {
    wcscpy_s(Status.operatorText, kOperatorChars, Words.s_NoService);
  } else {
    Status.operatorIndent = Scaled(22);
    TrimWhitespace(name);
    Status.operatorImageShown = LoadOperatorLogo(name);
    if (!Status.operatorImageShown) ShortenOperatorName(name, Status.operatorText, kOperatorChars);
  }
  // The text surface is drawn only when no picture was loaded and the display already has its back
  // buffer; before that, only the Status fields are updated.
  if (!Status.operatorImageShown && Display.backBuffer)
    DrawPlainText(StatusPics.operatorText, Display, Layout.smallText, 400, kStatusText,
                  Status.operatorText, 0, 0, 0, 0, kStatusTextKey);
}

void UpdateSignal(DWORD raw) {
  // 100 gives 105 / 20 = 5 bars. The remainder makes 251 to 255 wrap round to 0 bars instead of
  // counting as the strongest signal.
  Status.signalBars = BYTE(((raw + 5) % 256) / 20);
  DebugLog(u"Phone Signal: %d(%d)", int(Status.signalBars), int(raw));
}

DWORD ReadSignalStrength() {
  return ReadDword(HKEY_LOCAL_MACHINE, kPhoneKey, u"Signal Strength Raw");
}

// "Mode" 0 normal, 1 vibrate, anything else silent; a missing value counts as normal.
void ReadShellOverrideMode() {
  DWORD mode = 0;
  if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, u"ControlPanel\\Notifications\\ShellOverrides",
                              u"Mode", &mode)))
    mode = 0;
  Status.profileIcon = mode == 0   ? Icon_ProfileNormal
                       : mode == 1 ? Icon_ProfileVibrate
                                   : Icon_ProfileSilent;
}

void UpdateStatusIcons() {
  ReadShellOverrideMode();
  DWORD flags = ReadDword(HKEY_LOCAL_MACHINE, kHardwareKey, u"Headset");
  DWORD bluetooth = ReadDword(HKEY_LOCAL_MACHINE, kHardwareKey, u"Bluetooth");
  // Merges the two Bluetooth audio bits into the headset flags, so that one chain can choose the
  // icon. Bluetooth is tested first: wired 0x01 with Bluetooth 0x04 gives 0x05 and shows the
  // stereo icon.
  flags |= bluetooth & (0x04 | 0x10);
  Status.bluetoothIcon = (bluetooth & 0x01) ? Icon_Bluetooth : Icon_None;
  Status.wifiIcon =
      (ReadDword(HKEY_LOCAL_MACHINE, kHardwareKey, u"Wifi") & 0x02) ? Icon_Wifi : Icon_None;
  Status.headsetIcon = (flags & 0x04)   ? Icon_BluetoothStereo
                       : (flags & 0x10) ? Icon_BluetoothHeadphones
                       : (flags & 0x01) ? Icon_WiredHeadset
                                        : Icon_None;
  Status.connectionsIcon = ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count")
                               ? Icon_Connections
                               : Icon_None;
  Status.cellularState =
      HighestCellularSystem(ReadDword(HKEY_LOCAL_MACHINE, kPhoneKey, u"Cellular System Connected"));
}

void RegisterValueNotifications(HWND window) {
  // Drops earlier registrations first, so calling this again neither leaks handles nor doubles the
  // messages.
  CloseValueNotifications();
  for (int i = 0; i < kWatchedValues; ++i) {
    if (FAILED(RegistryNotifyWindow(HKEY_CURRENT_USER, SettingsKeyPath, kWatchedNames[i], window,
                                    kWatchedMessages[i], 0, nullptr, &Status.notifications[i])))
      break;
  }
}

void CloseValueNotifications() {
  for (HREGNOTIFY& notify : Status.notifications) {
    if (notify) RegistryCloseNotification(notify);
    // Clearing the handle makes a second call harmless and marks the slot as free.
    notify = nullptr;
  }
}

// Tells whether the device reports a stylus status at all, not whether the stylus is in or out.
bool IsStylusPresent() {
  return ValueReadable(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", u"StylusOutStatus");
}

bool HasSlideKeyboard() {
  return ValueReadable(HKEY_LOCAL_MACHINE, u"System\\GDI\\Rotation", u"SlideKey") ||
         ValueReadable(HKEY_LOCAL_MACHINE, u"Software\\OEM\\Keyboard", u"SlidingOut");
}

// The second registry place counts only while DebugOn is set, so the answer is complete only after
// the settings were loaded.
bool HasProximitySensor() {
  if (ValueReadable(HKEY_LOCAL_MACHINE, kPhoneKey, u"PSensorStatus")) return true;
  return Settings.DebugOn &&
         ValueReadable(HKEY_LOCAL_MACHINE, u"System\\State\\SAMSUNG\\ProxSensor", u"IsStart");
}

bool HasManila() { return FileExists(u"\\windows\\manila.exe"); }

bool HasHtcLongEndKey() {
  DWORD value = 0;
  // Only the presence of a readable DWORD matters; its value is ignored.
  return SUCCEEDED(RegistryGetDWORD(HKEY_CURRENT_USER, u"Software\\HTC\\LongPressEndKey",
                                    u"AutoExecute", &value));
}

bool HasStartMenu() { return FindWindow(u"MSSTARTMENU", nullptr) != nullptr; }

void GetVibratorLed() {
  NLED_COUNT_INFO count{};
  if (NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count) && count.cLeds > 0) {
    // LEDs are numbered from 0 and the last one is taken as the vibrator: a count of 3 gives 2.
    // The cap comes before the cast, as a larger number would wrap round in a BYTE.
    Status.vibrationLed = BYTE(std::min<UINT>(count.cLeds - 1, 254));
    Status.vibrationLedBound = Status.vibrationLed;
  } else {
    Status.vibrationLed = kNoVibrationLed;
    Status.vibrationLedBound = 100;
  }
}

// Blocks the calling thread for `ms`, because the vibrator runs until the second NLedSetDevice
// call stops it. It uses the LED chosen in Settings, which can differ from the detected one in
// Status.
void Vibrate(DWORD ms) {
  if (Settings.VibrationLED == kNoVibrationLed) return;
  DebugLog(u"Vibrate %d(%d)", int(ms), int(Settings.VibrationLED));
  NLED_SETTINGS_INFO led{};
  led.LedNum = Settings.VibrationLED;
  led.OffOnBlink = 1;
  NLedSetDevice(NLED_SETTINGS_INFO_ID, &led);
  Sleep(ms);
  led.OffOnBlink = 0;
  NLedSetDevice(NLED_SETTINGS_INFO_ID, &led);
}
