// The service with the device's programs, radios and sensors, with the stand-in lock screen: a
// program of the exceptions list keeps the lock screen away, a music player keeps the device on,
// "-bt" and "-wifi" toggle the radios, and the proximity sensor turns the display off near and
// unlocks when it is taken away.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

harness::BootOptions Profile(const char* name) {
  harness::BootOptions o;
  o.profile = name;
  return o;
}

uint32_t StartApp(const harness::Device& device, const std::vector<std::string>& args) {
  std::vector<std::string> command{"app"};
  command.insert(command.end(), args.begin(), args.end());
  std::string out = device.PhoneOut(command);
  std::smatch pid;
  EXPECT_TRUE(std::regex_search(out, pid, std::regex("\"pid\": ([0-9]+)"))) << out;
  return pid.empty() ? 0 : uint32_t(std::stoul(pid[1]));
}

// The display goes off by the idle timeout: whether the lock screen came up.
bool IdleLocks(const harness::Device& device) {
  int64_t since = device.LastTraceTime();
  EXPECT_EQ(device.Phone({"power", "timeout", "400"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"power\",\"state\":\"screenoff\"", 3000, nullptr, since));
  bool locked = device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 2000, nullptr, since);
  EXPECT_EQ(device.Phone({"power", "timeout", "0"}), 0);
  return locked;
}

struct ExceptionCase {
  const char* name;
  const char* foreground_only;
  bool in_front;
  bool locks;
};

// The exception names compare without case; with ExceptionEXEisFG only a program in front counts.
TEST(ServiceExceptions, AProgramOfTheListKeepsTheLockScreenAway) {
  const ExceptionCase cases[] = {
      {"anywhere, behind", "00", false, false},
      {"in front only, behind", "01", false, true},
      {"in front only, in front", "01", true, false},
  };
  for (const ExceptionCase& c : cases) {
    harness::Device device;
    Provision(device, true);
    ASSERT_TRUE(SetSetting(device, "ExceptionEXEisFG", "REG_BINARY", c.foreground_only));
    ASSERT_EQ(device.Phone({"reg", "set", std::string(SettingsKey) + "\\Exceptions",
                            "ExceptionEXE03", "REG_SZ", "IEXPLORE.EXE"}),
              0);
    ASSERT_EQ(device.Phone({"reg", "set", std::string(SettingsKey) + "\\Exceptions",
                            "ExceptionEXE00", "REG_SZ", "C:\\Windows\\iexplore.exe"}),
              0);
    StartService(device);
    std::vector<std::string> app{"iexplore.exe", "--class", "IEFrame"};
    if (!c.in_front) app.push_back("--behind");
    StartApp(device, app);
    ASSERT_TRUE(device.WaitTrace(AppEvent("IEFrame", "window")));
    EXPECT_EQ(IdleLocks(device), c.locks) << c.name;
    EXPECT_EQ(ServiceLogHas(
                  device, c.in_front ? "iexplore.exe is running FG" : "iexplore.exe is running", 0),
              !c.locks)
        << c.name;
  }
}

// Exception names of every length the settings allow, and longer ones: no crash, and a name with
// a folder never matches a program's file name.
TEST(ServiceExceptions, OddNamesInTheListMatchNothingAndHarmNothing) {
  harness::Device device;
  Provision(device, true);
  std::string key = std::string(SettingsKey) + "\\Exceptions";
  for (int slot = 0; slot < 20; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "ExceptionEXE%02d", slot);
    std::string text = slot % 3 == 0   ? std::string(300, 'x')
                       : slot % 3 == 1 ? ""
                                       : "\\Windows\\notes.exe";
    ASSERT_EQ(device.Phone({"reg", "set", key, name, "REG_SZ", text}), 0);
  }
  StartService(device);
  StartApp(device, {"notes.exe", "--class", "Notes", "--behind"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("Notes", "window")));
  EXPECT_TRUE(IdleLocks(device));
  EXPECT_TRUE(ServiceLogHas(device, "ExceptionIsRunning End"));
}

std::string PowerStateAfter(const harness::Device& device, int ms) {
  harness::PumpFor(ms);
  std::smatch state;
  std::string json = device.PhoneOut({"power", "state"});
  return std::regex_search(json, state, std::regex("\"state\":\"([a-z]+)\"")) ? state[1].str()
                                                                              : json;
}

// A player of the list running: the power button turns the display off but keeps the device on
// (no suspend), and the lock screen hears that music runs. The audio manager counts only while its
// status says it plays.
TEST(ServiceMusic, APlayerThatRunsKeepsTheDeviceOn) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  uint32_t player = StartApp(device, {"mortplayer.exe", "--class", "MortPlayer", "--behind"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("MortPlayer", "window")));
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_MusicRunning) + "\"wParam\":1", 3000,
                               nullptr, since));
  EXPECT_TRUE(ServiceLogHas(device, "mortplayer.exe is running"));
  EXPECT_EQ(PowerStateAfter(device, 3000), "screenoff");
  ::kill(pid_t(player), SIGKILL);
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(UnlockStandIn(device));

  ASSERT_EQ(device.Phone({"reg", "set", "HKLM\\Software\\HTC\\AudioManager\\information", "status",
                          "REG_DWORD", "3"}),
            0);
  StartApp(device, {"AudioManager.exe", "--class", "AudioManager", "--behind"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("AudioManager", "window")));
  harness::PumpFor(3500);  // the display-on guard after an unlock
  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_MusicRunning) + "\"wParam\":0", 3000,
                               nullptr, since));
  EXPECT_TRUE(ServiceLogHas(device, "No Music is running"));
  EXPECT_EQ(PowerStateAfter(device, 3000), "suspend") << "status 3 is no music";
}

// A call answered on battery with InCallLock 1 brings the lock screen over the call; on AC the AC
// choice (0) decides, and without the choice nothing covers the call.
TEST(ServiceInCallLock, AnAnsweredCallIsLockedAsTheChoiceOfThePowerSourceSays) {
  struct Case {
    const char* name;
    const char* battery;
    bool on_ac;
    bool locks;
  };
  for (const Case& c : {Case{"battery, InCallLock 1", "01", false, true},
                        Case{"AC, ACInCallLock 0", "01", true, false},
                        Case{"battery, InCallLock 0", "00", false, false}}) {
    harness::Device device;
    Provision(device, true);
    ASSERT_TRUE(SetSetting(device, "InCallLock", "REG_BINARY", c.battery));
    if (c.on_ac) {
      ASSERT_EQ(device.Phone({"battery", "80", "--ac"}), 0);
    }
    StartService(device);
    int64_t since = device.LastTraceTime();
    ASSERT_EQ(device.Phone({"call", "in", "5551234"}), 0);
    ASSERT_TRUE(ServiceLogHas(device, "TAPI: FindCallMedia", 5000)) << "the service heard of it";
    ASSERT_EQ(device.Phone({"call", "answer"}), 0);
    EXPECT_EQ(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3500, nullptr, since), c.locks)
        << c.name;
    EXPECT_EQ(ServiceLogHas(device, "IsInCallLock", 0), c.locks) << c.name;
  }
}

// With CallerID on, a call answered while locked has its call window handed to the lock screen,
// which stays up for it (WM_SetLockUp 0 first); 1.7 s later the lock screen is back over the call.
TEST(ServiceInCallLock, WithCallerIdTheLockScreenIsGivenTheCallWindow) {
  harness::Device device;
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "CallerID", "REG_BINARY", "01"));
  ASSERT_TRUE(SetSetting(device, "InCallLock", "REG_BINARY", "01"));
  StartService(device);
  LockWithPowerButton(device);
  ASSERT_EQ(device.Phone({"call", "in", "5551234"}), 0);
  ASSERT_TRUE(harness::Pump(
      [&] { return device.PhoneOut({"calls"}).find("offering") != std::string::npos; }));
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"call", "answer"}), 0);
  std::string lock_up, in_call;
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SetLockUp) + "\"wParam\":0", 3000,
                               &lock_up, since));
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_InCall), 3000, &in_call, since));
  std::smatch window;
  ASSERT_TRUE(std::regex_search(in_call, window, std::regex("\"wParam\":([0-9]+)"))) << in_call;
  HWND call_window = reinterpret_cast<HWND>(uintptr_t(std::stoull(window[1])));
  WCHAR name[32] = {};
  GetClassName(call_window, name, 32);
  EXPECT_EQ(std::u16string(name), u"Dialog") << "the phone program's call window";
  EXPECT_TRUE(ServiceLogHas(device, "IsInCallLock CID=1"));
  EXPECT_TRUE(ServiceLogHas(device, "WM_LockLater 0", 4000)) << "the relock over the call";
  EXPECT_TRUE(harness::Pump([&] { return LockScreenInFront(device); }, 5000));
  ASSERT_EQ(device.Phone({"call", "hangup"}), 0);
}

// Pondle counts while its title is not empty, without a look at the windows; the broker tells the
// service of the title's changes (the player has run before, so its values are there to watch).
TEST(ServiceMusic, APlayingPondleIsMusic) {
  harness::Device device;
  Provision(device, true);
  ASSERT_EQ(device.Phone({"player", "stop"}), 0);
  StartService(device);
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"player", "play", "Song"}), 0);
  ASSERT_TRUE(ServiceLogHas(device, "Pondle is playing-Song", 3000));
  ASSERT_EQ(device.Phone({"power"}), 0);
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_MusicRunning) + "\"wParam\":1", 3000,
                               nullptr, since));
  EXPECT_TRUE(ServiceLogHas(device, "Pondle is playing\r\n"));
  EXPECT_FALSE(ServiceLogHas(device, "No Music is running", 0));
  EXPECT_EQ(PowerStateAfter(device, 3000), "screenoff");

  // Stopped, its title is empty: no music, and the device sleeps.
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(UnlockStandIn(device));
  ASSERT_EQ(device.Phone({"player", "stop"}), 0);
  ASSERT_TRUE(ServiceLogHas(device, "Pondle is stopped-", 3000));
  harness::PumpFor(3500);  // the display-on guard after an unlock
  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_MusicRunning) + "\"wParam\":0", 3000,
                               nullptr, since));
  EXPECT_EQ(PowerStateAfter(device, 3000), "suspend");
}

// "-bt" and "-wifi" toggle the radios: twice gives the first state back. A device without the
// radio library is left as it is.
TEST(ServiceRadios, TheOptionsToggleTheRadios) {
  harness::Device device;
  Provision(device, true);
  struct Step {
    const char* option;
    const char* radio;
    int state;
  };
  for (const Step& step :
       {Step{"-bt", "Bluetooth", 1}, Step{"-bt", "Bluetooth", 0}, Step{"-wifi", "WLAN", 1}}) {
    int64_t since = device.LastTraceTime();
    device.Run(KestrinPath, {step.option});
    EXPECT_TRUE(device.WaitTrace(std::string("\"ev\":\"radio\",\"radio\":\"") + step.radio +
                                     "\",\"state\":" + std::to_string(step.state),
                                 3000, nullptr, since))
        << step.option;
    ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\".*Kestrin\\.exe", 3000, nullptr, since));
  }
  EXPECT_NE(device.PhoneOut({"radio"}).find("\"name\":\"Bluetooth\",\"state\":0"),
            std::string::npos);
}

TEST(ServiceRadios, ADeviceWithoutTheRadioLibraryIsLeftAsItIs) {
  harness::Device device(Profile("qvga"));
  Provision(device, true);
  int64_t since = device.LastTraceTime();
  device.Run(KestrinPath, {"-bt"});
  std::string exit;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\".*Kestrin\\.exe", 3000, &exit, since));
  EXPECT_NE(exit.find("\"code\":0"), std::string::npos);
  EXPECT_FALSE(device.WaitTrace("\"ev\":\"radio\"", 100, nullptr, since));
}

// The proximity sensor while locked (ProximityOff): near turns the display off; with
// ProximityUnlock, a display that comes on with nothing near unlocks through the lock screen.
TEST(ServiceProximity, TheHtcSensorUnlocksWhenNothingIsNear) {
  harness::Device device;
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "ProximityOff", "REG_BINARY", "01"));
  ASSERT_TRUE(SetSetting(device, "ProximityUnlock", "REG_BINARY", "01"));
  StartService(device);
  for (bool near : {true, false}) {
    ASSERT_EQ(device.Phone({"sensor", "proximity", near ? "near" : "far"}), 0);
    int64_t since = device.LastTraceTime();
    LockWithPowerButton(device);
    EXPECT_NE(device.PhoneOut({"reg", "get", "HKLM\\System\\State\\Phone", "PSensorStatus"})
                  .find("\"data\": 1"),
              std::string::npos)
        << "switched on with the lock screen in front";
    bool unlocked = device.WaitTrace(Post("Kestrin", "Varnel", WM_Unlock), 2500, nullptr, since);
    EXPECT_EQ(unlocked, !near) << (near ? "near" : "far");
    ASSERT_TRUE(UnlockStandIn(device));  // the stand-in leaves the unlock to the knob
    EXPECT_TRUE(harness::Pump([&] {
      return device.PhoneOut({"reg", "get", "HKLM\\System\\State\\Phone", "PSensorStatus"})
                 .find("\"data\": 0") != std::string::npos;
    })) << "switched off at the unlock";
    harness::PumpFor(3500);  // the display-on guard after an unlock
  }
}

// During a call the display near the sensor is the phone program's: the service hears the sensor
// but neither turns the display off itself nor unlocks when the phone is taken away.
TEST(ServiceProximity, DuringACallTheSensorIsLeftToThePhone) {
  harness::Device device;
  Provision(device, true);
  for (const char* on : {"ProximityOff", "ProximityUnlock", "InCallLock"})
    ASSERT_TRUE(SetSetting(device, on, "REG_BINARY", "01"));
  StartService(device);
  LockWithPowerButton(device);
  ASSERT_EQ(device.Phone({"call", "in", "5551234"}), 0);
  ASSERT_TRUE(harness::Pump(
      [&] { return device.PhoneOut({"calls"}).find("offering") != std::string::npos; }));
  ASSERT_EQ(device.Phone({"call", "answer"}), 0);
  ASSERT_TRUE(ServiceLogHas(device, "IsInCallLock", 3000));
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"sensor", "proximity", "near"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"panel\",\"on\":false", 3000, nullptr, since));
  EXPECT_TRUE(ServiceLogHas(device, "WM_PROXIMITY 1", 3000)) << "the service heard the sensor";
  ASSERT_EQ(device.Phone({"sensor", "proximity", "far"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"panel\",\"on\":true", 3000, nullptr, since));
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_StopAllTimer), 0, nullptr, since))
      << "the service did not turn the display off";
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_Unlock), 2500, nullptr, since))
      << "no proximity unlock during a call";
  ASSERT_EQ(device.Phone({"call", "hangup"}), 0);
}

// A phone with neither maker's sensor (nor its library): the proximity settings change nothing,
// and the phone stays locked.
TEST(ServiceProximity, WithoutASensorThePhoneStaysLocked) {
  harness::Device device(Profile("qvga"));
  Provision(device, true);
  for (const char* on : {"ProximityOff", "ProximityUnlock"})
    ASSERT_TRUE(SetSetting(device, on, "REG_BINARY", "01"));
  StartService(device);
  int64_t since = device.LastTraceTime();
  LockWithPowerButton(device);
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_Unlock), 2500, nullptr, since));
  EXPECT_TRUE(LockScreenInFront(device));
  EXPECT_EQ(device.PhoneOut({"reg", "get", "HKLM\\System\\State\\Phone", "PSensorStatus"})
                .find("\"data\""),
            std::string::npos)
      << "no sensor's value written";
}

// The Samsung sensor answers through the maker's library whatever DebugOn says; its handler's
// near turns the display off while locked.
TEST(ServiceProximity, TheSamsungSensorsNearTurnsTheDisplayOff) {
  harness::Device device(Profile("i770"));
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "DebugOn", "REG_BINARY", "00"));
  ASSERT_TRUE(SetSetting(device, "ProximityOff", "REG_BINARY", "01"));
  StartService(device);
  LockWithPowerButton(device);
  // The wake's road: the sensor is switched on with the lock screen in front.
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"sensor\",\"watcher\":[0-9]+,\"on\":true", 3000));
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"sensor", "proximity", "near"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"panel\",\"on\":false", 3000, nullptr, since));
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_StopAllTimer), 3000, nullptr, since));
}

}  // namespace
