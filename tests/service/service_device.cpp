/*
 * Sets up and drives a device through the harness and reads back what the service did from the
 * trace, the window list, the panel picture and the log. A test provisions first, then calls
 * StartService, and may then lock with LockWithPowerButton and unlock with UnlockStandIn. The
 * helpers that wait for a trace line take LastTraceTime before they act, so a line from an earlier
 * step can't satisfy the wait and a quick answer isn't missed.
 */
#include "tests/service/service_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "common/protocol.h"

namespace service_test {

std::string StandIn() { return harness::BuildDir() + "/tests/service/service_standin_lockscreen"; }

std::string Post(const char* from, const char* to, unsigned message) {
  return harness::MessageTrace("post", from, to, message);
}

// A failed ASSERT here returns from this function only; the calling test runs on unless it checks
// for the failure itself.
void Provision(const harness::Device& device, bool settings) {
  ASSERT_EQ(device.Phone({"install"}), 0);
  ASSERT_TRUE(device.InstallProgram(LockScreenPath, StandIn()));
  // The system's own device lock is off already (see ServiceDeviceLock).
  ASSERT_EQ(device.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                          "REG_DWORD", "0"}),
            0);
  if (!settings) return;
  ASSERT_TRUE(SetSetting(device, "DebugOn", "REG_BINARY", "01"));
}

void ProvisionVarnel(const harness::Device& device) {
  ASSERT_EQ(device.Phone({"install"}), 0);
  ASSERT_EQ(device.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                          "REG_DWORD", "0"}),
            0);
  // Writing the value, even as 00, is enough to make the settings key exist.
  ASSERT_TRUE(SetSetting(device, "DebugOn", "REG_BINARY", "00"));
}

bool SetSetting(const harness::Device& device, const char* name, const char* type,
                const char* data) {
  return device.Phone({"reg", "set", SettingsKey, name, type, data}) == 0;
}

uint32_t StartService(const harness::Device& device) {
  int64_t since = device.LastTraceTime();
  uint32_t pid = device.Run(KestrinPath);
  // Generous: a busy host takes a while to start both programs.
  EXPECT_TRUE(device.WaitTrace(LockScreenStarted, 15000, nullptr, since))
      << "the lock screen was not started";
  return pid;
}

uint32_t TracePid(const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, std::regex("\"pid\":([0-9]+)")) ? uint32_t(std::stoul(m[1]))
                                                                    : 0;
}

bool LockScreenWindowIs(const harness::Device& device, const std::string& state) {
  std::string windows = device.PhoneOut({"windows"});
  // `state` has to be what directly follows the title: "\"visible\":true" matches, a later member
  // such as "foreground" alone doesn't.
  return windows.find("\"class\":\"Varnel\",\"title\":\"Varnel\"," + state) != std::string::npos;
}

bool LockScreenInFront(const harness::Device& device) {
  std::string windows = device.PhoneOut({"windows"});
  return std::regex_search(windows,
                           std::regex("\"class\":\"Varnel\",\"title\":\"Varnel\",\"visible\":true,"
                                      "\"topmost\":(true|false),\"foreground\":true"));
}

uint32_t PanelColour(const harness::Device& device, int x, int y) {
  harness::Picture shot = device.Shot();
  if (x >= shot.width || y >= shot.height) return 0xFFFFFFFF;
  return shot.At(x, y);
}

void LockWithPowerButton(const harness::Device& device) {
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"power"}), 0);
  // The second press must wait for the lock; sent earlier, it could reach the service before the
  // lock screen is up.
  ASSERT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
  ASSERT_EQ(device.Phone({"power"}), 0);
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS), 3000, nullptr, since));
  ASSERT_TRUE(LockScreenInFront(device));
}

bool UnlockStandIn(const harness::Device& device) {
  int64_t since = device.LastTraceTime();
  if (device.Phone({"drag", "40", "700", "470", "700", "--ms", "100"}) != 0) return false;
  // Both waits count from the same time, so the answer is found even if it was posted before the
  // second wait began.
  return device.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 3000, nullptr, since) &&
         device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":0", 3000, nullptr,
                          since);
}

bool ServiceLogHas(const harness::Device& device, const std::string& text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The log is searched from its start, so an entry from an earlier step matches too. Looking
    // before checking the clock gives a timeout of 0 exactly one look.
    if (ServiceLog(device).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string AppEvent(const std::string& window_class, const std::string& event) {
  return "\"ev\":\"app\",\"class\":\"" + window_class + "\",\"event\":\"" + event + "\"";
}

std::string ServiceLog(const harness::Device& device) {
  std::ifstream in(device.folder() + "/root/Program Files/Varnel/Kestrin.log", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  // Starts at 2 to skip the byte order mark, then takes low byte and high byte in pairs: 41 00
  // gives 'A', AC 20 gives '?'. Writing the bound as i + 1 keeps an empty or missing log from
  // wrapping below zero, and drops a half-written last unit.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
  return text;
}

}  // namespace service_test
