// What the common-library tests share: a temporary device folder made before the first platform
// call (the program runs as "\Program Files\Varnel\varnel.exe" there), files laid down and read
// back through the host, and Screens without a back end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen.h"
#include "platform/base/types.h"

namespace common_test {

constexpr const char16_t* kProgramFolder = u"\\Program Files\\Varnel";

// The host path of a device path (the file need not exist).
std::string HostPath(const std::u16string& devicePath);
void WriteDeviceFile(const std::u16string& devicePath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadDeviceFile(const std::u16string& devicePath);
bool DeviceFileExists(const std::u16string& devicePath);
void RemoveDeviceFile(const std::u16string& devicePath);

// UTF-16LE bytes of a text, with a byte-order mark when asked.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool mark);

// A Screen over its own back buffer, laid out as a raw frame buffer, view 0.
class TestScreen {
 public:
  TestScreen(LONG width, LONG height, DWORD format = SCREEN_FORMAT_RGB565,
             BYTE mode = DISPLAY_RAWFB);
  ~TestScreen() { screen.backBuffer = nullptr; }
  Screen screen;
  std::vector<WORD> memory;
};

// The display orientation that the stand-in back end reports.
extern BYTE g_displayOrientation;

}  // namespace common_test
