// The real Varnelc on the emulated phone, beside a stand-in settings program (window_program as
// "VarnelSettings"): started with a path or asked by WM_BrowseRequest as the settings program
// does, driven by the pen and the keys through the phone command, and read from the panel, the
// registry, the files and the trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBrowser = "\\Program Files\\Varnel\\varnelc.exe";
constexpr const char* kSettingsPeer = "\\Program Files\\Test\\settings_peer.exe";
constexpr const char* kKey = "HKCU\\Software\\Tolvane\\Varnel";

// Places on the 480 x 800 screen as the default theme lays them out.
constexpr int kTopBarButtonsY = 90;      // back, menu, Cancel of the picture view
constexpr int kPopupButtonsY = 742;      // confirm and wallpaper popups
constexpr int kFileRow0Y = 124;          // the file list's first row
constexpr int kPictureMenuItem0Y = 614;  // two items
constexpr int kSoundMenuItem0Y = 422;    // five items

class BrowserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);  // after the boot: no real service
    ASSERT_TRUE(device_.InstallProgram(kSettingsPeer, harness::TestProgram("window_program")));
    ASSERT_EQ(device_.Phone({"reg", "set", kKey, "DebugOn", "REG_BINARY", "01"}), 0);
  }

  // The stand-in settings program: a hidden window of the settings program's class.
  void StartSettings() {
    ASSERT_NE(device_.Run(kSettingsPeer, {"VarnelSettings"}), 0u);
    ASSERT_TRUE(WaitWindow("VarnelSettings", false));  // the stand-in's window is hidden
  }
  uint32_t StartBrowser(const std::string& path) {
    const uint32_t pid = device_.Run(kBrowser, {path});
    EXPECT_NE(pid, 0u);
    return pid;
  }
  bool WaitWindow(const std::string& cls, bool visible, int timeout_ms = 5000) {
    const std::regex pattern("\"class\":\"" + cls +
                             "\",\"title\":\"[^\"]*\",\"visible\":" + (visible ? "true" : "false"));
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (std::regex_search(device_.PhoneOut({"windows"}), pattern)) return true;
      usleep(20000);
    }
    return false;
  }
  std::string Log() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/varnelc.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
  }
  bool WaitLog(const std::string& line, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (Log().find(line) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  // A press as long as a person's.
  void Tap(int x, int y, int ms = 150) {
    ASSERT_EQ(device_.Phone({"drag", std::to_string(x), std::to_string(y), std::to_string(x),
                             std::to_string(y), "--ms", std::to_string(ms)}),
              0);
    // The phone plays the stroke over `ms`; then the slide or the menu that follows.
    usleep(useconds_t(ms + 300) * 1000);
  }
  void Key(const std::string& name) { ASSERT_EQ(device_.Phone({"key", name}), 0); }
  std::string Setting(const std::string& name) {
    return device_.PhoneOut({"reg", "get", kKey, name});
  }
  harness::Picture Shot() { return device_.Shot(); }
  // Asks the browser as the settings program does.
  void Ask(WPARAM request) {
    HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
    ASSERT_NE(browser, nullptr);
    PostMessage(browser, WM_BrowseRequest, request, 0);
    usleep(900000);  // the opening slide
  }
  bool WaitPostToSettings(UINT message, int64_t since) {
    return device_.WaitTrace(harness::MessageTrace("post", "", "VarnelSettings", message), 5000,
                             nullptr, since);
  }

  harness::Device device_;
};

// The wallpaper BMP's pixels, as 0xRRGGBB, rows top-down.
std::vector<uint32_t> ReadBmp(const std::string& file, int* w, int* h) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54) return {};
  auto u32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  };
  *w = int(u32(18));
  *h = int(u32(22));
  const size_t row = (size_t(*w) * 3 + 3) & ~size_t(3);
  if (b.size() < 54 + row * size_t(*h)) return {};
  std::vector<uint32_t> out(size_t(*w) * size_t(*h));
  for (int y = 0; y < *h; ++y) {
    const uint8_t* p = &b[54 + row * size_t(*h - 1 - y)];
    for (int x = 0; x < *w; ++x, p += 3)
      out[size_t(y) * size_t(*w) + size_t(x)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  return out;
}

// Channels within 7 of each other (both sides come from the same 16-bit pixel, expanded apart).
bool SamePixel(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 7) return false;
  return true;
}

TEST_F(BrowserRoad, TheSettingsProgramsWallpaperRowOpensTheBrowserAndShowsWhatWasChosen) {
  ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                           "REG_DWORD", "0"}),
            0);
  ASSERT_NE(device_.Run("\\Program Files\\Varnel\\VarnelSettings.exe"), 0u);
  ASSERT_TRUE(WaitWindow("VarnelSettings", true));
  usleep(2500000);              // the notices of a first start are not shown: the key exists
  Tap(200, 112 + 65 * 6, 200);  // the menu's Wallpaper page
  usleep(800000);
  Tap(240, 112, 200);  // its first row: File/Directory (Portrait)
  ASSERT_TRUE(WaitWindow("VarnelC", true)) << "the browser opened";
  ASSERT_TRUE(WaitLog("SetAllTimer")) << "on the theme's pictures, after its opening slide";
  EXPECT_NE(Log().find("ResetFolderParam CMD \\Program Files\\Varnel\\gfx\\wallpaper.jpg"),
            std::string::npos)
      << "started on the default wallpaper";
  Tap(60, 160);                  // the first thumbnail
  Tap(240, kTopBarButtonsY);     // the picture menu
  Tap(240, kPictureMenuItem0Y);  // Set as Varnel Wallpaper
  const int64_t since = device_.LastTraceTime();
  Tap(80, kPopupButtonsY);  // Portrait
  EXPECT_NE(Setting("Wallpaper").find("\\\\Program Files\\\\Varnel\\\\gfx\\\\"), std::string::npos);
  EXPECT_TRUE(WaitPostToSettings(WM_WallpaperChanged, since)) << "the settings program's watch";
  EXPECT_TRUE(WaitWindow("VarnelC", false));
  EXPECT_NE(device_.PhoneOut({"windows"})
                .find("\"class\":\"VarnelSettings\",\"title\":\"VarnelSettings\",\"visible\":true,"
                      "\"topmost\":false,\"foreground\":true"),
            std::string::npos)
      << "the settings program in front again";
}

TEST_F(BrowserRoad, WithoutTheSettingsProgramItEndsAtOnceWithNoWindow) {
  const uint32_t pid = StartBrowser("\\My Documents\\My Pictures");
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ","));
  EXPECT_EQ(device_.PhoneOut({"windows"}).find("\"VarnelC\""), std::string::npos);
}

TEST_F(BrowserRoad, APictureOpenedZoomedAndPannedBecomesTheWallpaperAsTheScreenShowedIt) {
  StartSettings();
  StartBrowser("\\My Documents\\My Pictures\\Holiday\\beach 03.jpg");
  ASSERT_TRUE(WaitLog("beach 12.jpg(")) << "the grid fills in";
  ASSERT_TRUE(WaitLog("SetAllTimer")) << "after the opening slide";
  Tap(300, 160);  // the third thumbnail
  ASSERT_EQ(Shot().At(240, 190), 0u) << "the picture view: black above the picture";
  for (int i = 0; i < 20; ++i) Key("up");  // the crop view, zoomed in to its full size
  usleep(500000);
  ASSERT_EQ(device_.Phone({"drag", "300", "500", "180", "420", "--ms", "400"}), 0);
  usleep(1800000);  // the stroke played and the scroll bar faded
  const harness::Picture shown = Shot();
  Tap(240, 400, 400);  // the controls back
  Tap(240, kTopBarButtonsY);
  Tap(240, kPictureMenuItem0Y);
  const int64_t since = device_.LastTraceTime();
  Tap(80, kPopupButtonsY);  // Portrait
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"reg","key":"HKCU\\\\Software\\\\Tolvane\\\\Varnel","name":"Wallpaper","type":"REG_SZ","data":"\\\\Program Files\\\\Varnel\\\\rimblep.bmp")",
      5000, nullptr, since));
  EXPECT_TRUE(WaitWindow("VarnelC", false)) << "closed: minimised";
  int w = 0, h = 0;
  const std::vector<uint32_t> bmp =
      ReadBmp(device_.folder() + "/root/Program Files/Varnel/rimblep.bmp", &w, &h);
  ASSERT_EQ(w, 480);
  ASSERT_EQ(h, 800);
  int different = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (SamePixel(bmp[size_t(y) * 480 + size_t(x)], shown.At(x, y))) continue;
      if (different++ == 0) firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(different, 0) << "the cut is the crop view's picture; first at " << firstX << ","
                          << firstY << std::hex << " bmp "
                          << bmp[size_t(firstY) * 480 + size_t(firstX)] << " shown "
                          << shown.At(firstX, firstY);
}

TEST_F(BrowserRoad, ASoundAThemeAndExceptionsAreChosenAsTheSettingsProgramAsks) {
  StartSettings();
  StartBrowser("\\My Documents\\Sounds\\bell.wav");
  ASSERT_TRUE(WaitLog("SetAllTimer")) << "after the opening slide";
  Tap(100, kFileRow0Y);
  Tap(240, kSoundMenuItem0Y);  // Set as Lock Sound
  Tap(120, kPopupButtonsY);    // OK
  EXPECT_NE(Setting("LockSound").find("\\\\My Documents\\\\Sounds\\\\bell.wav"), std::string::npos);
  ASSERT_TRUE(WaitWindow("VarnelC", false));

  ASSERT_EQ(device_.Phone(
                {"reg", "set", kKey, "LoadTheme", "REG_SZ", "\\My Documents\\Themes\\*.varnel"}),
            0);
  Ask(4);
  Tap(100, kFileRow0Y);
  int64_t since = device_.LastTraceTime();
  Tap(120, kPopupButtonsY);
  EXPECT_NE(Setting("LoadTheme").find("Classic.varnel"), std::string::npos);
  EXPECT_TRUE(WaitPostToSettings(WM_ThemeChosen, since));

  Ask(6);
  since = device_.LastTraceTime();
  Tap(100, kFileRow0Y);
  Tap(120, kPopupButtonsY);
  EXPECT_TRUE(WaitPostToSettings(WM_AddException, since));
  const std::string first = Setting("TempExceptionEXE");
  EXPECT_EQ(first.find("\\\\"), std::string::npos) << "a file name only: " << first;
  EXPECT_TRUE(WaitWindow("VarnelC", true)) << "the browser stays for more";
}

TEST_F(BrowserRoad, ASecondStartOnlyBringsTheRunningBrowserForward) {
  StartSettings();
  StartBrowser("\\My Documents\\My Pictures\\Holiday\\beach 01.jpg");
  ASSERT_TRUE(WaitWindow("VarnelC", true));
  const uint32_t second = StartBrowser("\\My Documents\\Sounds\\bell.wav");
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(second) + ","));
  EXPECT_EQ(Log().find("Sounds"), std::string::npos) << "the new command line is not applied";
}

#ifdef __SANITIZE_ADDRESS__
constexpr int64_t kCloseBoundMs = 1500;  // the leak check at the program's exit comes on top
#else
constexpr int64_t kCloseBoundMs = 300;
#endif

TEST_F(BrowserRoad, ClosingWhileTheGridFillsEndsTheWorkerAtOnce) {
  const fs::path folder = fs::path(device_.folder()) / "root" / "Many";
  fs::create_directories(folder);
  const fs::path picture = fs::path(harness::BuildDir()) / "content" / "My Documents" /
                           "My Pictures" / "Holiday" / "beach 01.jpg";
  for (int i = 0; i < 400; ++i) fs::copy_file(picture, folder / ("p" + std::to_string(i) + ".jpg"));
  StartSettings();
  const uint32_t pid = StartBrowser("\\Many\\p0.jpg");
  ASSERT_TRUE(WaitLog("SetAllTimer")) << "after the opening slide";
  ASSERT_EQ(Log().find("\\Many\\p399.jpg("), std::string::npos) << "the pass still runs";
  HWND browser = FindWindow(BrowserWindowName, BrowserWindowName);
  ASSERT_NE(browser, nullptr);
  PostMessage(browser, WM_CLOSE, 0, 0);
  std::string posted, exit;
  ASSERT_TRUE(
      device_.WaitTrace(harness::MessageTrace("post", "", "VarnelC", WM_CLOSE), 5000, &posted));
  ASSERT_TRUE(
      device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ",", 5000, &exit));
  EXPECT_LT(harness::TraceTime(exit) - harness::TraceTime(posted), kCloseBoundMs) << exit;
  EXPECT_NE(Log().find("quit"), std::string::npos);
}

}  // namespace
