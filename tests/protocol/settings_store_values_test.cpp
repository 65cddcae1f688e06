/*
 * Checks the built-in table of settings: that names are unique without regard to case, that each
 * default has the shape its registry type demands, and that chosen rows hold the expected values
 * and flags. The shape test walks the whole table, while the value tests go through
 * FindSettingValue and so also exercise the lookup. The last test covers two further name tables,
 * whose entries are found by position. Ascii and Number only serve these tests, for readable
 * failure messages and for building the expected names.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/settings_store_values.h"

namespace {

// Makes a name printable in failure messages: a character outside ASCII becomes '?'. Reads up to
// the terminating zero, so the text must not be null.
std::string Ascii(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// Builds the digits from the last to the first, padding with zeros up to width. Number(7, 2) puts
// in '7', then a '0' because one digit is still too short, giving "07"; Number(12, 1) gives "12".
// The do loop lets 0 come out as "0". Expects n not to be negative.
std::u16string Number(int n, int width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0 || static_cast<int>(digits.size()) < width);
  return digits;
}

TEST(SettingsStoreValuesTest, NoTwoNamesDifferOnlyInCase) {
  for (const SettingValue& a : SettingsStoreValues) {
    for (const WCHAR* c = a.name; *c != 0; ++c) EXPECT_LT(*c, 0x80) << Ascii(a.name);
    for (const SettingValue& b : SettingsStoreValues) {
      // Skips only the entry itself, by address; a second row with the same name is still compared
      // and fails.
      if (&a == &b) continue;
      EXPECT_FALSE(SettingNameEquals(a.name, b.name)) << Ascii(a.name) << " and " << Ascii(b.name);
    }
  }
}

TEST(SettingsStoreValuesTest, EveryDefaultHasTheSizeItsTypeSays) {
  for (const SettingValue& value : SettingsStoreValues) {
    SCOPED_TRACE(Ascii(value.name));
    switch (value.type) {
      case REG_BINARY:
        EXPECT_EQ(value.text, nullptr);
        // The three sizes allowed for binary data: one byte, eight bytes, or 0 for a value that
        // has no default.
        EXPECT_TRUE(value.size == 1 || value.size == 8 || value.size == 0) << value.size;
        if (value.size == 1) {
          // The default has to fit the single byte it is stored in.
          EXPECT_LE(value.number, 255u);
        }
        if (value.size == 0) {
          EXPECT_TRUE(value.flags & SettingNoDefault);  // the PIN digest
        }
        break;
      case REG_DWORD:
        EXPECT_EQ(value.size, 4u);
        EXPECT_EQ(value.text, nullptr);
        break;
      case REG_SZ:
        // A text's default lives in the text field alone; size and number stay 0, so the length
        // comes from the terminating zero.
        EXPECT_EQ(value.size, 0u);
        EXPECT_EQ(value.number, 0u);
        ASSERT_NE(value.text, nullptr);
        break;
      default:
        ADD_FAILURE() << "type " << value.type;
    }
    // The two flags exclude each other: there is no default for the service to write when the
    // value has none.
    if (value.flags & SettingNoDefault) {
      EXPECT_FALSE(value.flags & SettingServiceDefault);
    }
  }
}

// Rows read from the settings store's tables.
TEST(SettingsStoreValuesTest, ValuesMatchTheStoreTables) {
  struct Row {
    const WCHAR* name;
    DWORD type;
    DWORD size;
    DWORD number;
    // Null for rows that are not text; the comparison below is then skipped, and the shape test
    // above already demands a null text for those types.
    const WCHAR* text;
    bool service_writes;
  };
  const Row rows[] = {
      {u"Autostart", REG_BINARY, 1, 1, nullptr, true},
      {u"OffLCD", REG_BINARY, 1, 17, nullptr, true},
      {u"CurtainAlpha", REG_BINARY, 1, 15, nullptr, true},
      {u"CacheGIF", REG_BINARY, 1, 1, nullptr, true},
      {u"RemindRepeatHour", REG_BINARY, 1, 12, nullptr, true},
      {u"NoSystemLock", REG_BINARY, 1, 1, nullptr, true},
      {u"KoreanSMSpatch", REG_BINARY, 1, 0, nullptr, false},
      {u"WakeupDelayMS", REG_DWORD, 4, 500, nullptr, true},
      {u"DelayBootUpMS", REG_DWORD, 4, 5000, nullptr, true},
      {u"CanonicalPrefix", REG_DWORD, 4, 1, nullptr, true},
      {u"CallerIDKeyDelay", REG_DWORD, 4, 70, nullptr, false},
      {u"RemindStartTime", REG_BINARY, 8, 0, nullptr, false},
      {u"DateFormat", REG_SZ, 0, 0, u"dddd', 'd MMMM", true},
      {u"AppointmentTimeFormat", REG_SZ, 0, 0, u"h':'mmt", true},
      {u"ClockPath", REG_SZ, 0, 0, u"clock\\", true},
      {u"Clock2Path", REG_SZ, 0, 0, u"clockH\\", true},
      {u"RemindSound", REG_SZ, 0, 0, u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Ascii(row.name));
    const SettingValue* value = FindSettingValue(row.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, row.type);
    EXPECT_EQ(value->size, row.size);
    EXPECT_EQ(value->number, row.number);
    if (row.text != nullptr) {
      EXPECT_EQ(std::u16string(value->text), row.text);
    }
    // Compared in both directions: a row marked false fails if the table has the flag set.
    EXPECT_EQ((value->flags & SettingServiceDefault) != 0, row.service_writes);
  }
}

TEST(SettingsStoreValuesTest, DefaultsThatAreNotPlainNumbers) {
  const SettingValue* pin = FindSettingValue(u"SavedPassword");
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->type, REG_BINARY);
  EXPECT_TRUE(pin->flags & SettingNoDefault);  // never a built-in PIN
  EXPECT_TRUE(pin->flags & SettingKeptOnReset);

  const SettingValue* sleep_timer = FindSettingValue(u"SleepTimer");
  ASSERT_NE(sleep_timer, nullptr);
  EXPECT_TRUE(sleep_timer->flags & SettingNoDefault);

  const SettingValue* led = FindSettingValue(u"VibrationLED");
  ASSERT_NE(led, nullptr);
  // The default is marked by a flag here instead of being a plain number in the table.
  EXPECT_TRUE(led->flags & SettingLastLedDefault);

  for (const WCHAR* kept : {u"PasswordLock", u"PasswordTime", u"Wallpaper", u"WallpaperL"}) {
    const SettingValue* value = FindSettingValue(kept);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->flags & SettingKeptOnReset) << Ascii(kept);
  }
}

TEST(SettingsStoreValuesTest, NamesAreFoundInAnySpelling) {
  // Holds at compile time, so the lookup has to stay constexpr and "Autostart" has to stay the
  // first row.
  static_assert(FindSettingValue(u"AUTOSTART") == &SettingsStoreValues[0]);
  EXPECT_EQ(FindSettingValue(u"AutoStart"), FindSettingValue(u"Autostart"));
  EXPECT_EQ(FindSettingValue(u"WakeUpDelayMS"), FindSettingValue(u"WakeupDelayMS"));
  EXPECT_NE(FindSettingValue(u"WakeUpDelayMS"), nullptr);
  // A name one letter short or one letter long must not match, nor may an empty one: the whole
  // name counts.
  EXPECT_EQ(FindSettingValue(u"Autostar"), nullptr);
  EXPECT_EQ(FindSettingValue(u"AutostartX"), nullptr);
  EXPECT_EQ(FindSettingValue(u""), nullptr);
}

TEST(SettingsStoreValuesTest, SubkeySlotsAreNamedInOrder) {
  // The sizes are asserted first because the loops below index up to these bounds.
  ASSERT_EQ(std::size(ExceptionSlots), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(std::u16string(ExceptionSlots[i].name), u"ExceptionEXE" + Number(i, 2));
    // Slots 0 to 6 come with a program name, 7 to 19 are empty.
    EXPECT_EQ(std::u16string(ExceptionSlots[i].text).empty(), i >= 7) << i;
  }
  EXPECT_EQ(std::u16string(ExceptionSlots[3].text), u"SDDialer.exe");

  ASSERT_EQ(std::size(RimbleExeValueNames), 20u);
  // The names lie in pairs, file then parameters: i = 3 checks entry 6 for "3File" and entry 7 for
  // "3Parameters".
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(std::u16string(RimbleExeValueNames[2 * i]), Number(i, 1) + u"File");
    EXPECT_EQ(std::u16string(RimbleExeValueNames[2 * i + 1]), Number(i, 1) + u"Parameters");
  }
}

}  // namespace
