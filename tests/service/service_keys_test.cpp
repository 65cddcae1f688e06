// The service's keyboard hook on a device, with the stand-in lock screen: a volume key in any
// program asks the lock screen for its volume control and is swallowed (its release passes); the
// keys pass where the programs use them themselves, and a hook that cannot be installed is told
// once.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

constexpr unsigned VolumeUp = 0x75, VolumeDown = 0x76;

std::string KeyLine(unsigned vk, bool up) {
  return "\"ev\":\"key\",\"vk\":" + std::to_string(vk) + ",\"up\":" + (up ? "true" : "false");
}

// Kestrin and the stand-in lock screen with the settings given, before the service starts.
void StartWith(const harness::Device& device,
               const std::vector<std::pair<const char*, const char*>>& bytes) {
  Provision(device, true);
  for (const auto& [name, data] : bytes) ASSERT_TRUE(SetSetting(device, name, "REG_BINARY", data));
  StartService(device);
  ASSERT_TRUE(ServiceLogHas(device, "SCNotify OK"));
}

void StartWithHook(const harness::Device& device, const char* no_volume_key_lock = "00") {
  StartWith(
      device,
      {{"VolumeControl", "01"}, {"NoKeyBoardHook", "00"}, {"NoVolumeKeyLock", no_volume_key_lock}});
  ASSERT_TRUE(ServiceLogHas(device, "Turn on Key Hook "));
}

// Presses the key: whether the press was swallowed. Its release always reaches a window.
bool PressSwallowed(const harness::Device& device, const char* key, unsigned vk) {
  int64_t since = device.LastTraceTime() + 1;  // past the last key's lines
  EXPECT_EQ(device.Phone({"key", key}), 0);
  EXPECT_TRUE(device.WaitTrace(KeyLine(vk, true) + ",\"injected\":false,\"outcome\":\"delivered\"",
                               3000, nullptr, since))
      << key << " released";
  std::string down;
  EXPECT_TRUE(device.WaitTrace(KeyLine(vk, false), 100, &down, since));
  return down.find("\"outcome\":\"swallowed\"") != std::string::npos;
}

// The lock screen says its control closed; sent, so the service has taken it in on return.
void ControlClosed() {
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeout(FindWindow(ServiceWindowName, ServiceWindowName), WM_VolumeControl,
                                 0, 0, SMTO_NORMAL, 5000, &answer));
}

uint32_t StartApp(const harness::Device& device, const std::vector<std::string>& args) {
  std::vector<std::string> command{"app"};
  command.insert(command.end(), args.begin(), args.end());
  std::smatch pid;
  std::string out = device.PhoneOut(command);
  EXPECT_TRUE(std::regex_search(out, pid, std::regex("\"pid\": ([0-9]+)"))) << out;
  return pid.empty() ? 0 : uint32_t(std::stoul(pid[1]));
}

TEST(ServiceKeyHook, AVolumeKeyInAnyProgramOpensTheVolumeControlOnce) {
  harness::Device device;
  StartWithHook(device);
  StartApp(device, {"iexplore.exe", "--class", "IEFrame"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("IEFrame", "window")));

  int64_t since = device.LastTraceTime();
  EXPECT_TRUE(PressSwallowed(device, "volup", VolumeUp));
  EXPECT_TRUE(device.WaitTrace(
      harness::MessageTrace("send", "Kestrin", "Varnel", WM_VolumeControl) + "\"wParam\":1", 1000,
      nullptr, since));
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_VolumeControl) + "\"wParam\":1", 1000,
                               nullptr, since));
  EXPECT_TRUE(
      device.WaitTrace(KeyLine(VolumeUp, true) + ".*\"to\":\"IEFrame\"", 100, nullptr, since));
  // Open: the control's own keys go to the window in front, as every other key does.
  EXPECT_FALSE(PressSwallowed(device, "voldown", VolumeDown));
  EXPECT_FALSE(PressSwallowed(device, "5", '5'));
  ControlClosed();
  EXPECT_TRUE(PressSwallowed(device, "voldown", VolumeDown))
      << "closed: the next one opens it again";
}

// Where a program uses the volume keys itself, or the lock screen is in front, they go on.
TEST(ServiceKeyHook, TheKeysPassWhereTheyBelongToTheProgramInFront) {
  harness::Device device;
  StartWithHook(device);
  uint32_t camera = StartApp(device, {"camera.exe", "--class", "camera", "--behind"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("camera", "window")));
  EXPECT_FALSE(PressSwallowed(device, "volup", VolumeUp)) << "a camera window exists";
  ::kill(pid_t(camera), SIGKILL);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(camera)));

  StartApp(device, {"player.exe", "--class", "PlayerFullScreenWMP"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("PlayerFullScreenWMP", "window")));
  EXPECT_FALSE(PressSwallowed(device, "voldown", VolumeDown)) << "a full-screen player in front";
  StartApp(device, {"fmradio.exe", "--class", "FMRadioMainWnd"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("FMRadioMainWnd", "window")));
  EXPECT_FALSE(PressSwallowed(device, "voldown", VolumeDown)) << "the FM radio in front";
  StartApp(device, {"notes.exe", "--class", "Notes"});
  ASSERT_TRUE(device.WaitTrace(AppEvent("Notes", "window")));
  EXPECT_TRUE(PressSwallowed(device, "voldown", VolumeDown)) << "any other program in front";
  ControlClosed();

  LockWithPowerButton(device);
  EXPECT_FALSE(PressSwallowed(device, "volup", VolumeUp)) << "the lock screen's own keys";
  ASSERT_TRUE(UnlockStandIn(device));

  // A ringing call: the volume keys are the phone's (they mute the ring).
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"call", "in", "5551234"}), 0);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"call\"", 3000, nullptr, since));
  ASSERT_TRUE(ServiceLogHas(device, "TAPI: FindCallMedia", 5000)) << "the service heard of it";
  EXPECT_FALSE(PressSwallowed(device, "voldown", VolumeDown)) << "a call rings";
}

TEST(ServiceKeyHook, NoVolumeKeyLockOpensTheControlOverTheLockScreenToo) {
  harness::Device device;
  StartWithHook(device, "01");
  LockWithPowerButton(device);
  EXPECT_TRUE(PressSwallowed(device, "volup", VolumeUp));
}

TEST(ServiceKeyHook, NoHookWithoutTheVolumeControlOrWithNoKeyBoardHook) {
  for (const char* volume_control : {"00", "01"}) {
    harness::Device device;
    // NoKeyBoardHook is 1 unless the user clears it; without the control it counts as 1.
    StartWith(device, {{"VolumeControl", volume_control},
                       {"NoKeyBoardHook", volume_control[1] == '1' ? "01" : "00"}});
    harness::PumpFor(300);
    EXPECT_FALSE(ServiceLogHas(device, "Key Hook", 0)) << volume_control;
    EXPECT_FALSE(PressSwallowed(device, "volup", VolumeUp)) << volume_control;
  }
}

// A lock screen that does not answer holds no key of the device for longer than the hook's wait:
// the key goes on to the phone.
TEST(ServiceKeyHook, ALockScreenThatDoesNotAnswerLetsTheKeyGoOn) {
  harness::Device device;
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "VolumeControl", "REG_BINARY", "01"));
  ASSERT_TRUE(SetSetting(device, "NoKeyBoardHook", "REG_BINARY", "00"));
  // This test's window is the lock screen the service finds; it answers only when the test pumps.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = LockScreenWindowName;
  ASSERT_TRUE(RegisterClass(&wc));
  HWND silent = CreateWindowEx(0, LockScreenWindowName, LockScreenWindowName, 0, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(silent, nullptr);
  device.Run(KestrinPath);
  ASSERT_TRUE(ServiceLogHas(device, "Turn on Key Hook ", 5000));
  int64_t since = device.LastTraceTime() + 1;
  ASSERT_EQ(device.Phone({"key", "volup"}), 0);
  std::string down;
  ASSERT_TRUE(device.WaitTrace(KeyLine(VolumeUp, false), 5000, &down, since));
  EXPECT_NE(down.find("\"outcome\":\"delivered\""), std::string::npos) << down;
  EXPECT_GE(harness::TraceTime(down) - since, 1500) << "after the hook's wait";
  DestroyWindow(silent);
}

LRESULT HandOn(int code, WPARAM message, LPARAM key) {
  return CallNextHookEx(nullptr, code, message, key);
}

// A device whose table of hooks is full refuses the service's hook: the user is told once, and the
// service runs on without it.
TEST(ServiceKeyHook, AHookThatCannotBeInstalledIsToldOnce) {
  harness::Device device;
  std::vector<HHOOK> hooks;
  while (HHOOK hook = SetWindowsHookEx(WH_KEYBOARD_LL, HandOn, nullptr, 0)) {
    hooks.push_back(hook);
    ASSERT_LT(hooks.size(), 1000u);
  }
  ASSERT_FALSE(hooks.empty());
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "VolumeControl", "REG_BINARY", "01"));
  ASSERT_TRUE(SetSetting(device, "NoKeyBoardHook", "REG_BINARY", "00"));
  StartService(device);
  std::string box;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"box\",\"caption\":\"Kestrin Message\"", 3000, &box));
  EXPECT_NE(box.find("Cannot hook the keyboard. Some of the functions will be disabled."),
            std::string::npos);
  ASSERT_EQ(device.Phone({"box", "answer", "OK"}), 0);
  EXPECT_TRUE(ServiceLogHas(device, "Turn on Key Hook failed"));
  for (HHOOK hook : hooks) UnhookWindowsHookEx(hook);
  harness::PumpFor(500);
  int boxes = 0;
  for (const std::string& line : device.Trace())
    if (line.find("\"ev\":\"box\",\"caption\":\"Kestrin Message\"") != std::string::npos) ++boxes;
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(PressSwallowed(device, "volup", VolumeUp));
}

}  // namespace
