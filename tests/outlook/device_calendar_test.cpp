// The device's calendar as the phone command fills it: what its own programs keep under
// System\State (tasks due, appointments under way and the next of today), the shell's
// reminders, and the entries it refuses. The device's clock is stepped from a known moment.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// Starts from a value that no count in these tests has, so an entry that could not be read is not
// taken for a zero.
DWORD StateDword(const WCHAR* key, const WCHAR* name) {
  DWORD value = 0xFFFFFFFF;
  RegistryGetDWORD(HKEY_CURRENT_USER, key, name, &value);
  return value;
}

// The buffer starts zeroed, so a value that is not written reads as empty text. Texts here must
// fit in 128 characters with their terminator.
std::u16string StateText(const WCHAR* key, const WCHAR* name) {
  WCHAR text[128] = {};
  RegistryGetString(HKEY_CURRENT_USER, key, name, text, 128);
  return text;
}

// The tests write through the phone command and read the results from the registry, where the
// device's programs publish them. The expected counts depend on the date and time that SetUp gives
// the clock.
class DeviceCalendar : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    // Fixes what "today" and "under way" mean before anything is added: 24 December 2026, half
    // past nine.
    ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-24T09:30:00"}), 0);
  }
  // Runs a command that must succeed and returns its output, from which callers take the new
  // item's number or name.
  std::string Add(const std::vector<std::string>& args) {
    std::string out;
    EXPECT_EQ(device_.Phone(args, &out), 0) << args[0] << " " << args.back();
    return out;
  }

  harness::Device device_{Stepped()};
};

TEST_F(DeviceCalendar, TasksDueAndOpenAreCountedForOthersToWatch) {
  const WCHAR* tasks = u"System\\State\\Tasks";
  // Of the three tasks this alone is due on the clock's date. The others are due later or on no
  // day, so they count as active but not as due today.
  std::string milk = Add({"task", "add", "Milk", "--due", "2026-12-24", "--important"});
  Add({"task", "add", "Tax", "--due", "2027-01-31"});
  Add({"task", "add", "Some day"});
  EXPECT_EQ(StateDword(tasks, u"Active"), 3u);
  EXPECT_EQ(StateDword(tasks, u"Due Today"), 1u);
  // Takes the number between the first colon and the closing brace: {"oid":123} gives 123.
  std::string oid = milk.substr(milk.find(':') + 1, milk.find('}') - milk.find(':') - 1);
  ASSERT_EQ(device_.Phone({"task", "done", oid}), 0);
  // Completing the task takes it out of both counts, though it stays in the store: the deletion
  // below still finds it.
  EXPECT_EQ(StateDword(tasks, u"Active"), 2u);
  EXPECT_EQ(StateDword(tasks, u"Due Today"), 0u);
  ASSERT_EQ(device_.Phone({"task", "del", oid}), 0);
  // The second deletion must fail, since the first removed the item.
  EXPECT_NE(device_.Phone({"task", "del", oid}), 0) << "gone already";
  EXPECT_TRUE(device_.WaitTrace(R"("ev":"outlook","op":"complete","folder":13,"oid":)" + oid));
}

TEST_F(DeviceCalendar, TheAppointmentsUnderWayAndTheNextOfTodayFollowTheClock) {
  const WCHAR* appointments = u"System\\State\\Appointments";
  // At 09:30 this is the one under way. Lunch is added before Call on purpose: the next
  // appointment goes by start time, not by the order of adding. Holiday is tomorrow's and does not
  // count.
  Add({"appt", "add", "2026-12-24T09:00", "2026-12-24T10:00", "Standup"});
  Add({"appt", "add", "2026-12-24T12:00", "2026-12-24T13:00", "Lunch"});
  Add({"appt", "add", "2026-12-24T11:00", "2026-12-24T11:30", "Call"});
  Add({"appt", "add", "2026-12-25", "2026-12-25", "Holiday", "--allday"});
  EXPECT_EQ(StateDword(appointments, u"Current"), 1u);
  EXPECT_EQ(StateText(u"System\\State\\Appointments\\HomeScreen", u"Subject"), u"Call");
  // 3,660,000 ms are 61 minutes. Standup ended at 10:00 and Call begins at 11:00, so nothing is
  // under way.
  ASSERT_EQ(device_.Phone({"clock", "advance", "3660000"}), 0);  // 10:31, renewed each minute
  // The device renews its state on its own after the step, so the test pumps until the value
  // appears.
  EXPECT_TRUE(harness::Pump([&] { return StateDword(appointments, u"Current") == 0; }));
  ASSERT_EQ(device_.Phone({"clock", "advance", "3660000"}), 0);  // 11:32
  // Call ended at 11:30, which leaves Lunch at 12:00 as the next of today.
  EXPECT_TRUE(harness::Pump([&] {
    return StateText(u"System\\State\\Appointments\\HomeScreen", u"Subject") == u"Lunch";
  }));
}

TEST_F(DeviceCalendar, RefusesAppointmentsThatCannotBe) {
  // Each entry is a full command line with one thing wrong, named for the failure message.
  struct Bad {
    const char* what;
    std::vector<std::string> args;
  } bad[] = {
      {"the end before the start",
       {"appt", "add", "2026-12-24T10:00", "2026-12-24T09:00", "Backwards"}},
      {"a series that ends before it starts",
       {"appt", "add", "2026-12-24T10:00", "2026-12-24T11:00", "X", "--recur", "daily", "--until",
        "2026-12-01"}},
      {"an unknown pattern",
       {"appt", "add", "2026-12-24T10:00", "2026-12-24T11:00", "X", "--recur", "hourly"}},
      {"an end without a series",
       {"appt", "add", "2026-12-24T10:00", "2026-12-24T11:00", "X", "--until", "2027-01-01"}},
      {"a day that is not one", {"appt", "add", "2026-02-30T10:00", "2026-02-30T11:00", "X"}},
      {"a task due on no day", {"task", "add", "X", "--due", "tomorrow"}},
      {"a subject too long",
       {"appt", "add", "2026-12-24T10:00", "2026-12-24T11:00", std::string(5000, 's')}},
  };
  // EXPECT and not ASSERT, so that one command wrongly accepted does not hide the rest.
  for (const Bad& b : bad) EXPECT_NE(device_.Phone(b.args), 0) << b.what;
  // The starting point for the series below, which must raise this count to one.
  EXPECT_EQ(StateDword(u"System\\State\\Appointments", u"Current"), 0u);
  // A series without an end is an appointment like any other.
  Add({"appt", "add", "2000-01-01T09:00", "2000-01-01T10:00", "Standup", "--recur", "daily"});
  // The series began in 2000, yet its occurrence from 9:00 to 10:00 today covers 9:30.
  EXPECT_EQ(StateDword(u"System\\State\\Appointments", u"Current"), 1u);
}

// Reminders get numbered names in the order they are added, and each has a key of its own. The
// Active value names the newest one still standing.
TEST_F(DeviceCalendar, TheShellShowsItsNewestReminder) {
  const WCHAR* reminders = u"System\\State\\Shell\\Reminders";
  // The whole output is compared, its newline included, because the later commands and key names
  // rely on these names.
  EXPECT_EQ(Add({"reminder", "add", "Dentist", "--time", "10:00", "--location", "Main St"}),
            "{\"name\":\"Reminder1\"}\n");
  EXPECT_EQ(Add({"reminder", "add", "Call home"}), "{\"name\":\"Reminder2\"}\n");
  EXPECT_EQ(StateText(reminders, u"Active"), u"Reminder2");
  EXPECT_EQ(StateText(u"System\\State\\Shell\\Reminders\\Reminder1", u"Location"), u"Main St");
  EXPECT_EQ(StateText(u"System\\State\\Shell\\Reminders\\Reminder1", u"Description"), u"Dentist");
  ASSERT_EQ(device_.Phone({"reminder", "dismiss", "Reminder2"}), 0);
  // With the newest dismissed, the one before it becomes active again.
  EXPECT_EQ(StateText(reminders, u"Active"), u"Reminder1");
  // An unknown name is an error and changes nothing: the next command still finds a reminder to
  // dismiss.
  EXPECT_NE(device_.Phone({"reminder", "dismiss", "Reminder9"}), 0);
  // Without a name the command still succeeds, and here it takes away the one reminder left.
  ASSERT_EQ(device_.Phone({"reminder", "dismiss"}), 0);
  EXPECT_EQ(StateText(reminders, u"Active"), u"");
  HKEY key = nullptr;
  // The parent key must remain although its reminders are gone. Finding no subkey at index 0 shows
  // that dismissing removes the reminder's key and not just its name from Active.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, reminders, 0, 0, &key), ERROR_SUCCESS);
  WCHAR name[32];
  DWORD chars = 32;
  EXPECT_NE(RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
