/*
 * Boots one device, runs the settings program against it inside the test process, and brings both
 * back to a known state before each test. The device boots on the first call of TheDevice and is
 * shared through the global environment; the suite set-up then creates the recording window and
 * the program's own window once. Each test starts from a cleared key, so a test that writes values
 * itself calls ResetProgram again to have them loaded.
 */
#include "tests/settings/program_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/kernel/device_clock.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/settings_store.h"

namespace settings_test {
namespace {

// WM_CLOSE is logged but kept from DefWindowProc, which would destroy the window and leave later
// tests without a receiver.
LRESULT RecordingService(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_APP || message == WM_CLOSE) ServiceLog().push_back({message, wParam, lParam});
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

HKEY Key() {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 nullptr);
  return key;
}

class DeviceEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { device.reset(); }
  std::unique_ptr<harness::Device> device;
};

// Googletest owns and deletes the environment, so this stays a plain pointer; TearDown releases
// the device after the last test, before static destructors run.
DeviceEnvironment* const Environment =
    static_cast<DeviceEnvironment*>(::testing::AddGlobalTestEnvironment(new DeviceEnvironment));

}  // namespace

harness::Device& TheDevice() {
  if (!Environment->device) {
    harness::BootOptions options;
    // 96 dpi, so that the shift this process computed before the device was up (0) is its own.
    options.profile = "qvga";
    options.speed = 10;
    Environment->device = std::make_unique<harness::Device>(options);
    Environment->device->Phone({"install", "--profile", options.profile});
  }
  return *Environment->device;
}

std::vector<Posted>& ServiceLog() {
  static std::vector<Posted> log;
  return log;
}

void SetRaw(LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = Key();
  RegSetValueEx(key, name, 0, type, data.data(), DWORD(data.size()));
  RegCloseKey(key);
}

void SetByte(LPCWSTR name, BYTE value) { SetRaw(name, REG_BINARY, {value}); }

void SetDword(LPCWSTR name, DWORD value) {
  // Low byte first, the order ReadNumber puts together again: 300 is stored as 2C 01 00 00.
  SetRaw(name, REG_DWORD, {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)});
}

void SetText(LPCWSTR name, const std::u16string& text, bool terminated) {
  // The flag counts as 0 or 1 character: "ab" takes 4 bytes, or 6 with its zero, which comes from
  // the vector's fill.
  std::vector<BYTE> data((text.size() + terminated) * 2, 0);
  std::copy(reinterpret_cast<const BYTE*>(text.data()),
            reinterpret_cast<const BYTE*>(text.data() + text.size()), data.begin());
  SetRaw(name, REG_SZ, data);
}

void DeleteValue(LPCWSTR name) {
  HKEY key = Key();
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

bool ReadValue(LPCWSTR name, DWORD* type, std::vector<BYTE>* data) {
  HKEY key = Key();
  DWORD bytes = 0;
  // The first query only asks for the size; when the value is missing, data keeps what it held.
  LONG result = RegQueryValueEx(key, name, nullptr, type, nullptr, &bytes);
  if (result == ERROR_SUCCESS) {
    data->assign(bytes, 0);
    result = RegQueryValueEx(key, name, nullptr, type, data->data(), &bytes);
  }
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

DWORD ReadNumber(LPCWSTR name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // A stored DWORD of 0xFFFFFFFF cannot be told from a missing value here.
  if (!ReadValue(name, &type, &data) || data.empty() || data.size() > 4) return 0xFFFFFFFF;
  DWORD number = 0;
  for (size_t i = 0; i < data.size(); ++i) number |= DWORD(data[i]) << (8 * i);
  return number;
}

void ClearSettingsKey() {
  // The result is ignored because the key may not exist yet; SetByte creates it again through Key.
  RegDeleteKey(HKEY_CURRENT_USER, SettingsKeyPath);
  SetByte(u"DebugOn", 1);
}

std::string HostPath(const std::string& devicePath) {
  // No separator is added, so the device path must begin with a backslash.
  std::string p = TheDevice().folder() + "/root" + devicePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string ReadHostFile(const std::string& devicePath) {
  std::ifstream in(HostPath(devicePath), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Timers and waiting messages go first, so that none acts on the cleared state. Rows are built
// from the loaded settings and then clamped, and the log is emptied last to drop whatever these
// steps posted.
void ResetProgram() {
  KillAllTimer();
  PumpFor(5);
  Editing = {};
  Motion = {};
  Program.SettingsScreen = State_Menu;
  Program.currentPage = 0;
  Program.pressedRow = kNoPressedRow;
  Scroll.offset = 0;
  LoadSettings();
  BuildSettingsRows();
  ClampRowValues();
  ServiceLog().clear();
}

void SettingsProgramTest::SetUpTestSuite() {
  // Googletest calls this for each suite, but the static runs the lambda once; a failure is
  // remembered and fails every later suite too.
  static const bool ready = [] {
    if (!TheDevice().booted()) return false;
    // Static initialisers of the program read the tick count before the device was up.
    device_clock::Attach(TheDevice().folder() + "/clock");
    ::setenv("VARNEL_EXE", "\\Program Files\\Varnel\\VarnelSettings.exe", 1);
    if (!MakeServiceWindow()) return false;
    ClearSettingsKey();
    GetProgramFolder();
    OpenLog(g_Log, LOG_NAME_SETTINGS, LOG_SETTINGS);
    if (!InitInstance(nullptr)) return false;
    // The slide-in after start.
    return Pump([] { return Program.started; });
  }();
  ASSERT_TRUE(ready);
}

void SettingsProgramTest::SetUp() {
  ClearSettingsKey();
  ResetProgram();
}

}  // namespace settings_test
