// The power manager end to end, on a stepped device clock: the idle timer, the power button with
// and without unattended mode, waking, the battery, and the notification queues that carry it all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/power/power.h"
#include "platform/registry/registry.h"
#include "platform/window/input.h"
#include "tests/input/device_window.h"

namespace {

using device_window::DeviceTest;
using device_window::Received;

// One message from the queue in decoded form. The message kind decides whether the name or the
// power information is filled, and the other stays empty.
struct Notification {
  DWORD message = 0;
  DWORD flags = 0;
  std::u16string name;                // PBT_TRANSITION
  POWER_BROADCAST_POWER_INFO info{};  // PBT_POWERINFOCHANGE
};

// Gives each test its own queue, subscribed to transitions and power information changes. Tests
// move the device clock or send phone commands, then read the queue to learn what the power
// manager did.
class PowerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The queue is opened for reading, with messages of up to 44 bytes, the size of the buffer in
    // Next. After the 12-byte header 32 bytes remain, enough for "backlightoff" with its zero,
    // which takes 26.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE};
    queue_ = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(queue_, nullptr);
    notifications_ = RequestPowerNotifications(queue_, PBT_TRANSITION | PBT_POWERINFOCHANGE);
    ASSERT_NE(notifications_, nullptr);
    // The five-second timeout is set explicitly so that tests can step to its exact edge. A
    // derived fixture can switch this off in its constructor, which runs before SetUp.
    if (timeout_override_) Phone({"power", "timeout", "5000"});
  }

  void TearDown() override {
    // The request is stopped while the queue it writes to is still open, and the base fixture is
    // taken down last.
    EXPECT_TRUE(StopPowerNotifications(notifications_));
    EXPECT_TRUE(CloseMsgQueue(queue_));
    DeviceTest::TearDown();
  }

  // The next notification, waiting in host time (the device clock stands still).
  bool Next(Notification* n, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    uint8_t buffer[44];
    DWORD read = 0, flags = 0;
    // A read with timeout 0 returns at once, so the loop polls. An empty queue reports
    // ERROR_TIMEOUT and is tried again until the deadline; another error ends the wait
    // immediately.
    while (!ReadMsgQueue(queue_, buffer, sizeof buffer, &read, 0, &flags)) {
      if (GetLastError() != ERROR_TIMEOUT || std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    POWER_BROADCAST header;
    // Just the three leading fields, message, flags and length, are copied. The payload starts at
    // byte 12 and is read according to the message kind.
    std::memcpy(&header, buffer, 12);
    EXPECT_EQ(read, 12 + header.Length);
    *n = Notification{header.Message, header.Flags, {}, {}};
    if (header.Message == PBT_POWERINFOCHANGE) {
      EXPECT_EQ(header.Length, sizeof(POWER_BROADCAST_POWER_INFO));
      std::memcpy(&n->info, buffer + 12, sizeof n->info);
    } else {
      // Length counts bytes and includes the terminating zero. For "on" it is 6, which makes three
      // units, and removing the zero leaves two.
      n->name.resize(header.Length / 2);
      std::memcpy(n->name.data(), buffer + 12, header.Length);
      EXPECT_EQ(n->name.back(), u'\0');
      n->name.pop_back();
    }
    return true;
  }

  // The transitions that arrive next, as "name flags" items.
  void ExpectTransitions(std::initializer_list<std::pair<std::u16string, DWORD>> expected) {
    // Reads one notification per expected item, so order matters, and a power information change
    // in between would fail the check. Later messages stay queued for the next call. Waiting here
    // also lets the transition happen before a test looks at the state.
    for (auto& [name, flags] : expected) {
      Notification n;
      ASSERT_TRUE(Next(&n)) << "no transition to " << std::string(name.begin(), name.end());
      EXPECT_EQ(n.message, PBT_TRANSITION);
      EXPECT_EQ(n.name, name);
      EXPECT_EQ(n.flags, flags);
    }
  }

  // Returns the state as JSON text, in which tests search for fragments, so they depend on the
  // order and spacing of its fields.
  std::string State() { return device_.PhoneOut({"power", "state"}); }

  HANDLE queue_ = nullptr;
  HANDLE notifications_ = nullptr;
  bool timeout_override_ = true;
};

TEST_F(PowerTest, TheDisplayGoesOffAfterTheIdleTimeoutAndTheQueueHearsOfIt) {
  // One millisecond short of the 5000 ms timeout the device must still be on, and the next step
  // reaches the limit exactly.
  Advance(4999);
  EXPECT_NE(State().find("\"state\":\"on\""), std::string::npos);
  Advance(1);
  ExpectTransitions({{u"screenoff", POWER_STATE_IDLE}});
  EXPECT_NE(State().find("\"display\":false"), std::string::npos);
  // The trace writes the flags in decimal: 1048576 is 0x00100000, the value of POWER_STATE_IDLE
  // seen in the queue.
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"power\",\"state\":\"screenoff\",\"flags\":1048576"));

  // A key wakes the display; the system was running, so the key goes on to the window.
  HWND window = MakeWindow(0, 0, 480, 800);
  Phone({"key", "action"});
  ExpectTransitions({{u"on", POWER_STATE_ON}});
  ASSERT_TRUE(PumpUntil(WM_KEYDOWN));
  EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN)[0].hwnd, window);
  EXPECT_NE(State().find("\"display\":true"), std::string::npos);
}

TEST_F(PowerTest, TheBacklightGoesOffFirstAndActivityRestartsTheTimer) {
  Phone({"power", "timeout", "5000", "--backlight", "2000"});
  // Without the reset at 1500 ms, the next step would reach 3499 ms and pass the 2000 ms backlight
  // limit. The tap restarts the count again, so 1999 + 1 ms after it the backlight goes off.
  Advance(1500);
  SystemIdleTimerReset();
  SYSTEM_POWER_STATUS_EX status;
  ASSERT_TRUE(GetSystemPowerStatusEx(&status, TRUE));  // after the reset, in order
  Advance(1999);
  Phone({"tap", "5", "5"});  // the pen counts as activity too
  Advance(1999);
  EXPECT_NE(State().find("\"state\":\"on\""), std::string::npos);
  Advance(1);
  ExpectTransitions({{u"backlightoff", POWER_STATE_ON | POWER_STATE_PASSWORD}});
  // Both timeouts count from the same last activity: 2000 + 3000 ms after the tap make the 5000 ms
  // of the display.
  Advance(3000);
  ExpectTransitions({{u"screenoff", POWER_STATE_IDLE}});
  SystemIdleTimerReset();  // does not light a dark display
  EXPECT_NE(State().find("\"state\":\"screenoff\""), std::string::npos);
}

// Writes one DWORD, creating the key if it does not exist yet. A failed assertion returns from
// this helper and not from the test.
void SetDword(HKEY hive, LPCWSTR path, LPCWSTR name, DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(hive, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Leaves out the timeout command in SetUp, so that the values in the registry decide.
class RegistryTimeoutTest : public PowerTest {
 protected:
  RegistryTimeoutTest() { timeout_override_ = false; }
};

TEST_F(RegistryTimeoutTest, TheRegistryGivesTheTimeoutsOnBatteryAndOnAc) {
  // With no values written yet, the display has a default of 60 seconds and the backlight has no
  // timeout, shown as null.
  EXPECT_NE(State().find("\"display_timeout\":60000,\"backlight_timeout\":null"),
            std::string::npos);
  const char16_t* timeouts = u"System\\CurrentControlSet\\Control\\Power\\Timeouts";
  SetDword(HKEY_LOCAL_MACHINE, timeouts, u"BattSuspendTimeout", 3);  // seconds
  SetDword(HKEY_LOCAL_MACHINE, timeouts, u"ACSuspendTimeout", 0);    // never
  SetDword(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"BatteryTimeout", 1);
  Phone({"key", "action"});  // activity starts the timers again with what the registry says
  // The registry holds seconds: the backlight value 1 expires after 1000 ms and the display value
  // 3 after 2000 ms more.
  Advance(1000);
  ExpectTransitions({{u"backlightoff", POWER_STATE_ON | POWER_STATE_PASSWORD}});
  Advance(2000);
  ExpectTransitions({{u"screenoff", POWER_STATE_IDLE}});
  // Switching to AC selects the other set of values. The display value is 0, which means no
  // timeout, and no backlight value for AC was written.
  Phone({"battery", "80", "--ac"});
  EXPECT_NE(State().find("\"display_timeout\":null,\"backlight_timeout\":null"), std::string::npos);
}

TEST_F(PowerTest, ThePowerButtonGivesUnattendedWhileRequestedElseSuspend) {
  // This request stays in force until the matching FALSE call, so the same button that would
  // suspend the device leaves it running unattended.
  ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE));
  Phone({"power"});
  ExpectTransitions({{u"unattended", POWER_STATE_UNATTENDED}});
  Phone({"power"});  // a press while off wakes
  ExpectTransitions({{u"on", POWER_STATE_ON}});

  ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE));
  Phone({"key", "power"});
  ExpectTransitions({{u"suspend", POWER_STATE_SUSPEND}});

  // From suspend a key only wakes the device: nothing was running to see it.
  MakeWindow(0, 0, 480, 800);
  Phone({"key", "action"});
  ExpectTransitions({{u"resuming", 0}, {u"on", POWER_STATE_ON}});
  // Waiting for the release of the key, not just its press, shows that the whole keystroke was
  // used up by waking before the next key is sent.
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"key\",\"vk\":13,\"up\":true,\"injected\":false,\"outcome\":\"woke\""));
  Phone({"key", "left"});
  ASSERT_TRUE(PumpUntil(WM_KEYUP));
  // A single key press, the left arrow, proves that the waking key did not reach the window even
  // later.
  EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_KEYDOWN, WM_KEYDOWN)[0].wparam, WPARAM(VK_LEFT));

  // The end of the last request for unattended mode while unattended suspends the device.
  ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, TRUE));
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);  // the lock screen's way to the power button
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  ExpectTransitions({{u"unattended", POWER_STATE_UNATTENDED}});
  // No button is pressed here. Withdrawing the request is enough to move the device from
  // unattended to suspend.
  ASSERT_TRUE(PowerPolicyNotify(PPN_UNATTENDEDMODE, FALSE));
  ExpectTransitions({{u"suspend", POWER_STATE_SUSPEND}});
  EXPECT_FALSE(PowerPolicyNotify(0x7777, TRUE));
}

TEST_F(PowerTest, SetSystemPowerStateMovesTheDevice) {
  // The target can be given by flags with a null name or by name with flags 0, and names ignore
  // case. Errors come back as the return value, not through GetLastError.
  EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_IDLE, 0), DWORD(ERROR_SUCCESS));
  ExpectTransitions({{u"screenoff", POWER_STATE_IDLE}});
  EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_ON, 0), DWORD(ERROR_SUCCESS));
  ExpectTransitions({{u"on", POWER_STATE_ON}});
  EXPECT_EQ(SetSystemPowerState(u"Suspend", 0, POWER_FORCE), DWORD(ERROR_SUCCESS));
  ExpectTransitions({{u"suspend", POWER_STATE_SUSPEND}});
  EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_ON, 0), DWORD(ERROR_SUCCESS));
  ExpectTransitions({{u"resuming", 0}, {u"on", POWER_STATE_ON}});
  // A flag that matches no state is refused, and so is "resuming", which the device passes through
  // on its way from suspend to on but which cannot be requested.
  EXPECT_EQ(SetSystemPowerState(nullptr, 0x00800000, 0), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetSystemPowerState(u"resuming", 0, 0), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(PowerTest, TheBatteryReachesAProgramAsAPowerInformationChange) {
  HWND window = MakeWindow(0, 0, 480, 800);
  StartPeer("power");
  Phone({"battery", "42", "--ac"});
  // The peer reports each notification with kPowerSaw and follows a battery change with
  // kPowerInfo, so waiting for the second message ensures that both have arrived.
  ASSERT_TRUE(PumpUntil(input_peer::kPowerInfo));
  std::vector<Received> saw = Only(input_peer::kPowerSaw, input_peer::kPowerInfo);
  ASSERT_EQ(saw.size(), 2u);
  EXPECT_EQ(saw[0].wparam, WPARAM(PBT_POWERINFOCHANGE));
  EXPECT_EQ(saw[1].wparam, 42u);
  EXPECT_EQ(saw[1].lparam, LPARAM(AC_LINE_ONLINE));
  EXPECT_EQ(saw[0].hwnd, window);

  Notification n;  // this program's own queue heard it too
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.message, PBT_POWERINFOCHANGE);
  EXPECT_EQ(n.info.bBatteryLifePercent, 42);
  EXPECT_EQ(n.info.bACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(n.info.bBatteryFlag, BATTERY_FLAG_CHARGING);

  SYSTEM_POWER_STATUS_EX status{};
  ASSERT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(status.BatteryLifePercent, 42);
  DWORD main = 0;
  ASSERT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Battery", u"Main", &main), S_OK);
  // The upper 16 bits of the registry value hold the charge in percent.
  EXPECT_EQ(main >> 16, 42u);

  Phone({"battery", "3"});  // AC stays as it was
  ASSERT_TRUE(Next(&n));
  // The flags combine: 3 percent is critical, and the AC line left on by the earlier command still
  // means charging.
  EXPECT_EQ(n.info.bBatteryFlag, BATTERY_FLAG_CRITICAL | BATTERY_FLAG_CHARGING);
  // The device is called directly here because the exit code is wanted: a charge above 100 percent
  // must make the command fail.
  EXPECT_NE(device_.Phone({"battery", "101"}), 0);

  Phone({"power"});  // the peer hears transitions as well
  // Two reports came from the battery changes, so the third is the transition. It is suspend
  // because no unattended mode was requested.
  ASSERT_TRUE(
      harness::Pump([] { return Only(input_peer::kPowerSaw, input_peer::kPowerSaw).size() >= 3; }));
  Received last = Only(input_peer::kPowerSaw, input_peer::kPowerSaw).back();
  EXPECT_EQ(last.wparam, WPARAM(PBT_TRANSITION));
  EXPECT_EQ(last.lparam, LPARAM(POWER_STATE_SUSPEND));
}

TEST_F(PowerTest, QueuesKeepAMessageThatDoesNotFitAndRefuseBadOptions) {
  Phone({"power"});
  uint8_t small[8];
  DWORD read = 0, flags = 0;
  // An empty queue fails with a timeout first, so the loop goes on until the error shows that a
  // message is present but larger than the 8 bytes offered.
  ASSERT_TRUE(harness::Pump([&] {
    return !ReadMsgQueue(queue_, small, sizeof small, &read, 0, &flags) &&
           GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }));
  // The failed read still reports the full size: 12 bytes of header plus eight UTF-16 units of two
  // bytes.
  EXPECT_EQ(read, 12u + 16u);  // "suspend" and its zero
  ExpectTransitions({{u"suspend", POWER_STATE_SUSPEND}});
  // The message was taken by the read before this one, so the same small buffer now gives a
  // timeout instead of a size error.
  EXPECT_FALSE(ReadMsgQueue(queue_, small, sizeof small, &read, 0, &flags));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));

  // The first field must state the size of the struct, and 12 does not match it.
  MSGQUEUEOPTIONS bad{12, 0, 0, 44, TRUE};
  EXPECT_EQ(CreateMsgQueue(nullptr, &bad), nullptr);
  MSGQUEUEOPTIONS good{sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE};
  EXPECT_EQ(CreateMsgQueue(u"named", &good), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  // An empty set of notification kinds is refused with null, even though the queue itself is
  // valid.
  EXPECT_EQ(RequestPowerNotifications(queue_, 0), nullptr);
  EXPECT_FALSE(StopPowerNotifications(queue_));  // a queue is not a notification request
}

}  // namespace
