// The service's state notifications on a device with the real Kestrin and Varnel: the phone's
// state values and unread counters, changed as the device changes them, reach the lock screen
// (and the registered listeners) as their messages; bursts are batched; a value whose key is
// missing is logged and the others are still watched; the SMS count follows KoreanSMSpatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

// Builds a regular expression for a trace line, with both parameters in decimal right after the
// part Post matches: 2 and 1 append "wParam":2,"lParam":1.
std::string Carrying(const std::string& post, unsigned long long wparam, long long lparam) {
  return post + "\"wParam\":" + std::to_string(wparam) + ",\"lParam\":" + std::to_string(lparam);
}

std::string ToLockScreen(UINT message, unsigned long long wparam, long long lparam) {
  return Carrying(Post("Kestrin", "Varnel", message), wparam, lparam);
}

// SetUp writes settings_ to the device before the service starts, so a derived fixture has to fill
// the vector in its constructor. A change made later needs WM_RefreshSetting, as in the
// KoreanSMSpatch test.
class ServiceState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ProvisionVarnel(device_);
    ASSERT_TRUE(SetSetting(device_, "DebugOn", "REG_BINARY", "01"));
    for (const auto& [name, type, data] : settings_)
      ASSERT_TRUE(SetSetting(device_, name, type, data));
    StartService(device_);
    // The tests begin once the lock screen has asked the service for its state, so the first phone
    // command does not race with the start-up.
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RequestState), 5000));
  }

  void Lock() {
    // Taken before the command, so that a line left by an earlier step cannot satisfy the wait
    // below.
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_EQ(device_.Phone({"power", "timeout", "300"}), 0);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 5000, nullptr, since));
    // The 300 is needed just to bring the lock about; it must not stay in force for the rest of
    // the test.
    ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
  }

  // Runs the phone command and waits for the line that follows it.
  void Expect(const std::vector<std::string>& command, const std::string& pattern) {
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_EQ(device_.Phone(command), 0);
    // The failure text uses the first two words, so a command needs at least two. A failed ASSERT
    // above leaves this helper but not the test that called it.
    EXPECT_TRUE(device_.WaitTrace(pattern, 5000, nullptr, since))
        << command[0] << " " << command[1];
  }

  // Counts the lines present now and does not wait, so callers first wait for a line or pump. A
  // line counts once however often the pattern occurs in it.
  int Count(const std::string& pattern, int64_t since) {
    int n = 0;
    std::regex re(pattern);
    for (const std::string& line : device_.Trace(since)) n += std::regex_search(line, re);
    return n;
  }

  struct Setting {
    const char* name;
    const char* type;
    const char* data;
  };
  std::vector<Setting> settings_;
  harness::Device device_;
};

TEST_F(ServiceState, UnreadCountsReachTheLockedScreenAndFallWhenRead) {
  // With the screen locked these messages carry lParam 1; the tests that never call Lock() expect
  // 0.
  Lock();
  Expect({"sms", "in", "+441111", "hello"}, ToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, 1, 1));
  Expect({"sms", "in", "+442222", "again"}, ToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, 2, 1));
  Expect({"mms", "in", "+443333", "picture"}, ToLockScreen(WM_CHANGE_MESSAGINGMMSUNREAD, 1, 1));
  Expect({"mail", "in", "Work", "bob@example.org", "Lunch"},
         ToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, 1, 1));
  // The second mail goes to another account and the count still rises to 2, so the number is the
  // total over the accounts.
  Expect({"mail", "in", "Home", "ann@example.org", "Tea"},
         ToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, 2, 1));
  Expect({"voicemail", "2"}, ToLockScreen(WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, 2, 1));
  // One command clears several counters, so all the waits share this start time and their messages
  // may come in any order.
  int64_t since = device_.LastTraceTime() + 1;
  ASSERT_EQ(device_.Phone({"read", "all"}), 0);
  for (UINT message : {WM_CHANGE_MESSAGINGSMSUNREAD, WM_CHANGE_MESSAGINGMMSUNREAD,
                       WM_CHANGE_MESSAGINGTOTALEMAILUNREAD})
    EXPECT_TRUE(device_.WaitTrace(ToLockScreen(message, 0, 1), 5000, nullptr, since)) << message;
}

TEST_F(ServiceState, WatchedValuesReachTheLockScreenAndTheListeners) {
  // This process listens, as another program would.
  static const bool registered = [] {
    // A window class name can be registered once per process. The static keeps a repeated run of
    // this test from registering it again and failing.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"StateListener";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND listener =
      CreateWindowEx(0, u"StateListener", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(
      PostMessage(FindWindow(ServiceWindowName, nullptr), WM_AddListener, WPARAM(listener), 0));
  // The request is posted, not sent, so the service needs time to take the listener in before the
  // first value changes.
  harness::PumpFor(200);

  struct Case {
    const char* name;
    const char* value;
    UINT message;
    unsigned wparam;
    bool broadcast;  // also to the listeners
  };
  // The operator's name is text and does not fit in a parameter, hence wParam 0. For cellular,
  // 0x41 has bits 0x01 and 0x40 set; 0x40 is the seventh bit counted from one, so 7 is sent.
  const Case cases[] = {
      {"signal", "42", WM_CHANGE_SIGNALSTRENGTH, 42, true},
      {"operator", "Blue", WM_CHANGE_SN_PHONEOPERATORNAME, 0, true},
      {"wifi", "2", WM_CHANGE_SN_WIFI, 2, true},
      {"bluetooth", "1", WM_CHANGE_SN_BLUETOOTH, 1, true},
      {"connections", "3", WM_CHANGE_CONNECTIONSCOUNT, 3, true},
      {"cellular", "0x41", WM_CHANGE_CELLSYSTEMCONNECTED, 7, true},  // the highest bit's index
      {"headset", "1", WM_CHANGE_HEADPHONE, 1, true},
      {"activesync", "1", WM_CHANGE_ACTIVESYNC, 1, false},
      {"callforward", "1", WM_CHANGE_CALLFORWARD, 1, false},
  };
  for (const Case& c : cases) {
    int64_t since = device_.LastTraceTime() + 1;
    ASSERT_EQ(device_.Phone({"state", c.name, c.value}), 0);
    EXPECT_TRUE(device_.WaitTrace(ToLockScreen(c.message, c.wparam, 0), 5000, nullptr, since))
        << c.name;
    if (c.broadcast) {
      EXPECT_TRUE(device_.WaitTrace(
          Carrying(Post("Kestrin", "StateListener", c.message), c.wparam, 0), 5000, nullptr, since))
          << c.name;
    }
  }
  DestroyWindow(listener);
}

TEST_F(ServiceState, ABluetoothBurstArrivesOnceWithItsLastValue) {
  int64_t since = device_.LastTraceTime() + 1;
  for (const char* value : {"4", "20", "16"})
    ASSERT_EQ(device_.Phone({"state", "bluetooth", value}), 0);
  // The value must be 16, the last one set, and not 20, the highest.
  std::string hardware = Carrying(Post("phoned", "Kestrin", WM_CHANGE_BLUETOOTHHW), 16, 0);
  ASSERT_TRUE(device_.WaitTrace(hardware, 5000, nullptr, since));
  EXPECT_TRUE(
      device_.WaitTrace(ToLockScreen(WM_CHANGE_BT_MSHEADPHONE, 16, 0), 5000, nullptr, since));
  // A second message might still be on its way, and Count() looks just at what has already been
  // traced.
  harness::PumpFor(300);
  EXPECT_EQ(Count(Post("phoned", "Kestrin", WM_CHANGE_BLUETOOTHHW), since), 1);
}

TEST_F(ServiceState, AMissingKeyIsLoggedAndTheLaterEntriesStillWatched) {
  std::string log = ServiceLog(device_);
  EXPECT_NE(log.find("Register SNAPI"), std::string::npos);
  // No Windows Live on this device (entry 7), but call forwarding (18) and ActiveSync (45).
  EXPECT_NE(log.find("ERROR: can't register SNAPI 7\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR: can't register SNAPI 18\r\n"), std::string::npos) << log;
  // The odd spelling is part of the text searched for and has to stay equal to what the service
  // logs.
  EXPECT_NE(log.find("Finsih Register SNAPI"), std::string::npos) << log;
  // ActiveSync's entry comes after the missing 7, so its message shows that registration went on
  // past the failure.
  Expect({"state", "activesync", "1"}, ToLockScreen(WM_CHANGE_ACTIVESYNC, 1, 0));
}

TEST_F(ServiceState, TheSmsCountMovesToTheHiveKoreanSMSpatchNames) {
  Expect({"reg", "set", "HKCU\\System\\State\\Messages\\SMS\\Unread", "Count", "REG_DWORD", "5"},
         Carrying(Post("phoned", "Kestrin", WM_CHANGE_MESSAGINGSMSUNREAD), 5, 0));
  ASSERT_TRUE(SetSetting(device_, "KoreanSMSpatch", "REG_BINARY", "01"));
  int64_t since = device_.LastTraceTime() + 1;
  ASSERT_TRUE(PostMessage(FindWindow(ServiceWindowName, nullptr), WM_RefreshSetting, 0, 0));
  // A new state request after the refresh shows that the service has got through it; the HKLM
  // value is changed only then.
  ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RequestState), 5000, nullptr, since));
  Expect({"reg", "set", "HKLM\\System\\State\\Messages\\SMS\\Unread", "Count", "REG_DWORD", "7"},
         ToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, 7, 0));
  // No + 1 is needed here: the pattern below asks for 9, and the earlier steps set 5 and 7.
  since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\System\\State\\Messages\\SMS\\Unread", "Count",
                           "REG_DWORD", "9"}),
            0);
  harness::PumpFor(300);
  EXPECT_EQ(Count(Carrying(Post("phoned", "Kestrin", WM_CHANGE_MESSAGINGSMSUNREAD), 9, 0), since),
            0);
}

class ServiceTasks : public ServiceState {
 protected:
  // Filled in the constructor because googletest runs it before SetUp, which writes the settings.
  ServiceTasks() { settings_ = {{"ShowTask", "REG_BINARY", "02"}}; }
};

TEST_F(ServiceTasks, WithShowTask2OnlyTasksDueTodayAreCounted) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  char date[32];
  // The zero padding gives the month and day two digits each, so month 3 is written 03.
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", today.wYear, today.wMonth, today.wDay);
  int64_t since = device_.LastTraceTime() + 1;
  ASSERT_EQ(device_.Phone({"task", "add", "Some day"}), 0);
  ASSERT_EQ(device_.Phone({"task", "add", "Today", "--due", date}), 0);
  EXPECT_TRUE(device_.WaitTrace(ToLockScreen(WM_CHANGE_TASKSACTIVE, 1, 0), 5000, nullptr, since));
  // Two tasks were added but one notification came, with 1: the task without a due date is not
  // counted.
  EXPECT_EQ(Count(Post("phoned", "Kestrin", WM_CHANGE_TASKSACTIVE), since), 1);
}

}  // namespace
