// The service's appointment and task cache on a device with the real Kestrin and Varnel, its
// clock stepped: the next appointments of the horizon in start order under Appointments\0.. (the
// count, the day's past and the all-day rules, an anniversary's count), one read for a burst of
// calendar changes with the lock screen told after it, and the open tasks by due date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

constexpr const WCHAR* Cache = u"Software\\Tolvane\\Varnel\\Appointments";

// The index becomes one character, so it must lie between 0 and 9. A missing entry reads as
// "(none)", and the tests use that to find where the list ends.
std::u16string Subject(const WCHAR* root, int index) {
  std::u16string key = std::u16string(root) + u"\\" + std::u16string(1, char16_t(u'0' + index));
  WCHAR text[128] = {};
  if (FAILED(RegistryGetString(HKEY_CURRENT_USER, key.c_str(), u"Subject", text, 128)))
    return u"(none)";
  return text;
}

// Reads at most eight bytes into a zeroed integer, low byte first, so a shorter value is widened
// with zeros: the single byte FF comes back as 0xFF. When the key exists but the value does not,
// the size is 0, which tells a missing value from a stored zero.
uint64_t Binary(const std::u16string& key, const WCHAR* name, DWORD* bytes_out = nullptr) {
  HKEY k = nullptr;
  uint64_t value = 0;
  DWORD type = 0, bytes = 8;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, 0, &k) == ERROR_SUCCESS) {
    if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
        ERROR_SUCCESS)
      bytes = 0;
    RegCloseKey(k);
  }
  if (bytes_out) *bytes_out = bytes;
  return value;
}

// The fields go into the FILETIME as they are, without a time zone step, so the result compares
// directly with the local times in the cache. The weekday is left 0 because the conversion ignores
// it.
uint64_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
  SYSTEMTIME t{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), 0, 0};
  FILETIME f{};
  SystemTimeToFileTime(&t, &f);
  return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime;
}

class ServiceAppointments : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }

  // The service at 24 December 2026, 09:30, caching `count` appointments.
  void Start(const char* count, const char* show_all_day) {
    ProvisionVarnel(device_);
    // The clock and the settings are in place before the service starts, so its first read already
    // works from them.
    ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-24T09:30:00"}), 0);
    ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
    // The first element is spelled as a pair because the braces after it have no type of their
    // own; the loop takes its element type from this one.
    for (auto [name, value] : {std::pair{"ShowAppointment", count},
                               {"AppointmentDays", "07"},
                               {"ShowAllDay", show_all_day},
                               {"ShowTodayPast", "00"},
                               {"ShowTask", "01"},
                               {"DebugOn", "01"}})
      ASSERT_TRUE(SetSetting(device_, name, "REG_BINARY", value));
    StartService(device_);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RequestState), 5000));
    Advance(4000);  // the lock screen's first refresh
  }

  // Moves the clock in steps of half a second and runs the message loop between them, so a timer
  // that falls due in one step can act before the next. The time is rounded up to whole steps:
  // 4000 makes 8 steps, while 600 would move the clock by 1000.
  void Advance(int ms) {
    for (int step = 0; step < ms; step += 500) {
      ASSERT_EQ(device_.Phone({"clock", "advance", "500"}), 0);
      harness::PumpFor(10);
    }
  }

  void Add(const std::vector<std::string>& args) {
    ASSERT_EQ(device_.Phone(args), 0) << args.back();
  }

  // Waits for the lock screen to be told of a read after `since`.
  bool Read(int64_t since) {
    return device_.WaitTrace(Post("Kestrin", "Varnel", WM_UPDATEAPPOINTMENT), 5000, nullptr, since);
  }

  harness::Device device_{Stepped()};
};

TEST_F(ServiceAppointments, TheNextAppointmentsOfTheHorizonInStartOrder) {
  Start("03", "01");
  // One past the last traced time leaves out the refresh that Start caused, which would otherwise
  // count as a second read below.
  int64_t since = device_.LastTraceTime() + 1;
  Add({"appt", "add", "2026-12-24T14:00", "2026-12-24T15:00", "Review", "--location", "Room 4",
       "--reminder"});
  Add({"appt", "add", "2026-12-24T08:00", "2026-12-24T09:00", "Breakfast"});  // over before now
  // Began the day before and still runs at 09:30, so it belongs in the list, and its early start
  // puts it first.
  Add({"appt", "add", "2026-12-23T08:00", "2026-12-25T08:00", "Conference"});
  Add({"appt", "add", "2026-12-24T11:00", "2026-12-24T12:00", "Call", "--body", "Dial in first"});
  // Inside the seven days but fourth by start time, so the count of three cuts it off.
  Add({"appt", "add", "2026-12-26T10:00", "2026-12-26T11:00", "Walk"});
  Advance(4000);
  ASSERT_TRUE(Read(since));
  EXPECT_EQ(Subject(Cache, 0), u"Conference");
  EXPECT_EQ(Subject(Cache, 1), u"Call");
  EXPECT_EQ(Subject(Cache, 2), u"Review");
  EXPECT_EQ(Subject(Cache, 3), u"(none)") << "three asked for";
  std::u16string review = std::u16string(Cache) + u"\\2";
  EXPECT_EQ(Binary(review, u"StartTime"), Local(2026, 12, 24, 14));
  EXPECT_EQ(Binary(review, u"EndTime"), Local(2026, 12, 24, 15));
  DWORD bytes = 0;
  EXPECT_EQ(Binary(review, u"Reminder", &bytes), 0xFFu);
  EXPECT_EQ(bytes, 1u);
  EXPECT_EQ(Binary(review, u"AllDayEvent", &bytes), 0u);
  Binary(review, u"OccurredTimes", &bytes);
  EXPECT_EQ(bytes, 0u) << "written only for a series";
  WCHAR text[64] = {};
  RegistryGetString(HKEY_CURRENT_USER, (std::u16string(Cache) + u"\\1").c_str(), u"Body", text, 64);
  EXPECT_EQ(std::u16string(text), u"Dial in first");
  // Five changes in a row, one read.
  int reads = 0;
  for (const std::string& line : device_.Trace(since))
    reads += line.find("\"name\":\"WM_UPDATEAPPOINTMENT\"") != std::string::npos;
  EXPECT_EQ(reads, 1);
}

TEST_F(ServiceAppointments, AllDayEventsWhenShownAndAnAnniversarysCount) {
  Start("06", "01");
  int64_t since = device_.LastTraceTime() + 1;
  Add({"appt", "add", "1980-12-25", "1980-12-25", "Birthday", "--allday", "--recur", "yearly"});
  // Its occurrence of 24 December ended at 09:15, before the clock's 09:30, so the series enters
  // the list with 25 December at 09:00.
  Add({"appt", "add", "2026-12-01T09:00", "2026-12-01T09:15", "Standup", "--recur", "daily"});
  Advance(4000);
  ASSERT_TRUE(Read(since));
  // Today's occurrence of the daily series is over; the birthday starts at midnight.
  std::vector<std::u16string> subjects;
  for (int i = 0; i < 6; ++i) subjects.push_back(Subject(Cache, i));
  // Six places: the birthday at midnight on the 25th, then the daily series at 09:00 from the 25th
  // to the 29th. A recurring appointment takes one place for each occurrence.
  EXPECT_EQ(subjects, (std::vector<std::u16string>{u"Birthday", u"Standup", u"Standup", u"Standup",
                                                   u"Standup", u"Standup"}));
  std::u16string birthday = std::u16string(Cache) + u"\\0";
  DWORD bytes = 0;
  EXPECT_EQ(Binary(birthday, u"AllDayEvent", &bytes), 0xFFu);
  EXPECT_EQ(Binary(birthday, u"OccurredTimes"), uint64_t(2026 - 1980));
  EXPECT_EQ(Binary(birthday, u"StartTime"), Local(2026, 12, 25));
  EXPECT_EQ(Binary(std::u16string(Cache) + u"\\1", u"StartTime"), Local(2026, 12, 25, 9));
  EXPECT_EQ(Binary(std::u16string(Cache) + u"\\1", u"OccurredTimes", &bytes), 0u);
  EXPECT_EQ(bytes, 4u) << "a series that is no anniversary counts 0";
}

TEST_F(ServiceAppointments, AllDayEventsLeftOutWhenNotShown) {
  Start("06", "00");
  int64_t since = device_.LastTraceTime() + 1;
  // Starts at midnight, ten hours before the lunch, so it would take place 0 if it were not left
  // out.
  Add({"appt", "add", "2026-12-25", "2026-12-25", "Holiday", "--allday"});
  Add({"appt", "add", "2026-12-25T10:00", "2026-12-25T11:00", "Lunch"});
  Advance(4000);
  ASSERT_TRUE(Read(since));
  EXPECT_EQ(Subject(Cache, 0), u"Lunch");
  EXPECT_EQ(Subject(Cache, 1), u"(none)");
}

TEST_F(ServiceAppointments, TheOpenTasksByDueDateWithTheirCount) {
  Start("03", "01");
  Add({"task", "add", "Tax", "--due", "2027-01-31"});
  Add({"task", "add", "Some day"});
  // No step past the last time here: the post for the third task bears the same time as the lines
  // before it and would be missed. The count of 3 in the pattern keeps out the posts of the first
  // two tasks.
  int64_t since = device_.LastTraceTime();  // the clock stands still meanwhile
  Add({"task", "add", "Milk", "--due", "2026-12-24", "--important"});
  ASSERT_TRUE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_TASKSACTIVE) + "\"wParam\":3",
                                5000, nullptr, since));
  const WCHAR* tasks = u"Software\\Tolvane\\Varnel\\Tasks";
  ASSERT_TRUE(harness::Pump([&] {
    DWORD count = 0;
    return RegistryGetDWORD(HKEY_CURRENT_USER, tasks, u"TaskCount", &count) == S_OK && count == 3;
  }));
  // Subkeys from 1, by due date; a task without one is due on 1 January 4501.
  auto subject = [&](int i) {
    WCHAR text[64] = {};
    RegistryGetString(HKEY_CURRENT_USER,
                      (std::u16string(tasks) + u"\\" + char16_t(u'0' + i)).c_str(), u"Subject",
                      text, 64);
    return std::u16string(text);
  };
  // The tasks were added as Tax, Some day and Milk, so this is neither the order of adding nor
  // that of the alphabet.
  EXPECT_EQ(subject(1), u"Milk");
  EXPECT_EQ(subject(2), u"Tax");
  EXPECT_EQ(subject(3), u"Some day");
  DWORD importance = 0;
  RegistryGetDWORD(HKEY_CURRENT_USER, (std::u16string(tasks) + u"\\1").c_str(), u"Importance",
                   &importance);
  EXPECT_EQ(importance, DWORD(olImportanceHigh));
  EXPECT_EQ(Binary(std::u16string(tasks) + u"\\3", u"DueDate"), Local(4501, 1, 1));
}

}  // namespace
