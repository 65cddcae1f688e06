// What the panel tests share: registry values of the device, files of the installed theme moved
// aside for a test, and the back buffer read back as pixels.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"
#include "tests/lockscreen/picture_files.h"
#include "tests/lockscreen/program_fixture.h"

namespace lockscreen_test {

void SetDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value);
void SetText(HKEY root, LPCWSTR key, LPCWSTR name, LPCWSTR text);
void SetBinary(HKEY root, LPCWSTR key, LPCWSTR name, const void* data, DWORD size);
void DeleteValue(HKEY root, LPCWSTR key, LPCWSTR name);

// The host path of a device path ("\Program Files\Varnel\gfx\x.png").
std::filesystem::path HostPath(const std::string& devicePath);
// The host path of the installed theme's gfx folder.
std::filesystem::path GfxFolder();

// A theme file moved aside while the object lives.
class HiddenThemeFile {
 public:
  explicit HiddenThemeFile(const std::string& name);
  ~HiddenThemeFile();
  HiddenThemeFile(const HiddenThemeFile&) = delete;
  HiddenThemeFile& operator=(const HiddenThemeFile&) = delete;

 private:
  std::filesystem::path file_, aside_;
};

// A copy of a file that is removed again with the object.
class CopiedFile {
 public:
  CopiedFile(const std::filesystem::path& from, const std::filesystem::path& to);
  ~CopiedFile();
  CopiedFile(const CopiedFile&) = delete;
  CopiedFile& operator=(const CopiedFile&) = delete;

 private:
  std::filesystem::path to_;
};

// The back buffer's pixel at (x, y) of the unturned view.
WORD Pixel(int x, int y);
// The back buffer's rectangle, rows top to bottom.
std::vector<WORD> Region(int x, int y, int w, int h);
// The native colour `colour` (0x00BBGGRR) drawn at `opacity` over black.
WORD OverBlack(COLORREF colour, BYTE opacity);
// Two pictures alike in size and every pixel.
bool SamePicture(const Surface& a, const Surface& b);

class PanelTest : public ProgramTest {
 protected:
  void SetUp() override;
};

}  // namespace lockscreen_test
