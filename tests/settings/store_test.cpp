// The settings store on the device's registry: what LoadSettings takes and clamps, what
// SaveSettings writes, the backup file byte for byte and read back, and the defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/pin_digest.h"
#include "common/settings_store_values.h"
#include "platform/base/utf.h"
#include "settings/pages.h"
#include "settings/settings_store.h"
#include "settings/time_rows.h"
#include "tests/settings/program_fixture.h"

namespace settings_test {
namespace {

constexpr const char* kBackup = "\\Program Files\\Varnel\\varnel Settings.reg";

// Adds the load sequence that the tests share. Each test first writes raw values into the registry
// key and then calls Load, so the values pass through the same steps in the same order.
class StoreTest : public SettingsProgramTest {
 protected:
  // The order matters: the rows are built from the loaded settings, and only rows that exist can
  // be clamped. A value limited by its row alone is correct in the row afterwards, but not yet in
  // Settings.
  void Load() {
    LoadSettings();
    BuildSettingsRows();
    ClampRowValues();
  }
};

// Each case stores one value, loads it and looks at the setting that results. A value of the wrong
// type or size leaves the default in place, while a well-formed one out of range is corrected.
TEST_F(StoreTest, LoadTakesOnlyValuesOfTheirTypeAndSizeAndClampsThem) {
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
    // Points into the live Settings, so it shows the value after the load and not the one at the
    // time the table was built.
    const BYTE* read;
    BYTE expected;
  };
  // Correction does not always mean the nearest limit: weather source 9 becomes 0, while battery 7
  // becomes its maximum 2. An off time of 3 is raised to 5, but 0 stays 0. Where the stored value
  // is not read, the default 17 remains.
  const Case cases[] = {
      {u"ShowWeather", REG_BINARY, {9}, &Settings.ShowWeather, 0},
      {u"ShowBattery", REG_BINARY, {7}, &Settings.ShowBattery, 2},
      {u"OffLCD", REG_BINARY, {3}, &Settings.OffLCD, 5},
      {u"OffLCD", REG_BINARY, {0}, &Settings.OffLCD, 0},
      {u"OffLCD", REG_BINARY, {30, 0}, &Settings.OffLCD, 17},  // two bytes: not read
      {u"OffLCD", REG_DWORD, {30, 0, 0, 0}, &Settings.OffLCD, 17},
      {u"ACOffLCD", REG_BINARY, {1}, &Settings.ACOffLCD, 5},
      {u"ShowAppointment", REG_BINARY, {9}, &Settings.ShowAppointment, 6},
      {u"AppointmentDays", REG_BINARY, {200}, &Settings.AppointmentDays, 100},
      {u"GifSpeed", REG_BINARY, {40}, &Settings.GifSpeed, 10},
      {u"SliderInertia", REG_BINARY, {11}, &Settings.SliderInertia, 10},
      {u"SnoozeTime", REG_BINARY, {7}, &Settings.SnoozeTime, 3},  // by its row
      {u"KoreanSMSpatch", REG_BINARY, {5}, &Settings.KoreanSMSpatch, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf::ToUtf8(c.name));
    // Leaves only this case's value in the key; otherwise values from earlier cases would be
    // loaded along with it.
    ClearSettingsKey();
    SetRaw(c.name, c.type, c.data);
    Load();
    // Needed for limits that only the row applies: a stored SnoozeTime of 7 becomes 3 in its row,
    // and this copies the 3 back into Settings.
    CopyRowsToSettings();
    EXPECT_EQ(*c.read, c.expected);
  }
}

// Stores values that contradict one another: a preview that is on while notifications are not
// locked, and NoSoftKey on with DpadOn off and both slide settings on. The load has to settle
// these conflicts.
TEST_F(StoreTest, LoadFixesPreviewsAndTheSoftKeysRules) {
  SetByte(u"LockNotification", 0);
  SetByte(u"ShowSMSPreview", 1);
  SetByte(u"NoSoftKey", 1);
  SetByte(u"DpadOn", 0);
  SetByte(u"Slide2Answer", 2);
  SetByte(u"Slide2End", 1);
  Load();
  EXPECT_EQ(Settings.ShowSMSPreview, 0);
  EXPECT_EQ(Settings.DpadOn, 1);
  EXPECT_EQ(Settings.Slide2Answer, 0);
  EXPECT_EQ(Settings.Slide2End, 0);
  // Until here only the settings in memory are corrected. The save must put the corrected values
  // into the registry, so that the next load no longer finds the conflict.
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadNumber(u"ShowSMSPreview"), 0u);
  EXPECT_EQ(ReadNumber(u"DpadOn"), 1u);
  EXPECT_EQ(ReadNumber(u"Slide2Answer"), 0u);
  EXPECT_EQ(ReadNumber(u"NoSoftKey"), 1u);
}

TEST_F(StoreTest, TextsWithAndWithoutTheirZeroAndOverTheirLimit) {
  SetText(u"TimeFormat", u"HH':'mm");
  SetText(u"DateFormat", u"d MMMM", true);
  // 31 characters with the backslash, more than this setting takes. The text is dropped whole
  // instead of being cut, since a shortened folder name would point somewhere else.
  SetText(u"ClockPath", std::u16string(30, u'c') + u"\\");
  // The wrong type for a text: it is not read, so the default folder stays in force.
  SetRaw(u"Clock2Path", REG_BINARY, {'c', 0});
  Load();
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"HH':'mm");
  EXPECT_EQ(std::u16string(Settings.DateFormat), u"d MMMM");
  EXPECT_EQ(std::u16string(Settings.ClockPath), u"clock\\");  // too long: the start value
  EXPECT_EQ(std::u16string(Settings.Clock2Path), u"clockH\\");
  ASSERT_TRUE(SaveSettings());
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"TimeFormat", &type, &data));
  EXPECT_EQ(type, REG_SZ);
  // The picture has 7 characters of two bytes each; with a terminating zero it would be 16 bytes.
  EXPECT_EQ(data.size(), 14u);  // written without its zero
  ASSERT_TRUE(ReadValue(u"Clock2Path", &type, &data));
  // The value was stored as binary above, so the save replaces the type as well as the data.
  EXPECT_EQ(type, REG_SZ);
}

// Four bytes with a letter among them are not an older four-digit PIN. The lock setting must stay
// on and the stored bytes must survive a save, because the program cannot tell what they were
// meant to be.
TEST_F(StoreTest, AStoredPinThatCannotBeVerifiedKeepsTheLockOn) {
  SetByte(u"PasswordLock", 1);
  SetRaw(u"SavedPassword", REG_BINARY, {'1', '2', 'a', '4'});
  Load();
  EXPECT_EQ(Settings.PasswordLock, 1);
  EXPECT_EQ(RowAt(Row_PasswordLock).value, 1);
  EXPECT_FALSE(Store.storedPinUsable);
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadNumber(u"PasswordLock"), 1u);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"SavedPassword", &type, &data));
  EXPECT_EQ(data, (std::vector<BYTE>{'1', '2', 'a', '4'}));  // left as it was
}

// Follows a PIN through its life: four plain digits on loading, a digest after the first save, and
// nothing at all once the lock is switched off.
TEST_F(StoreTest, OlderFourDigitsAreReplacedByTheirDigestAndThePinGoesWithTheLock) {
  SetByte(u"PasswordLock", 1);
  SetRaw(u"SavedPassword", REG_BINARY, {'4', '7', '1', '1'});
  Load();
  // The PIN already has to match before any save, while the registry still holds the plain digits.
  EXPECT_TRUE(StoredPinMatches("4711", 4));
  EXPECT_FALSE(StoredPinMatches("4712", 4));
  ASSERT_TRUE(SaveSettings());
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"SavedPassword", &type, &data));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_FALSE(IsLegacyPin(data.data(), data.size()));
  EXPECT_TRUE(VerifyPin(data.data(), data.size(), "4711", 4));
  // Switched off deliberately: the PIN leaves the registry with the save.
  RowAt(Row_PasswordLock).value = 0;
  // Turning the row off and clearing the PIN are two separate steps. The value itself is only
  // removed by the save that follows.
  ClearStoredPin();
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(ReadNumber(u"PasswordLock"), 0u);
  EXPECT_FALSE(ReadValue(u"SavedPassword", &type, &data));
}

// The backup's lines as name -> (type, data), read the way a registry editor reads them without
// escapes (the file writes texts raw).
std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>> ParseBackup(const std::string& file) {
  // Skips the two bytes of the byte order mark and counts the rest in 16-bit units, so the file
  // must hold at least that mark.
  std::u16string text(reinterpret_cast<const char16_t*>(file.data() + 2), (file.size() - 2) / 2);
  std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>> values;
  size_t at = 0;
  while (at < text.size()) {
    // Relies on a line end after each line, the last one included, because that is how the
    // position comes to stand exactly at the end of the text.
    size_t end = text.find(u"\r\n", at);
    std::u16string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty() || line[0] != u'"') continue;
    // The first quote followed by an equals sign ends the name. In "OffLCD"=hex:11 it stands at
    // position 7, so the name is the 6 characters from position 1 and the value begins at position
    // 9.
    size_t close = line.find(u"\"=");
    std::u16string name = line.substr(1, close - 1), rest = line.substr(close + 2);
    std::vector<BYTE> data;
    DWORD type = REG_BINARY;
    if (rest.rfind(u"dword:", 0) == 0) {
      type = REG_DWORD;
      DWORD n = DWORD(std::stoul(utf::ToUtf8(rest.substr(6)), nullptr, 16));
      // Lowest byte first, as the registry holds a DWORD: dword:0000012c is 300 and becomes 2c 01
      // 00 00.
      data = {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
    } else if (rest.rfind(u"hex:", 0) == 0) {
      // Two digits and a comma make a step of 3. For hex:01,02 the loop reads at 4 and 7 and stops
      // at 10; an empty list gives no bytes.
      for (size_t i = 4; i + 1 < rest.size() + 1; i += 3)
        data.push_back(BYTE(std::stoul(utf::ToUtf8(rest.substr(i, 2)), nullptr, 16)));
    } else {
      type = REG_SZ;
      // Only the outer quotes are removed. Backslashes and quotes inside the text stay as they
      // are, since the file writes them without escapes.
      std::u16string value = rest.substr(1, rest.size() - 2);
      data.assign(reinterpret_cast<const BYTE*>(value.data()),
                  reinterpret_cast<const BYTE*>(value.data() + value.size()));
    }
    values[name] = {type, data};
  }
  return values;
}

// Compares from the backup's side: each value found there must equal the one in the registry. The
// fixed count catches the opposite case, a value that the backup lacks.
TEST_F(StoreTest, TheBackupReadBackGivesTheSavedValues) {
  SetByte(u"ACInCallLock", 2);
  SetByte(u"InCallLock", 1);
  SetText(u"Wallpaper", u"\\My Pictures\\beach.jpg", true);
  SetRaw(u"RemindStartTime", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  Load();
  ASSERT_TRUE(SaveSettings());
  auto backup = ParseBackup(ReadHostFile(kBackup));
  EXPECT_EQ(backup.size(), 131u);
  for (const auto& [name, value] : backup) {
    SCOPED_TRACE(utf::ToUtf8(name));
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadValue(name.c_str(), &type, &data)) {
      // A path the browser never wrote: an empty text.
      EXPECT_EQ(value.first, DWORD(REG_SZ));
      EXPECT_TRUE(value.second.empty());
      continue;
    }
    // The registry may hold a text with its terminating zero while the backup has none, so
    // trailing zero characters are dropped before comparing.
    if (type == REG_SZ)
      while (data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0)
        data.resize(data.size() - 2);
    EXPECT_EQ(value.first, type);
    EXPECT_EQ(value.second, data);
  }
  EXPECT_EQ(backup[u"ACInCallLock"].second, std::vector<BYTE>{2});
  EXPECT_EQ(backup[u"InCallLock"].second, std::vector<BYTE>{1});
  // These three must stay out of the backup, so the sum of their counts has to be 0.
  EXPECT_EQ(backup.count(u"SavedPassword") + backup.count(u"DebugOn") + backup.count(u"SleepTimer"),
            0u);
}

std::string Utf16File(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return out;
}

TEST_F(StoreTest, TheBackupIsTheRegistryEditorTextByteForByte) {
  // The defaults, with one exception slot and one program of the slide-to-view list.
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Exceptions", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // 10 bytes are the 5 characters of the name without a terminating zero. The next slot is created
  // with no data at all, so an empty slot is covered too.
  RegSetValueEx(key, u"ExceptionEXE00", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"a.exe"), 10);
  RegSetValueEx(key, u"ExceptionEXE01", 0, REG_SZ, nullptr, 0);
  RegCloseKey(key);
  RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\RimbleEXE", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, u"0File", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"\\b.exe"), 12);
  RegCloseKey(key);
  Load();
  ASSERT_TRUE(SaveSettings());
  std::ifstream expected(std::string(VARNEL_FIXTURES) + "/backup_defaults.txt", std::ios::binary);
  std::string lines((std::istreambuf_iterator<char>(expected)), std::istreambuf_iterator<char>());
  std::u16string text;
  // The fixture is plain UTF-8 with single line feeds, which keeps it readable; each line is
  // converted to UTF-16 with the line end that the backup uses. Its last line needs a line feed as
  // well.
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    text += utf::ToUtf16(lines.substr(at, end - at)) + u"\r\n";
    at = end + 1;
  }
  EXPECT_EQ(ReadHostFile(kBackup), Utf16File(text));
}

// Fills settings of different kinds with values of their own, resets and saves. Those marked as
// kept on reset must hold their values, and the other saved ones must equal the default in the
// store's table.
TEST_F(StoreTest, DefaultsThenSaveWriteEveryDefaultAndKeepTheKeptOnes) {
  SetByte(u"OffLCD", 30);
  SetByte(u"CurtainAlpha", 3);
  SetByte(u"PasswordLock", 1);
  SetRaw(u"SavedPassword", REG_BINARY, {'1', '2', '3', '4'});
  SetDword(u"PasswordTime", 300);
  SetText(u"Wallpaper", u"\\w.jpg");
  SetText(u"LockSound", u"\\lock.wav");
  SetText(u"UnlockRunEXE", u"\\calc.exe");
  SetText(u"TimeFormat", u"hh':'mm");
  Load();
  ResetToDefaults();
  // Nothing reaches the key before the save: leaving now keeps every value.
  EXPECT_EQ(ReadNumber(u"OffLCD"), 30u);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"LockSound", &type, &data));
  EXPECT_FALSE(data.empty());
  ASSERT_TRUE(SaveSettings());
  for (const SettingValue& entry : SettingsStoreValues) {
    // Kept settings are checked by name below, because the table's default is not what they should
    // hold.
    if (!(entry.flags & SettingSaved) || (entry.flags & SettingKeptOnReset)) continue;
    SCOPED_TRACE(utf::ToUtf8(entry.name));
    ASSERT_TRUE(ReadValue(entry.name, &type, &data));
    if (entry.type == REG_SZ) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2),
                entry.text);
    } else if (entry.flags & SettingLastLedDefault) {
      EXPECT_EQ(ReadNumber(entry.name), 1u);  // the device's second LED
    } else if (entry.size != 8) {
      EXPECT_EQ(ReadNumber(entry.name), entry.number);
    }
  }
  EXPECT_EQ(ReadNumber(u"PasswordLock"), 1u);
  EXPECT_EQ(ReadNumber(u"PasswordTime"), 300u);
  EXPECT_TRUE(ReadValue(u"SavedPassword", &type, &data));
  ASSERT_TRUE(ReadValue(u"Wallpaper", &type, &data));
  // The wallpaper path has 6 characters, so 12 bytes show that the user's own path is still there.
  EXPECT_EQ(data.size(), 12u);
  for (const char16_t* cleared : {u"LockSound", u"UnlockSound", u"UnlockRunEXE", u"RemindSound"}) {
    ASSERT_TRUE(ReadValue(cleared, &type, &data)) << utf::ToUtf8(cleared);
    // An emptied text may be stored with no data or with just its two-byte zero; both count as
    // empty.
    EXPECT_TRUE(data.size() <= 2) << utf::ToUtf8(cleared);
  }
}

TEST_F(StoreTest, ABackupThatCannotBeWrittenLeavesTheEarlierOneAndTheValuesAreWritten) {
  Load();
  ASSERT_TRUE(SaveSettings());
  std::string before = ReadHostFile(kBackup);
  ASSERT_FALSE(before.empty());
  // Something in the way of the new file, as a full store would stop it.
  std::filesystem::create_directory(HostPath("\\Program Files\\Varnel\\varnel Settings.reg.new"));
  // Position 3 of this page is row 4, "Power Off in", whose setting is OffLCD.
  RowAt({Page_Power, 3}).value = 33;
  // The save still succeeds: the backup is secondary, and losing it must not keep the values from
  // the registry.
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(ReadNumber(u"OffLCD"), 33u);
  EXPECT_EQ(ReadHostFile(kBackup), before);
  std::filesystem::remove(HostPath("\\Program Files\\Varnel\\varnel Settings.reg.new"));
  // The log is searched as raw UTF-16 bytes: 13 characters make 26 bytes. The length must be
  // given, because without it the string would end at its first zero byte.
  EXPECT_NE(ReadHostFile("\\Program Files\\Varnel\\varnel Settings.log")
                .find(std::string("E\0r\0r\0o\0r\0:\0 \0b\0a\0c\0k\0u\0p\0", 26)),
            std::string::npos);
}

TEST_F(StoreTest, PickersKeepTheUsersOwnPictures) {
  // The h stands in quotes and is plain text, so this remains a 24-hour picture although it
  // contains that letter.
  SetText(u"TimeFormat", u"HH' h 'mm");
  SetText(u"Time2Format", u"h':'mm");
  SetText(u"AppointmentTimeFormat", u"h':'mm");
  Load();
  // Each time row shows its own picture in its last slot, and the 12-hour picture stays 12-hour.
  EXPECT_EQ(RowAt({Page_Information, 1}).value, 2);
  EXPECT_EQ(RowAt({Page_Information, 3}).value, 2);
  EXPECT_EQ(RowAt({Page_Appointment, 7}).value, 2);
  EXPECT_EQ(std::u16string(Settings.AppointmentTimeFormat), u"h':'mm");
  // Choosing another slot overwrites Settings.TimeFormat. The user's picture must therefore be
  // remembered elsewhere, or slot 2 could not bring it back below.
  SetTimeFormatRow(0);
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"H':'mm");
  SetTimeFormatRow(2);
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"HH' h 'mm");
  EXPECT_EQ(std::u16string(Settings.Time2Format), u"h':'mm");
  // Folders compare without their case.
  SetText(u"ClockPath", u"CLOCKA\\");
  Load();
  EXPECT_EQ(RowAt({Page_Information, 2}).value, 2);
}

// Start and end are stored as the same moment, 22:00 on the 24th. The load turns both into
// midnight of that day, and the row then shows that no start time is set.
TEST_F(StoreTest, EqualReminderTimesMeanNoWindow) {
  SYSTEMTIME t{2026, 12, 0, 24, 22, 0, 0, 0};
  FILETIME start{};
  SystemTimeToFileTime(&t, &start);
  // A FILETIME is stored as 8 bytes, low half first and lowest byte first in each half, the way it
  // lies in memory.
  SetRaw(
      u"RemindStartTime", REG_BINARY,
      {BYTE(start.dwLowDateTime), BYTE(start.dwLowDateTime >> 8), BYTE(start.dwLowDateTime >> 16),
       BYTE(start.dwLowDateTime >> 24), BYTE(start.dwHighDateTime), BYTE(start.dwHighDateTime >> 8),
       BYTE(start.dwHighDateTime >> 16), BYTE(start.dwHighDateTime >> 24)});
  SetRaw(
      u"RemindEndTime", REG_BINARY,
      {BYTE(start.dwLowDateTime), BYTE(start.dwLowDateTime >> 8), BYTE(start.dwLowDateTime >> 16),
       BYTE(start.dwLowDateTime >> 24), BYTE(start.dwHighDateTime), BYTE(start.dwHighDateTime >> 8),
       BYTE(start.dwHighDateTime >> 16), BYTE(start.dwHighDateTime >> 24)});
  Load();
  SYSTEMTIME shown{};
  FileTimeToSystemTime(&Settings.RemindStartTime, &shown);
  EXPECT_EQ(shown.wHour, 0);
  EXPECT_EQ(shown.wMinute, 0);
  EXPECT_EQ(shown.wDay, 24);
  EXPECT_EQ(CompareFileTime(&Settings.RemindStartTime, &Settings.RemindEndTime), 0);
  EXPECT_EQ(RowAt(Row_RemindStart).value, 0);
  // A width of 0 means that no time is shown next to the row.
  EXPECT_EQ(RowTexts.text[Row_RemindStart.page][Row_RemindStart.row].width, 0);
}

}  // namespace
}  // namespace settings_test
