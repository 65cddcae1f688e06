// The settings program's rules on their own: the row steps, the value maps, availability, the
// clamps, the stored values' decoding, the sleep-timer text and the bounce steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/row_editing.h"
#include "settings/settings_store.h"
#include "settings/time_rows.h"
#include "settings/words.h"

namespace {

struct Step {
  int kind;
  int value;
  bool plus;
  int expected;
};

TEST(RowStepTest, ValueRowsStepAsTheirKindSays) {
  const Step steps[] = {
      // "Power Off in": 0, 5..20, then by 5 up to 60.
      {Kind_OffSeconds, 5, false, 0},
      {Kind_OffSeconds, 0, true, 5},
      {Kind_OffSeconds, 20, true, 25},
      {Kind_OffSeconds, 25, false, 20},
      {Kind_OffSeconds, 60, true, 60},
      {Kind_OffSeconds, 21, false, 16},
      // Days: 0..7, 14, 21, 30, 40 .. 100.
      {Kind_Days, 7, true, 14},
      {Kind_Days, 21, true, 30},
      {Kind_Days, 30, false, 21},
      {Kind_Days, 100, true, 100},
      {Kind_Days, 0, false, 0},
      {Kind_Days, 14, false, 7},
      // Minutes: 0..5, 10, 15, 20, 30 .. 60; a stored 6 steps down to 5.
      {Kind_Minutes, 5, true, 10},
      {Kind_Minutes, 20, true, 30},
      {Kind_Minutes, 20, false, 15},
      {Kind_Minutes, 6, false, 5},
      {Kind_Minutes, 0, false, 0},
      {Kind_Minutes, 60, true, 60},
      {Kind_Minutes, 30, false, 20},
      // Country codes wrap.
      {Kind_CountryCode, 998, true, 1},
      {Kind_CountryCode, 1, false, 998},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(StepRowValue(s.kind, s.value, 0, 0, s.plus, false), s.expected)
        << "kind " << s.kind << " at " << s.value << (s.plus ? " plus" : " minus");
  }
}

TEST(RowStepTest, ChoicesStopAtTheirEndsAndHeldCountryCodesMoveByTen) {
  EXPECT_EQ(StepRowValue(Kind_TextSize, 4, 4, 0, true, false), 4);  // "Largest" stays
  EXPECT_EQ(StepRowValue(Kind_TextSize, 0, 4, 0, false, false), 0);
  EXPECT_EQ(StepRowValue(Kind_Number, 1, 60, 1, false, false), 1);  // the reminder snooze's min
  EXPECT_EQ(StepRowValue(Kind_CountryCode, 5, 998, 1, false, true), 998);
  EXPECT_EQ(StepRowValue(Kind_CountryCode, 990, 998, 1, true, true), 1);
  EXPECT_EQ(StepRowValue(Kind_CountryCode, 40, 998, 1, true, true), 50);
  // The LED row keeps to its bound even when it is 0 (one LED), and comes down from "none".
  EXPECT_EQ(StepRowValue(Kind_Led, 0, 0, 0, true, false), 0);
  EXPECT_EQ(StepRowValue(Kind_Led, 255, 100, 0, false, false), 100);
}

TEST(ValueMapTest, PinDelaysAndSnoozeTimes) {
  const DWORD seconds[] = {0, 60, 300, 900, 3600, 14400, 43200};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(PasswordDelayToSeconds(i), seconds[i]);
    EXPECT_EQ(SecondsToPasswordDelay(seconds[i]), i);
  }
  EXPECT_EQ(PasswordDelayToSeconds(7), 0u);
  EXPECT_EQ(PasswordDelayToSeconds(-1), 0u);
  EXPECT_EQ(SecondsToPasswordDelay(1000), 3);  // shown as "After 15 minutes", saved as 900
  EXPECT_EQ(SecondsToPasswordDelay(59), 0);
  EXPECT_EQ(SecondsToPasswordDelay(100000), 6);
  const int minutes[] = {5, 10, 15, 60};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SnoozeIndexToMinutes(i), minutes[i]);
  EXPECT_EQ(SnoozeIndexToMinutes(7), 5);
}

class PageRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pages = {};
    Pages.pages[Page_Power].rowCount = 20;
    for (int r = 0; r < 20; ++r) Pages.rows[Page_Power][r].kind = Kind_Switch;
  }
  SettingsRow& Power(int oneBased) { return Pages.rows[Page_Power][oneBased - 1]; }
};

TEST_F(PageRulesTest, AvailabilityLooksAtTheMasterAndTheMastersMaster) {
  Power(8) = {{}, Kind_Switch, 1, 0, 0, MasterAlways, 0};  // proximity sensor there
  Power(9) = {{}, Kind_Switch, 1, 0, 0, 8, 0};
  Power(10) = {{}, Kind_Switch, 0, 0, 0, 9, 0};
  EXPECT_FALSE(IsRowDisabledOn(Page_Power, 8));
  Power(9).value = 0;
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 9));  // row 10: its master is off
  Power(9).value = 1;
  Power(8).value = 0;
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 9));  // the master's master is off
  // Without the sensor (and so its switch at its default, off) all three are dimmed; only two
  // levels are looked at, so row 10 follows row 8 by its value.
  Power(8).master = MasterUnavailable;
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 7));
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 8));
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 9));
  Power(8).value = 1;
  EXPECT_FALSE(IsRowDisabledOn(Page_Power, 9));
  // A master outside the page's rows counts as missing; a row outside the table is unavailable.
  Power(10).master = 40;
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 9));
  EXPECT_TRUE(IsRowDisabledOn(Page_Power, 22));
  EXPECT_TRUE(IsRowDisabledOn(16, 0));
}

TEST_F(PageRulesTest, ClampingAfterLoading) {
  Pages.pages[Page_General].rowCount = 3;
  SettingsRow* rows = Pages.rows[Page_General];
  rows[0] = {{}, Kind_Switch, 5, 0, 0, 0, 0};
  rows[1] = {{}, Kind_Snooze, 7, 3, 0, 0, 0};
  rows[2] = {{}, Kind_Number, 0, 60, 1, 0, 0};
  Pages.pages[Page_Feedback].rowCount = 1;
  Pages.rows[Page_Feedback][0] = {{}, Kind_Led, 255, 100, 0, 0, 0};
  ClampRowValues();
  EXPECT_EQ(rows[0].value, 1);
  EXPECT_EQ(rows[1].value, 3);
  EXPECT_EQ(rows[2].value, 1);
  EXPECT_EQ(Pages.rows[Page_Feedback][0].value, 255);  // "no vibration" is kept
}

// ---- stored values

const SettingBinding& Binding(const WCHAR* name) {
  return *FindSettingBinding(*FindSettingValue(name));
}

std::vector<BYTE> TextBytes(const std::u16string& text, bool terminated) {
  std::vector<BYTE> bytes((text.size() + (terminated ? 1 : 0)) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

TEST(StoredValueTest, OnlyTheTableTypeAndSizeAreTaken) {
  Settings = {};
  const BYTE one = 9;
  const BYTE two[2] = {9, 0};
  EXPECT_TRUE(DecodeStoredValue(Binding(u"OffLCD"), REG_BINARY, &one, 1));
  EXPECT_EQ(Settings.OffLCD, 9);
  EXPECT_FALSE(DecodeStoredValue(Binding(u"OffLCD"), REG_BINARY, two, 2));
  EXPECT_FALSE(DecodeStoredValue(Binding(u"OffLCD"), REG_DWORD, two, 1));
  const DWORD code = 44;
  EXPECT_TRUE(DecodeStoredValue(Binding(u"CanonicalPrefix"), REG_DWORD,
                                reinterpret_cast<const BYTE*>(&code), 4));
  EXPECT_EQ(Settings.CanonicalPrefix, 44u);
  EXPECT_FALSE(DecodeStoredValue(Binding(u"CanonicalPrefix"), REG_BINARY,
                                 reinterpret_cast<const BYTE*>(&code), 4));
  const BYTE time[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(DecodeStoredValue(Binding(u"RemindStartTime"), REG_BINARY, time, 8));
  EXPECT_EQ(Settings.RemindStartTime.dwLowDateTime, 0x04030201u);
  EXPECT_FALSE(DecodeStoredValue(Binding(u"RemindEndTime"), REG_BINARY, time, 4));
}

TEST(StoredValueTest, TextsWithOrWithoutTheirZeroUpToTheirLimit) {
  Settings = {};
  auto decode = [](const WCHAR* name, const std::u16string& text, bool terminated) {
    std::vector<BYTE> bytes = TextBytes(text, terminated);
    return DecodeStoredValue(Binding(name), REG_SZ, bytes.data(), DWORD(bytes.size()));
  };
  EXPECT_TRUE(decode(u"TimeFormat", u"HH':'mm", false));
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"HH':'mm");
  EXPECT_TRUE(decode(u"TimeFormat", u"h':'mm tt", true));
  EXPECT_EQ(std::u16string(Settings.TimeFormat), u"h':'mm tt");
  // 19 characters fit every reader; 20 do not and leave the value as it was.
  EXPECT_TRUE(decode(u"TimeFormat", std::u16string(19, u'H'), false));
  EXPECT_FALSE(decode(u"TimeFormat", std::u16string(20, u'H'), false));
  EXPECT_EQ(std::u16string(Settings.TimeFormat), std::u16string(19, u'H'));
  EXPECT_FALSE(decode(u"ClockPath", std::u16string(30, u'c'), true));
  EXPECT_TRUE(decode(u"Wallpaper", std::u16string(259, u'w'), true));
  EXPECT_FALSE(decode(u"Wallpaper", std::u16string(260, u'w'), false));
  // Cut at the first zero; an odd byte at the end is no character.
  std::vector<BYTE> inner = TextBytes(u"ab", true);
  inner.insert(inner.end(), {u'c', 0, 0});
  EXPECT_TRUE(DecodeStoredValue(Binding(u"DateFormat"), REG_SZ, inner.data(), DWORD(inner.size())));
  EXPECT_EQ(std::u16string(Settings.DateFormat), u"ab");
  EXPECT_TRUE(DecodeStoredValue(Binding(u"DateFormat"), REG_SZ, inner.data(), 0));
  EXPECT_EQ(std::u16string(Settings.DateFormat), u"");
  EXPECT_FALSE(DecodeStoredValue(Binding(u"DateFormat"), REG_BINARY, inner.data(), 4));
}

TEST(StoredValueTest, EverySavedValueHasItsVariable) {
  int saved = 0, bytes = 0, dwords = 0, texts = 0, times = 0, backedUp = 0;
  for (const SettingValue& entry : SettingsStoreValues) {
    if (!(entry.flags & (SettingSaved | SettingBrowserPath))) continue;
    ++backedUp;
    const SettingBinding* binding = FindSettingBinding(entry);
    ASSERT_NE(binding, nullptr) << std::string(entry.name, entry.name + 3);
    if (entry.type == REG_SZ) {
      EXPECT_GT(binding->chars, entry.max);
    }
    if (!(entry.flags & SettingSaved)) continue;
    ++saved;
    bytes += entry.size == 1;
    dwords += entry.type == REG_DWORD;
    texts += entry.type == REG_SZ;
    times += entry.size == 8;
  }
  // 111 one-byte values, 5 DWORDs, 7 texts and 2 times; the backup adds the 6 paths.
  EXPECT_EQ(bytes, 111);
  EXPECT_EQ(dwords, 5);
  EXPECT_EQ(texts, 7);
  EXPECT_EQ(times, 2);
  EXPECT_EQ(saved, 125);
  EXPECT_EQ(backedUp, 131);
}

// ---- times

TEST(SleepTimerTextTest, HoursMinutesAndSeconds) {
  wcscpy_s(Words.s_In, 10, u"in");
  wcscpy_s(Words.s_Hour, 10, u"hour");
  wcscpy_s(Words.s_Hours, 10, u"hours");
  wcscpy_s(Words.s_Min, 10, u"min");
  wcscpy_s(Words.s_Mins, 10, u"mins");
  const int64_t second = 10'000'000, minute = 60 * second, hour = 60 * minute;
  struct Case {
    int64_t remaining;
    std::u16string text;
  } cases[] = {
      {hour + 5 * minute, u"in 1 hour 5 mins"},
      {2 * hour, u"in 2 hours"},
      {2 * hour + minute + 30 * second, u"in 2 hours 1 min"},
      {42 * second, u"in 42 s"},
      {minute, u"in 1 min"},
      {17 * minute + 59 * second, u"in 17 mins"},
      {0, u""},
      {-5 * second, u""},
  };
  for (const Case& c : cases) {
    WCHAR text[64];
    FormatSleepTimerText(c.remaining, text, 64);
    EXPECT_EQ(std::u16string(text), c.text);
  }
}

TEST(MotionRulesTest, TheBounceStepShrinksWithTheDistance) {
  // At shift 0: a quarter beyond 40, then 20, then 10, then the rest.
  EXPECT_EQ(BounceStep(200), 50);
  EXPECT_EQ(BounceStep(41), 10);
  EXPECT_EQ(BounceStep(40), 20);
  EXPECT_EQ(BounceStep(21), 20);
  EXPECT_EQ(BounceStep(20), 10);
  EXPECT_EQ(BounceStep(11), 10);
  EXPECT_EQ(BounceStep(10), 10);
  EXPECT_EQ(BounceStep(3), 3);
}

}  // namespace
