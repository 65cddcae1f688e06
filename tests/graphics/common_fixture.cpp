/*
 * Gives the tests a private device root on the host. A static object makes a temporary folder and
 * points the environment at it before main runs, and its destructor removes the folder at exit.
 * The file helpers all go through HostPath, which puts a device path under that folder's root
 * directory. TestScreen fills in a Screen by hand over pixels that it owns itself.
 */
#include "tests/graphics/common_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/utf.h"
#include "platform/kernel/files.h"

namespace fs = std::filesystem;

namespace common_test {

namespace {

// Runs before any test, and before the first platform call of the tests.
struct DeviceFolder {
  DeviceFolder() {
    std::string templ = (fs::temp_directory_path() / "gcommon-XXXXXX").string();
    // mkdtemp writes the real name over the X's in templ, so templ is the finished path once the
    // call succeeds.
    folder = mkdtemp(templ.data()) ? templ : std::string();
    setenv("VARNEL_DEVICE", folder.c_str(), 1);
    setenv("VARNEL_EXE", "\\Program Files\\Varnel\\varnel.exe", 1);
    fs::create_directories(fs::path(folder) / "root" / "Program Files" / "Varnel");
  }
  ~DeviceFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
  std::string folder;
};
DeviceFolder g_device;

}  // namespace

std::string HostPath(const std::u16string& devicePath) {
  std::string path = g_device.folder + "/root";
  // Only separators change, letter case stays: "\pictures\a.png" becomes
  // <folder>/root/pictures/a.png.
  for (char c : utf::ToUtf8(devicePath)) path += c == '\\' ? '/' : c;
  return path;
}

void WriteDeviceFile(const std::u16string& devicePath, const std::vector<uint8_t>& bytes) {
  const std::string host = HostPath(devicePath);
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadDeviceFile(const std::u16string& devicePath) {
  std::ifstream in(HostPath(devicePath), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DeviceFileExists(const std::u16string& devicePath) { return fs::exists(HostPath(devicePath)); }

void RemoveDeviceFile(const std::u16string& devicePath) {
  std::error_code ignored;
  fs::remove(HostPath(devicePath), ignored);
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool mark) {
  std::vector<uint8_t> bytes;
  if (mark) bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

TestScreen::TestScreen(LONG width, LONG height, DWORD format, BYTE mode) {
  memory.assign(size_t(width) * height, 0);
  Screen& s = screen;
  s.backBuffer = memory.data();
  s.screenWidth = width;
  s.screenHeight = height;
  s.pixelCount = DWORD(width * height);
  s.backBufferBytes = s.pixelCount * 2;
  s.mode = mode;
  s.UsePixelFormat(format);
  // Steps are in bytes: 2 to the next pixel, and at width 480, 960 to the next row.
  s.hwXStep = s.nativeXStep = 2;
  s.hwYStep = s.nativeYStep = 2 * width;
  BYTE* b = reinterpret_cast<BYTE*>(s.backBuffer);
  s.viewOrigin0 = s.viewOrigin90 = s.viewOrigin180 = s.viewOrigin270 = b;
  s.SetView(ROTATION_0);
}

}  // namespace common_test
