/*
 * Builds the service's settings from the registry and publishes them in the global Settings.
 * LoadSettings starts a local copy from the store's defaults, writes missing values to the
 * registry, overlays what can be read, adds the exception names, probes the device and applies the
 * rules before it assigns the copy to Settings. The SERVICE_ lists are expanded once for the
 * defaults and once for reading, so a name added to a list takes part in both. Rules and range
 * checks change the copy only, and the registry keeps the user's numbers.
 */
#include "service/settings.h"

#include "service/exceptions.h"
#include "common/first_start.h"
#include "common/log.h"
#include "common/pin_digest.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/startup.h"
#include "common/settings_store_values.h"
#include "platform/window/window.h"

ServiceSettings Settings;
bool SystemPasswordSet = false;

namespace {

// The lookup is dereferenced untested, so a name added to the SERVICE_ lists needs a table entry
// of exactly that name.
const SettingValue& StoreEntry(const WCHAR* name) {
  // Every name the service binds is in the store's table (checked by the tests).
  return *FindSettingValue(name);
}

// Numbers are laid out low byte first in a zeroed buffer: 300 with size 4 becomes 2C 01 00 00, and
// a size of 1 keeps only the lowest byte. The size must not exceed the 8 bytes of the buffer. An
// entry flagged SettingLastLedDefault takes the LED index passed in instead of the table's number.
LONG WriteDefault(HKEY key, const SettingValue& value, BYTE vibration_led) {
  if (value.type == REG_SZ) return SetText(key, value.name, value.text);
  BYTE data[8] = {};
  DWORD number = (value.flags & SettingLastLedDefault) ? vibration_led : value.number;
  for (DWORD i = 0; i < 4 && i < value.size; ++i) data[i] = BYTE(number >> (8 * i));
  return RegSetValueEx(key, value.name, 0, value.type, data, value.size);
}

// Writes the default of every value the service keeps defaults for that is missing. A value that
// is present but of another type or size stays as the user's programs left it.
void WriteMissingDefaults(HKEY key) {
  for (const SettingValue& value : SettingsStoreValues) {
    if (!(value.flags & SettingServiceDefault)) continue;
    DWORD bytes = 0;
    // Asks for the size only. Every answer but not found, other errors included, leaves the value
    // alone.
    if (RegQueryValueEx(key, value.name, nullptr, nullptr, nullptr, &bytes) != ERROR_FILE_NOT_FOUND)
      continue;
    WriteDefault(key, value, Startup.VibrationLedIndex);
  }
}

// Strict about type and size: a value stored as REG_DWORD, or longer than one byte, is refused and
// *out keeps what it held.
bool ReadByte(HKEY key, const WCHAR* name, BYTE* out) {
  BYTE data = 0;
  DWORD type = 0;
  DWORD bytes = 1;
  if (RegQueryValueEx(key, name, nullptr, &type, &data, &bytes) != ERROR_SUCCESS) return false;
  if (type != REG_BINARY || bytes != 1) return false;
  *out = data;
  return true;
}

bool ReadDword(HKEY key, const WCHAR* name, DWORD* out) {
  DWORD data = 0;
  DWORD type = 0;
  DWORD bytes = sizeof(data);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || bytes != sizeof(data)) return false;
  *out = data;
  return true;
}

// The readers' results are dropped, because a value that cannot be read keeps the default already
// in the structure. SetDefaultSettings must therefore have run before.
void ReadKeptValues(HKEY key, ServiceSettings* s) {
#define SERVICE_READ_BYTE(name) ReadByte(key, u"" #name, &s->name);
#define SERVICE_READ_DWORD(name) ReadDword(key, u"" #name, &s->name);
  SERVICE_SWITCHES(SERVICE_READ_BYTE)
  SERVICE_READ_ONLY_SWITCHES(SERVICE_READ_BYTE)
  SERVICE_DWORDS(SERVICE_READ_DWORD)
  SERVICE_READ_ONLY_DWORDS(SERVICE_READ_DWORD)
#undef SERVICE_READ_BYTE
#undef SERVICE_READ_DWORD
  PasswordLockReading lock = ReadPasswordLock();
  // Replaces what the byte reader stored for PasswordLock a moment ago. That reader would quietly
  // keep the default for a malformed value, while this reading tells damage apart and keeps the
  // PIN on.
  s->PasswordLock = PasswordLockOn(lock);
  if (lock == PasswordLockReading::Damaged) LogMessage(u"PasswordLock damaged: the PIN stays on");
  // A text that cannot be read keeps its default.
  WCHAR text[SettingPathChars];
  // The limit passed is the size of the field copied to, since wcscpy does not check it: the
  // buffer holds 260 characters, but StartText has room for only 20.
  if (QueryText(key, u"Wallpaper", text, SettingPathChars)) wcscpy(s->Wallpaper, text);
  if (QueryText(key, u"WallpaperL", text, SettingPathChars)) wcscpy(s->WallpaperL, text);
  if (QueryText(key, u"IncomingText", text, SettingPathChars)) wcscpy(s->IncomingText, text);
  if (QueryText(key, u"StartText", text, StartTextChars)) wcscpy(s->StartText, text);
}

// Each box blocks until the user closes it, so on a new device LoadSettings waits here before it
// writes the defaults.
void ShowFirstStartNotices() {
  MessageBox(nullptr, FirstStartNotice, ServiceVersionText,
             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  MessageBox(nullptr, FirstStartDisclaimer, FirstStartDisclaimerCaption,
             MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// Missing slots get their defaults; an existing (even empty) slot is kept.
void LoadExceptionSlots(ServiceSettings* s) {
  HKEY key = nullptr;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  // When the subkey cannot be opened, the default names set by SetDefaultSettings stay in use.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  int slot = 0;
  for (const SettingSlot& entry : ExceptionSlots) {
    DWORD bytes = 0;
    if (RegQueryValueEx(key, entry.name, nullptr, nullptr, nullptr, &bytes) == ERROR_FILE_NOT_FOUND)
      SetText(key, entry.name, entry.text);
    // A slot that exists but cannot be read as text becomes empty; it does not fall back to its
    // default name.
    if (!QueryText(key, entry.name, s->Exceptions[slot], ExceptionNameChars))
      s->Exceptions[slot][0] = 0;
    ++slot;
  }
  RegCloseKey(key);
}

// Creates only the names that are missing, with empty text. Nothing is read back into the settings
// here.
void CreateRimbleEntries() {
  HKEY key = nullptr;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, RimbleExeSubkey);
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  for (const WCHAR* name : RimbleExeValueNames) {
    DWORD bytes = 0;
    if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &bytes) == ERROR_FILE_NOT_FOUND)
      SetText(key, name, u"");
  }
  RegCloseKey(key);
}

// Leaves pondleExists false; LoadSettings fills it in from the located path before the rules run.
SettingProbes ProbeDevice() {
  SettingProbes probes{};
  probes.htcLongEndKeyReadable =
      ValueExists(HKEY_CURRENT_USER, u"Software\\HTC\\LongPressEndKey", u"AutoExecute");
  probes.proximitySensor =
      ValueExists(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"PSensorStatus") ||
      SamsungSensorProbe();
  // Stands when GetVersionEx fails. The rules clear IdleStart and ACIdleStart below 5, so an
  // unknown version keeps them.
  probes.osMajorVersion = 5;
  OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionEx(&version)) probes.osMajorVersion = version.dwMajorVersion;
  return probes;
}

// What the rules left outside the store's range takes the store's default. PasswordTime keeps its
// own bound of a day, as in the lock screen.
void KeepStoreRanges(ServiceSettings* s) {
#define SERVICE_IN_RANGE(name) \
  s->name = decltype(s->name)(SettingNumberInRange(StoreEntry(u"" #name), s->name));
  SERVICE_SWITCHES(SERVICE_IN_RANGE)
  SERVICE_READ_ONLY_SWITCHES(SERVICE_IN_RANGE)
  SERVICE_IN_RANGE(BlankOnTalkDelayMS)
  SERVICE_IN_RANGE(WakeUpDelayMS)
  SERVICE_IN_RANGE(DelayUnknownCallerMS)
  SERVICE_IN_RANGE(DelayBootUpMS)
  SERVICE_IN_RANGE(CanonicalPrefix)
  SERVICE_READ_ONLY_DWORDS(SERVICE_IN_RANGE)
#undef SERVICE_IN_RANGE
}

}  // namespace

void SetDefaultSettings(ServiceSettings* s, BYTE vibration_led) {
  *s = ServiceSettings{};
// The cast brings the table's number to the field's own type, BYTE or DWORD.
#define SERVICE_DEFAULT(name) s->name = decltype(s->name)(StoreEntry(u"" #name).number);
  SERVICE_SWITCHES(SERVICE_DEFAULT)
  SERVICE_READ_ONLY_SWITCHES(SERVICE_DEFAULT)
  SERVICE_DWORDS(SERVICE_DEFAULT)
  SERVICE_READ_ONLY_DWORDS(SERVICE_DEFAULT)
#undef SERVICE_DEFAULT
  s->VibrationLED = vibration_led;
  int slot = 0;
  // Copies one character less than a slot holds, and the zeroed structure supplies the terminator.
  // ExceptionSlots must not have more entries than ExceptionSlotCount, as the index is not
  // checked.
  for (const SettingSlot& entry : ExceptionSlots)
    wcsncpy(s->Exceptions[slot++], entry.text, ExceptionNameChars - 1);
}

// The order matters: what the device lacks is cleared first, then the switches that depend on it,
// and the range check comes last so that it sees the clamped numbers. For example, a
// BlankOnTalkDelayMS of 50 becomes 200, and a RemindSnooze of 90 becomes 60 while 0 becomes 1.
void ApplySettingRules(ServiceSettings* s, const SettingProbes& probes) {
  if (s->BlankOnTalkDelayMS < 200) s->BlankOnTalkDelayMS = 200;
  if (s->WakeUpDelayMS < 300) s->WakeUpDelayMS = 300;
  if (s->HPstartPondle == 0) s->HPclosePondle = 0;
  if (!probes.htcLongEndKeyReadable) s->NoHTCLongEndLock = 1;
  if (!probes.proximitySensor) {
    s->ProximityOff = s->ACProximityOff = s->ProximityUnlock = 0;
    s->ACProximityUnlock = s->ProximityUnlockCheck = s->ACProximityUnlockCheck = 0;
  }
  // TurnOnProximity starts the sensor only where ProximityOff is wanted, so the unlock switch
  // falls with the off switch of the same power source.
  if (s->ProximityOff == 0) s->ProximityUnlock = 0;
  if (s->ACProximityOff == 0) s->ACProximityUnlock = 0;
  if (s->DelayUnknownCallerMS < 4000) s->DelayUnknownCallerMS = 4000;
  if (s->DelayBootUpMS < 5000) s->DelayBootUpMS = 5000;
  // The previews need LockNotification on and LockMsgPreview off; with both at 1 all three are
  // cleared.
  if (s->LockNotification == 0 || s->LockMsgPreview != 0)
    s->ShowSMSPreview = s->ShowMMSPreview = s->ShowEmailPreview = 0;
  if (s->RemindRepeatHour > 12) s->RemindRepeatHour = 12;
  if (s->RemindSnooze > 60) s->RemindSnooze = 60;
  if (s->RemindSnooze == 0) s->RemindSnooze = 1;
  if (s->RemindMode > 2) s->RemindMode = 2;
  if (s->RemindMode == 0) {
    s->RemindReminder = s->RemindMissedCall = s->RemindUnreadEmail = 0;
    s->RemindUnreadSMS = s->RemindUnreadMMS = s->RemindUnreadVmail = 0;
  }
  if (s->VolumeControl == 0) s->NoKeyBoardHook = 1;
  if (s->CallerIDKeyDelay < 70) s->CallerIDKeyDelay = 70;
  if (s->ShowAppointment > 6) s->ShowAppointment = 6;
  if (s->AppointmentDays > 100) s->AppointmentDays = 100;
  // Cycling wallpapers needs a folder.
  if (s->WallpaperChangeTime != 0 && IsPictureFileName(s->Wallpaper) &&
      IsPictureFileName(s->WallpaperL))
    s->WallpaperChangeTime = 0;
  if (!probes.pondleExists) s->HPstartPondle = s->HPclosePondle = 0;
  if (probes.osMajorVersion < 5) s->IdleStart = s->ACIdleStart = 0;
  KeepStoreRanges(s);
}

// Reads the registry afresh instead of Settings, so a PIN switched on since the last load counts
// at once.
bool PinMayBeDue() { return PasswordLockOn(ReadPasswordLock()); }

bool LoadSettings() {
  ServiceSettings loaded;
  SetDefaultSettings(&loaded, Startup.VibrationLedIndex);
  HKEY key = nullptr;
  DWORD disposition = 0;
  bool created = false;
  // If the key cannot be opened, the defaults still pass through the probes and rules, and the
  // result is false.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) == ERROR_SUCCESS) {
    created = disposition == REG_CREATED_NEW_KEY;
    if (created) ShowFirstStartNotices();
    // Comes before the reading, so that the values of a new key are read back complete.
    WriteMissingDefaults(key);
    ReadKeptValues(key, &loaded);
    // Has the new defaults written to storage now instead of at the registry's own later time.
    RegFlushKey(key);
    RegCloseKey(key);
  }
  // Set ahead of the remaining steps, so that their debug lines already follow the DebugOn just
  // read.
  g_Log.debugOn = loaded.DebugOn != 0;
  LoadExceptionSlots(&loaded);
  CreateRimbleEntries();
  LocatePrograms();
  SystemPasswordSet = ValueExists(HKEY_LOCAL_MACHINE, u"ControlPanel\\Password", u"HintCounter");
  SettingProbes probes = ProbeDevice();
  probes.pondleExists = FileExists(Programs.PondlePath);
  Power.OsMajorVersion = probes.osMajorVersion;
  ApplySettingRules(&loaded, probes);
  DebugLog(u"AC=%d APO=%d PO=%d APU=%d PU=%d APC=%d PC=%d", Power.OnAC.load(),
           loaded.ACProximityOff, loaded.ProximityOff, loaded.ACProximityUnlock,
           loaded.ProximityUnlock, loaded.ACProximityUnlockCheck, loaded.ProximityUnlockCheck);
  DebugLog(u"%s path: %s s=%d c=%d", u"Pondle", Programs.PondlePath, loaded.HPstartPondle,
           loaded.HPclosePondle);
  // Up to this line other code works with the previous settings, so unclamped numbers and bare
  // defaults do not show in the global.
  Settings = loaded;
  Power.DisplayEscapeSupported = ProbeDisplayEscape();
  return created;
}
