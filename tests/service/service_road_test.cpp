// Kestrin on a device: the first start, the first minute after boot, the second start's options and
// the road from display-off to the lock screen and back, with a stand-in lock screen that locks
// once it has the focus and unlocks when the knob is dragged to the right end. The test process
// reaches one device through the platform: each test runs in a process of its own (as CTest runs
// them), and a test with two devices drives the second through the phone command only.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window/window.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

HKEY OpenSettings() {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 nullptr);
  return key;
}

// On the 6.5 shell (a start menu window exists) the system's device lock is switched off first; the
// start ends there, and the next one goes on.
TEST(ServiceDeviceLock, SwitchedOffOnceWithItsNotice) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"install"}), 0);
  ASSERT_TRUE(device.InstallProgram(LockScreenPath, StandIn()));
  if (device.PhoneOut({"windows"}).find("\"MSSTARTMENU\"") == std::string::npos)
    GTEST_SKIP() << "no 6.5 shell";
  uint32_t pid = device.Run(KestrinPath);
  ASSERT_TRUE(
      device.WaitTrace("\"ev\":\"box\",\"caption\":\"varnel v2.43\",\"text\":\"Just turned off the "
                       "system device lock"));
  EXPECT_EQ(device.Phone({"box", "answer", "OK"}), 0);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid)));
  EXPECT_EQ(device.PhoneOut({"reg", "get", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend"}),
            "{\"type\": \"REG_DWORD\", \"data\": 0}\n");
  EXPECT_FALSE(device.WaitTrace(LockScreenStarted, 200));
  device.Run(KestrinPath);
  EXPECT_TRUE(
      device.WaitTrace("\"ev\":\"box\",\"caption\":\"DISCLAIMER\"|\"caption\":\"varnel "
                       "v2.43\",\"text\":\"Varnel is freeware"));
}

TEST(ServiceFirstStart, ShowsBothNoticesAndWritesEveryDefault) {
  harness::Device device;
  Provision(device, false);
  device.Run(KestrinPath);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"box\",\"caption\":\"varnel v2.43\""));
  EXPECT_EQ(device.Phone({"box", "answer", "OK"}), 0);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"box\",\"caption\":\"DISCLAIMER\""));
  EXPECT_EQ(device.Phone({"box", "answer", "OK"}), 0);
  ASSERT_TRUE(device.WaitTrace(std::string(LockScreenStarted) + "-hide\""));

  NLED_COUNT_INFO leds{};
  DWORD last_led = NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &leds) ? BYTE(leds.cLeds - 1) : 255;
  HKEY key = OpenSettings();
  ASSERT_NE(key, nullptr);
  for (const SettingValue& value : SettingsStoreValues) {
    std::string name(value.name, value.name + std::char_traits<char16_t>::length(value.name));
    BYTE data[1024] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(data);
    LONG result = RegQueryValueEx(key, value.name, nullptr, &type, data, &bytes);
    // The reminder series' start times are reset at every start (written, not defaulted).
    if (name.rfind("LastRemind", 0) == 0) continue;
    if (!(value.flags & SettingServiceDefault)) {
      EXPECT_EQ(result, ERROR_FILE_NOT_FOUND) << name << " is not the service's to write";
      continue;
    }
    ASSERT_EQ(result, ERROR_SUCCESS) << name;
    EXPECT_EQ(type, value.type) << name;
    if (value.type == REG_SZ) {
      // Without the terminating zero.
      EXPECT_EQ(bytes, std::char_traits<char16_t>::length(value.text) * 2) << name;
      EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data), bytes / 2),
                std::u16string(value.text))
          << name;
      continue;
    }
    EXPECT_EQ(bytes, value.size) << name;
    DWORD number = data[0] | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    EXPECT_EQ(number, (value.flags & SettingLastLedDefault) ? last_led : value.number) << name;
  }
  RegCloseKey(key);
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  HKEY exceptions = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &exceptions), ERROR_SUCCESS);
  for (const SettingSlot& slot : ExceptionSlots) {
    DWORD bytes = 0;
    EXPECT_EQ(RegQueryValueEx(exceptions, slot.name, nullptr, nullptr, nullptr, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(bytes, std::char_traits<char16_t>::length(slot.text) * 2);
  }
  RegCloseKey(exceptions);
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, RimbleExeSubkey);
  HKEY rimble = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &rimble), ERROR_SUCCESS);
  for (const WCHAR* name : RimbleExeValueNames) {
    DWORD bytes = 1;
    EXPECT_EQ(RegQueryValueEx(rimble, name, nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 0u);
  }
  RegCloseKey(rimble);
}

TEST(ServiceSettingsRead, RefreshWritesWhatIsMissingAndKeepsWhatIsThere) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  HKEY key = OpenSettings();
  RegDeleteValue(key, u"DelayBootUpMS");
  const DWORD not_a_text = 7;
  RegSetValueEx(key, u"Wallpaper", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&not_a_text), 4);
  RegCloseKey(key);
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  HKEY exceptions = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &exceptions), ERROR_SUCCESS);
  RegDeleteValue(exceptions, u"ExceptionEXE03");
  RegSetValueEx(exceptions, u"ExceptionEXE04", 0, REG_SZ, nullptr, 0);

  int64_t since = device.LastTraceTime();
  ASSERT_TRUE(
      PostMessage(FindWindow(ServiceWindowName, ServiceWindowName), WM_RefreshSetting, 0, 0));
  // The lock screen is closed and started again, prepared and hidden, 800 ms later.
  ASSERT_TRUE(device.WaitTrace(std::string(LockScreenStarted) + "-hide\"", 5000, nullptr, since));

  key = OpenSettings();
  DWORD delay = 0, type = 0, bytes = 4;
  EXPECT_EQ(RegQueryValueEx(key, u"DelayBootUpMS", nullptr, &type, reinterpret_cast<BYTE*>(&delay),
                            &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(delay, 5000u);
  bytes = 4;
  EXPECT_EQ(RegQueryValueEx(key, u"Wallpaper", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD) << "a value of another type is the user's, not overwritten";
  RegCloseKey(key);
  WCHAR text[64] = {};
  bytes = sizeof(text);
  EXPECT_EQ(RegQueryValueEx(exceptions, u"ExceptionEXE03", nullptr, &type,
                            reinterpret_cast<BYTE*>(text), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text, bytes / 2), u"SDDialer.exe");
  bytes = sizeof(text);
  EXPECT_EQ(RegQueryValueEx(exceptions, u"ExceptionEXE04", nullptr, &type,
                            reinterpret_cast<BYTE*>(text), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(bytes, 0u) << "an emptied slot stays empty";
  RegCloseKey(exceptions);
}

// Moves the stepped clock of `device` on, 100 ms at a time with a moment for the programs between,
// until a trace line matches `pattern` (in *line) or `ms` have passed.
bool RunClockUntil(const harness::Device& device, const std::string& pattern, int64_t ms,
                   std::string* line = nullptr) {
  for (int64_t run = 0;; run += 100) {
    if (device.WaitTrace(pattern, 20, line)) return true;
    if (run >= ms || device.Phone({"clock", "advance", "100"}) != 0) return false;
  }
}

// With PasswordLock, a start in the first minute after boot shows the lock screen after
// DelayBootUpMS and asks the PIN; a later start prepares it hidden. The clock stands until the
// service has started, however long the host takes to start it.
TEST(ServiceBoot, TheFirstMinuteAfterBoot) {
  struct Case {
    uint64_t uptime_ms;
    bool asks_pin;
  };
  for (const Case c : {Case{59000, true}, Case{60000, false}}) {
    harness::Device device;
    Provision(device, true);
    ASSERT_EQ(device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "PasswordLock",
                            "REG_BINARY", "01"}),
              0);
    device.Halt();
    ASSERT_TRUE(device.Boot(harness::BootOptions{.uptime_ms = c.uptime_ms, .stepped = true}));
    ASSERT_TRUE(
        harness::Pump([] { return FindWindow(ServiceWindowName, nullptr) != nullptr; }, 20000))
        << c.uptime_ms;
    std::string line;
    ASSERT_TRUE(RunClockUntil(device, LockScreenStarted, 10000, &line)) << c.uptime_ms;
    bool pin = RunClockUntil(device, Post("Kestrin", "Varnel", WM_LOCK_PASSWORD), 7500);
    EXPECT_EQ(pin, c.asks_pin) << c.uptime_ms;
    if (c.asks_pin) {
      EXPECT_NE(line.find("\"args\":\"\""), std::string::npos) << line;
      EXPECT_GE(harness::TraceTime(line), int64_t(c.uptime_ms) + 5000) << "after DelayBootUpMS";
      EXPECT_TRUE(RunClockUntil(device, Post("Varnel", "Kestrin", WM_Locked), 7500));
    } else {
      EXPECT_NE(line.find("\"args\":\"-hide\""), std::string::npos) << line;
    }
  }
}

TEST(ServiceSecondStart, OneShotOptions) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  struct Case {
    const char* option;
    std::string expected;
  };
  const Case cases[] = {
      {"-unlock", Post("Kestrin.exe", "Varnel", WM_Unlock) + "\"wParam\":0"},
      {"-UNLOCK", Post("Kestrin.exe", "Varnel", WM_Unlock)},
      {"-password", Post("Kestrin.exe", "Varnel", WM_LOCK_PASSWORD)},
      {"-reset", ""},  // checked in the registry below
      {"-remindreset", "\"ev\":\"reg\".*\"name\":\"LastRemindSMSTime\""},
      {"-offscreen", "\"ev\":\"panel\",\"on\":false"},
  };
  for (const Case& c : cases) {
    int64_t since = device.LastTraceTime();
    uint32_t pid = device.Run(KestrinPath, {c.option});
    ASSERT_NE(pid, 0u);
    if (!c.expected.empty()) {
      EXPECT_TRUE(device.WaitTrace(c.expected, 3000, nullptr, since)) << c.option;
    }
    EXPECT_TRUE(
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid), 3000, nullptr, since))
        << c.option;
  }
  DWORD count = 5;
  ASSERT_TRUE(SUCCEEDED(RegistryGetDWORD(HKEY_CURRENT_USER, u"System\\State\\Messages\\SMS\\Unread",
                                         u"Count", &count)));
  EXPECT_EQ(count, 0u);

  // "-slide" brings the hidden lock screen to the front.
  device.Run(KestrinPath, {"-slide"});
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked)));
  EXPECT_TRUE(LockScreenWindowIs(device, "\"visible\":true"));
}

TEST(ServiceSecondStart, NoOptionClosesBothPrograms) {
  harness::Device device;
  Provision(device, true);
  // With the closing box, 2000 ms later; with "-nomsg" at once and without it.
  for (const char* option : {"", "-nomsg"}) {
    uint32_t service = StartService(device);
    int64_t since = device.LastTraceTime();
    device.Run(KestrinPath, {option});
    bool box = device.WaitTrace("\"ev\":\"box\",\"caption\":\"Kestrin Message\"",
                                std::string(option).empty() ? 3000 : 500, nullptr, since);
    EXPECT_EQ(box, std::string(option).empty()) << option;
    std::string line;
    ASSERT_TRUE(
        device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 5000, &line, since))
        << option;
    EXPECT_GE(harness::TraceTime(line) - since, box ? 2000 : 0);
    EXPECT_TRUE(device.WaitTrace("\"ev\":\"exit\".*varnel\\.exe", 3000, nullptr, since)) << option;
    EXPECT_EQ(device.PhoneOut({"windows"}).find("Kestrin"), std::string::npos);
    EXPECT_EQ(device.PhoneOut({"windows"}).find("\"Varnel\""), std::string::npos);
  }
}

// State broadcasts reach the lock screen with the display-off flag in lParam and every listener
// with 0.
TEST(ServiceListeners, BroadcastsCarryTheDisplayFlagOnlyToTheLockScreen) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  ASSERT_TRUE(
      device.InstallProgram("\\Windows\\listener.exe", harness::TestProgram("window_program")));
  ASSERT_NE(device.Run("\\Windows\\listener.exe", {"VarnelSettings"}), 0u);
  HWND listener = nullptr;
  for (int i = 0; i < 50 && !listener; ++i) {
    listener = FindWindow(SettingsWindowName, nullptr);
    if (!listener) Sleep(20);
  }
  ASSERT_NE(listener, nullptr);
  HWND service = FindWindow(ServiceWindowName, ServiceWindowName);
  ASSERT_TRUE(PostMessage(service, WM_AddListener, WPARAM(listener), 0));
  struct Case {
    const char* display;
    const char* lparam;
  };
  for (const Case c : {Case{"on", "0"}, Case{"off", "1"}}) {
    if (std::string(c.display) == "off") {
      ASSERT_EQ(device.Phone({"power", "timeout", "200"}), 0);
      ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked)));
      ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);
    }
    int64_t since = device.LastTraceTime();
    ASSERT_TRUE(PostMessage(service, WM_CHANGE_CELLSYSTEMCONNECTED, 0x41, 0));
    EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_CELLSYSTEMCONNECTED) +
                                     "\"wParam\":7,\"lParam\":" + c.lparam,
                                 3000, nullptr, since))
        << c.display;
    EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "VarnelSettings", WM_CHANGE_CELLSYSTEMCONNECTED) +
                                     "\"wParam\":7,\"lParam\":0",
                                 3000, nullptr, since))
        << c.display;
  }
  int64_t since = device.LastTraceTime();
  ASSERT_TRUE(PostMessage(service, WM_RemoveListener, WPARAM(listener), 0));
  ASSERT_TRUE(PostMessage(service, WM_CHANGE_SIGNALSTRENGTH, 3, 0));
  ASSERT_TRUE(
      device.WaitTrace(Post("Kestrin", "Varnel", WM_CHANGE_SIGNALSTRENGTH), 3000, nullptr, since));
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "VarnelSettings", WM_CHANGE_SIGNALSTRENGTH), 300,
                                nullptr, since));
}

// Display off (idle timeout), the wake-up delay, the lock screen shown and locked; display on:
// WM_ACTIVATE at once and WM_SETFOCUS after the wake-up delay; the knob's drag unlocks.
TEST(ServiceRoad, FromDisplayOffToTheLockScreenAndBack) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  ASSERT_TRUE(LockScreenWindowIs(device, "\"visible\":false"));
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power", "timeout", "1000"}), 0);
  std::string off, locked, state;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"screenoff\"", 5000, &off, since));
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, &locked, since));
  ASSERT_TRUE(device.WaitTrace(
      Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":1,\"lParam\":1", 3000, &state, since));
  EXPECT_GE(harness::TraceTime(locked) - harness::TraceTime(off), 500) << "the wake-up delay";
  EXPECT_TRUE(LockScreenWindowIs(device, "\"visible\":true"));
  ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);

  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"key", "action"}), 0);
  std::string on, activate, focus;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, &on, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_ACTIVATE) + "\"wParam\":1,\"lParam\":0",
                               3000, &activate, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS) + "\"wParam\":2,\"lParam\":0",
                               3000, &focus, since));
  EXPECT_LT(harness::TraceTime(activate) - harness::TraceTime(on), 100);
  EXPECT_GE(harness::TraceTime(focus) - harness::TraceTime(on), 500);
  EXPECT_EQ(PanelColour(device, 240, 400), StandInColour)
      << "the stand-in lock screen fills the panel";

  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"drag", "40", "700", "470", "700", "--ms", "200"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":0", 3000,
                               nullptr, since));

  // Off and on again within the wake-up delay plus 3000 ms of the unlock: the lock screen comes up
  // at display-off, and nothing is posted to it at display-on.
  ASSERT_EQ(device.Phone({"power", "timeout", "300"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
  ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);
  int64_t on_again = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"key", "action"}), 0);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, nullptr, on_again));
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_ACTIVATE), 1000, nullptr, on_again));
}

// A display-on within 1500 ms of the previous one is ignored: the lock screen is told once.
TEST(ServiceRoad, DisplayOnTwiceWithin1500MsIsToldOnce) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  ASSERT_EQ(device.Phone({"power", "timeout", "200"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked)));
  ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"key", "action"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_ACTIVATE), 3000, nullptr, since));
  ASSERT_EQ(device.Phone({"power"}), 0);  // off again: locked, so no unattended mode, a suspend
  ASSERT_EQ(device.Phone({"key", "action"}), 0);
  std::vector<std::string> lines = device.Trace(since);
  int ons = 0;
  int activates = 0;
  int64_t first_on = -1;
  int64_t last_on = -1;
  for (const std::string& line : lines) {
    if (line.find("\"ev\":\"power\",\"state\":\"on\"") != std::string::npos) {
      ++ons;
      last_on = harness::TraceTime(line);
      if (first_on < 0) first_on = last_on;
    }
    if (line.find(Post("Kestrin", "Varnel", WM_ACTIVATE)) != std::string::npos) ++activates;
  }
  ASSERT_EQ(ons, 2);
  ASSERT_LT(last_on - first_on, 1500);
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_ACTIVATE), 700, nullptr, last_on + 1));
  EXPECT_EQ(activates, 1);
}

// The power button in the unattended mode that the service keeps while unlocked: the background
// auto-start shows the lock screen without the wake-up delay's idle road.
TEST(ServiceRoad, PowerButtonShowsTheLockScreen) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"unattended\"", 3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_StopAllTimer), 3000, nullptr, since));
  EXPECT_TRUE(LockScreenWindowIs(device, "\"visible\":true"));
}

// The main road with the real lock screen Varnel: display off, the lock screen shown after the
// wake-up delay, display on, a drag of the knob to the end of its track unlocks.
TEST(ServiceRoadWithVarnel, FromDisplayOffToUnlock) {
  harness::Device device;
  ASSERT_EQ(device.Phone({"install"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                          "REG_DWORD", "0"}),
            0);
  ASSERT_EQ(device.Phone(
                {"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"}),
            0);
  StartService(device);
  // Up and hidden once it asks the service for the battery state.
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000));
  ASSERT_TRUE(LockScreenWindowIs(device, "\"visible\":false"));

  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power", "timeout", "500"}), 0);
  std::string off, locked;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"screenoff\"", 5000, &off, since));
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, &locked, since));
  ASSERT_TRUE(device.WaitTrace(
      Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":1,\"lParam\":1", 3000, nullptr, since));
  EXPECT_GE(harness::TraceTime(locked) - harness::TraceTime(off), 500) << "the wake-up delay";
  ASSERT_EQ(device.Phone({"power", "timeout", "0"}), 0);

  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"key", "action"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_ACTIVATE) + "\"wParam\":1,\"lParam\":0",
                               3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS) + "\"wParam\":2,\"lParam\":0",
                               3000, nullptr, since));
  EXPECT_TRUE(LockScreenWindowIs(device, "\"visible\":true"));
  auto lightness = [](uint32_t c) {
    return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
  };
  harness::Picture shot = device.Shot();
  ASSERT_EQ(shot.width, 480);
  EXPECT_GT(lightness(shot.At(88, 737)), 600) << "the light knob of the default theme at rest";
  EXPECT_LT(lightness(shot.At(88, 400)), 400) << "the darker wallpaper above it";

  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"drag", "88", "737", "440", "737", "--ms", "300"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 3000, nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":0", 3000,
                               nullptr, since));
  bool hidden = false;  // the window goes once the unlock has run its course
  for (int i = 0; i < 100 && !hidden; ++i) {
    hidden = LockScreenWindowIs(device, "\"visible\":false");
    if (!hidden) Sleep(20);
  }
  EXPECT_TRUE(hidden);
}

}  // namespace
