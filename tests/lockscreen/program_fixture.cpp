/*
 * Runs the lock screen inside the test process against one lazily booted device. The first suite
 * boots it, attaches the clock, creates the recording service window and then calls InitInstance;
 * later suites reuse that outcome. Before each test ResetLockScreen returns the shared globals,
 * timers, registry values and message log to a known start. Messages reach the log while the queue
 * is pumped, so tests pump before reading it.
 */
#include "tests/lockscreen/program_fixture.h"

#include <memory>

#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "platform/kernel/device_clock.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"

namespace lockscreen_test {
namespace {

LRESULT RecordingService(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages below WM_APP, such as window creation traffic, are left out of the log, with WM_CLOSE
  // as the exception.
  if (message >= WM_APP || message == WM_CLOSE) ServiceLog().push_back({message, wParam, lParam});
  // DefWindowProc would destroy the window on WM_CLOSE, and later tests still need it.
  if (message == WM_CLOSE) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

bool MakeServiceWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = RecordingService;
  wc.lpszClassName = ServiceWindowName;
  if (!RegisterClass(&wc)) return false;
  return CreateWindowEx(0, ServiceWindowName, ServiceWindowName, 0, 0, 0, 10, 10, nullptr, nullptr,
                        nullptr, nullptr) != nullptr;
}

HKEY SettingsKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 &disposition);
  return key;
}

}  // namespace

// The device lives for the whole binary and is halted when the tests end.
class DeviceEnvironment : public ::testing::Environment {
 public:
  // Halts the device at the end of the test run instead of leaving it to static destruction.
  void TearDown() override { device.reset(); }
  std::unique_ptr<harness::Device> device;
};

// GoogleTest owns and deletes the environment; this pointer just gives TheDevice access to it.
DeviceEnvironment* const Environment =
    static_cast<DeviceEnvironment*>(::testing::AddGlobalTestEnvironment(new DeviceEnvironment));

harness::Device& TheDevice() {
  if (!Environment->device) {
    harness::BootOptions options;
    // 96 dpi, so that the shift this process computed before the device was up (0) is the
    // device's own.
    options.profile = "qvga";
    options.speed = 10;
    Environment->device = std::make_unique<harness::Device>(options);
    // The theme, installed after the boot so that the real service does not start.
    Environment->device->Phone({"install", "--profile", options.profile});
  }
  return *Environment->device;
}

// Returns the one shared log by reference, so a caller can also clear it.
std::vector<Posted>& ServiceLog() {
  static std::vector<Posted> log;
  return log;
}

// The result is a copy in order of arrival and stays valid after the log is cleared.
std::vector<Posted> ServiceMessages(UINT message) {
  std::vector<Posted> out;
  for (const Posted& p : ServiceLog())
    if (p.message == message) out.push_back(p);
  return out;
}

void SetSettingByte(LPCWSTR name, BYTE value) {
  HKEY key = SettingsKey();
  RegSetValueEx(key, name, 0, REG_BINARY, &value, 1);
  RegCloseKey(key);
}

void SetSettingDword(LPCWSTR name, DWORD value) {
  HKEY key = SettingsKey();
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

void DeleteSetting(LPCWSTR name) {
  HKEY key = SettingsKey();
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

// Order matters: timers stop before the queue is pumped, and the pump runs before the globals are
// reset, so that leftover messages act on the old state rather than the fresh one.
void ResetLockScreen() {
  for (UINT_PTR id = kFirstLockTimer; id <= kLastLockTimer; ++id) KillLockTimer(LockTimer(id));
  PumpFor(5);
  State = {};
  Timers = {};
  Unlocking = {};
  // Places the last unlock 600000 ms, ten minutes, in the past, so that it does not look recent to
  // the next test.
  Unlocking.UnlockTick = GetTickCount() - 600000;
  Input = {};
  Pressed = {};
  Slider.KnobX = KnobRest();
  DeleteSetting(u"PasswordLock");
  DeleteSetting(u"PasswordTime");
  DeleteSetting(u"LastLockTime");
  // The loaded setting is cleared as well, since deleting the registry value does not change the
  // copy in memory.
  Settings.PasswordTime = 0;
  ShowWindow(Program.LockWindow, SW_HIDE);
  Display.Suspend();
  // Cleared last, so that anything logged during the reset is not seen by the test.
  ServiceLog().clear();
}

void ProgramTest::SetUpTestSuite() {
  // The static runs this setup once per process; after a failure each later suite fails its
  // assertion without trying again.
  static const bool ready = [] {
    if (!TheDevice().booted()) return false;
    // Static initialisers of the program read the tick count before the device was up.
    device_clock::Attach(TheDevice().folder() + "/clock");
    if (!MakeServiceWindow()) return false;
    // The folder and the hidden start must be set before InitInstance runs.
    wcscpy_s(Program.ProgramFolder, MAX_PATH, u"\\Program Files\\Varnel");
    Program.StartHidden = 1;
    return InitInstance(nullptr);
  }();
  ASSERT_TRUE(ready);
}

void ProgramTest::SetUp() { ResetLockScreen(); }

}  // namespace lockscreen_test
