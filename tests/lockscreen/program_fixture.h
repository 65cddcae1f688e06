// One booted device (96 dpi) with the lock screen's theme for the whole test binary, the lock window made
// in this process by InitInstance (started hidden), and a stand-in service window "Kestrin" that
// records what the lock screen posts to it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lockscreen/core/globals.h"
#include "tests/harness/harness.h"

namespace lockscreen_test {

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

harness::Device& TheDevice();
// What the stand-in service window received, in order.
std::vector<Posted>& ServiceLog();
std::vector<Posted> ServiceMessages(UINT message);

// Handles the queued messages until `done` holds (true) or `timeout_ms` of real time pass.
bool Pump(const std::function<bool()>& done, int timeout_ms = 3000);
// Handles what is queued now, and what that queues in turn, for `ms` of real time.
void PumpFor(int ms);

void SetSettingByte(LPCWSTR name, BYTE value);
void SetSettingDword(LPCWSTR name, DWORD value);
void DeleteSetting(LPCWSTR name);

// The lock window back at the plain, unlocked lock screen, its timers stopped, nothing queued.
void ResetLockScreen();

class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
};

}  // namespace lockscreen_test
