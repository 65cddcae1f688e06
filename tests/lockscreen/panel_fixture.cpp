/*
 * Changes the device's registry and theme files in place and reads results back from the shared
 * Display surface. Registry writers go through Create, so a test can set a value under a key that
 * does not exist yet. File helpers map device paths into the folder of TheDevice, which boots on
 * first use. The two file classes undo their change in their destructors, so their scope decides
 * how long the change lasts.
 */
#include "tests/lockscreen/panel_fixture.h"

#include <cstring>

#include "graphics/blit.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/settings.h"

namespace lockscreen_test {

namespace fs = std::filesystem;

namespace {

// Opens the key, creating it when absent; the caller must close the handle.
HKEY Create(HKEY root, LPCWSTR key) {
  HKEY opened = nullptr;
  RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
  return opened;
}

}  // namespace

void SetDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value) {
  HKEY opened = Create(root, key);
  RegSetValueEx(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(opened);
}

void SetText(HKEY root, LPCWSTR key, LPCWSTR name, LPCWSTR text) {
  HKEY opened = Create(root, key);
  // The size is in bytes and includes the terminator: "ab" gives (2 + 1) * 2 = 6.
  RegSetValueEx(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                DWORD((wcslen(text) + 1) * 2));
  RegCloseKey(opened);
}

void SetBinary(HKEY root, LPCWSTR key, LPCWSTR name, const void* data, DWORD size) {
  HKEY opened = Create(root, key);
  RegSetValueEx(opened, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
  RegCloseKey(opened);
}

void DeleteValue(HKEY root, LPCWSTR key, LPCWSTR name) {
  HKEY opened = nullptr;
  // Opening instead of creating means a missing key stays missing and the call simply does
  // nothing.
  if (RegOpenKeyEx(root, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
  RegDeleteValue(opened, name);
  RegCloseKey(opened);
}

fs::path HostPath(const std::string& devicePath) {
  std::string path = TheDevice().folder() + "/root" + devicePath;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

fs::path GfxFolder() { return HostPath("\\Program Files\\Varnel\\gfx"); }

// Renames "x.png" to "x.png.aside" in the same folder; the file must exist, as this rename throws
// on failure.
HiddenThemeFile::HiddenThemeFile(const std::string& name)
    : file_(GfxFolder() / name), aside_(GfxFolder() / (name + ".aside")) {
  fs::rename(file_, aside_);
}

HiddenThemeFile::~HiddenThemeFile() { fs::rename(aside_, file_); }

CopiedFile::CopiedFile(const fs::path& from, const fs::path& to) : to_(to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

CopiedFile::~CopiedFile() {
  // The error code overload keeps a file that is already gone from throwing out of the destructor.
  std::error_code ignored;
  fs::remove(to_, ignored);
}

// Rows lie one after another, screenWidth pixels each, so (3, 2) on a 240 wide buffer is index
// 483. Both coordinates must lie inside the buffer.
WORD Pixel(int x, int y) { return Display.backBuffer[size_t(y) * Display.screenWidth + x]; }

std::vector<WORD> Region(int x, int y, int w, int h) {
  std::vector<WORD> out;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) out.push_back(Pixel(col, row));
  return out;
}

WORD OverBlack(COLORREF c, BYTE opacity) {
  return Spread(Display).Blend(0, Display.MakeColor(GetRValue(c), GetGValue(c), GetBValue(c)),
                               opacity);
}

bool SamePicture(const Surface& a, const Surface& b) {
  // Two empty surfaces do not count as the same, so a picture that failed to load cannot match
  // another. The factor 2 is the bytes of a 16-bit pixel.
  return a.width == b.width && a.height == b.height && a.width > 0 &&
         std::memcmp(a.pixels, b.pixels, size_t(a.width) * a.height * 2) == 0;
}

void PanelTest::SetUp() {
  // The base reset comes first because it puts the program's state back; clearing afterwards
  // leaves a black buffer for the test to draw on.
  ProgramTest::SetUp();
  Display.Clear(0);
}

}  // namespace lockscreen_test
