// One booted device (480 x 800, 192 dpi) for the whole test binary, the browser's window made in
// this process by InitInstance with its worker, and a stand-in settings window "VarnelSettings"
// that records what the browser posts to it. Tests drive the window as the device would (pen,
// keys, requests) and read the registry, the files, the back buffer and the browser's state.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace browser_test {

constexpr const char16_t* kTestRoot = u"\\Test";

harness::Device& TheDevice();

// What the stand-in settings window received, in order.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Posted>& SettingsLog();
int SettingsMessages(UINT message);

// Device files through the host.
std::string HostPath(const std::u16string& devicePath);
void WriteDeviceFile(const std::u16string& devicePath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadDeviceFile(const std::u16string& devicePath);
bool DeviceFileExists(const std::u16string& devicePath);
void MakeDeviceFolder(const std::u16string& devicePath);
void RemoveDeviceTree(const std::u16string& devicePath);
// A file of the build's phone documents ("My Pictures/Holiday/beach 01.jpg") copied to the device.
void CopyContent(const std::string& contentPath, const std::u16string& devicePath);
// `count` copies of a 1024 x 768 JPEG in `folder`, named pic0000.jpg ..., or of `picture` as
// pic0000.png ...
void FillFolder(const std::u16string& folder, int count);
void FillFolder(const std::u16string& folder, int count, const std::vector<uint8_t>& picture);

// Values of the settings key.
std::u16string ReadSetting(const char16_t* name);
DWORD SettingBytes(const char16_t* name);  // 0 when missing
void WriteSetting(const char16_t* name, const std::u16string& text);
void DeleteSetting(const char16_t* name);

// Handles the browser's messages for `ms` of real time, or until `done` holds.
void PumpFor(int ms);
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000);
// WM_BrowseRequest as the settings program posts it, handled until the request is applied.
void AskFor(WPARAM number);
// As a start with `path` as the command line.
void StartWith(const std::u16string& path);
// The pen down at (x, y), held `holdMs` of device time, and up at (x2, y2) (the same point when
// negative). A hold of 0: both at once.
void Tap(int x, int y, DWORD holdMs = 120, int x2 = -1, int y2 = -1);
// A flick from (x1, y1) to (x2, y2), gathering speed over `steps` moves `stepMs` apart.
void Drag(int x1, int y1, int x2, int y2, int steps, DWORD stepMs);
void Key(UINT key);
// Until the thumbnail worker has finished its pass.
bool WaitForThumbnails(int timeout_ms = 10000);
// Answers the next message box whose trace line matches `text` with `button`, from another thread.
class BoxAnswer {
 public:
  BoxAnswer(const std::string& text, const std::string& button);
  ~BoxAnswer();
  bool Answered() const { return answered_; }

 private:
  std::thread* thread_;
  std::atomic<bool> answered_{false};  // set by the answering thread
};

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
};

}  // namespace browser_test
