// Screen::Init on the emulated phone: the model table, the fallbacks between the back ends, the
// pixel formats and the orientation, per device profile.
#include <gtest/gtest.h>

#include "graphics/screen.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// One row of the table: what a device profile is asked for and what Init must make of it. Where
// mode is 0, the fields after it are not looked at.
struct InitCase {
  const char* profile;
  BYTE requested;
  BYTE mode;  // 0: Init fails with SCREEN_ERR_INIT
  DWORD format;
  LONG width, height;
  BYTE rotation;
};

// The rows cover a back end granted as asked, one replaced by another, and outright failure. On
// "gdionly" a request for the raw frame buffer fails instead of falling back to GDI, which works
// there only when asked for. Mode 7 is no back end at all. The "landscape" rows keep the panel's
// 480 x 800 and report the turn in the rotation alone.
const InitCase kCases[] = {
    {"default", DISPLAY_RAWFB, DISPLAY_RAWFB, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"default", DISPLAY_DDRAW, DISPLAY_DDRAW, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"default", DISPLAY_GDI, DISPLAY_GDI, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"hd2", DISPLAY_DDRAW, DISPLAY_DDRAW, SCREEN_FORMAT_RGB565, 480, 800,
     0},  // "HTC Touch HD" keeps it
    {"i770", DISPLAY_RAWFB, DISPLAY_DDRAW, SCREEN_FORMAT_RGB565, 240, 400, 0},  // the table says 2
    {"noddraw", DISPLAY_DDRAW, DISPLAY_RAWFB, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"gdionly", DISPLAY_RAWFB, 0, 0, 0, 0, 0},
    {"gdionly", DISPLAY_GDI, DISPLAY_GDI, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"rgb555", DISPLAY_RAWFB, DISPLAY_RAWFB, SCREEN_FORMAT_RGB555, 480, 800, 0},
    {"rgb555", DISPLAY_DDRAW, DISPLAY_DDRAW, SCREEN_FORMAT_RGB555, 480, 800, 0},
    {"nogx", DISPLAY_RAWFB, DISPLAY_RAWFB, SCREEN_FORMAT_RGB565, 480, 800, 0},
    {"landscape", DISPLAY_RAWFB, DISPLAY_RAWFB, SCREEN_FORMAT_RGB565, 480, 800, ROTATION_90},
    {"landscape", DISPLAY_DDRAW, DISPLAY_DDRAW, SCREEN_FORMAT_RGB565, 480, 800, ROTATION_90},
    {"default", 7, 0, 0, 0, 0, 0},
};

// googletest picks this up by its name and signature, so a failing case is printed readably
// instead of as raw bytes.
void PrintTo(const InitCase& c, std::ostream* os) {
  *os << c.profile << " mode " << int(c.requested);
}

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// Called after the device is started, as the window takes its size from the system metrics. The
// result of RegisterClass is not checked: a class of that name may already exist from an earlier
// case, and the caller checks the window itself.
HWND MakeWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = u"ScreenTest";
  RegisterClass(&wc);
  return CreateWindowEx(0, u"ScreenTest", u"ScreenTest", WS_VISIBLE, 0, 0,
                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                        nullptr, nullptr, nullptr);
}

class ScreenInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(ScreenInit, ChoosesTheBackEndOfTheProfile) {
  const InitCase& c = GetParam();
  harness::BootOptions options;
  // The profile has to be set before the device is built from the options.
  options.profile = c.profile;
  harness::Device device(options);
  ASSERT_TRUE(device.booted());
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  Screen screen;
  // Init takes the mode by reference: the request goes in, and the back end in use comes out.
  BYTE mode = c.requested;
  int result = screen.Init(window, mode);
  if (c.mode == 0) {
    EXPECT_LT(result, 0);
    EXPECT_EQ(screen.lastError, SCREEN_ERR_INIT);
    return;
  }
  ASSERT_EQ(result, 1);
  EXPECT_EQ(mode, c.mode);
  EXPECT_EQ(screen.mode, c.mode);
  EXPECT_EQ(screen.pixelFormat, c.format);
  EXPECT_EQ(screen.screenWidth, c.width);
  EXPECT_EQ(screen.screenHeight, c.height);
  EXPECT_EQ(screen.rotation, c.rotation);
  // Both formats use two bytes a pixel, so 480 x 800 needs 768,000 bytes.
  EXPECT_EQ(screen.backBufferBytes, DWORD(c.width * c.height * 2));
  // Whatever the back end, a cleared and presented frame reaches the panel in its colour.
  EXPECT_TRUE(screen.Clear(screen.MakeColor(0, 255, 0)));
  EXPECT_TRUE(screen.Present());
  // phoned composes the presented frame on its own time.
  harness::Picture shot;
  // The screenshot is kept outside the lambda, so the checks below look at the last one taken even
  // if the green frame never arrived.
  harness::Pump([&] {
    shot = device.Shot();
    return shot.width > 0 && shot.At(shot.width / 2, shot.height / 2) == 0x00FF00u;
  });
  ASSERT_GT(shot.width, 0);
  // Full green has all its bits set in RGB565 and RGB555 alike, so one expected value serves every
  // profile.
  EXPECT_EQ(shot.At(shot.width / 2, shot.height / 2), 0x00FF00u);
  screen.Shutdown();
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenInit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InitCase>& info) {
                           // Test names must be unique, and the pair of profile and requested mode
                           // is different in every row, as in "default_mode7".
                           return std::string(info.param.profile) + "_mode" +
                                  std::to_string(info.param.requested);
                         });

TEST(ScreenSuspend, PresentIsRefusedWhileSuspended) {
  harness::Device device;
  HWND window = MakeWindow();
  Screen screen;
  BYTE mode = DISPLAY_RAWFB;
  ASSERT_EQ(screen.Init(window, mode), 1);
  screen.Suspend();
  EXPECT_FALSE(screen.CanDraw());
  EXPECT_FALSE(screen.Present());
  EXPECT_EQ(screen.lastError, SCREEN_ERR_SUSPENDED);
  // Resume alone makes presenting possible again, with no new Init.
  screen.Resume();
  EXPECT_TRUE(screen.Present());
  DestroyWindow(window);
}

}  // namespace
