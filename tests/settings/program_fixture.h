// One booted device (96 dpi) with the theme for the whole test binary, the settings window made in
// this process by InitInstance over a settings key that exists (no first-start notices), and a
// stand-in service window "Kestrin" that records what the program posts to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace settings_test {

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

harness::Device& TheDevice();
std::vector<Posted>& ServiceLog();

using harness::Pump;
using harness::PumpFor;

// The settings key's values, as another program would write them.
void SetByte(LPCWSTR name, BYTE value);
void SetDword(LPCWSTR name, DWORD value);
void SetText(LPCWSTR name, const std::u16string& text, bool terminated = false);
void SetRaw(LPCWSTR name, DWORD type, const std::vector<BYTE>& data);
void DeleteValue(LPCWSTR name);
// A value as stored: false when it is missing.
bool ReadValue(LPCWSTR name, DWORD* type, std::vector<BYTE>* data);
DWORD ReadNumber(LPCWSTR name);  // a 1- or 4-byte value; 0xFFFFFFFF when missing
// The settings key anew, holding only DebugOn.
void ClearSettingsKey();
// A file of the device by its device path.
std::string HostPath(const std::string& devicePath);
std::string ReadHostFile(const std::string& devicePath);

// The program back at its main menu, nothing pressed, the rows built from the key as it is.
void ResetProgram();

class SettingsProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
};

}  // namespace settings_test
