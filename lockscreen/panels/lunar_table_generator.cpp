// lunar_table_generator OUTPUT: writes the lock screen's table of Chinese-calendar years 1901-2099
// as C++ (one word a year, see lunar_date.h), taken from ICU's Chinese calendar. A build tool: the
// lock screen includes the table it writes and links no ICU.
//
// Each civil day from 1901 on is given to ICU at noon UTC; the day on which ICU's month turns 1
// (not leap) is the year's new year, and the first days of the months that follow give their
// lengths and the leap month's place.
#include <unicode/ucal.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFirstYear = 1901, kLastYear = 2099;
constexpr int64_t kMsPerDay = 86400000;

struct CivilDate {
  int year, month, day;
};

// Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  return {int(yoe + era * 400 + (month <= 2)), month, day};
}

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct MonthStart {
  int64_t day;  // days since 1970
  int month;    // 1..12
  bool leap;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lunar_table_generator OUTPUT\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* chinese = ucal_open(u"UTC", -1, "en_US@calendar=chinese", UCAL_DEFAULT, &status);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "lunar_table_generator: ICU has no Chinese calendar (%s)\n",
                 u_errorName(status));
    return 1;
  }
  // Every first day of a month from the new year of 1901 to past the new year of 2100.
  std::vector<MonthStart> starts;
  for (int64_t day = DaysFromCivil(kFirstYear, 1, 1); day <= DaysFromCivil(kLastYear + 1, 3, 1);
       ++day) {
    ucal_setMillis(chinese, UDate(day * kMsPerDay + kMsPerDay / 2), &status);
    if (ucal_get(chinese, UCAL_DATE, &status) != 1) continue;
    starts.push_back({day, ucal_get(chinese, UCAL_MONTH, &status) + 1,
                      ucal_get(chinese, UCAL_IS_LEAP_MONTH, &status) != 0});
  }
  ucal_close(chinese);
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "lunar_table_generator: %s\n", u_errorName(status));
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out,
               "// Written by lunar_table_generator from ICU's Chinese calendar; do not edit.\n");
  std::fprintf(out, "constexpr uint32_t kLunarYearWords[%d] = {\n", kLastYear - kFirstYear + 1);
  int written = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (starts[i].month != 1 || starts[i].leap) continue;
    const CivilDate newYear = CivilFromDays(starts[i].day);
    if (newYear.year < kFirstYear || newYear.year > kLastYear) continue;
    uint32_t word = uint32_t(newYear.day) | uint32_t(newYear.month) << 5;
    int n = 0;
    for (size_t j = i; j + 1 < starts.size(); ++j) {
      if (j > i && starts[j].month == 1 && !starts[j].leap) break;
      ++n;
      if (starts[j + 1].day - starts[j].day == 30) word |= 1u << (6 + n);
      if (starts[j].leap) word |= uint32_t(starts[j].month) << 20;
    }
    std::fprintf(out, "    0x%08X,  // %d: new year %d-%02d-%02d, %d months\n", word, newYear.year,
                 newYear.year, newYear.month, newYear.day, n);
    ++written;
  }
  std::fprintf(out, "};\n");
  std::fclose(out);
  if (written != kLastYear - kFirstYear + 1) {
    std::fprintf(stderr, "lunar_table_generator: %d years found\n", written);
    return 1;
  }
  return 0;
}
