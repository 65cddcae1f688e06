// Pocket Outlook's calendar and tasks through the platform, filled by the phone command: the
// default folders, their collections sorted, restricted and with the occurrences of recurring
// appointments, the items' properties, and the folder notifications of other programs' changes.
// The test process is a program of the device; its clock is stepped from a known moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// The three numbers lie side by side in the range for an application's own messages. LogonProc
// tests for them as a range, so the first must stay the lowest and ChangedRemote the highest.
constexpr UINT CreatedRemote = 0x8000 + 261;
constexpr UINT DeletedRemote = 0x8000 + 262;
constexpr UINT ChangedRemote = 0x8000 + 263;

// One folder notification: the item's number comes in wparam and its folder in lparam.
struct Heard {
  UINT message;
  WPARAM oid;
  LPARAM folder;
};
// Global because a window procedure has no access to the fixture. It fills while a test pumps
// messages, and SetUp does not clear it.
std::vector<Heard> g_heard;

// Notes the folder notifications and passes each message on. The default handling is needed for
// the window to be created at all.
LRESULT LogonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= CreatedRemote && message <= ChangedRemote)
    g_heard.push_back({message, wparam, lparam});
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// A DATE counts days, with the time of day as a fraction: 14:00 adds 14/24. The zero after the
// month is the weekday.
DATE Date(int year, int month, int day, int hour = 0, int minute = 0) {
  SYSTEMTIME t{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), 0, 0};
  DATE d = 0;
  SystemTimeToVariantTime(&t, &d);
  return d;
}

// Copies the text and frees the BSTR, which the getters hand over to their caller. A null one
// gives empty text, and freeing null does nothing.
std::u16string Take(BSTR text) {
  std::u16string copy = text ? text : u"";
  SysFreeString(text);
  return copy;
}

// Each test starts logged on to Pocket Outlook with a window for its notifications. The helpers
// that return an interface give the caller one reference to release.
class Poom : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }

  // The order matters: the log-on needs the window and COM's application object, and the dates in
  // the tests need the clock.
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-24T09:30:00"}), 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = LogonProc;
    wc.lpszClassName = u"PoomLogon";
    RegisterClass(&wc);
    window_ =
        CreateWindowEx(0, u"PoomLogon", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // S_OK means that this thread had not initialised COM before, so the single CoUninitialize in
    // TearDown balances it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp2,
                               reinterpret_cast<LPVOID*>(&app_)),
              S_OK);
    IFolder* folder = nullptr;
    // No folder can be reached before the log-on, and the refused call leaves nothing to release.
    EXPECT_EQ(app_->GetDefaultFolder(olFolderCalendar, &folder), E_FAIL) << "before the log-on";
    // The log-on takes the window as a LONG, so the handle is first turned into an integer and
    // then cut to 32 bits.
    ASSERT_EQ(app_->Logon(LONG(reinterpret_cast<UINT_PTR>(window_))), S_OK);
  }

  // Undoes SetUp backwards: the interface is released while COM is still up, and the window goes
  // after the log-off, when no more notifications are to reach it.
  void TearDown() override {
    app_->Logoff();
    app_->Release();
    CoUninitialize();
    DestroyWindow(window_);
  }

  // For commands whose output does not matter. A failure is reported but leaves just this helper,
  // so the test goes on.
  void Phone(const std::vector<std::string>& args) {
    ASSERT_EQ(device_.Phone(args), 0) << args.back();
  }

  // The folder is released before returning; the collection must live on without the caller
  // holding its folder.
  IPOutlookItemCollection* Items(int folder_id) {
    IFolder* folder = nullptr;
    EXPECT_EQ(app_->GetDefaultFolder(folder_id, &folder), S_OK);
    IPOutlookItemCollection* items = nullptr;
    EXPECT_EQ(folder->get_Items(&items), S_OK);
    folder->Release();
    return items;
  }

  // Sorts and restricts as the caches do; null when refused.
  IPOutlookItemCollection* Restricted(IPOutlookItemCollection* items, const WCHAR* restriction) {
    // The interface takes a BSTR, which has its length stored in front of the text, so a plain
    // literal cannot be passed.
    BSTR text = SysAllocString(restriction);
    IPOutlookItemCollection* restricted = nullptr;
    // The result is left unread: a refusal shows as the pointer staying null.
    items->Restrict(text, &restricted);
    SysFreeString(text);
    return restricted;
  }

  // Sorts the collection itself and makes no new one, so its positions mean something else
  // afterwards.
  HRESULT Sort(IPOutlookItemCollection* items, const WCHAR* property,
               VARIANT_BOOL descending = VARIANT_FALSE) {
    BSTR text = SysAllocString(property);
    HRESULT result = items->Sort(text, descending);
    SysFreeString(text);
    return result;
  }

  // Positions begin at 1. The helper also checks that a calendar item denies being a task; that
  // failed query gives no reference to release.
  IAppointment* Appointment(IPOutlookItemCollection* items, int index) {
    IDispatch* item = nullptr;
    EXPECT_EQ(items->Item(index, &item), S_OK);
    IAppointment* a = nullptr;
    EXPECT_EQ(item->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&a)), S_OK);
    ITask* wrong = nullptr;
    EXPECT_EQ(item->QueryInterface(IID_ITask, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
    // The appointment holds a reference of its own, so the general interface can go.
    item->Release();
    return a;
  }

  // Reads the subjects in the collection's present order. It walks to the count, so it suits only
  // restricted or finite collections of calendar items.
  std::vector<std::u16string> Subjects(IPOutlookItemCollection* items) {
    int count = 0;
    items->get_Count(&count);
    std::vector<std::u16string> subjects;
    for (int i = 1; i <= count; ++i) {
      IAppointment* a = Appointment(items, i);
      BSTR subject = nullptr;
      a->get_Subject(&subject);
      subjects.push_back(Take(subject));
      a->Release();
    }
    return subjects;
  }

  // Sets which changes to a folder are told to the log-on window. Flags of 0 end the notifications
  // again.
  void Subscribe(int folder_id, ULONG flags) {
    IFolder* folder = nullptr;
    ASSERT_EQ(app_->GetDefaultFolder(folder_id, &folder), S_OK);
    IItem* item = nullptr;
    // The setting is a property of the folder, reached through the folder's item interface.
    ASSERT_EQ(folder->QueryInterface(IID_IItem, reinterpret_cast<void**>(&item)), S_OK);
    CEPROPVAL notify{};
    notify.propid = PIMPR_FOLDERNOTIFICATIONS;
    notify.val.ulVal = flags;
    EXPECT_EQ(item->SetProps(0, 1, &notify), S_OK);
    item->Release();
    folder->Release();
  }

  harness::Device device_{Stepped()};
  HWND window_ = nullptr;
  IPOutlookApp2* app_ = nullptr;
};

// Four entries, one of them outside the restriction, show how sorting, occurrences and restricting
// work together. The expected positions depend on all four.
TEST_F(Poom, AppointmentsSortedRestrictedAndWithTheirOccurrences) {
  Phone({"appt", "add", "2026-12-24T14:00", "2026-12-24T15:00", "Review", "--location", "Room 4"});
  Phone({"appt", "add", "2026-12-23T09:00", "2026-12-23T09:15", "Standup", "--recur", "daily",
         "--until", "2026-12-26"});
  Phone({"appt", "add", "2026-12-20T10:00", "2026-12-20T11:00", "Last week"});
  Phone({"appt", "add", "1980-02-29", "1980-02-29", "Birthday", "--allday", "--recur", "yearly"});
  IPOutlookItemCollection* items = Items(olFolderCalendar);
  int count = 0;
  ASSERT_EQ(items->get_Count(&count), S_OK);
  EXPECT_EQ(count, 4) << "a series is one item without its occurrences";
  // The order and the occurrences are set before restricting, and the restricted collection is
  // expected to have both without being told again.
  ASSERT_EQ(Sort(items, u"[Start]"), S_OK);
  ASSERT_EQ(items->put_IncludeRecurrences(VARIANT_TRUE), S_OK);
  IPOutlookItemCollection* recent =
      Restricted(items, u"[End] > <46379 ");  // after 23 December 00:00
  ASSERT_NE(recent, nullptr);
  std::vector<std::u16string> subjects = Subjects(recent);
  // The birthday has no end, so more of them may follow. The check also keeps the range below
  // within the list.
  ASSERT_GE(subjects.size(), 6u);
  // By start: Standup on the 23rd and 24th at 9:00, Review on the 24th at 14:00, Standup on the
  // 25th and 26th, then the birthday in February. Last week's entry ended before the 23rd.
  EXPECT_EQ(std::vector<std::u16string>(subjects.begin(), subjects.begin() + 6),
            (std::vector<std::u16string>{u"Standup", u"Standup", u"Review", u"Standup", u"Standup",
                                         u"Birthday"}));

  IAppointment* review = Appointment(recent, 3);
  DATE start = 0, end = 0;
  // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so a getter that wrote nothing
  // would be noticed.
  VARIANT_BOOL all_day = 1, recurring = 1;
  review->get_Start(&start);
  review->get_End(&end);
  review->get_AllDayEvent(&all_day);
  review->get_IsRecurring(&recurring);
  EXPECT_DOUBLE_EQ(start, Date(2026, 12, 24, 14));
  EXPECT_DOUBLE_EQ(end, Date(2026, 12, 24, 15));
  EXPECT_EQ(all_day, VARIANT_FALSE);
  EXPECT_EQ(recurring, VARIANT_FALSE);
  BSTR location = nullptr;
  review->get_Location(&location);
  EXPECT_EQ(Take(location), u"Room 4");
  review->Release();

  IAppointment* birthday = Appointment(recent, 6);
  birthday->get_Start(&start);
  birthday->get_AllDayEvent(&all_day);
  // The item stands for one occurrence: the next after the clock's date, moved to the 28th because
  // 2027 has no 29 February.
  EXPECT_DOUBLE_EQ(start, Date(2027, 2, 28));
  EXPECT_EQ(all_day, VARIANT_TRUE);
  IRecurrencePattern* pattern = nullptr;
  // The pattern describes the whole series, so its first date is the day in 1980 and not that of
  // the occurrence it was asked from.
  ASSERT_EQ(birthday->GetRecurrencePattern(&pattern), S_OK);
  LONG type = 0;
  DATE first = 0;
  VARIANT_BOOL no_end = 0;
  pattern->get_RecurrenceType(&type);
  pattern->get_PatternStartDate(&first);
  pattern->get_NoEndDate(&no_end);
  EXPECT_EQ(type, LONG(olRecursYearly));
  EXPECT_DOUBLE_EQ(first, Date(1980, 2, 29));
  EXPECT_EQ(no_end, VARIANT_TRUE);
  pattern->Release();
  birthday->Release();

  EXPECT_EQ(Sort(recent, u"[Start]", VARIANT_TRUE), S_OK);
  EXPECT_EQ(Subjects(recent).back(), u"Standup") << "descending: the first occurrence last";
  IDispatch* none = nullptr;
  // Valid positions run from 1 to the count; the ones just outside are tried on both sides.
  EXPECT_EQ(recent->Item(0, &none), E_INVALIDARG);
  EXPECT_EQ(recent->Item(int(subjects.size()) + 1, &none), E_INVALIDARG);
  // A task's property, an unfinished text and an unknown property are refused for the calendar.
  // They return null, so there is nothing to release.
  for (const WCHAR* bad : {u"[DueDate] = <46014", u"[End] >", u"[Subject] = 1"})
    EXPECT_EQ(Restricted(items, bad), nullptr);
  EXPECT_EQ(Sort(items, u"[DueDate]"), E_INVALIDARG);
  recent->Release();
  items->Release();
}

// Four tasks are added out of order and one is completed, so both the restriction and the sort
// have work to do.
TEST_F(Poom, OpenTasksByDueDate) {
  Phone({"task", "add", "Tax", "--due", "2027-01-31"});
  Phone({"task", "add", "Milk", "--due", "2026-12-24", "--important"});
  Phone({"task", "add", "Some day"});
  std::string done;
  ASSERT_EQ(device_.Phone({"task", "add", "Done", "--due", "2026-12-24"}, &done), 0);
  // Cuts the number out of {"oid":123} and its newline: seven characters go in front and two
  // behind, so 12 characters leave 3.
  Phone({"task", "done", done.substr(7, done.size() - 9)});
  IPOutlookItemCollection* items = Items(olFolderTasks);
  IPOutlookItemCollection* open = Restricted(items, u"[Complete] = FALSE");
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(Sort(open, u"[DueDate]"), S_OK);
  int count = 0;
  open->get_Count(&count);
  ASSERT_EQ(count, 3);
  struct Expected {
    const char16_t* subject;
    DATE due;
    // A task without a due date reads as 1 January 4501, which puts it last when sorted by date.
    LONG importance;
  } expected[] = {{u"Milk", Date(2026, 12, 24), olImportanceHigh},
                  {u"Tax", Date(2027, 1, 31), olImportanceNormal},
                  {u"Some day", Date(4501, 1, 1), olImportanceNormal}};
  // The table counts from 0 and the collection from 1.
  for (int i = 0; i < 3; ++i) {
    IDispatch* item = nullptr;
    ITask* task = nullptr;
    ASSERT_EQ(open->Item(i + 1, &item), S_OK);
    ASSERT_EQ(item->QueryInterface(IID_ITask, reinterpret_cast<void**>(&task)), S_OK);
    BSTR subject = nullptr;
    DATE due = 0;
    // Starts from a value that none of the expected ones equals.
    LONG importance = -1;
    task->get_Subject(&subject);
    task->get_DueDate(&due);
    task->get_Importance(&importance);
    EXPECT_EQ(Take(subject), expected[i].subject);
    EXPECT_DOUBLE_EQ(due, expected[i].due);
    EXPECT_EQ(importance, expected[i].importance);
    task->Release();
    item->Release();
  }
  // Day 46380 is 24 December 2026, and the "<" is skipped. Done is due that day too but fails the
  // first condition, so Milk alone is left.
  IPOutlookItemCollection* today = Restricted(items, u"[Complete] = FALSE AND [DueDate] = <46380");
  ASSERT_NE(today, nullptr);
  today->get_Count(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Restricted(items, u"[End] > <46013 "), nullptr) << "not a task's property";
  today->Release();
  open->Release();
  items->Release();
}

TEST_F(Poom, TheLogonWindowHearsOfOtherProgramsChangesToItsFolders) {
  // Subscribing comes before the changes. Both folders need it, since each subscription is for one
  // folder.
  Subscribe(olFolderCalendar, PIMFOLDERNOTIFICATION_REMOTE);
  Subscribe(olFolderTasks, PIMFOLDERNOTIFICATION_REMOTE);
  std::string added, task;
  ASSERT_EQ(
      device_.Phone({"appt", "add", "2026-12-24T14:00", "2026-12-24T15:00", "Review"}, &added), 0);
  ASSERT_EQ(device_.Phone({"task", "add", "Milk"}, &task), 0);
  // The same cut as for the completed task: the number without the JSON around it.
  std::string appt_oid = added.substr(7, added.size() - 9),
              task_oid = task.substr(7, task.size() - 9);
  Phone({"task", "done", task_oid});
  Phone({"appt", "del", appt_oid});
  // The changes come from another program and arrive as messages, so the test pumps until there
  // are four. It must stop if they fail to come, because the lines below index them.
  ASSERT_TRUE(harness::Pump([] { return g_heard.size() >= 4; }));
  auto oid = [](const std::string& text) { return WPARAM(std::stoul(text)); };
  // The notifications are expected in the order of the four commands: appointment added, task
  // added, task completed, appointment deleted.
  EXPECT_EQ(g_heard[0].message, CreatedRemote);
  EXPECT_EQ(g_heard[0].oid, oid(appt_oid));
  EXPECT_EQ(g_heard[0].folder, LPARAM(olFolderCalendar));
  EXPECT_EQ(g_heard[1].message, CreatedRemote);
  EXPECT_EQ(g_heard[1].folder, LPARAM(olFolderTasks));
  EXPECT_EQ(g_heard[2].message, ChangedRemote);
  EXPECT_EQ(g_heard[2].oid, oid(task_oid));
  EXPECT_EQ(g_heard[3].message, DeletedRemote);
  EXPECT_EQ(g_heard[3].oid, oid(appt_oid));

  // Ends the calendar's notifications; the tasks folder stays subscribed, but nothing below
  // changes a task.
  Subscribe(olFolderCalendar, 0);
  g_heard.clear();
  Phone({"appt", "add", "2026-12-25T14:00", "2026-12-25T15:00", "Quiet"});
  // There is no event to wait for when nothing should come, so the test pumps for a fixed time to
  // let a stray message arrive.
  harness::PumpFor(200);
  EXPECT_TRUE(g_heard.empty());
}

}  // namespace
