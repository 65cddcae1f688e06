/*
 * Converts a civil date to the Chinese lunar calendar from one packed word a year, and writes the
 * result in Chinese characters. SolarToLunar counts the days from the lunar new year, going back
 * to the previous year's word for dates before it, then takes off month lengths until the rest
 * fits in one month. Format and ToString work on that result, in which month 0 stands for a date
 * that was not converted.
 */
#include "lockscreen/panels/lunar_date.h"

#include <cwchar>

namespace {

#include "lockscreen/lunar_table.inc"

constexpr int kLeapYearDays[12] = {1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336};
constexpr int kYearDays[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

constexpr LPCWSTR kDigits[10] = {u"零", u"一", u"二", u"三", u"四",
                                 u"五", u"六", u"七", u"八", u"九"};
constexpr LPCWSTR kMonths[12] = {u"正", u"二", u"三", u"四", u"五",   u"六",
                                 u"七", u"八", u"九", u"十", u"十一", u"腊"};
constexpr LPCWSTR kDays[30] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
constexpr LPCWSTR kYearWord = u"年", kMonthWord = u"月", kLeapMark = u"閏";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(uint32_t word, int month) { return (word >> (6 + month)) & 1 ? 30 : 29; }

// The new year's day of the year, by the leap rule of `ruleYear`.
int NewYearDay(uint32_t word, int ruleYear) {
  return DayOfYear(ruleYear, int(word >> 5 & 3), int(word & 31));
}

// Appends as much of the piece as fits. The count given to wcsncat leaves out the terminator it
// adds, hence the extra 1; a full buffer stays as it is.
void Append(LPWSTR buffer, size_t chars, LPCWSTR piece) {
  const size_t used = wcslen(buffer);
  if (used + 1 >= chars) return;
  wcsncat(buffer, piece, chars - used - 1);
}

}  // namespace

uint32_t LunarYearWord(int year) {
  if (year < kLunarFirstYear || year > kLunarLastYear) return 0;
  return kLunarYearWords[year - kLunarFirstYear];
}

int DayOfYear(int year, int month, int day) {
  if (month < 1 || month > 12) return 0;
  return day + (IsLeapYear(year) ? kLeapYearDays : kYearDays)[month - 1] - 1;
}

LunarDate SolarToLunar(int year, int month, int day) {
  LunarDate date = {year, 0, 0, 0};
  // 1901 is refused although the table has it, because its dates before the new year would need
  // the word of 1900.
  if (year < kLunarFirstYear + 1 || year > kLunarLastYear) return date;
  const int d = DayOfYear(year, month, day);
  uint32_t word = LunarYearWord(year);
  int k = d - NewYearDay(word, year) + 1;
  if (k < 1) {
    date.year = year - 1;
    word = LunarYearWord(year - 1);
    const int previousYearDays = IsLeapYear(year - 1) ? 366 : 365;
    // For 24 January, with the previous new year on 5 February (day 36) of a common year: 365 + 24
    // - 36 + 1 = 354, the 354th day of that lunar year.
    k = previousYearDays + d - NewYearDay(word, year) + 1;
  }
  int m = 1;
  while (m <= 13 && k > MonthLength(word, m)) {
    k -= MonthLength(word, m);
    ++m;
  }
  // Until here m counts slots, and those after the month named by `leap` are one too high: with
  // leap 4, slot 5 becomes leap month 4 and slot 6 becomes month 5.
  const int leap = int(word >> 20 & 15);
  if (leap != 0 && leap < m) {
    --m;
    date.isLeapMonth = m == leap;
  }
  // A damaged word could run the months past the year: such a date is not converted.
  if (m < 1 || m > 12 || k < 1 || k > 30) return {year, 0, 0, 0};
  date.month = m;
  date.day = k;
  return date;
}

void LunarDate::Format(const LunarDate& date, LPWSTR buffer, size_t chars) {
  if (chars == 0) return;
  buffer[0] = 0;
  const unsigned year = unsigned(date.year);
  for (unsigned unit = 1000; unit >= 1; unit /= 10)
    Append(buffer, chars, kDigits[year / unit % 10]);
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 30) return;
  Append(buffer, chars, kYearWord);
  if (date.isLeapMonth) Append(buffer, chars, kLeapMark);
  Append(buffer, chars, kMonths[date.month - 1]);
  Append(buffer, chars, kMonthWord);
  Append(buffer, chars, kDays[date.day - 1]);
}

LPCWSTR LunarDate::ToString(const LunarDate& date) {
  // Each call overwrites the text of the one before, so a caller that needs it longer must copy
  // it.
  static WCHAR text[kLunarTextChars];
  Format(date, text, kLunarTextChars);
  return text;
}
