// The lock never fails open on the service's side: the unattended mode kept exactly through any
// number of power cycles, the relock guards that never skip a lock while a PIN is due, refreshes
// and second starts that leave a PIN-locked phone locked, and a closed suite that gives the task
// bar back.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window/window.h"
#include "common/protocol.h"
#include "service/settings.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

constexpr const char* DisplayOn = "\"ev\":\"power\",\"state\":\"on\"";

bool TaskBarVisible(const harness::Device& device) {
  return device.PhoneOut({"windows"})
             .find("\"class\":\"HHTaskBar\",\"title\":\"\",\"visible\":true") != std::string::npos;
}

// Locks the device the way a person does: the power button, with the display coming back on.
void LockByPowerButton(const harness::Device& device) {
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace(DisplayOn, 3000, nullptr, since));
  // The wake's road has run: the lock screen was told after the wake-up delay.
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS), 3000, nullptr, since));
}

// The service's own view of a PIN: PasswordLock present and anything but a one-byte 0 counts as
// on, so that a damaged or odd value keeps the lock rather than dropping it.
TEST(ServiceGuards, PinMayBeDueReadsPasswordLockTheSafeWay) {
  harness::Device device;
  Provision(device, true);
  struct Case {
    const char* type;  // nullptr: no value
    const char* data;
    bool due;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},    {"REG_BINARY", "00", false}, {"REG_BINARY", "01", true},
      {"REG_BINARY", "0000", true}, {"REG_DWORD", "0", true},    {"REG_SZ", "0", true},
  };
  for (const Case& c : cases) {
    device.Phone({"reg", "del", SettingsKey, "PasswordLock"});
    if (c.type) {
      ASSERT_TRUE(SetSetting(device, "PasswordLock", c.type, c.data));
    }
    EXPECT_EQ(PinMayBeDue(), c.due)
        << (c.type ? c.type : "missing") << " " << (c.data ? c.data : "");
  }
}

// Every wake after the power button shows the lock screen at once: the lock screen is in front
// before the display comes back on, whatever the time since the unlock and the time the display
// was off (past the suspend that follows the unattended mode's end, too).
TEST(ServiceRaces, FiftyPowerCyclesEachWakeShowsTheLockScreen) {
  harness::Device device(harness::BootOptions{.speed = 4});
  Provision(device, true);
  StartService(device);
  const int unlocked_ms[] = {150, 700, 1900, 400, 2600};
  const int off_ms[] = {300, 3300, 1200, 2400, 4100, 600, 3000};
  for (int cycle = 0; cycle < 50; ++cycle) {
    Sleep(DWORD(unlocked_ms[cycle % 5]));
    int64_t since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"power"}), 0);
    ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"(unattended|suspend)\"", 3000,
                                 nullptr, since));
    Sleep(DWORD(off_ms[cycle % 7]));
    since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"power"}), 0);
    ASSERT_TRUE(device.WaitTrace(DisplayOn, 3000, nullptr, since));
    ASSERT_EQ(PanelColour(device, 240, 400), StandInColour)
        << "cycle " << cycle << ": the wake shows the home screen";
    ASSERT_TRUE(UnlockStandIn(device)) << "cycle " << cycle;
  }
}

// The relock guards after an unlock (the lock screen refusing the focus, the service silent at
// display-on) hold only while no PIN is due: a power press 0.8 s after an unlock wakes locked
// with a PIN, with any wake-up delay; without a PIN it wakes unlocked, as the guards intend.
TEST(ServiceGuards, APowerPressRightAfterAnUnlockLocksWhileAPinIsDue) {
  struct Case {
    const char* pin;
    const char* wake_up_delay;
    bool wakes_locked;
  };
  for (const Case c :
       {Case{"01", "500", true}, Case{"01", "2500", true}, Case{"00", "2500", false}}) {
    harness::Device device;
    ProvisionVarnel(device);
    ASSERT_TRUE(SetSetting(device, "WakeUpDelayMS", "REG_DWORD", c.wake_up_delay));
    StartService(device);
    ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000));
    LockByPowerButton(device);
    int64_t since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"drag", "88", "737", "440", "737", "--ms", "300"}), 0);
    ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 3000, nullptr, since));
    // The PIN is switched on by now (the settings program would have done it before).
    ASSERT_TRUE(SetSetting(device, "PasswordLock", "REG_BINARY", c.pin));
    Sleep(800);
    since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"power"}), 0);
    ASSERT_EQ(device.Phone({"power"}), 0);
    ASSERT_TRUE(device.WaitTrace(DisplayOn, 3000, nullptr, since));
    Sleep(DWORD(std::stoi(c.wake_up_delay)) + 1500);  // past every guard's time
    EXPECT_EQ(LockScreenInFront(device), c.wakes_locked)
        << "PIN " << c.pin << ", wake-up delay " << c.wake_up_delay;
  }
}

// Right after boot the device was never unlocked: nothing counts as a fresh unlock, and a power
// press locks it at once. The device runs at a fifth of real time, so that a busy host still
// starts both programs and presses within the guard's 1.7 s of device time.
TEST(ServiceGuards, APowerPressRightAfterBootLocks) {
  harness::Device device;
  ProvisionVarnel(device);
  device.Halt();
  ASSERT_TRUE(device.Boot(harness::BootOptions{.uptime_ms = 0, .speed = 0.2}));
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 20000));
  int64_t since = device.LastTraceTime();
  ASSERT_LT(since, 1000) << "the press must come within 1.7 s of boot";
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 15000, nullptr, since));
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace(DisplayOn, 15000, nullptr, since));
  EXPECT_TRUE(LockScreenInFront(device));
}

// A settings refresh while the phone is locked with a PIN restarts the lock screen shown and
// locked; without a PIN it is prepared hidden, as always.
TEST(ServiceGuards, ARefreshWhileLockedKeepsAPinLockedPhoneLocked) {
  for (const char* pin : {"01", "00"}) {
    harness::Device device;
    Provision(device, true);
    ASSERT_TRUE(SetSetting(device, "PasswordLock", "REG_BINARY", pin));
    StartService(device);
    LockByPowerButton(device);
    int64_t since = device.LastTraceTime();
    ASSERT_TRUE(
        PostMessage(FindWindow(ServiceWindowName, ServiceWindowName), WM_RefreshSetting, 0, 0));
    std::string started;
    ASSERT_TRUE(device.WaitTrace(LockScreenStarted, 3000, &started, since)) << pin;
    if (std::string(pin) == "01") {
      EXPECT_NE(started.find("\"args\":\"\""), std::string::npos) << started;
      EXPECT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
      EXPECT_EQ(PanelColour(device, 240, 400), StandInColour);
    } else {
      EXPECT_NE(started.find("\"args\":\"-hide\""), std::string::npos) << started;
    }
  }
}

// A second start that would close the suite while the phone is locked with a PIN is refused and
// logged; the lock screen stays in front and the service keeps running.
TEST(ServiceGuards, ASecondStartWhileLockedWithAPinIsRefused) {
  harness::Device device;
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "PasswordLock", "REG_BINARY", "01"));
  uint32_t service = StartService(device);
  LockByPowerButton(device);
  for (const char* option : {"", "-nomsg", "-show"}) {
    int64_t since = device.LastTraceTime();
    uint32_t second = device.Run(KestrinPath, {option});
    ASSERT_TRUE(
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(second), 3000, nullptr, since))
        << option;
    EXPECT_FALSE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 2500,
                                  nullptr, since))
        << option;
    EXPECT_FALSE(
        device.WaitTrace("\"ev\":\"box\",\"caption\":\"Kestrin Message\"", 0, nullptr, since))
        << option;
    EXPECT_TRUE(LockScreenInFront(device)) << option;
  }
  EXPECT_NE(ServiceLog(device).find("Close refused: locked with a PIN"), std::string::npos);
}

// Closed while locked (no PIN), the suite gives the task bar back.
TEST(ServiceGuards, ClosedWhileLockedTheSuiteRestoresTheTaskBar) {
  harness::Device device;
  ProvisionVarnel(device);
  uint32_t service = StartService(device);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000));
  LockByPowerButton(device);
  ASSERT_FALSE(TaskBarVisible(device)) << "the lock screen is full screen";
  int64_t since = device.LastTraceTime();
  device.Run(KestrinPath, {"-nomsg"});
  ASSERT_TRUE(
      device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\".*varnel\\.exe", 3000, nullptr, since));
  EXPECT_TRUE(TaskBarVisible(device));
}

// The lock screen killed while the phone is locked is started again at once and covers the panel
// again; killed while unlocked it is left for the next lock, as before.
TEST(ServiceWatch, AKilledLockScreenIsBackAtOnceWhileLocked) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  for (bool locked : {true, false}) {
    if (locked) LockByPowerButton(device);
    std::string started;
    ASSERT_TRUE(device.WaitTrace(LockScreenStarted, 100, &started, 0));
    std::vector<std::string> starts;
    for (const std::string& line : device.Trace())
      if (line.find("varnel.exe\",\"args\"") != std::string::npos &&
          line.find("\"ev\":\"start\"") != std::string::npos)
        starts.push_back(line);
    uint32_t pid = TracePid(starts.back());
    int64_t since = device.LastTraceTime();
    ::kill(pid_t(pid), SIGKILL);
    std::string exit;
    ASSERT_TRUE(
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid), 3000, &exit, since));
    if (!locked) {
      EXPECT_FALSE(device.WaitTrace(LockScreenStarted, 1500, nullptr, since));
      continue;
    }
    std::string again;
    ASSERT_TRUE(device.WaitTrace(std::string(LockScreenStarted) + "\"", 3000, &again, since));
    ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
    EXPECT_EQ(PanelColour(device, 240, 400), StandInColour);
    EXPECT_LT(harness::TraceTime(again) - harness::TraceTime(exit), 300) << "started again at once";
    ASSERT_TRUE(UnlockStandIn(device));
  }
}

// The service killed is started again by the lock screen within 2 s; it takes the lock screen as it
// finds it (a locked one stays locked and unlocks as before) and locks at the next display-off.
TEST(ServiceWatch, AKilledServiceIsBackWithin2sAndLocksAgain) {
  for (bool locked : {false, true}) {
    harness::Device device;
    ProvisionVarnel(device);
    uint32_t service = StartService(device);
    ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000));
    if (locked) LockByPowerButton(device);
    int64_t since = device.LastTraceTime();
    ::kill(pid_t(service), SIGKILL);
    std::string exit, start;
    ASSERT_TRUE(
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 3000, &exit, since));
    ASSERT_TRUE(device.WaitTrace("\"ev\":\"start\".*Kestrin\\.exe", 3000, &start, since)) << locked;
    EXPECT_LT(harness::TraceTime(start) - harness::TraceTime(exit), 2000) << locked;
    ASSERT_TRUE(harness::Pump(
        [] { return FindWindow(ServiceWindowName, ServiceWindowName) != nullptr; }, 3000));
    EXPECT_FALSE(device.WaitTrace(LockScreenStarted, 500, nullptr, since))
        << "the running lock screen is kept";
    if (locked) {
      ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":1", 3000,
                                   nullptr, since));
      EXPECT_TRUE(LockScreenInFront(device));
      since = device.LastTraceTime();
      ASSERT_EQ(device.Phone({"drag", "88", "737", "440", "737", "--ms", "300"}), 0);
      ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":0", 3000,
                                   nullptr, since));
      Sleep(3600);  // past the guard after an unlock
    } else {
      EXPECT_FALSE(LockScreenInFront(device));
    }
    since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"power", "timeout", "500"}), 0);
    EXPECT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 5000, nullptr, since))
        << locked;
    ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);
  }
}

// A lock screen that ran before the service did (the service was killed and the lock screen started
// it again) is watched as well: killed while locked, it is back at once and locked.
TEST(ServiceWatch, ALockScreenTheServiceFoundRunningIsWatchedToo) {
  harness::Device device;
  ProvisionVarnel(device);
  uint32_t service = StartService(device);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000));
  LockByPowerButton(device);
  int64_t since = device.LastTraceTime();
  ::kill(pid_t(service), SIGKILL);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"start\".*Kestrin\\.exe", 10000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":1", 10000,
                               nullptr, since));
  std::string found;
  ASSERT_TRUE(device.WaitTrace(LockScreenStarted, 100, &found, 0));
  uint32_t lockScreen = TracePid(found);
  since = device.LastTraceTime();
  ::kill(pid_t(lockScreen), SIGKILL);
  std::string exit, again;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(lockScreen), 10000,
                               &exit, since));
  ASSERT_TRUE(device.WaitTrace(LockScreenStarted, 10000, &again, since));
  EXPECT_LT(harness::TraceTime(again) - harness::TraceTime(exit), 300) << "started again at once";
  EXPECT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 10000, nullptr, since));
}

}  // namespace
