/*
 * Moves a fixed set of values between the registry key, the Settings variables and a text backup
 * in .reg form. One binding table joins each variable to its entry in the store's table, and
 * loading, saving, resetting and the backup all walk one of those two. LoadSettings fills in the
 * defaults first and then lays readable registry values over them, so a bad or absent value simply
 * keeps its default. SaveSettings takes the rows' contents, writes the key, and makes the backup
 * only after every write succeeded. Store carries the PIN bytes and the pending path clears from
 * one call to the next.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "common/log.h"
#include "common/pin_digest.h"
#include "settings/companions.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/status.h"
#include "settings/text_file.h"

SettingsValues Settings;
SettingsStoreState Store;

namespace {

// Pastes u onto the stringized name: OffLCD becomes u"OffLCD". The registry name and the member
// therefore come from one token and cannot drift apart.
#define SETTINGS_WIDE(name) u## #name
#define SETTINGS_BIND_BYTE(name) {SETTINGS_WIDE(name), &Settings.name, 0},
#define SETTINGS_BIND_DWORD(name) {SETTINGS_WIDE(name), &Settings.name, 0},
#define SETTINGS_BIND_TEXT(name, chars) {SETTINGS_WIDE(name), Settings.name, chars},
#define SETTINGS_BIND_PATH(name) {SETTINGS_WIDE(name), Settings.name, MAX_PATH},
#define SETTINGS_BIND_TIME(name) {SETTINGS_WIDE(name), &Settings.name, 0},

// `chars` is the buffer's size in characters for a text and 0 for a number or time, whose size
// comes from the store's entry instead.
struct NamedVariable {
  const WCHAR* name;
  void* variable;
  DWORD chars;
};

// DebugOn and SleepTimer stand outside the X lists, so they are bound by hand here. Each name must
// have an entry in the store's table, because SetDefault and ReadKey dereference the entry without
// a check.
const NamedVariable kVariables[] = {
    SETTINGS_STORE_BYTES(SETTINGS_BIND_BYTE) SETTINGS_STORE_DWORDS(SETTINGS_BIND_DWORD)
        SETTINGS_STORE_TEXTS(SETTINGS_BIND_TEXT) SETTINGS_STORE_PATHS(SETTINGS_BIND_PATH)
            SETTINGS_STORE_TIMES(SETTINGS_BIND_TIME){u"DebugOn", &Settings.DebugOn, 0},
    {u"SleepTimer", &Settings.SleepTimer, 0},
};

// Every name bound above is a value of the store's table.
constexpr bool InStore(const WCHAR* name) {
  for (const SettingValue& value : SettingsStoreValues)
    if (SettingNameEquals(value.name, name)) return true;
  return false;
}
// Turns a misspelt or removed name into a build error. The variadic part swallows the buffer size
// that the text list passes along with its names.
#define SETTINGS_CHECK_NAME(name, ...) \
  static_assert(InStore(SETTINGS_WIDE(name)), #name " is not in the store");
SETTINGS_STORE_BYTES(SETTINGS_CHECK_NAME)
SETTINGS_STORE_DWORDS(SETTINGS_CHECK_NAME)
SETTINGS_STORE_TEXTS(SETTINGS_CHECK_NAME)
SETTINGS_STORE_PATHS(SETTINGS_CHECK_NAME)
SETTINGS_STORE_TIMES(SETTINGS_CHECK_NAME)

struct BindingTable {
  SettingBinding rows[std::size(kVariables)];
  BindingTable() {
    for (size_t i = 0; i < std::size(kVariables); ++i)
      rows[i] = {FindSettingValue(kVariables[i].name), kVariables[i].variable, kVariables[i].chars};
  }
};

// The table is built on the first call, so it does not depend on the order in which global objects
// are initialised. Its rows never move, and pointers into them stay valid until the program ends.
const BindingTable& Bindings() {
  static const BindingTable table;
  return table;
}

// The four paths that the "Default" button empties, in the order of Store.clearPathAtSave.
constexpr const WCHAR* kClearedPaths[] = {u"LockSound", u"UnlockSound", u"UnlockRunEXE",
                                          u"RemindSound"};

// 520 bytes, or 260 characters. A longer registry value makes the query fail, and its variable
// keeps what it had.
constexpr DWORD kTextBytesLimit = 2 * MAX_PATH;

DWORD Clamp(const SettingValue& entry, DWORD number) {
  return std::clamp(number, entry.min, entry.max);
}

// Writes one default by the entry's type and size: text, one byte, four bytes, or otherwise a
// FILETIME whose low half is the number. A default text has to fit the variable's buffer with its
// terminating zero.
void SetDefault(const SettingBinding& binding, BYTE lastLed) {
  const SettingValue& entry = *binding.entry;
  if (entry.type == REG_SZ) {
    wcscpy_s(static_cast<WCHAR*>(binding.variable), binding.chars, entry.text);
  } else if (entry.size == 1) {
    BYTE byte = BYTE(entry.number);
    // The vibrator's LED number depends on the device, so the constant table can only flag the
    // entry and the caller supplies the number.
    if (entry.flags & SettingLastLedDefault) byte = lastLed;
    *static_cast<BYTE*>(binding.variable) = byte;
  } else if (entry.size == 4) {
    *static_cast<DWORD*>(binding.variable) = entry.number;
  } else {
    *static_cast<FILETIME*>(binding.variable) = FILETIME{entry.number, 0};
  }
}

// False means the variable was not touched. ReadKey ignores the result because the default is
// already in place.
bool ReadStoredValue(HKEY key, const SettingBinding& binding) {
  BYTE data[kTextBytesLimit] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(data);
  if (RegQueryValueEx(key, binding.entry->name, nullptr, &type, data, &bytes) != ERROR_SUCCESS)
    return false;
  return DecodeStoredValue(binding, type, data, bytes);
}

// The readers' fix-ups right after the one-byte values.
void ClampLoadedValues() {
  Settings.ShowAppointment = std::min<BYTE>(Settings.ShowAppointment, 6);
  Settings.AppointmentDays = std::min<BYTE>(Settings.AppointmentDays, 100);
  Settings.AlignAppointment = std::min<BYTE>(Settings.AlignAppointment, 2);
  // Unlike its neighbours, an out-of-range value here falls back to 0 instead of the nearest
  // limit: 9 becomes 0, while a ShowAppointment of 9 becomes 6.
  if (Settings.ShowWeather > 8) Settings.ShowWeather = 0;
  Settings.GifSpeed = std::min<BYTE>(Settings.GifSpeed, 10);
  Settings.ShowBattery = std::min<BYTE>(Settings.ShowBattery, 2);
  // The three previews depend on LockNotification, so they are switched off with it whatever the
  // key says.
  if (Settings.LockNotification == 0) {
    Settings.ShowSMSPreview = 0;
    Settings.ShowMMSPreview = 0;
    Settings.ShowEmailPreview = 0;
  }
  Settings.SliderInertia = std::min<BYTE>(Settings.SliderInertia, 10);
  // 1 to 4 are raised to 5, while 0 is left alone: 3 becomes 5, 0 stays 0 and 7 stays 7.
  if (Settings.OffLCD >= 1 && Settings.OffLCD <= 4) Settings.OffLCD = 5;
  if (Settings.ACOffLCD >= 1 && Settings.ACOffLCD <= 4) Settings.ACOffLCD = 5;
}

// A stored PIN that cannot be verified keeps the lock on (it is never switched off by a fault)
// and stays as it was; the keypad then asks for a new PIN.
void LoadStoredPin() {
  Store.storedPin.clear();
  Store.storedPinUsable = false;
  // With the lock off, a SavedPassword still in the key is not read, and storedPin stays empty.
  if (!Settings.PasswordLock) return;
  if (!ReadSavedPassword(&Store.storedPin)) {
    LogMessage(u"PW stored PIN unreadable");
    return;
  }
  // The bytes are kept even when this check fails. A save can then write them back, while
  // StoredPinMatches refuses every PIN.
  Store.storedPinUsable = IsValidStoredPin(Store.storedPin.data(), Store.storedPin.size());
  if (!Store.storedPinUsable) LogMessage(u"PW stored PIN unreadable");
}

// Numbers are read before texts, and the PIN comes last because LoadStoredPin looks at
// PasswordLock. The log switch is set as soon as DebugOn is known, so messages from the later
// steps already follow it.
void ReadKey(HKEY key) {
  size_t count = 0;
  const SettingBinding* bindings = SettingBindings(&count);
  for (size_t i = 0; i < count; ++i) {
    const SettingBinding& binding = bindings[i];
    if (binding.entry->type != REG_SZ) ReadStoredValue(key, binding);
  }
  g_Log.debugOn.store(Settings.DebugOn != 0);
  Store.CallerIDAtStart = Settings.CallerID;
  ClampLoadedValues();
  // A text that cannot be read keeps its start value (the store's default).
  for (size_t i = 0; i < count; ++i) {
    if (bindings[i].entry->type == REG_SZ) ReadStoredValue(key, bindings[i]);
  }
  LoadStoredPin();
}

bool WriteValue(HKEY key, const SettingBinding& binding) {
  const SettingValue& entry = *binding.entry;
  if (entry.type == REG_SZ) {
    const WCHAR* text = static_cast<const WCHAR*>(binding.variable);
    // The length leaves out the terminating zero: a five-character text is written as 10 bytes.
    // DecodeStoredValue accepts texts with or without the zero, so such a value reads back whole.
    DWORD chars = DWORD(std::min<size_t>(wcslen(text), entry.max));
    return RegSetValueEx(key, entry.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         chars * sizeof(WCHAR)) == ERROR_SUCCESS;
  }
  BYTE data[8] = {};
  if (entry.size == 1) {
    // Only the written copy is clamped to the entry's range; the variable keeps its own value.
    data[0] = BYTE(Clamp(entry, *static_cast<const BYTE*>(binding.variable)));
  } else if (entry.size == 4) {
    DWORD number = Clamp(entry, *static_cast<const DWORD*>(binding.variable));
    std::memcpy(data, &number, 4);
  } else {
    std::memcpy(data, binding.variable, 8);
  }
  return RegSetValueEx(key, entry.name, 0, entry.type, data, entry.size) == ERROR_SUCCESS;
}

// Older settings keep the PIN as four ASCII digits; the save replaces them by their digest.
bool WritePin(HKEY key) {
  if (!Settings.PasswordLock) {
    // Switching the lock off removes the PIN from the key. A value that was already absent counts
    // as success, otherwise every save without a PIN would fail.
    LONG result = RegDeleteValue(key, u"SavedPassword");
    Store.storedPin.clear();
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  // Lock on but no PIN in memory: whatever the key holds is left as it is, and the save goes on.
  if (Store.storedPin.empty()) return true;
  if (IsLegacyPin(Store.storedPin.data(), Store.storedPin.size())) {
    std::string digest;
    // If the digest cannot be made, the four digits stay in memory and in the key. The false
    // result also keeps SaveSettings from writing a backup.
    if (!MakePinDigest(reinterpret_cast<const char*>(Store.storedPin.data()), kPinDigits, &digest))
      return false;
    Store.storedPin.assign(digest.begin(), digest.end());
  }
  return RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY, Store.storedPin.data(),
                       DWORD(Store.storedPin.size())) == ERROR_SUCCESS;
}

bool WriteClearedPaths(HKEY key) {
  bool ok = true;
  for (size_t i = 0; i < std::size(kClearedPaths); ++i) {
    if (!Store.clearPathAtSave[i]) continue;
    // The two bytes are the terminating zero alone. The write stands before `&& ok`, so an earlier
    // failure does not stop the remaining paths from being tried.
    ok = RegSetValueEx(key, kClearedPaths[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(u""), 2) ==
             ERROR_SUCCESS &&
         ok;
    Store.clearPathAtSave[i] = false;
  }
  return ok;
}

// One failed value is logged and the rest are still written, so a false result can leave the key
// partly updated. Every entry flagged SettingSaved needs a binding, since the lookup's result is
// dereferenced unchecked.
bool WriteSavedValues(HKEY key) {
  bool ok = WritePin(key);
  for (const SettingValue& entry : SettingsStoreValues) {
    if (!(entry.flags & SettingSaved)) continue;
    if (!WriteValue(key, *FindSettingBinding(entry))) {
      LogMessage(u"Error: RegSetValueEx %s", entry.name);
      ok = false;
    }
  }
  // WriteClearedPaths stands first so that it runs even when `ok` is already false.
  return WriteClearedPaths(key) && ok;
}

// ---- the backup file

void WriteValueLine(TextFile& file, const SettingBinding& binding) {
  const SettingValue& entry = *binding.entry;
  if (entry.type == REG_SZ) {
    std::u16string line = u"\"";
    line += entry.name;
    line += u"\"=\"";
    line += static_cast<const WCHAR*>(binding.variable);
    line += u"\"";
    WriteTextLine(file, line.c_str());
  } else if (entry.size == 1) {
    // Two hex digits for a byte and eight for a DWORD: 10 is written as hex:0a or as
    // dword:0000000a.
    WriteTextLineF(file, u"\"%s\"=hex:%02x", entry.name,
                   unsigned(*static_cast<const BYTE*>(binding.variable)));
  } else if (entry.size == 4) {
    WriteTextLineF(file, u"\"%s\"=dword:%08x", entry.name,
                   unsigned(*static_cast<const DWORD*>(binding.variable)));
  } else {
    WriteRegHexLine(file, entry.name, static_cast<const BYTE*>(binding.variable), 8);
  }
}

// A slot is read with 260 bytes; one that is larger is written as an empty text.
constexpr DWORD kSlotBytesLimit = 260;

void WriteSubkeyText(TextFile& file, HKEY key, const WCHAR* name) {
  // 260 / 2 + 1 = 131 characters. The query can fill at most 130 of them, so the last stays zero
  // and ends a text stored without its terminator.
  WCHAR text[kSlotBytesLimit / sizeof(WCHAR) + 1] = {};
  DWORD type = 0;
  DWORD bytes = kSlotBytesLimit;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
      ERROR_FILE_NOT_FOUND)
    return;
  std::u16string line = u"\"";
  line += name;
  line += u"\"=\"";
  line += text;
  line += u"\"";
  WriteTextLine(file, line.c_str());
}

void WriteSubkeySections(TextFile& file, HKEY settingsKey) {
  HKEY exceptions = nullptr;
  if (RegOpenKeyEx(settingsKey, ExceptionsSubkey, 0, KEY_ALL_ACCESS, &exceptions) != ERROR_SUCCESS)
    return;
  // The heading is written only after the subkey was opened, so an absent subkey leaves no empty
  // section behind.
  WriteTextLine(file, u"");
  WriteTextLine(file, u"[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel\\Exceptions]");
  for (const SettingSlot& slot : ExceptionSlots) WriteSubkeyText(file, exceptions, slot.name);
  RegCloseKey(exceptions);
  HKEY rimble = nullptr;
  if (RegOpenKeyEx(settingsKey, RimbleExeSubkey, 0, KEY_ALL_ACCESS, &rimble) != ERROR_SUCCESS)
    return;
  WriteTextLine(file, u"");
  WriteTextLine(file, u"[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel\\RimbleEXE]");
  for (const WCHAR* name : RimbleExeValueNames) WriteSubkeyText(file, rimble, name);
  RegCloseKey(rimble);
}

constexpr const WCHAR* kBackupName = u"varnel Settings.reg";
// The backup is written under this name and takes its place only when it was written whole.
constexpr const WCHAR* kBackupWorkName = u"varnel Settings.reg.new";

// `path` must have room for MAX_PATH characters.
void ProgramFile(WCHAR* path, const WCHAR* name) {
  _snwprintf(path, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, name);
}

bool ReplaceBackup() {
  WCHAR work[MAX_PATH], backup[MAX_PATH];
  ProgramFile(work, kBackupWorkName);
  ProgramFile(backup, kBackupName);
  // MoveFile does not overwrite an existing file, so the old backup has to go first. The result is
  // ignored because on the first save there is none to delete.
  DeleteFile(backup);
  return MoveFile(work, backup) != 0;
}

}  // namespace

const SettingBinding* SettingBindings(size_t* count) {
  *count = std::size(Bindings().rows);
  return Bindings().rows;
}

// Compares addresses, not names: pass the element of the store's table itself, since a copy of it
// finds nothing.
const SettingBinding* FindSettingBinding(const SettingValue& entry) {
  for (const SettingBinding& binding : Bindings().rows)
    if (binding.entry == &entry) return &binding;
  return nullptr;
}

bool DecodeStoredValue(const SettingBinding& binding, DWORD type, const BYTE* data, DWORD bytes) {
  const SettingValue& entry = *binding.entry;
  if (type != entry.type) return false;
  if (entry.type != REG_SZ) {
    // A number must have exactly the entry's size, which keeps the copy below within the variable.
    if (bytes != entry.size) return false;
    std::memcpy(binding.variable, data, bytes);
    return true;
  }
  // A text with or without its terminating zero, cut at its first zero; one longer than its
  // limit is not taken. The bytes need not be aligned for characters.
  auto character = [data](size_t i) {
    WCHAR c;
    std::memcpy(&c, data + 2 * i, sizeof(c));
    return c;
  };
  // The division drops an odd last byte: 5 bytes hold at most 2 characters.
  size_t chars = 0;
  while (chars < bytes / sizeof(WCHAR) && character(chars) != 0) ++chars;
  // The extra one is for the terminating zero, so a buffer of 20 takes at most 19 characters. Both
  // limits are tested before the first character is stored, so a refused text leaves the variable
  // whole.
  if (chars > entry.max || chars + 1 > binding.chars) return false;
  WCHAR* out = static_cast<WCHAR*>(binding.variable);
  for (size_t i = 0; i < chars; ++i) out[i] = character(i);
  out[chars] = 0;
  return true;
}

void SetStartValues(BYTE lastLed) {
  for (const SettingBinding& binding : Bindings().rows) SetDefault(binding, lastLed);
  Settings.SleepTimer = {};
  Store = {};
  // Has to follow the reset of Store, which would set it back to 0.
  Store.CallerIDSaved = 99;
}

void LoadSettings() {
  // GetVibratorLed must have run before this, because Status.vibrationLed becomes the default of
  // VibrationLED.
  SetStartValues(Status.vibrationLed);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    SplashFreeware();
  } else {
    // Set only after SetStartValues, which empties Store.
    Store.keyExisted = true;
    ReadKey(key);
    RegCloseKey(key);
  }
  // Runs on both paths, so defaults obey the NoSoftKey rule just as loaded values do.
  ApplyNoSoftKey();
}

void ApplyNoSoftKey() {
  if (Settings.NoSoftKey == 0) return;
  Settings.DpadOn = 1;
  Settings.Slide2Answer = 0;
  Settings.Slide2End = 0;
}

bool SaveSettings() {
  // The rows hold the user's edits, so they are copied before anything is written. A value changed
  // only in Settings is overwritten here if a row also holds it.
  CopyRowsToSettings();
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, const_cast<LPWSTR>(u""), 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    LogMessage(u"Error: SaveSettings");
    return false;
  }
  bool ok = WriteSavedValues(key);
  if (ok) {
    Store.CallerIDSaved = Settings.CallerID;
    // A failed backup is only logged; the result tells about the key alone.
    if (!WriteBackupFile(key)) LogMessage(u"Error: backup file %s", kBackupName);
  }
  // Registry writes can linger in memory, and the flush pushes them to storage before the function
  // returns. It also runs after a partial failure, for the values that did get written.
  RegFlushKey(key);
  RegCloseKey(key);
  return ok;
}

bool WriteBackupFile(HKEY key) {
  TextFile file;
  if (!CreateTextFile(file, kBackupWorkName)) return false;
  WriteTextLine(file, u"Windows Registry Editor Version 5.00");
  WriteTextLine(file, u"");
  WriteTextLine(file, u"[HKEY_CURRENT_USER\\Software\\Tolvane\\Varnel]");
  for (const SettingValue& entry : SettingsStoreValues) {
    // Browser paths are included here although WriteSavedValues passes over entries without
    // SettingSaved.
    if (entry.flags & (SettingSaved | SettingBrowserPath))
      WriteValueLine(file, *FindSettingBinding(entry));
  }
  WriteSubkeySections(file, key);
  // Closing reports whether the file is whole. On failure the work file is deleted and the earlier
  // backup has not been touched yet.
  if (!CloseTextFile(file)) {
    WCHAR work[MAX_PATH];
    ProgramFile(work, kBackupWorkName);
    DeleteFile(work);
    return false;
  }
  return ReplaceBackup();
}

// Changes memory only; the key keeps its old values until SaveSettings. Entries flagged
// SettingKeptOnReset keep the user's value.
void ResetToDefaults() {
  for (const SettingValue& entry : SettingsStoreValues) {
    if (!(entry.flags & (SettingSaved | SettingBrowserPath))) continue;
    if (entry.flags & SettingKeptOnReset) continue;
    SetDefault(*FindSettingBinding(entry), Status.vibrationLed);
  }
  // The four paths reach the key empty with the next save (the Exit button keeps them).
  for (bool& clear : Store.clearPathAtSave) clear = true;
  // SaveSettings copies the rows over the variables, so rows left with old contents would undo the
  // reset.
  RefillRowsAfterReset();
}

void ForgetPathClear(const WCHAR* name) {
  for (size_t i = 0; i < std::size(kClearedPaths); ++i)
    if (SettingNameEquals(kClearedPaths[i], name)) Store.clearPathAtSave[i] = false;
}

// Nothing in Store changes until the digest exists, so a failure leaves the earlier PIN in force.
// The new one reaches the key with the next save, provided PasswordLock is on.
bool SetNewPin(const char* pin, size_t length) {
  std::string digest;
  if (!MakePinDigest(pin, length, &digest)) {
    LogMessage(u"PW digest failed");
    return false;
  }
  Store.storedPin.assign(digest.begin(), digest.end());
  Store.storedPinUsable = true;
  return true;
}

void ClearStoredPin() {
  Store.storedPin.clear();
  Store.storedPinUsable = false;
}

// The flag is tested first, so an absent or unreadable PIN matches nothing.
bool StoredPinMatches(const char* pin, size_t length) {
  return Store.storedPinUsable &&
         VerifyPin(Store.storedPin.data(), Store.storedPin.size(), pin, length);
}
