// The user notification database: time notifications set, read, replaced and cleared through
// the platform, firing at their moment of the device's local time (a named event, or a program),
// and kept across a restart of the device. The test process is a program of the device; the
// device's clock is stepped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// The same path is written out again in UTF-16 where a test names this program in a trigger. The
// two spellings have to stay alike, or the notification looks for a program that was not
// installed.
constexpr const char* kProgram = "\\Program Files\\Test\\hello.exe";
// A FILETIME counts in steps of 100 nanoseconds, so a second has ten million of them.
constexpr uint64_t kTicksPerSecond = 10000000;

// The device's local time so many seconds from now. The sum is made on a FILETIME because a
// SYSTEMTIME has separate fields that would need carrying: 23:59:30 plus 60 becomes 00:00:30 of
// the next day.
SYSTEMTIME LocalIn(int seconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME t;
  SystemTimeToFileTime(&now, &t);
  // The 64-bit constant widens the product: a day, 86400 seconds, is 864,000,000,000 ticks and
  // would not fit in 32 bits.
  uint64_t ticks = (uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) + seconds * kTicksPerSecond;
  t = FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
  SYSTEMTIME at;
  FileTimeToSystemTime(&t, &at);
  // Cutting the milliseconds moves the result back by up to 999 ms, so LocalIn(60) lies between
  // 59.001 and 60 seconds ahead. The steps of the clock in the tests leave room for that.
  at.wMilliseconds = 0;
  return at;
}

// The trigger borrows both strings, so they must outlive every call that is given it. The fields
// not set here stay zero, the end time among them.
CE_NOTIFICATION_TRIGGER Trigger(const WCHAR* application, const SYSTEMTIME& start,
                                WCHAR* arguments = nullptr) {
  CE_NOTIFICATION_TRIGGER t{};
  t.dwSize = sizeof t;
  t.dwType = CNT_TIME;
  // The field is a pointer to writable text, hence the cast for literals. The arguments come as a
  // writable array instead.
  t.lpszApplication = const_cast<LPWSTR>(application);
  t.lpszArguments = arguments;
  t.stStartTime = start;
  return t;
}

// Asks twice: first without a buffer for the number of handles, then for the handles themselves.
// It checks with EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<HANDLE> Handles() {
  DWORD needed = 0;
  EXPECT_TRUE(CeGetUserNotificationHandles(nullptr, 0, &needed));
  std::vector<HANDLE> handles(needed);
  if (needed) {
    EXPECT_TRUE(CeGetUserNotificationHandles(handles.data(), needed, &needed));
  }
  return handles;
}

// Each test has its own booted device and starts with an empty database, so it can compare the
// whole list of handles and not just look for its own.
class TimeNotifications : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    // Entries present after the boot would otherwise show up in the lists the tests compare.
    // Handles() returns a copy, so clearing while walking it is fine.
    for (HANDLE h : Handles()) CeClearUserNotification(h);
  }
  // A failed ASSERT leaves this helper but not the test that called it.
  void Advance(int ms) { ASSERT_EQ(device_.Phone({"clock", "advance", std::to_string(ms)}), 0); }

  harness::Device device_{Stepped()};
};

TEST_F(TimeNotifications, AreReadBackReplacedAndClearedByHandle) {
  // This one is both set first and due first, so the order {a, b} expected below holds by either
  // measure.
  CE_NOTIFICATION_TRIGGER first =
      Trigger(u"\\\\.\\Notifications\\NamedEvents\\KestrinNotifySMS", LocalIn(600));
  // The array has to live to the end of the test, since the trigger that points to it is used
  // again for the replacement.
  WCHAR arguments[] = u"-wake";
  CE_NOTIFICATION_TRIGGER second = Trigger(u"\\Windows\\clock.exe", LocalIn(1200), arguments);
  HANDLE a = CeSetUserNotificationEx(nullptr, &first, nullptr);
  HANDLE b = CeSetUserNotificationEx(nullptr, &second, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{a, b}));
  EXPECT_FALSE(CloseHandle(b));  // not a kernel handle: closing it does nothing
  EXPECT_EQ(Handles().size(), 2u);

  // With no buffer the call succeeds and gives the size in bytes, which covers the structures and
  // the texts of this one entry.
  DWORD needed = 0;
  ASSERT_TRUE(CeGetUserNotification(b, 0, &needed, nullptr));
  std::vector<BYTE> buffer(needed);
  // One byte too few is refused with an error of its own.
  EXPECT_FALSE(CeGetUserNotification(b, needed - 1, &needed, buffer.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CeGetUserNotification(b, needed, &needed, buffer.data()));
  // The header is a view of the buffer, not a copy. The later read fills the same buffer, so the
  // header then shows the replaced entry without being fetched again.
  auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data());
  EXPECT_EQ(header->hNotification, b);
  ASSERT_NE(header->pcent, nullptr);
  EXPECT_EQ(header->pcent->dwType, CNT_TIME);
  EXPECT_EQ(std::u16string(header->pcent->lpszApplication), u"\\Windows\\clock.exe");
  EXPECT_EQ(std::u16string(header->pcent->lpszArguments), u"-wake");
  EXPECT_EQ(header->pcent->stStartTime.wMinute, second.stStartTime.wMinute);
  // No user notification was given when the entry was set, so there is none to read back.
  EXPECT_EQ(header->pceun, nullptr);

  // Setting with an existing handle replaces that entry and returns the same handle. Only the time
  // changes, not the texts, so the size asked for earlier still fits.
  second.stStartTime = LocalIn(3600);
  EXPECT_EQ(CeSetUserNotificationEx(b, &second, nullptr), b);
  ASSERT_TRUE(CeGetUserNotification(b, needed, &needed, buffer.data()));
  EXPECT_EQ(header->pcent->stStartTime.wHour, second.stStartTime.wHour);

  EXPECT_TRUE(CeClearUserNotification(a));
  // A cleared handle is dead at once: clearing it again fails, and the other entry is untouched.
  EXPECT_FALSE(CeClearUserNotification(a));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{b}));
  // The list is JSON, where a backslash is doubled. This is a plain search, so the raw strings
  // hold the text exactly as printed.
  std::string list = device_.PhoneOut({"notifications"});
  EXPECT_NE(list.find(R"("type":"time","handle":)"), std::string::npos) << list;
  EXPECT_NE(list.find(R"("application":"\\Windows\\clock.exe","arguments":"-wake")"),
            std::string::npos)
      << list;
}

TEST_F(TimeNotifications, RefuseTriggersThatAreNotTimeNotifications) {
  // Each case spoils one field of a trigger that is otherwise good, so the refusal can have no
  // other cause.
  struct Case {
    const char* what;
    void (*spoil)(CE_NOTIFICATION_TRIGGER&);
  };
  const Case cases[] = {
      {"size", [](CE_NOTIFICATION_TRIGGER& t) { t.dwSize = 52; }},
      {"type", [](CE_NOTIFICATION_TRIGGER& t) { t.dwType = 1; }},
      {"no application", [](CE_NOTIFICATION_TRIGGER& t) { t.lpszApplication = nullptr; }},
      {"empty application",
       [](CE_NOTIFICATION_TRIGGER& t) { t.lpszApplication = const_cast<LPWSTR>(u""); }},
      {"start", [](CE_NOTIFICATION_TRIGGER& t) { t.stStartTime.wMonth = 13; }},
      {"end", [](CE_NOTIFICATION_TRIGGER& t) { t.stEndTime.wDay = 40; }},
  };
  for (const Case& c : cases) {
    CE_NOTIFICATION_TRIGGER t = Trigger(u"\\Windows\\clock.exe", LocalIn(60));
    c.spoil(t);
    // Resets the error so that a code left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(CeSetUserNotificationEx(nullptr, &t, nullptr), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
  }
  CE_NOTIFICATION_TRIGGER t = Trigger(u"\\Windows\\clock.exe", LocalIn(60));
  // The trigger is good here and the handle names no entry. The call must fail and not set a new
  // notification instead.
  EXPECT_EQ(CeSetUserNotificationEx(reinterpret_cast<HANDLE>(uintptr_t(0x4E7FFFFF)), &t, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // SetUp emptied the database, so an empty list shows that no refused call left an entry behind.
  EXPECT_TRUE(Handles().empty());
}

TEST_F(TimeNotifications, SetTheirNamedEventAtTheirMomentAndLeave) {
  // A manual-reset event stays set once it fires, so asking for it repeatedly does not use it up.
  // It must exist before the moment comes for the trace to say that it was set.
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, u"KestrinNotifyTest");
  CE_NOTIFICATION_TRIGGER t =
      Trigger(u"\\\\.\\Notifications\\NamedEvents\\KestrinNotifyTest", LocalIn(60));
  ASSERT_NE(CeSetUserNotificationEx(nullptr, &t, nullptr), nullptr);
  // After 58 seconds the moment, at least 59.001 seconds ahead, has not come. The short pump gives
  // a premature firing the time to show.
  Advance(58000);
  harness::PumpFor(100);
  EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
  // 61 seconds in all, past the latest possible moment.
  Advance(3000);
  EXPECT_TRUE(harness::Pump([&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }));
  // Asked once, without pumping: the entry must have left the database by the time its event is
  // seen set.
  EXPECT_TRUE(Handles().empty());
  // The trace is matched as a regular expression over JSON, so one backslash of the path takes
  // four here: doubled by JSON and doubled again by the expression.
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"timenote","op":"fire","handle":\d+,"application":"\\\\\\\\.\\\\Notifications\\\\NamedEvents\\\\KestrinNotifyTest","set":true)"));
  CloseHandle(event);
}

TEST_F(TimeNotifications, StartTheProgramTheyNameOrSayThatItIsGone) {
  ASSERT_TRUE(device_.InstallProgram(kProgram, harness::TestProgram("hello_program")));
  WCHAR arguments[] = u"7";
  CE_NOTIFICATION_TRIGGER there =
      Trigger(u"\\Program Files\\Test\\hello.exe", LocalIn(10), arguments);
  CE_NOTIFICATION_TRIGGER gone = Trigger(u"\\Program Files\\Gone\\old.exe", LocalIn(20));
  ASSERT_NE(CeSetUserNotificationEx(nullptr, &there, nullptr), nullptr);
  ASSERT_NE(CeSetUserNotificationEx(nullptr, &gone, nullptr), nullptr);
  // One step passes both moments, 10 and 20 seconds, so both notifications come due together.
  Advance(25000);
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"hello","module":"\\\\Program Files\\\\Test\\\\hello.exe","args":"7")"));
  // A program that cannot be started is reported in the trace, and its entry leaves the database
  // like one that succeeded.
  EXPECT_TRUE(device_.WaitTrace(
      R"("op":"fire","handle":\d+,"application":"\\\\Program Files\\\\Gone\\\\old.exe","failed":2)"));
  EXPECT_TRUE(harness::Pump([] { return Handles().empty(); }));
}

// Uses no fixture, because the device is halted and booted within the test and its clock is not
// stepped: the two seconds pass by themselves.
TEST(TimeNotificationsAcrossBoots, StayInTheDatabaseAndFireAtBootWhenDue) {
  harness::Device device;
  for (HANDLE h : Handles()) CeClearUserNotification(h);
  CE_NOTIFICATION_TRIGGER soon = Trigger(u"\\\\.\\Notifications\\NamedEvents\\Soon", LocalIn(2));
  CE_NOTIFICATION_TRIGGER later =
      Trigger(u"\\\\.\\Notifications\\NamedEvents\\Later", LocalIn(86400));
  ASSERT_NE(CeSetUserNotificationEx(nullptr, &soon, nullptr), nullptr);
  HANDLE kept = CeSetUserNotificationEx(nullptr, &later, nullptr);
  ASSERT_NE(kept, nullptr);
  device.Halt();
  ASSERT_TRUE(device.Boot({}));
  // Nobody holds "Soon" after the restart: it fires and sets nothing.
  EXPECT_TRUE(
      device.WaitTrace(R"("op":"fire","handle":\d+,"application":"[^"]*Soon","set":false)"));
  // The entry due in a day keeps its place and its handle value across the restart, while the one
  // that fired is gone.
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{kept}));
}

}  // namespace
