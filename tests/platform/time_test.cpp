/*
 * Checks the time, date and system calls of the platform layer against fixed calendar values.
 * Small helpers build a SYSTEMTIME, join or split the halves of a FILETIME, and turn a formatting
 * call into a string, so that most tests are tables of input and expected result. Conversions are
 * run in both directions, and refusals are checked by return value and often by the last error
 * code. Tests that read the current time first publish a device clock through a fixture, because
 * ticks, system time and local time come from that clock and not from the host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/kernel/device_clock.h"
#include "platform/kernel/system_info.h"
#include "platform/kernel/time.h"

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD ms = 0) {
  // Zeroing the struct leaves wDayOfWeek at 0, whatever the date. Tests that expect another
  // weekday therefore show that it was computed from the date and not copied from the input.
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

uint64_t Ticks(const FILETIME& ft) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 0x100000000.
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The low half comes first in FILETIME, and the narrowing cast keeps just the lower 32 bits for
// it.
FILETIME FromTicks(uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

std::u16string TimeText(DWORD flags, const SYSTEMTIME& t, const WCHAR* picture) {
  WCHAR out[64];
  int n = GetTimeFormat(LOCALE_SYSTEM_DEFAULT, flags, &t, picture, out, 64);
  // A return of 0 means failure, and the buffer is then not read. The marker text lets tables list
  // refusals beside ordinary results.
  return n ? std::u16string(out) : u"<error>";
}

std::u16string DateText(DWORD flags, const SYSTEMTIME& t, const WCHAR* picture) {
  WCHAR out[64];
  int n = GetDateFormat(LOCALE_SYSTEM_DEFAULT, flags, &t, picture, out, 64);
  return n ? std::u16string(out) : u"<error>";
}

TEST(FileTimes, ConvertBothWays) {
  struct Case {
    SYSTEMTIME time;
    uint64_t ticks;
    WORD day_of_week;
  };
  // Ticks are 100 ns units since the start of 1601, so that date gives 0. A 0 in a later row means
  // that the tick count is not compared and the row is checked by its round trip and weekday. The
  // last row lies just under the 2^63 tick limit.
  const Case cases[] = {
      {Time(1601, 1, 1), 0, 1},
      {Time(1970, 1, 1), 116444736000000000ull, 4},
      {Time(2026, 12, 24, 7, 59, 50, 123), 134425727901230000ull, 4},
      {Time(2024, 2, 29, 23, 59, 59, 999), 0, 4},
      {Time(30827, 12, 31, 23, 59, 59, 999), 0, 5},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.time.wYear;
    // The year test keeps the 1601 row in the comparison, where 0 is the real expected value.
    if (c.ticks || c.time.wYear == 1601) {
      EXPECT_EQ(Ticks(ft), c.ticks);
    }
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week) << c.time.wYear;
  }
}

TEST(FileTimes, RefuseInvalidFields) {
  FILETIME ft;
  // Each row breaks one rule: 29 February in a common year, month 13, 31 April, day 0, a year
  // before 1601, then hour, minute, second and millisecond one past their largest value.
  for (const SYSTEMTIME& t :
       {Time(2026, 2, 29), Time(2026, 13, 1), Time(2026, 4, 31), Time(2026, 1, 0),
        Time(1600, 12, 31), Time(2026, 1, 1, 24), Time(2026, 1, 1, 0, 60),
        Time(2026, 1, 1, 0, 0, 60), Time(2026, 1, 1, 0, 0, 0, 1000)}) {
    // Clearing the code on each pass keeps the error left by the previous row from satisfying the
    // check below.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME out;
  // With the top bit set the count would be negative as a signed 64-bit number, and the conversion
  // refuses it.
  FILETIME too_large = FromTicks(0x8000000000000000ull);
  EXPECT_FALSE(FileTimeToSystemTime(&too_large, &out));
}

TEST(FileTimes, Compare) {
  // The low half of a is 5 and that of b is 0, so a comparison that looked at the low halves first
  // would get the order backwards.
  FILETIME a = FromTicks(5);
  FILETIME b = FromTicks(0x100000000ull);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(VariantTimes, ConvertBothWays) {
  struct Case {
    SYSTEMTIME time;
    double variant;
  };
  // A variant time counts days from 30 December 1899, with the time of day as the fraction. Below
  // zero the fraction still counts forward within the day: -1.25 is day -1, 29 December, plus 0.25
  // of a day, 06:00.
  const Case cases[] = {
      {Time(1899, 12, 30), 0.0},         {Time(1900, 1, 1), 2.0},
      {Time(2026, 12, 24, 12), 46380.5}, {Time(2026, 12, 24, 6), 46380.25},
      {Time(1899, 12, 29, 6), -1.25},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t = c.time;
    // No row expects 99, so a call that succeeds without writing its result would fail the
    // comparison.
    double v = 99;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &v));
    EXPECT_DOUBLE_EQ(v, c.variant);
    SYSTEMTIME back;
    ASSERT_TRUE(VariantTimeToSystemTime(c.variant, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
  }
  SYSTEMTIME t;
  // The value is 0.0000001 day, about 9 ms, short of midnight. Rounding carries into the date,
  // giving Friday the 25th at 00:00.
  ASSERT_TRUE(VariantTimeToSystemTime(46380.9999999, &t));  // rounds to whole seconds
  EXPECT_EQ(t.wDay, 25);
  EXPECT_EQ(t.wHour, 0);
  EXPECT_EQ(t.wDayOfWeek, 5);
  SYSTEMTIME with_ms = Time(2026, 12, 24, 0, 0, 1, 999);
  double v;
  ASSERT_TRUE(SystemTimeToVariantTime(&with_ms, &v));
  EXPECT_DOUBLE_EQ(v, 46380 + 1 / 86400.0);  // milliseconds are dropped
  // Three million days lead past the year 9999, and -700000 days lead to before the year 1. Both
  // are out of range.
  EXPECT_FALSE(VariantTimeToSystemTime(3e6, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(-7e5, &t));
}

TEST(TimePictures, FormatsOfTheClockAndAppointments) {
  const SYSTEMTIME morning = Time(2026, 12, 24, 9, 5, 3);
  const SYSTEMTIME evening = Time(2026, 12, 24, 21, 5, 3);
  const SYSTEMTIME midnight = Time(2026, 12, 24, 0, 7, 8);
  struct Case {
    SYSTEMTIME time;
    DWORD flags;
    const WCHAR* picture;
    std::u16string expected;
  };
  // Hour 21 is 9 in the h forms and hour 0 is 12. A run of three h letters acts like two, and a
  // doubled quote inside quoted text yields one apostrophe. Flags also edit an explicit picture:
  // without seconds, "Hmmss" gives 2105, and dropping the marker from "tt h:mm" removes the space
  // after it too. Forcing 24 hours does not remove the marker.
  const Case cases[] = {
      {morning, 0, u"H':'mm", u"9:05"},
      {evening, 0, u"H':'mm", u"21:05"},
      {morning, 0, u"HH':'mm", u"09:05"},
      {evening, 0, u"hh':'mm", u"09:05"},
      {morning, 0, u"Hmmss", u"90503"},
      {evening, 0, u"h':'mmt", u"9:05P"},
      {morning, 0, u"h':'mmtt", u"9:05AM"},
      {evening, 0, u"h':'mm tt", u"9:05 PM"},
      {evening, 0, u"h':'mm':'ss tt", u"9:05:03 PM"},
      {midnight, 0, u"h:mm tt", u"12:07 AM"},
      {midnight, 0, u"HH:mm:ss", u"00:07:08"},
      {morning, 0, u"hhh 'o''clock'", u"09 o'clock"},
      {morning, 0, u"'h'h", u"h9"},
      {morning, 0, nullptr, u"9:05:03 AM"},
      {evening, TIME_NOSECONDS | TIME_NOTIMEMARKER, nullptr, u"9:05"},
      {evening, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS, nullptr, u"21:05 PM"},
      {evening, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS | TIME_NOTIMEMARKER, nullptr, u"21:05"},
      {evening, TIME_NOMINUTESORSECONDS, nullptr, u"9 PM"},
      {evening, TIME_NOSECONDS, u"h':'mm':'ss tt", u"9:05 PM"},
      {evening, TIME_NOSECONDS, u"Hmmss", u"2105"},
      {evening, TIME_NOTIMEMARKER, u"tt h:mm", u"9:05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeText(c.flags, c.time, c.picture), c.expected)
        << (c.picture ? std::u16string(c.picture).size() : 0) << " flags " << c.flags;
}

TEST(DatePictures, FormatsOfTheDateLineAndAppointments) {
  const SYSTEMTIME christmas_eve = Time(2026, 12, 24);  // a Thursday
  SYSTEMTIME march = Time(2026, 3, 5);
  march.wDayOfWeek = 6;  // wrong on purpose: the day of week is computed
  struct Case {
    SYSTEMTIME time;
    DWORD flags;
    const WCHAR* picture;
    std::u16string expected;
  };
  // A single y drops the leading zero, so 2005 gives 5. The short and long date flags choose a
  // default picture, so they are refused together with an explicit picture or with each other. A
  // date such as 30 February is refused even if the picture shows just the day.
  const Case cases[] = {
      {christmas_eve, 0, u"dddd', 'd MMMM", u"Thursday, 24 December"},
      {christmas_eve, 0, u"dddd', 'MMMM d", u"Thursday, December 24"},
      {christmas_eve, 0, u"d MMMM', 'dddd", u"24 December, Thursday"},
      {christmas_eve, 0, u"ddd', 'd' 'MMM", u"Thu, 24 Dec"},
      {christmas_eve, 0, u"d'/'M", u"24/12"},
      {christmas_eve, 0, u"yyyyMMdd", u"20261224"},
      {christmas_eve, 0, u"ddd", u"Thu"},
      {march, 0, u"dd/MM/yy", u"05/03/26"},
      {march, 0, u"dddd d.M.y", u"Thursday 5.3.26"},
      {Time(2005, 1, 2), 0, u"y", u"5"},
      {Time(2005, 1, 2), 0, u"gg yyyy 'week'", u"A.D. 2005 week"},
      {christmas_eve, DATE_SHORTDATE, nullptr, u"12/24/2026"},
      {christmas_eve, DATE_LONGDATE, nullptr, u"Thursday, December 24, 2026"},
      {christmas_eve, 0, nullptr, u"12/24/2026"},
      {christmas_eve, DATE_SHORTDATE, u"d", u"<error>"},
      {christmas_eve, DATE_SHORTDATE | DATE_LONGDATE, nullptr, u"<error>"},
      {Time(2026, 2, 30), 0, u"d", u"<error>"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.flags, c.time, c.picture), c.expected);
}

TEST(Pictures, BufferSizes) {
  const SYSTEMTIME t = Time(2026, 12, 24, 9, 5, 3);
  // A size of 0 asks for the length needed, which includes the terminating zero: five characters
  // of "09:05" plus one make 6.
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, u"HH':'mm", nullptr, 0), 6);
  WCHAR out[6];
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, u"HH':'mm", out, 6), 6);
  EXPECT_EQ(std::u16string(out), u"09:05");
  SetLastError(0);
  // One unit too few fails outright, with no shortened text reported as success.
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, u"HH':'mm", out, 5), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, u"dddd", nullptr, 0), 9);
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, u"dddd", out, 6), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

  SYSTEMTIME bad = t;
  // The hour is validated before the default picture is used, and the error differs from the one
  // for an unknown flag below.
  bad.wHour = 24;
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &bad, nullptr, out, 6), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0x100, &t, nullptr, out, 6), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

// A device clock that stands still (stepped), with a time zone one hour east of UTC.
class DeviceTime : public ::testing::Test {
 protected:
  static constexpr int64_t kWallMs = 1798099190000;  // 2026-12-24 07:59:50 UTC

  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from sharing a
    // clock file.
    path_ = (std::filesystem::temp_directory_path() / ("varnel-clock-" + std::to_string(getpid())))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // A second call within a test publishes a new uptime and bias with the same wall time. A failed
  // assertion here leaves this helper, not the calling test.
  void Boot(uint64_t uptime_ms, int32_t bias_min) {
    ASSERT_TRUE(device_clock::Publish(path_, uptime_ms, kWallMs, 1000, true, bias_min));
  }

  std::string path_;
};

TEST_F(DeviceTime, TickCountIsDeviceUptimeAndWraps) {
  Boot(59000, 0);
  EXPECT_EQ(GetTickCount(), 59000u);
  ASSERT_TRUE(device_clock::Advance(1000));
  EXPECT_EQ(GetTickCount(), 60000u);
  // The tick count holds 32 bits, so an uptime of 2^32 + 5 ms reads as 5.
  Boot((uint64_t(1) << 32) + 5, 0);
  EXPECT_EQ(GetTickCount(), 5u);
}

TEST_F(DeviceTime, LocalTimeFollowsTheBias) {
  Boot(1000, -60);  // UTC = local + bias
  SYSTEMTIME utc;
  SYSTEMTIME local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wYear, 2026);
  EXPECT_EQ(utc.wMonth, 12);
  EXPECT_EQ(utc.wDay, 24);
  EXPECT_EQ(utc.wDayOfWeek, 4);
  EXPECT_EQ(utc.wHour, 7);
  EXPECT_EQ(utc.wMinute, 59);
  EXPECT_EQ(utc.wSecond, 50);
  EXPECT_EQ(local.wHour, 8);
  EXPECT_EQ(local.wMinute, 59);

  FILETIME utc_ft;
  FILETIME local_ft;
  FILETIME back;
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &utc_ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc_ft, &local_ft));
  // One hour is 3600 seconds of 10,000,000 ticks each. The unsigned difference relies on local
  // time being ahead of UTC here.
  EXPECT_EQ(Ticks(local_ft) - Ticks(utc_ft), 3600ull * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local_ft, &back));
  EXPECT_EQ(Ticks(back), Ticks(utc_ft));

  Boot(1000, 60);  // west of UTC: the first moments of 1601 have no local time
  // Taking 60 minutes from tick 0 would give a negative count, so the conversion has to fail.
  FILETIME start = FromTicks(0);
  EXPECT_FALSE(FileTimeToLocalFileTime(&start, &local_ft));

  WCHAR text[16];
  ASSERT_GT(GetTimeFormat(LOCALE_SYSTEM_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS, nullptr,
                          u"HH':'mm", text, 16),
            0);
  // The second boot is still in force: 07:59 UTC minus a bias of 60 minutes is 06:59.
  EXPECT_EQ(std::u16string(text), u"06:59");  // a null time is the current local time
}

TEST(SystemInfo, PhoneFigures) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(status.dwAvailPhys, 0u);
  EXPECT_LT(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);

  OSVERSIONINFO version{};
  // The caller states the size of its struct before the call. The value 4 further down is too
  // small to hold the result and is refused.
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionEx(&version));
  EXPECT_EQ(version.dwMajorVersion, 5u);
  EXPECT_EQ(version.dwMinorVersion, 2u);
  EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_CE);
  version.dwOSVersionInfoSize = 4;
  EXPECT_FALSE(GetVersionEx(&version));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
