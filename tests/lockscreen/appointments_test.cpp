// The appointments panel on the 240 x 320 device: entries of the service's appointment cache
// written here, worded by when they are, and the panel collapsed and expanded.
#include <gtest/gtest.h>

#include <string>

#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/program/settings.h"
#include "platform/base/utf.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

// Writes entries into the registry cache of appointments and checks the texts, flags and panel
// layout that the lock screen code makes of them. SetUp saves the global Settings, fixes the day
// boundaries in days_ and empties the cache, so a test sees just the entries it writes. The text
// tests go from Write to Time and then Subject, in that order, because Time refills flags_ and
// Subject reads them. The layout test calls GetAP and LayoutTopBar before it hit-tests the panel.
constexpr WCHAR kCache[] = u"Software\\Tolvane\\Varnel\\Appointments";

struct CacheEntry {
  // The end is exclusive: the all-day entry {1, 4} runs from tomorrow through day 3. A fraction is
  // the time of day, so 1 + 9 * kHour is 9:00 tomorrow.
  double start, end;  // days from today 00:00
  bool allDay = false;
  LPCWSTR subject = u"Meeting";
  LPCWSTR location = nullptr;
  // 0 is written to the cache and still counts as recurring, but puts no number behind the
  // subject.
  int occurred = -1;  // -1: not recurring
};

class AppointmentsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    saved_ = Settings;
    days_ = AppointmentDaysNow();
    ClearCache();
    Settings.ShowAppointment = 3;
    Settings.AlignAppointment = 1;
    Settings.TopCurtain = 0;
    Settings.AppointmentDateFormat[0] = 0;
    wcscpy_s(Settings.AppointmentTimeFormat, 20, u"h':'mmtt");
  }
  void TearDown() override {
    ClearCache();
    Settings = saved_;
    // Comes last, so that the panel's global state is read again from the emptied cache and the
    // restored settings.
    GetAP();
  }
  static void ClearCache() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", 0, 0, &key) != ERROR_SUCCESS)
      return;
    RegDeleteKey(key, u"Appointments");
    RegCloseKey(key);
  }
  // Adds the offset to today's midnight, a variant date counted in days, and stores the result as
  // an 8-byte FILETIME. The size matters: a StartTime of 3 bytes makes the entry count as missing.
  void WriteTime(LPCWSTR key, LPCWSTR name, double day) {
    SYSTEMTIME st{};
    VariantTimeToSystemTime(days_.Today + day, &st);
    FILETIME time{};
    SystemTimeToFileTime(&st, &time);
    SetBinary(HKEY_CURRENT_USER, key, name, &time, sizeof(time));
  }
  // Location and OccurredTimes are written only when given, so a second Write to the same n would
  // keep the old ones.
  void Write(int n, const CacheEntry& e) {
    WCHAR key[MAX_PATH];
    _snwprintf(key, MAX_PATH, u"%s\\%d", kCache, n);
    WriteTime(key, u"StartTime", e.start);
    WriteTime(key, u"EndTime", e.end);
    const BYTE allDay = e.allDay;
    SetBinary(HKEY_CURRENT_USER, key, u"AllDayEvent", &allDay, 1);
    SetText(HKEY_CURRENT_USER, key, u"Subject", e.subject);
    if (e.location) SetText(HKEY_CURRENT_USER, key, u"Location", e.location);
    if (e.occurred >= 0) SetDword(HKEY_CURRENT_USER, key, u"OccurredTimes", DWORD(e.occurred));
  }
  // Clears flags_ first, so they describe entry n alone. "(none)" means the entry was refused,
  // while an empty text is a valid answer, as for an all-day entry today.
  std::u16string Time(int n, bool prompt = false) {
    WCHAR text[300];
    flags_ = {};
    return FormatAppointmentTime(n, days_, prompt, flags_, text, 300) ? text : u"(none)";
  }
  std::u16string Subject(int n) {
    WCHAR text[300];
    return FormatAppointmentSubject(n, flags_.Tomorrow, flags_, text, 300) ? text : u"(none)";
  }
  std::u16string Date(double day) {
    SYSTEMTIME st{};
    VariantTimeToSystemTime(days_.Today + day, &st);
    WCHAR text[50];
    FormatAppointmentDate(st, text);
    return text;
  }
  LockSettings saved_;
  AppointmentDays days_;
  AppointmentFlags flags_;
};

constexpr double kHour = 1.0 / 24;

TEST_F(AppointmentsTest, TimeLinesAreWordedByWhenTheAppointmentIs) {
  Write(0, {9 * kHour, 10 * kHour});
  Write(1, {1 + 9 * kHour, 1 + 10 * kHour});
  Write(2, {3 + 9 * kHour, 3 + 10 * kHour});
  // Runs from 22:00 on day 2 to 1:00 on day 3, so both ends need their own date.
  Write(3, {2 + 22 * kHour, 3 + 1 * kHour, false, u"Night train", u"Platform 9"});
  Write(4, {0, 1, true, u"Holiday"});
  Write(5, {1, 4, true, u"Trip"});
  Write(6, {5 + 12 * kHour, 5 + 12 * kHour});
  EXPECT_EQ(Time(0), u"9:00am-10:00am");
  EXPECT_TRUE(flags_.Today);
  EXPECT_EQ(Subject(0), u"Meeting");
  EXPECT_EQ(Time(1), u"9:00am-10:00am");
  EXPECT_TRUE(flags_.Tomorrow);
  EXPECT_EQ(Subject(1), u"Tomorrow: Meeting");
  EXPECT_EQ(Time(2), Date(3) + u" 9:00am-10:00am");
  EXPECT_EQ(Time(2, true), u"9:00am-10:00am");  // the prompt shows no date before the time
  EXPECT_EQ(Time(3), Date(2) + u" 10:00pm-" + Date(3) + u" 1:00am (Platform 9)");
  EXPECT_EQ(Time(4), u"");  // all day today
  EXPECT_EQ(Time(5), Date(1) + u"-" + Date(3));
  EXPECT_EQ(Time(6), Date(5) + u" 12:00pm");  // starts as it ends
}

TEST_F(AppointmentsTest, EndedRecurringAndBrokenEntries) {
  // Placed relative to the present so that it is over at whatever hour the test runs: at 15:00 it
  // lasts from 13:00 to 14:00.
  Write(0, {days_.Now - days_.Today - 2 * kHour, days_.Now - days_.Today - kHour, false, u"Standup",
            nullptr, 3});
  Time(0);
  EXPECT_TRUE(flags_.Ended);
  EXPECT_EQ(Subject(0), u"Standup (3)");
  EXPECT_TRUE(flags_.Recurring);
  Write(1, {9 * kHour, 10 * kHour, false, u"Weekly", nullptr, 0});
  Time(1);
  EXPECT_EQ(Subject(1), u"Weekly");
  EXPECT_TRUE(flags_.Recurring);
  // A start time of the wrong size, or no entry at all, is no entry.
  SetBinary(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Appointments\\1", u"StartTime", "abc",
            3);
  EXPECT_EQ(Time(1), u"(none)");
  EXPECT_EQ(Time(5), u"(none)");
  // The prompt keeps the calendar's parameters of the day.
  Write(2, {1 + 9 * kHour, 1 + 10 * kHour});
  Time(2, true);
  SYSTEMTIME st{};
  VariantTimeToSystemTime(days_.Tomorrow, &st);
  WCHAR expected[20];
  // Month and day are padded to two digits: 5 March 2010 gives "calendar -d20100305".
  _snwprintf(expected, 20, u"calendar -d%04d%02d%02d", int(st.wYear), int(st.wMonth), int(st.wDay));
  EXPECT_EQ(std::u16string(Appointments.CalendarParameters), expected);
}

TEST_F(AppointmentsTest, TheSwipeCollapsesToTheFirstEntryAndBack) {
  for (int n = 0; n < 4; ++n) Write(n, {1 + n + 9 * kHour, 1 + n + 10 * kHour});
  GetAP();
  LayoutTopBar();
  EXPECT_EQ(AppointmentsShown(), 3);  // ShowAppointment, not the four cached
  const int top = Layout.AppointmentTop;
  // One row is the subject, the time line and 3 more pixels. Row n starts n * entry below the top,
  // so top + entry + 2 falls in row 1.
  const int entry =
      Appointments.Entries[0].Subject.height + Appointments.Entries[0].TimeLine.height + 3;
  EXPECT_EQ(HitTestAppointment(top + 2), 0);
  EXPECT_EQ(HitTestAppointment(top + entry + 2), 1);
  EXPECT_EQ(HitTestAppointment(top + 3 * entry + 2), -1);
  EXPECT_EQ(HitTestAppointment(top), -1);
  const int bottomAll = Layout.AppointmentBottom;
  ToggleAppointmentView();
  EXPECT_EQ(AppointmentsShown(), 1);
  EXPECT_LT(Layout.AppointmentBottom, bottomAll);
  EXPECT_EQ(HitTestAppointment(top + entry + 2), -1);
  ToggleAppointmentView();
  EXPECT_EQ(AppointmentsShown(), 3);
  EXPECT_EQ(Layout.AppointmentBottom, bottomAll);
  // Entries without a subject are not shown, and a ShowAppointment past 6 reads as 6.
  Settings.ShowAppointment = 200;
  GetAP();
  EXPECT_EQ(AppointmentsShown(), 4);
}

}  // namespace
}  // namespace lockscreen_test
