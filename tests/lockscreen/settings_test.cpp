// The settings reader's defaults, clamps and forced values, and the PIN's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pin_digest.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/screens/pin_keypad.h"
#include "common/settings_store_values.h"
#include "tests/lockscreen/program_fixture.h"

namespace lockscreen_test {
namespace {

// Writes values to the registry, runs LoadSettings and compares the global Settings with what each
// stored value should become. The cases cover clamping, values that depend on one another, values
// of the wrong size or type, and numbers outside the store's range. Settings keeps its contents
// between tests, so TearDown deletes the values and loads once more to bring the defaults back.
// The PinDigestTest cases need no registry and check the stored PIN's form on plain byte arrays;
// the last test then takes a digest through the registry and back.
class SettingsTest : public ProgramTest {
 protected:
  void TearDown() override {
    // Only these names are cleaned up here. A test that writes another one, such as NoSystemLock
    // or SavedPassword, has to delete it itself.
    for (LPCWSTR name :
         {u"OffLCD",           u"ACOffLCD",       u"SliderPosition",  u"Slide2Ring",
          u"LockNotification", u"LockMsgPreview", u"TextSize",        u"SlideTextSize",
          u"PasswordTime",     u"WakeupDelayMS",  u"ShowAppointment", u"GifSpeed",
          u"SnoozeTime",       u"ClockPath",      u"TimeFormat",      u"CanonicalPrefix",
          u"DisplayMode",      u"CurtainAlpha",   u"ShowWeather",     u"PasswordLock"})
      DeleteSetting(name);
    RegDeleteKey(HKEY_LOCAL_MACHINE, u"ControlPanel\\Password");
    LoadSettings();
  }
  // An empty text stores a value of zero bytes, which is not the same as having no value.
  static void SetText(LPCWSTR name, const std::u16string& text) {
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  DWORD(text.size() * 2));  // stored without its zero, as the settings program does
    RegCloseKey(key);
  }
};

TEST_F(SettingsTest, ClampsAndForcedValues) {
  struct Case {
    LPCWSTR name;
    BYTE stored;
    // Points into the global Settings, so it shows the new value after each LoadSettings.
    const BYTE* read;
    BYTE expected;
  };
  // Not every bad value moves to the nearest limit. OffLCD keeps 0 but lifts 1 to 4 up to 5,
  // whereas a TextSize of 7 falls back to 2 although 4 is accepted. Add a row on each side of a
  // limit when changing one.
  const Case cases[] = {
      {u"OffLCD", 3, &Settings.OffLCD, 5},
      {u"OffLCD", 0, &Settings.OffLCD, 0},
      {u"OffLCD", 4, &Settings.OffLCD, 5},
      {u"OffLCD", 30, &Settings.OffLCD, 30},
      {u"ACOffLCD", 1, &Settings.ACOffLCD, 5},
      {u"TextSize", 7, &Settings.TextSize, 2},
      {u"TextSize", 4, &Settings.TextSize, 4},
      {u"SlideTextSize", 5, &Settings.SlideTextSize, 2},
      {u"ShowAppointment", 9, &Settings.ShowAppointment, 6},
      {u"GifSpeed", 40, &Settings.GifSpeed, 10},
  };
  for (const Case& c : cases) {
    SetSettingByte(c.name, c.stored);
    LoadSettings();
    EXPECT_EQ(*c.read, c.expected) << "stored " << int(c.stored);
  }
}

TEST_F(SettingsTest, DerivedValues) {
  // The stored 7 is read as 2 first, and TextHeight comes from the corrected size, which gives 14.
  SetSettingByte(u"TextSize", 7);
  SetSettingByte(u"SlideTextSize", 0);
  LoadSettings();
  EXPECT_EQ(Settings.TextHeight, 14);  // the test device is 96 dpi: shift 0
  EXPECT_EQ(Settings.SlideTextHeight, 17);

  // Slide2Ring and LockMsgPreview are both stored as 1 but must read as 0, as the settings they
  // build on, SliderPosition and LockNotification, are off.
  SetSettingByte(u"SliderPosition", 0);
  SetSettingByte(u"Slide2Ring", 1);
  SetSettingByte(u"LockNotification", 0);
  SetSettingByte(u"LockMsgPreview", 1);
  SetSettingByte(u"SnoozeTime", 2);
  LoadSettings();
  EXPECT_EQ(Settings.Slide2Ring, 0);
  EXPECT_EQ(Settings.LockMsgPreview, 0);
  EXPECT_EQ(Settings.SnoozeCommand, 8231u);
}

TEST_F(SettingsTest, WideValuesAreClampedAndOfAnotherSizeIgnored) {
  // Here the values do move to a limit: 100000 seconds come down to the 86400 of a day, 100 ms go
  // up to 500, and 5000 comes down to 998.
  SetSettingDword(u"PasswordTime", 100000);
  SetSettingDword(u"WakeupDelayMS", 100);
  SetSettingDword(u"CanonicalPrefix", 5000);
  LoadSettings();
  EXPECT_EQ(Settings.PasswordTime, 86400u);
  EXPECT_EQ(Settings.WakeupDelayMS, 500u);
  EXPECT_EQ(Settings.CanonicalPrefix, 998u);

  // The value 30 would be accepted as a byte, so only its four-byte size can be the reason for
  // ignoring it.
  SetSettingDword(u"OffLCD", 30);  // a DWORD where a byte belongs: the default stays
  LoadSettings();
  EXPECT_EQ(Settings.OffLCD, FindSettingValue(u"OffLCD")->number);
}

// A number outside what the settings program writes takes the store's default once the clamps
// have run: a DisplayMode of 3 would ask for a display back end that does not exist.
TEST_F(SettingsTest, NumbersOutsideTheStoresRangeTakeItsDefault) {
  struct Case {
    LPCWSTR name;
    DWORD stored;
    // Picks the width to store. A value written in the wrong width would be ignored, and the row
    // would then see the default for another reason than its range.
    bool dword;
    DWORD expected;
  };
  // OffLCD shows the edge: 60 is kept, and 61 takes the default of 17 instead of moving back to
  // 60. ShowAppointment shows the order of the steps: 200 is clamped to 6, which is in range, so
  // the default is not used.
  const Case cases[] = {
      {u"DisplayMode", 3, false, 2},
      {u"DisplayMode", 255, false, 2},
      {u"DisplayMode", 0, false, 0},
      {u"CurtainAlpha", 40, false, 15},
      {u"ShowWeather", 9, false, 0},
      {u"OffLCD", 61, false, 17},
      {u"OffLCD", 60, false, 60},
      {u"ShowAppointment", 200, false, 6},  // clamped first
      {u"WakeupDelayMS", 5000, true, 500},
      {u"CanonicalPrefix", 0, true, 1},
      {u"PasswordTime", 50000, true, 50000},  // its own bound of a day
  };
  // A name without a branch here falls through to ShowAppointment, so a row for a new setting
  // needs its own line.
  auto read = [](LPCWSTR name) -> DWORD {
    if (std::u16string(name) == u"WakeupDelayMS") return Settings.WakeupDelayMS;
    if (std::u16string(name) == u"CanonicalPrefix") return Settings.CanonicalPrefix;
    if (std::u16string(name) == u"PasswordTime") return DWORD(Settings.PasswordTime);
    if (std::u16string(name) == u"DisplayMode") return Settings.DisplayMode;
    if (std::u16string(name) == u"CurtainAlpha") return Settings.CurtainAlpha;
    if (std::u16string(name) == u"ShowWeather") return Settings.ShowWeather;
    if (std::u16string(name) == u"OffLCD") return Settings.OffLCD;
    return Settings.ShowAppointment;
  };
  for (const Case& c : cases) {
    if (c.dword)
      SetSettingDword(c.name, c.stored);
    else
      SetSettingByte(c.name, BYTE(c.stored));
    LoadSettings();
    EXPECT_EQ(read(c.name), c.expected) << "stored " << c.stored;
  }
}

// PasswordLock that is anything but a one-byte 0 keeps the PIN on, for the lock screen and the
// service alike.
TEST_F(SettingsTest, ADamagedPasswordLockKeepsThePinOn) {
  struct Case {
    DWORD type;  // 0: no value
    std::vector<BYTE> data;
    PasswordLockReading reading;
  };
  // Only a missing value or a single binary 0 turns the PIN off. Zeros of another length or type
  // count as damaged, so a DWORD of 0 keeps it on.
  const Case cases[] = {
      {0, {}, PasswordLockReading::Off},
      {REG_BINARY, {0}, PasswordLockReading::Off},
      {REG_BINARY, {1}, PasswordLockReading::On},
      {REG_BINARY, {2}, PasswordLockReading::Damaged},
      {REG_BINARY, {0, 0}, PasswordLockReading::Damaged},
      {REG_BINARY, std::vector<BYTE>(300, 0), PasswordLockReading::Damaged},
      {REG_DWORD, {1, 0, 0, 0}, PasswordLockReading::Damaged},
      {REG_DWORD, {0, 0, 0, 0}, PasswordLockReading::Damaged},
      {REG_SZ, {'1', 0}, PasswordLockReading::Damaged},
  };
  for (const Case& c : cases) {
    // Removes the previous row's value, without which the row for a missing value would find one.
    DeleteSetting(u"PasswordLock");
    if (c.type) {
      HKEY key = nullptr;
      RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key);
      RegSetValueEx(key, u"PasswordLock", 0, c.type, c.data.data(), DWORD(c.data.size()));
      RegCloseKey(key);
    }
    EXPECT_EQ(ReadPasswordLock(), c.reading) << c.type << " of " << c.data.size() << " bytes";
    LoadPasswordSettings();
    // Damaged and On have the same effect here; the reading alone tells them apart.
    EXPECT_EQ(PinPad.PasswordLock, c.reading != PasswordLockReading::Off);
  }
}

TEST_F(SettingsTest, SystemPasswordForcesNoSystemLock) {
  // The stored 0 is honoured first, so the 1 read later can only come from the system password
  // key. TearDown removes that key.
  SetSettingByte(u"NoSystemLock", 0);
  LoadSettings();
  EXPECT_EQ(Settings.NoSystemLock, 0);
  HKEY key = nullptr;
  DWORD disposition = 0, hints = 3;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"ControlPanel\\Password", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  RegSetValueEx(key, u"HintCounter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&hints), 4);
  RegCloseKey(key);
  LoadSettings();
  EXPECT_EQ(Settings.NoSystemLock, 1);
  DeleteSetting(u"NoSystemLock");
}

TEST_F(SettingsTest, TextsAreTrimmedAndClockFoldersChecked) {
  SetText(u"TimeFormat", u"  hh':'mm ");
  // The refused path does not leave the setting empty: it becomes the usual "clock\".
  SetText(u"ClockPath", u"..\\..\\Windows\\");
  LoadSettings();
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"hh':'mm");
  EXPECT_EQ(std::u16string(Settings.ClockFormat), u"hh':'mm");
  EXPECT_EQ(std::u16string(Settings.ClockPath), u"clock\\")
      << "a path that leaves the theme is refused";

  // Without a time format even a folder inside the theme is dropped, so ClockPath ends up empty
  // and not at "clock\".
  SetText(u"ClockPath", u"digits_2\\");
  SetText(u"TimeFormat", u"");
  LoadSettings();
  EXPECT_EQ(std::u16string(Settings.ClockPath), u"") << "no time format: no image clock";
}

TEST(PinDigestTest, DigestsVerifyOnlyTheirPin) {
  std::string digest;
  // The digest is text but is handled as bytes with a length, the way the registry returns it.
  ASSERT_TRUE(MakePinDigest("4711", 4, &digest));
  const BYTE* stored = reinterpret_cast<const BYTE*>(digest.data());
  EXPECT_TRUE(IsValidStoredPin(stored, digest.size()));
  EXPECT_FALSE(IsLegacyPin(stored, digest.size()));
  EXPECT_TRUE(VerifyPin(stored, digest.size(), "4711", 4));
  EXPECT_FALSE(VerifyPin(stored, digest.size(), "4712", 4));
  // A PIN that is only the beginning of the right one must fail too, as the length is part of the
  // comparison.
  EXPECT_FALSE(VerifyPin(stored, digest.size(), "471", 3));
  // Two digests of one PIN differ, so stored PINs can be checked only through VerifyPin, not by
  // comparing digests.
  std::string again;
  ASSERT_TRUE(MakePinDigest("4711", 4, &again));
  EXPECT_NE(digest, again) << "each digest has its own salt";
}

TEST(PinDigestTest, OlderFourDigitsAreAcceptedAndNothingElse) {
  const BYTE legacy[] = {'1', '2', '3', '4'};
  EXPECT_TRUE(IsLegacyPin(legacy, 4));
  EXPECT_TRUE(VerifyPin(legacy, 4, "1234", 4));
  EXPECT_FALSE(VerifyPin(legacy, 4, "1235", 4));
  EXPECT_FALSE(VerifyPin(legacy, 4, "12345", 5));
  // The entry equals the stored bytes exactly and is still refused, because four bytes count as an
  // older PIN only if all are digits.
  const BYTE notDigits[] = {'1', '2', 'a', '4'};
  EXPECT_FALSE(IsValidStoredPin(notDigits, 4));
  EXPECT_FALSE(VerifyPin(notDigits, 4, "12a4", 4));
  // Begins like an Argon2id digest, but a zero byte follows the prefix. sizeof passes the bytes
  // after it as well, so the whole length is judged.
  const BYTE garbage[] = "$argon2id$\0broken";
  EXPECT_FALSE(IsValidStoredPin(garbage, sizeof(garbage)));
  EXPECT_FALSE(VerifyPin(garbage, sizeof(garbage), "1234", 4));
  EXPECT_FALSE(IsValidStoredPin(nullptr, 0));
}

TEST_F(SettingsTest, SavedDigestReadsBackFromTheRegistry) {
  // The leading zero matters: a PIN is kept as characters, so 0815 is not the number 815.
  ASSERT_TRUE(SavePinDigest("0815", 4));
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadSavedPassword(&stored));
  EXPECT_TRUE(StoredPinReadable());
  EXPECT_TRUE(VerifyPin(stored.data(), stored.size(), "0815", 4));
  DeleteSetting(u"SavedPassword");
  EXPECT_FALSE(StoredPinReadable());
}

}  // namespace
}  // namespace lockscreen_test
