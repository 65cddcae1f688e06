// The fly-in and fly-out: where the top and bottom groups stand in each frame, the frames'
// opacities, the layout put back afterwards, and the 50 ms pacing on a sped-up device clock.
#include "lockscreen/drawing/fly.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/panels/wallpaper.h"
#include "platform/kernel/device_clock.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/drawing/frame.h"

namespace {

struct SeenFrame {
  int clockY, dateTop, knobTop, labelTop;
  BYTE body;
  WORD backgroundPixel;
  DWORD tick;
};

std::vector<SeenFrame> g_frames;
DWORD g_drawMs;  // device time each frame's drawing takes

WORD PixelAt(int x, int y) { return Display.backBuffer[size_t(y) * Layout.ScreenWidth + x]; }

// The middle of the left edge shows only the wallpaper.
WORD BackgroundPixel() { return PixelAt(0, Layout.ScreenHeight / 2); }

void RecordFrame(int y, BYTE opacity) {
  g_frames.push_back({y, Layout.DateTop, Layout.KnobTop, SliderImages.LeftLabel.GetTop(), opacity,
                      BackgroundPixel(), GetTickCount()});
  if (g_drawMs) device_clock::Advance(g_drawMs);
}

// The wallpaper's pixel drawn at `level`.
WORD WallpaperPixel(BYTE level) {
  WallpaperPicture().CopyToBackBuffer(Display, level);
  return BackgroundPixel();
}

struct Positions {
  int curtainTop, musicPanelTop, dateTop, appointmentTop, appointmentBottom;
  int sliderBandTop, sliderRowTop, knobTop, iconRowTop, weatherTop, currentWeatherY;
  int leftLabelTop, rightLabelTop, curtainHeight, knobX;
};

Positions Current() {
  return {Layout.CurtainTop,
          Layout.MusicPanelTop,
          Layout.DateTop,
          Layout.AppointmentTop,
          Layout.AppointmentBottom,
          Layout.SliderBandTop,
          Layout.SliderRowTop,
          Layout.KnobTop,
          Layout.IconRowTop,
          Layout.WeatherTop,
          Layout.CurrentWeatherY,
          SliderImages.LeftLabel.GetTop(),
          SliderImages.RightLabel.GetTop(),
          Layout.CurtainHeight,
          Slider.KnobX};
}

void ExpectSame(const Positions& a, const Positions& b) {
  const int* x = &a.curtainTop;
  const int* y = &b.curtainTop;
  for (size_t i = 0; i < sizeof(Positions) / sizeof(int); ++i)
    EXPECT_EQ(x[i], y[i]) << "field " << i;
}

// Device time that moves only while the test's thread sleeps on it, a millisecond at a time, so
// that each frame lasts what the pacing asks for however busy the host is. Real time again after.
class SleepDrivenClock {
 public:
  explicit SleepDrivenClock(const std::string& file) : file_(file), thread_(gettid()) {
    Publish(true, 1000);
    driver_ = std::thread([this] { Drive(); });
  }
  ~SleepDrivenClock() {
    done_ = true;
    driver_.join();
    Publish(false, 10000);
  }

 private:
  void Publish(bool stepped, uint32_t speed) {
    EXPECT_TRUE(device_clock::Publish(file_, device_clock::NowMs(), device_clock::WallNowMs(),
                                      speed, stepped, 0));
  }
  // The thread is in an interruptible sleep: the state after the name in its stat line.
  bool Asleep() const {
    const std::string path = "/proc/self/task/" + std::to_string(thread_) + "/stat";
    char line[512];
    const int fd = open(path.c_str(), O_RDONLY);
    const ssize_t n = fd < 0 ? -1 : read(fd, line, sizeof line - 1);
    if (fd >= 0) close(fd);
    if (n <= 0) return false;
    line[n] = 0;
    const char* name_end = std::strrchr(line, ')');
    return name_end && name_end[1] == ' ' && name_end[2] == 'S';
  }
  void Drive() {
    while (!done_) {
      if (Asleep()) {
        device_clock::Advance(1);
      } else {
        std::this_thread::yield();
      }
    }
  }

  std::string file_;
  pid_t thread_;
  std::atomic<bool> done_{false};
  std::thread driver_;
};

class FlyTest : public ::testing::Test {
 protected:
  // Device time at 10 times real time: a 50 ms frame costs 5 ms.
  static void SetUpTestSuite() {
    clockFile = ::testing::TempDir() + "fly_clock_" + std::to_string(std::random_device{}());
    ASSERT_TRUE(device_clock::Publish(clockFile, 1000000, 1700000000000, 10000, false, 0));
  }
  static void TearDownTestSuite() {
    device_clock::SetSpeed(1000);
    std::remove(clockFile.c_str());
  }

  // A 240 x 320 (shift 0) or 480 x 640 (shift 1) lock screen with a clock of `clockHeight` base
  // pixels and a 14 pixel date line, a grey wallpaper.
  void Start(BYTE shift, int clockHeight = 60) {
    drawing_test::ResetProgram(240 << shift, 320 << shift, shift);
    Sizes.clockHeight = clockHeight << shift;
    Sizes.dateHeight = 14 << shift;
    Frame.ClockFade = 32;
    Slider.LabelFade = 32;
    CalcLayout();
    LayoutTopBar();
    WallpaperPicture().Fill(Display, Layout.ScreenWidth, Layout.ScreenHeight, 0x8410, false, 0);
    g_frames.clear();
    g_drawMs = 0;
    drawing_test::g_onClockBlock = RecordFrame;
  }
  void TearDown() override {
    drawing_test::g_onClockBlock = nullptr;
    WallpaperPicture().Release(false);
  }

  static std::string clockFile;
};
std::string FlyTest::clockFile;

// Curtain 16 + 7 (clock block), date line 88, knob 270 at shift 0; curtain height 85.
// At shift 1 curtain 32 + 14, date 176, knob 540; curtain height 170.
TEST_F(FlyTest, FlyInBringsBothGroupsInSevenSteps) {
  const struct {
    BYTE shift;
    int clockY[8], dateTop[8], knobTop[8];
  } cases[] = {
      // Curtain from -85 by 101 / 7, date from -30 by 118 / 7, knob from 320 by -50 / 7.
      {0,
       {-64, -50, -36, -22, -8, 6, 20, 23},
       {-14, 2, 18, 34, 50, 66, 82, 88},
       {313, 306, 299, 292, 285, 278, 271, 270}},
      // Curtain from -170 by 202 / 7, date from -60 by 236 / 7, knob from 640 by -100 / 7.
      {1,
       {-128, -100, -72, -44, -16, 12, 40, 46},
       {-27, 6, 39, 72, 105, 138, 171, 176},
       {626, 612, 598, 584, 570, 556, 542, 540}},
  };
  for (const auto& c : cases) {
    Start(c.shift);
    const Positions before = Current();
    const int labelPlace = SliderImages.LeftLabel.GetTop();
    FlyIn(1);
    ASSERT_EQ(g_frames.size(), 8u) << int(c.shift);
    for (int k = 0; k < 8; ++k) {
      const SeenFrame& f = g_frames[k];
      EXPECT_EQ(f.clockY, c.clockY[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.dateTop, c.dateTop[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.knobTop, c.knobTop[k]) << int(c.shift) << " frame " << k + 1;
      const int labelStep = (labelPlace - Layout.ScreenHeight) / 7;
      EXPECT_EQ(f.labelTop, k < 7 ? Layout.ScreenHeight + (k + 1) * labelStep : labelPlace);
    }
    ExpectSame(Current(), before);
  }
}

TEST_F(FlyTest, FlyInFadesBodyAndBackground) {
  for (BYTE fadeBackground : {1, 0}) {
    Start(0);
    FlyIn(fadeBackground);
    ASSERT_EQ(g_frames.size(), 8u);
    for (int k = 1; k <= 8; ++k) {
      const BYTE body = BYTE(k < 8 ? 4 * k : 32);
      const BYTE background = fadeBackground ? body : 32;
      EXPECT_EQ(g_frames[k - 1].body, body) << k;
      EXPECT_EQ(g_frames[k - 1].backgroundPixel, WallpaperPixel(background))
          << int(fadeBackground) << " frame " << k;
    }
  }
}

TEST_F(FlyTest, FlyOutSendsBothGroupsAwayAndRestoresWithoutDrawing) {
  const struct {
    BYTE shift, shortRun;
    int clockHeight;
    std::vector<int> clockY, dateTop, knobTop;
    std::vector<BYTE> body;
  } cases[] = {
      // 6 frames; up by max(85 / 6, 30) = 30; knob down by (320 - 270) / 6 + 1 = 9.
      {0,
       0,
       60,
       {-7, -37, -67, -97, -127, -157},
       {58, 28, -2, -32, -62, -92},
       {279, 288, 297, 306, 315, 324},
       {25, 20, 15, 10, 5, 0}},
      // 4 frames; up by max(170 / 4, 60) = 60; knob down by (640 - 540) / 4 + 1 = 26.
      {1, 1, 60, {-14, -74, -134, -194}, {116, 56, -4, -64}, {566, 592, 618, 644}, {24, 16, 8, 0}},
      // A tall curtain (185): up by max(185 / 4, 30) = 46.
      {0, 1, 160, {-23, -69, -115, -161}, {142, 96, 50, 4}, {283, 296, 309, 322}, {24, 16, 8, 0}},
  };
  for (const auto& c : cases) {
    Start(c.shift, c.clockHeight);
    const Positions before = Current();
    Slider.LabelSweepPos = 0;
    FlyOut(1, c.shortRun);
    const size_t n = c.body.size();
    ASSERT_EQ(g_frames.size(), n) << int(c.shift) << " " << c.clockHeight;
    for (size_t k = 0; k < n; ++k) {
      const SeenFrame& f = g_frames[k];
      EXPECT_EQ(f.clockY, c.clockY[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.dateTop, c.dateTop[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.knobTop, c.knobTop[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.body, c.body[k]) << int(c.shift) << " frame " << k + 1;
      EXPECT_EQ(f.backgroundPixel, WallpaperPixel(c.body[k]));
    }
    EXPECT_EQ(Slider.LabelSweepPos, kSweepPastEnd);
    ExpectSame(Current(), before);
  }
}

TEST_F(FlyTest, FlyOutKeepsTheBackgroundUnlessFading) {
  Start(0);
  FlyOut(0, 1);
  ASSERT_EQ(g_frames.size(), 4u);
  for (const SeenFrame& f : g_frames) EXPECT_EQ(f.backgroundPixel, WallpaperPixel(32));
}

TEST_F(FlyTest, FramesLastAtLeastFiftyDeviceMs) {
  // A frame lasts 50 ms, or its drawing time when that is longer, never a whole frame more.
  const struct {
    DWORD drawMs, minGap, maxGap;
  } cases[] = {{0, 50, 95}, {30, 50, 78}, {80, 80, 125}};
  // Frames are seen a little after they start (the clock's millisecond steps, a busy host): one
  // frame seen late shortens the next gap, so the lower bound is checked from each loop's first
  // frame, where lateness does not add up.
  constexpr DWORD kSeenLate = 5;
  SleepDrivenClock clock(FlyTest::clockFile);
  for (const auto& c : cases) {
    Start(0);
    g_drawMs = c.drawMs;
    const DWORD called = GetTickCount();
    FlyOut(1, 0);
    ASSERT_EQ(g_frames.size(), 6u);
    EXPECT_GE(g_frames[0].tick - called, 180u);
    FlyIn(1);
    ASSERT_EQ(g_frames.size(), 14u);
    for (size_t k = 1; k < g_frames.size(); ++k) {
      if (k == 6) continue;  // from the fly-out's last frame to the fly-in's first
      const size_t first = k < 6 ? 0 : 6;
      const DWORD since_first = g_frames[k].tick - g_frames[first].tick;
      EXPECT_GE(since_first + kSeenLate, DWORD(k - first) * c.minGap) << c.drawMs << " frame " << k;
      EXPECT_LT(g_frames[k].tick - g_frames[k - 1].tick, c.maxGap) << c.drawMs << " frame " << k;
    }
  }
}

TEST_F(FlyTest, SuspendedDisplayIsResumedForTheRunOnly) {
  Start(0);
  Display.Suspend();
  FlyIn(1);
  EXPECT_EQ(g_frames.size(), 8u);
  EXPECT_TRUE(Display.suspended);
  g_frames.clear();
  FlyOut(1, 1);
  EXPECT_EQ(g_frames.size(), 4u);
  EXPECT_TRUE(Display.suspended);
}

}  // namespace
