// One booted device (96 dpi) with the lock screen's theme for the whole test binary, the lock
// window made in this process by InitInstance (started hidden), and a stand-in service window
// "Kestrin" that records what the lock screen posts to it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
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

using harness::Pump;
using harness::PumpFor;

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
