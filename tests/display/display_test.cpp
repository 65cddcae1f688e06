// The device's display end to end: a program fills the screen through each back end and
// `phone shot` shows exactly its pixels; the panel's power; what the display answers in each
// profile; DirectDraw surfaces lost and restored; turning the screen; composition by z-order, by
// itself and only where something changed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/display/panel.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/programs/display_pattern.h"

namespace {

// Installs a test program on a simulated device, runs it with the name of a job and a variant, and
// reads back its trace line and a picture of the panel. Display holds the device and the installed
// program, and Run gives the line that Field and TextField take apart. Pictures are compared
// exactly, with the expected colours first cut to what the panel can hold. The last test draws
// from this process instead, to time how soon drawing reaches the panel without anyone asking for
// it.
constexpr const char* kProgram = "\\Program Files\\Test\\display.exe";

using Image = harness::Picture;

Image Shot(const harness::Device& device, bool* lit = nullptr) { return device.Shot(lit); }

// What the panel shows for a colour: its channels cut to the panel's bits, widened again.
uint32_t Shown(bool rgb555, uint32_t rgb) {
  // The top bits are repeated at the bottom, so full stays full: 31 becomes 248 + 7, which is 255,
  // and 16 becomes 128 + 4, which is 132.
  auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
  auto widen6 = [](uint32_t v) { return (v << 2) | (v >> 4); };
  uint32_t r = widen5((rgb >> 16 & 0xFF) >> 3), b = widen5((rgb & 0xFF) >> 3);
  // Green has six bits on a 565 panel and five on a 555 one. A green of 100 shows as 101 on the
  // first (25 * 4 + 1) and as 99 on the second (12 * 8 + 3).
  uint32_t g = rgb555 ? widen5((rgb >> 8 & 0xFF) >> 3) : widen6((rgb >> 8 & 0xFF) >> 2);
  return r << 16 | g << 8 | b;
}

// The first pixel of the rows [top, bottom) that differs from `expected`, as text; "" if none.
template <typename Expected>
std::string FirstDifference(const Image& image, int top, int bottom, Expected expected) {
  // The rows must lie inside the image, so the callers check the height of a shot before they pass
  // fixed rows.
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) != expected(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", x, y,
                      unsigned(image.At(x, y)), unsigned(expected(x, y)));
        return text;
      }
  return "";
}

// A constructor cannot use a fatal assertion, so the outcome is kept and each test asserts ready()
// first.
class Display {
 public:
  explicit Display(const std::string& profile) : device_(Options(profile)) {
    // A device that did not boot skips the installation and leaves the object not ready.
    installed_ = device_.booted() &&
                 device_.InstallProgram(kProgram, harness::TestProgram("display_program"));
  }
  bool ready() const { return installed_; }
  const harness::Device& device() const { return device_; }

  // Runs the program with HOW and VARIANT and gives its "filled" line.
  std::string Run(const std::string& how, int variant = 0) const {
    // An empty string means the program did not start or wrote no matching line within five
    // seconds. Searches in it then find nothing, so the checks of the caller fail.
    if (!device_.Run(kProgram, {how, std::to_string(variant)})) return "";
    std::string line;
    // The comma after the number belongs to the pattern: without it variant 1 would match variant
    // 10 as well.
    device_.WaitTrace("\"how\":\"" + how + "\",\"variant\":" + std::to_string(variant) + ",", 5000,
                      &line);
    return line;
  }

 private:
  // Static because it runs in the constructor's initialiser list, before the object is complete.
  static harness::BootOptions Options(const std::string& profile) {
    harness::BootOptions o;
    o.profile = profile;
    return o;
  }
  harness::Device device_;
  bool installed_ = false;
};

// A missing key gives -9999, a number no check here expects, so an absent field cannot pass as 0.
// It reads whole decimal numbers with an optional minus.
long Field(const std::string& line, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -9999;
  return std::stol(m[1]);
}

// A missing key gives "?", which keeps it apart from a text that is there but empty. The text ends
// at the first quote.
std::string TextField(const std::string& line, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\"" + key + "\":\"([^\"]*)\""))) return "?";
  return m[1];
}

TEST(DisplayBackEnds, EachBackEndShowsExactlyItsPixelsInEveryProfile) {
  struct Case {
    const char* profile;
    const char* rotate;  // turned by `phone rotate` first, or null
    int width, height;   // of the shot
    bool rgb555;
  };
  const Case cases[] = {
      {"default", nullptr, 480, 800, false},   {"rgb555", nullptr, 480, 800, true},
      {"landscape", nullptr, 800, 480, false}, {"qvga", nullptr, 240, 320, false},
      {"default", "180", 480, 800, false},     {"default", "270", 800, 480, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + (c.rotate ? std::string(" turned ") + c.rotate : ""));
    Display display(c.profile);
    ASSERT_TRUE(display.ready());
    // Turned before the program runs, so each back end starts on the turned screen. After 180
    // degrees the shot keeps its 480 by 800, after 270 it is 800 by 480.
    if (c.rotate) {
      ASSERT_EQ(display.device().Phone({"rotate", c.rotate}), 0);
    }
    const char* back_ends[] = {"rawfb", "ddraw", "gdi"};
    // Each back end draws a variant of its own, so the picture left by the one before cannot pass
    // for the new one.
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(back_ends[variant]);
      std::string line = display.Run(back_ends[variant], variant);
      ASSERT_NE(line.find("\"ok\":true"), std::string::npos) << line;
      Image shot = Shot(display.device());
      ASSERT_EQ(shot.width, c.width);
      ASSERT_EQ(shot.height, c.height);
      // The expected colour is asked for in the coordinates of the shot, so a picture that is
      // right but turned or mirrored fails.
      EXPECT_EQ(FirstDifference(
                    shot, 0, shot.height,
                    [&](int x, int y) { return Shown(c.rgb555, pattern::Colour(x, y, variant)); }),
                "");
    }
  }
}

TEST(DisplayPower, ThePanelIsBlackWhileTheEscapeHasItOffAndKeepsItsPixels) {
  Display display("default");
  ASSERT_TRUE(display.ready());
  ASSERT_NE(display.Run("rawfb").find("\"ok\":true"), std::string::npos);
  auto pattern = [](int x, int y) { return Shown(false, pattern::Colour(x, y)); };
  auto black = [](int, int) { return 0u; };

  ASSERT_NE(display.Run("power-off", 1).find("\"ok\":true"), std::string::npos);
  EXPECT_TRUE(display.device().WaitTrace("\"ev\":\"panel\",\"on\":false", 2000));
  // Starts as true, so Shot has to clear it for the check to pass.
  bool lit = true;
  Image off = Shot(display.device(), &lit);
  EXPECT_FALSE(lit);
  ASSERT_EQ(off.width, 480);
  EXPECT_EQ(FirstDifference(off, 0, off.height, black), "");

  ASSERT_NE(display.Run("power-on", 2).find("\"ok\":true"), std::string::npos);
  EXPECT_TRUE(display.device().WaitTrace("\"ev\":\"panel\",\"on\":true", 2000));
  Image on = Shot(display.device(), &lit);
  EXPECT_TRUE(lit);
  // Nothing was drawn since the panel went off, so finding the first pattern again shows that its
  // pixels were kept.
  EXPECT_EQ(FirstDifference(on, 0, on.height, pattern), "");
}

TEST(DisplayProfiles, MetricsCapsParametersModulesAndEscapesFollowTheProfile) {
  struct Case {
    const char* profile;
    long cx, cy, dpi, orientation;
    const char* oem;
    long ddraw, gx, raw_escape;
  };
  // The gaps differ by profile: noddraw lacks DirectDraw, nogx lacks GX, and gdionly lacks
  // DirectDraw and the raw frame buffer escape but keeps GX.
  const Case cases[] = {
      {"default", 480, 800, 192, 0, "Kelvo Meridian 6.5", 1, 1, 1},
      {"qvga", 240, 320, 96, 0, "Kelvo Pico 320", 1, 1, 1},
      {"landscape", 800, 480, 192, 1, "Kelvo Meridian 6.5", 1, 1, 1},
      {"noddraw", 480, 800, 192, 0, "Kelvo Meridian 6.5", 0, 1, 1},
      {"nogx", 480, 800, 192, 0, "Kelvo Meridian 6.5", 1, 0, 1},
      {"gdionly", 480, 800, 192, 0, "Kelvo Meridian 6.5", 0, 1, 0},
      {"hd2", 480, 800, 192, 0, "HTC Touch HD Kelvo Edition", 1, 1, 1},
      {"i770", 240, 400, 96, 0, "SAMSUNG SCH-i770", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Display display(c.profile);
    ASSERT_TRUE(display.ready());
    std::string line = display.Run("report");
    EXPECT_EQ(Field(line, "cx"), c.cx);
    EXPECT_EQ(Field(line, "cy"), c.cy);
    // The device context must give the same size as the system metrics.
    EXPECT_EQ(Field(line, "horz"), c.cx);
    EXPECT_EQ(Field(line, "vert"), c.cy);
    EXPECT_EQ(Field(line, "dpi"), c.dpi);
    EXPECT_EQ(Field(line, "dpiy"), c.dpi);
    EXPECT_EQ(Field(line, "bits"), 16);
    EXPECT_EQ(Field(line, "orientation"), c.orientation);
    EXPECT_EQ(TextField(line, "oem"), c.oem);
    EXPECT_EQ(TextField(line, "platform"), "PocketPC");
    EXPECT_EQ(Field(line, "small"), 0) << "a buffer too small for the OEM text";
    EXPECT_EQ(Field(line, "ddraw"), c.ddraw);
    EXPECT_EQ(Field(line, "gx"), c.gx);
    EXPECT_EQ(Field(line, "error"), 126) << "ERROR_MOD_NOT_FOUND";
    EXPECT_EQ(Field(line, "esc131073"), c.raw_escape);
    EXPECT_EQ(Field(line, "esc6147"), 1);
    EXPECT_EQ(Field(line, "esc1234"), 0);
    EXPECT_EQ(Field(line, "badpower"), -1) << "a power request with a wrong length";
  }
  // A profile name that is not known must fail the boot, not fall back to the default.
  harness::BootOptions unknown;
  unknown.profile = "no-such-phone";
  EXPECT_FALSE(harness::Device(unknown).booted());
}

TEST(DisplayDirectDraw, ALostSurfaceFailsToLockUntilRestored) {
  Display display("default");
  ASSERT_TRUE(display.ready());
  std::string line = display.Run("surfaces");
  ASSERT_NE(line.find("\"ok\":true"), std::string::npos) << line;
  EXPECT_EQ(Field(line, "early"), 1) << "CreateSurface before SetCooperativeLevel";
  EXPECT_EQ(Field(line, "caps"), 0x1C0);
  // At least one whole screen at two bytes a pixel, 768000 bytes.
  EXPECT_GE(Field(line, "vidfree"), 480 * 800 * 2);
  // The fields follow one surface through its life: it locks, is lost and refuses, is restored and
  // locks again, then goes through the same after a turn of the display. A 1 means that the step
  // went as expected.
  EXPECT_EQ(Field(line, "lock1"), 1);
  EXPECT_EQ(Field(line, "lock2"), 1) << "Lock of a lost surface gives DDERR_SURFACELOST";
  EXPECT_EQ(Field(line, "lost"), 1);
  EXPECT_EQ(Field(line, "restore"), 1);
  EXPECT_EQ(Field(line, "lock3"), 1);
  EXPECT_EQ(Field(line, "lock4"), 1) << "turning the display loses the surface";
  EXPECT_EQ(Field(line, "lock5"), 1);
  // At 90 degrees the surface runs up the panel's columns: x pitch back one row, y pitch 2.
  EXPECT_EQ(Field(line, "w"), 800);
  EXPECT_EQ(Field(line, "h"), 480);
  // A step in x goes back one panel row, 480 pixels of two bytes, and a step in y goes on by one
  // pixel. Pixel (2, 3) therefore lies 1920 - 6 = 1914 bytes before the surface's first pixel.
  EXPECT_EQ(Field(line, "xpitch"), -960);
  EXPECT_EQ(Field(line, "pitch"), 2);
}

TEST(DisplayOrientation, TurningFitsFullScreenWindowsAndTellsEveryWindow) {
  Display display("default");
  ASSERT_TRUE(display.ready());
  std::string line = display.Run("turn");
  ASSERT_NE(line.find("\"ok\":true"), std::string::npos) << line;
  EXPECT_EQ(Field(line, "setting"), 0x3002);
  // The 480 by 800 screen is now 800 by 480, and the window's rectangle, the size it was told and
  // the system metrics must all agree on that.
  EXPECT_EQ(Field(line, "right"), 800);
  EXPECT_EQ(Field(line, "bottom"), 480);
  EXPECT_EQ(Field(line, "sizew"), 800);
  EXPECT_EQ(Field(line, "sizeh"), 480);
  EXPECT_EQ(Field(line, "cx"), 800);
  EXPECT_EQ(Field(line, "cy"), 480);
  EXPECT_EQ(Field(line, "badmode"), -2) << "DISP_CHANGE_BADMODE";
  EXPECT_EQ(Field(line, "badsize"), -5) << "DISP_CHANGE_BADPARAM";
  // The turn has to be a multiple of 90 degrees, so 45 is refused.
  EXPECT_NE(display.device().Phone({"rotate", "45"}), 0);
}

TEST(DisplayOrientation, AKeptWindowDcStillShowsAfterTheScreenTurns) {
  Display display("default");
  ASSERT_TRUE(display.ready());
  ASSERT_NE(display.Run("gdi-turn", 1).find("\"ok\":true"), std::string::npos);
  Image shot = Shot(display.device());
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 480);
  // Checks the whole turned screen, so drawing still clipped to the old width of 480 would show
  // from column 480 on.
  EXPECT_EQ(FirstDifference(shot, 0, 480,
                            [](int x, int y) { return Shown(false, pattern::Colour(x, y, 1)); }),
            "");
}

TEST(DisplayComposition, WindowsShowByZOrderAndDirectWindowsKeepTheirPixels) {
  Display display("default");
  ASSERT_TRUE(display.ready());
  auto pattern = [](int x, int y) { return Shown(false, pattern::Colour(x, y)); };
  auto red = [](int, int) { return 0xFF0000u; };

  ASSERT_NE(display.Run("stack").find("\"ok\":true"), std::string::npos);
  Image stack = Shot(display.device());
  // Makes sure the rows up to 800 exist before they are compared.
  ASSERT_EQ(stack.height, 800);
  EXPECT_EQ(FirstDifference(stack, 0, 400, red), "") << "the topmost half";
  EXPECT_EQ(FirstDifference(stack, 400, 800, pattern), "") << "the window under it";

  // A red GDI window under a window whose program writes the panel itself.
  ASSERT_NE(display.Run("direct-over-gdi").find("\"ok\":true"), std::string::npos);
  Image direct = Shot(display.device());
  // No red may show anywhere: composing the window below must not paint over pixels that the
  // program on top wrote itself.
  EXPECT_EQ(FirstDifference(direct, 0, 800, pattern), "");
}

TEST(DisplayComposition, TheScreenDcReadsWhatIsShownInTheScreensOrientation) {
  for (const char* profile : {"default", "landscape"}) {
    SCOPED_TRACE(profile);
    Display display(profile);
    ASSERT_TRUE(display.ready());
    std::string line = display.Run("capture");
    ASSERT_NE(line.find("\"ok\":true"), std::string::npos) << line;
    // The program does the comparison and reports a count. If the field were missing it would read
    // as -9999, so 0 really means that no pixel differed.
    EXPECT_EQ(Field(line, "mismatches"), 0);
  }
}

// Milliseconds until the panel itself shows what `shows` looks for; -1 after a second.
long MsUntil(const harness::Device& device, const std::function<bool(const Image&)>& shows) {
  // Reads the panel itself, not a shot, and does so without a pause, so the time is as fine as one
  // read allows. Callers must check for a result of at least 0 as well, since -1 would pass a test
  // for less than 100 ms.
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    if (shows(device.Panel()))
      return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count());
  }
  return -1;
}

// A window of this process draws through its DC and nobody asks for a composition: each drawing
// is on the panel within a frame, and a pixel that the window did not draw again keeps what a
// raw writer put there. Hiding the window shows what is under it.
TEST(DisplayComposition, DrawingReachesThePanelByItselfAndOnlyWhereItChanged) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"Drawn";
  RegisterClass(&wc);
  // Covers the whole 480 by 800 screen above the other windows, so each panel pixel comes from
  // this window until it is hidden.
  HWND window = CreateWindowEx(WS_EX_TOPMOST, u"Drawn", u"", WS_VISIBLE, 0, 0, 480, 800, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  auto fill = [&](RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  };
  auto pixel_is = [](int x, int y, uint32_t rgb) {
    // The width is checked first, so an image that could not be read counts as not yet there and
    // no pixel is asked of it.
    return [=](const Image& p) { return p.width == 480 && p.At(x, y) == rgb; };
  };

  // COLORREF keeps red in its low byte while the images have it at the top, so this blue is
  // 0x0000FF in the image. Full channels come through the panel's fewer bits unchanged.
  fill({0, 0, 480, 800}, RGB(0, 0, 255));
  long ms = MsUntil(device, pixel_is(240, 400, 0x0000FF));
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 100) << "a fill of the whole window";

  // Opens the same panel file the device shows, to write a pixel behind the window's back.
  panel::Mapping raw;
  ASSERT_TRUE(raw.Open(device.folder() + "/" + panel::kFileName));
  const uint16_t red = 0xF800;
  // Written after the blue is known to be on the panel, or a late composition of that first fill
  // could cover it. 0xF800 is full red in 565.
  std::memcpy(raw.PixelAt(10, 10), &red, 2);
  // Stays clear of (10, 10). If composing copied more than the changed parts, the red pixel there
  // would turn blue again.
  fill({100, 100, 110, 110}, RGB(0, 255, 0));
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT line{0, 600, 480, 700};
  DrawText(dc, u"Composed", -1, &line, DT_CENTER | DT_SINGLELINE);
  auto text_shows = [](const Image& p) {
    // Counts the pixels in the text's rows that are no longer blue. More than 20 proves there is
    // writing without depending on the shape of the font.
    size_t lit = 0;
    for (int y = 600; p.width == 480 && y < 700; ++y)
      for (int x = 0; x < 480; ++x) lit += p.At(x, y) != 0x0000FF;
    return lit > 20;
  };
  auto green = pixel_is(105, 105, 0x00FF00);
  // Both drawings have to be visible in the same image, so the time covers the later of the two.
  ms = MsUntil(device, [&](const Image& p) { return green(p) && text_shows(p); });
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 100) << "a small fill and a line of text";
  Image after = device.Panel();
  EXPECT_EQ(after.At(10, 10), 0xFF0000u) << "a pixel the window did not draw again";
  EXPECT_EQ(after.At(300, 300), 0x0000FFu);

  ASSERT_TRUE(ShowWindow(window, SW_HIDE));
  // What lies underneath is not fixed, so it is enough that the middle of the screen stops being
  // this window's blue.
  ms = MsUntil(device, [](const Image& p) { return p.width == 480 && p.At(240, 400) != 0x0000FF; });
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 100) << "what the hidden window covered";
  // The DC belongs to the window and is given back before the window goes.
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
