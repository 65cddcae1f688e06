// The Chinese lunar date of a civil date, 1902 to 2099, and its text in Chinese characters.
//
// The table of years holds one word a year from 1901 (written by the build from ICU's Chinese
// calendar): bits 0-4 the day and bits 5-6 the month (1 or 2) of the new year, bits 7-19 the
// lengths of lunar months 1 to 13 in order (bit 6 + n set: month n has 30 days, else 29), bits
// 20-23 the month a leap month follows (0: none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr int kLunarFirstYear = 1901, kLunarLastYear = 2099;
constexpr int kLunarTextChars = 20;

struct LunarDate {
  int year;
  int month;  // 1..12; 0: the date was not converted
  int day;    // 1..30
  BYTE isLeapMonth;

  // The year digit by digit, then the month and day; an unconverted date gives the year's digits
  // alone.
  static void Format(const LunarDate& date, LPWSTR buffer, size_t chars);
  // Format into one static buffer.
  static LPCWSTR ToString(const LunarDate& date);
};

LunarDate SolarToLunar(int year, int month, int day);
// The 1-based day of the year.
int DayOfYear(int year, int month, int day);
// The table's word of a year from 1901 to 2099.
uint32_t LunarYearWord(int year);
