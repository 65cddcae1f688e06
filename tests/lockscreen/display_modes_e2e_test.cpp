// The lock screen reaches the panel by itself in each display mode (0 raw frame buffer,
// 1 DirectDraw, 2 GDI): with the real service and lock screen on a 480 x 800 device, the display
// goes off and the device locks; when a key turns the display on, the panel itself (read from its
// shared memory, nothing asked to compose it) shows the lock screen at once, and the knob follows
// the pen across the panel while it is dragged.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/harness/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWM_RefreshBattery = 0x8000 + 4;
constexpr int kWM_Locked = 0x8000 + 25;
constexpr int kKnobY = 737;  // the default theme's knob, at rest around x 88
constexpr int kRestX = 88;

std::string Post(const char* from, const char* to, int message) {
  return "\"ev\":\"post\",\"from\":\"" + std::string(from) + "\",\"to\":\"" + to +
         "\",\"msg\":" + std::to_string(message) + ",";
}

int Brightness(const harness::Picture& p, int x, int y) {
  uint32_t c = p.At(x, y);
  return int((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
}

// The lock screen at rest: the light knob on its dark track, the darker wallpaper above.
bool ShowsTheLockScreen(const harness::Picture& p) {
  return p.width == 480 && p.height == 800 && Brightness(p, kRestX, kKnobY) > 200 &&
         Brightness(p, kRestX, 400) < 120;
}

// The middle of the knob's light pixels on its row; -1 when none.
int KnobCentre(const harness::Picture& p) {
  if (p.width != 480) return -1;
  long sum = 0, count = 0;
  for (int x = 0; x < p.width; ++x) {
    if (Brightness(p, x, kKnobY) <= 200) continue;
    sum += x;
    ++count;
  }
  return count ? int(sum / count) : -1;
}

class DisplayModes : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    const std::string settings = "HKCU\\Software\\Tolvane\\Varnel";
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    ASSERT_EQ(device_.Phone({"reg", "set", settings, "DebugOn", "REG_BINARY", "00"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", settings, "DisplayMode", "REG_BINARY",
                             "0" + std::to_string(GetParam())}),
              0);
    ASSERT_NE(device_.Run("\\Program Files\\Varnel\\Kestrin.exe"), 0u);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", kWM_RefreshBattery), 5000));
  }

  harness::Device device_;
};

TEST_P(DisplayModes, TheLockScreenIsOnThePanelAsTheDisplayComesOnAndFollowsTheKnob) {
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
  ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", kWM_Locked), 5000, nullptr, since));
  ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
  bool lit = true;
  device_.Panel(&lit);
  ASSERT_FALSE(lit) << "the display is off while locked";

  std::thread key([&] { device_.Phone({"key", "action"}); });
  Clock::time_point on{}, shown{};
  for (auto give_up = Clock::now() + std::chrono::seconds(5); Clock::now() < give_up;) {
    harness::Picture p = device_.Panel(&lit);
    if (lit && on == Clock::time_point{}) on = Clock::now();
    if (lit && ShowsTheLockScreen(p)) {
      shown = Clock::now();
      break;
    }
  }
  key.join();
  ASSERT_NE(on, Clock::time_point{}) << "the display did not come on";
  ASSERT_NE(shown, Clock::time_point{}) << "the panel never showed the lock screen";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(shown - on).count(), 100);

  // The knob follows the pen: its light pixels move right across the panel during the drag.
  std::thread drag([&] {
    device_.Phone({"drag", std::to_string(kRestX), std::to_string(kKnobY), "300",
                   std::to_string(kKnobY), "--ms", "600"});
  });
  int furthest = -1;
  for (auto give_up = Clock::now() + std::chrono::seconds(3); Clock::now() < give_up;)
    furthest = std::max(furthest, KnobCentre(device_.Panel()));
  drag.join();
  EXPECT_GT(furthest, 200) << "the knob did not move on the panel";
}

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
  const char* names[] = {"RawFrameBuffer", "DirectDraw", "Gdi"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachMode, DisplayModes, ::testing::Values(0, 1, 2), ModeName);

}  // namespace
