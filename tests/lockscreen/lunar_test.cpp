// The lunar date against ICU's Chinese calendar, day by day from 1902 to 2099, and its text.
#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lockscreen/panels/lunar_date.h"

namespace {

// Checks the solar to lunar conversion against ICU for each day of 1902 to 2099, against fixed
// dates with their text, and at the bits of the year words behind it. The big sweep walks the
// Gregorian calendar with its own month lengths and day numbers, so it shares no date arithmetic
// with the functions it tests. Text turns a LunarDate into a string for comparison. The remaining
// tests cover the day of the year and a buffer too short for the text.
constexpr int64_t kMsPerDay = 86400000;
// ICU counts Chinese years from 2637 BCE; the year that begins in Gregorian year y is y + 2637.
constexpr int kIcuYearOffset = 2637;

// Days since 1970-01-01. The year is counted from March, which puts the leap day last, so January
// and February belong to the year before. 1970-01-01 becomes day 306 of year 1969: 4 * 146097 +
// 369 * 365 + 92 - 3 + 306 = 719468, less 719468 is 0.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table unchecked.
int MonthDays(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::u16string Text(const LunarDate& date) {
  WCHAR text[kLunarTextChars];
  LunarDate::Format(date, text, kLunarTextChars);
  return text;
}

TEST(LunarDate, EveryDayFrom1902To2099IsIcusChineseDate) {
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* icu = ucal_open(u"UTC", -1, "en_US@calendar=chinese", UCAL_DEFAULT, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::vector<std::string> differences;
  int days = 0;
  for (int y = 1902; y <= 2099; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= MonthDays(y, m); ++d, ++days) {
        // Noon UTC, so that the instant lies well inside the day and not on its edge.
        ucal_setMillis(icu, double(DaysFromCivil(y, m, d) * kMsPerDay + kMsPerDay / 2), &status);
        const int year = ucal_get(icu, UCAL_EXTENDED_YEAR, &status) - kIcuYearOffset;
        const int month = ucal_get(icu, UCAL_MONTH, &status) + 1;
        const bool leap = ucal_get(icu, UCAL_IS_LEAP_MONTH, &status) != 0;
        const int day = ucal_get(icu, UCAL_DATE, &status);
        const LunarDate ours = SolarToLunar(y, m, d);
        if (ours.year == year && ours.month == month && bool(ours.isLeapMonth) == leap &&
            ours.day == day)
          continue;
        char line[160];
        std::snprintf(line, sizeof line,
                      "%04d-%02d-%02d: ICU %d/%s%d/%d, the table's rule %d/%s%d/%d", y, m, d, year,
                      leap ? "leap " : "", month, day, ours.year, ours.isLeapMonth ? "leap " : "",
                      ours.month, ours.day);
        differences.push_back(line);
      }
    }
  }
  // Closed before the check, because a failing ASSERT returns from the test. ICU calls do nothing
  // once status holds an error, so this one check covers the whole loop.
  ucal_close(icu);
  ASSERT_TRUE(U_SUCCESS(status));
  // 198 years of 365 days and 49 leap days, 1904 to 2096 with 2000 among them: 72270 + 49.
  EXPECT_EQ(days, 72319);
  std::string list;
  for (const std::string& line : differences) list += line + "\n";
  EXPECT_TRUE(differences.empty()) << differences.size() << " days differ:\n" << list;
}

TEST(LunarDate, TheDatesOfTheRules) {
  struct Case {
    int y, m, d;
    LunarDate lunar;
    const char16_t* text;
  };
  const Case cases[] = {
      {2023, 1, 21, {2022, 12, 30, 0}, u"二零二二年腊月三十"},
      {2023, 1, 22, {2023, 1, 1, 0}, u"二零二三年正月初一"},
      {2010, 2, 14, {2010, 1, 1, 0}, u"二零一零年正月初一"},
      {2020, 5, 23, {2020, 4, 1, 1}, u"二零二零年閏四月初一"},  // the leap month after month 4
      {2023, 3, 22, {2023, 2, 1, 1}, u"二零二三年閏二月初一"},
      {1902,
       1,
       1,
       {1901, 11, 22, 0},
       u"一九零一年十一月廿二"},  // before the new year: the year before's word
      {2099, 12, 31, {2099, 11, 20, 0}, u"二零九九年十一月二十"},
      // Outside 1902..2099 nothing is converted: the year's digits alone.
      {1901, 12, 31, {1901, 0, 0, 0}, u"一九零一"},
      {2100, 1, 1, {2100, 0, 0, 0}, u"二一零零"},
  };
  for (const Case& c : cases) {
    const LunarDate got = SolarToLunar(c.y, c.m, c.d);
    EXPECT_EQ(got.year, c.lunar.year) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(got.month, c.lunar.month) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(got.day, c.lunar.day) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(got.isLeapMonth, c.lunar.isLeapMonth) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(Text(got), c.text) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(LunarDate, TheTableHoldsTheYearsAsTheCalendarHasThem) {
  // New year on 5 February, no leap month; 24 January with a leap month after month 4; 22 January
  // with one after month 2.
  const struct {
    int year, day, month, leap;
  } years[] = {{2000, 5, 2, 0}, {2001, 24, 1, 4}, {2023, 22, 1, 2}};
  for (const auto& y : years) {
    // The word packs the new year's day in bits 0 to 4, its month in bits 5 and 6 and the leap
    // month, 0 for none, in bits 20 to 23. For 2001 the low seven bits are 1 << 5 | 24 = 56.
    const uint32_t word = LunarYearWord(y.year);
    EXPECT_EQ(int(word & 31), y.day) << y.year;
    EXPECT_EQ(int(word >> 5 & 3), y.month) << y.year;
    EXPECT_EQ(int(word >> 20 & 15), y.leap) << y.year;
    EXPECT_EQ(word >> 24, 0u) << y.year;
  }
  EXPECT_EQ(LunarYearWord(1900), 0u);
  EXPECT_EQ(LunarYearWord(2100), 0u);
}

TEST(LunarDate, DayOfYearFollowsTheLeapRule) {
  EXPECT_EQ(DayOfYear(2023, 1, 1), 1);
  EXPECT_EQ(DayOfYear(2023, 3, 1), 60);
  EXPECT_EQ(DayOfYear(2024, 3, 1), 61);
  EXPECT_EQ(DayOfYear(2000, 12, 31), 366);
  EXPECT_EQ(DayOfYear(1900, 3, 1), 60) << "divisible by 100, not by 400";
  EXPECT_EQ(DayOfYear(2023, 13, 1), 0) << "no such month";
}

TEST(LunarDate, AShortBufferIsCutAndEnded) {
  // Room for three characters and the ending null.
  WCHAR text[4];
  LunarDate::Format(SolarToLunar(2023, 1, 22), text, 4);
  EXPECT_EQ(std::u16string(text), u"二零二");
  EXPECT_EQ(std::u16string(LunarDate::ToString(SolarToLunar(2023, 1, 22))), u"二零二三年正月初一");
}

}  // namespace
