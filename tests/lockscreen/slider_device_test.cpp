// The lock screen on the emulated phone, on three display profiles: the knob at rest where the
// layout puts it, an early release that slides back without unlocking, and a slide to the end
// that posts WM_Unlock to a stand-in service and hides the window.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

struct Profile {
  const char* name;
  int width, height, shift;
};

void PrintTo(const Profile& p, std::ostream* out) { *out << p.name; }

// The theme's knob is light grey, the empty track nearly black.
struct Shot {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
  int Brightness(int x, int y) const {
    const png_byte* p = &rgb[(size_t(y) * width + x) * 3];
    return (p[0] + p[1] + p[2]) / 3;
  }
};

Shot TakeShot(const harness::Device& device) {
  harness::Picture p = device.Shot();
  return Shot{p.width, p.height, std::move(p.rgb)};
}

// A device with the theme and the programs installed and a stand-in in place of the service.
class LockScreenDevice {
 protected:
  void BootWithStandIn(const std::string& profile) {
    harness::BootOptions options;
    options.profile = profile;
    device_ = std::make_unique<harness::Device>(options);
    ASSERT_TRUE(device_->booted());
    device_->Halt();
    ASSERT_EQ(device_->Phone({"install", "--profile", profile}), 0);
    std::filesystem::remove(device_->folder() + "/root/Program Files/Varnel/Kestrin.exe");
    ASSERT_TRUE(device_->Boot(options));
    ASSERT_TRUE(
        device_->InstallProgram("\\Windows\\standin.exe", harness::TestProgram("window_program")));
    ASSERT_NE(device_->Run("\\Windows\\standin.exe", {"Kestrin"}), 0u);
    ASSERT_TRUE(device_->WaitTrace("\"connect\".*standin"));
  }
  void StartLockScreen() { ASSERT_NE(device_->Run("\\Program Files\\Varnel\\varnel.exe"), 0u); }
  static std::string MessageTo(UINT message) {
    return harness::MessageTrace("post", "", "Kestrin", message);
  }

  std::unique_ptr<harness::Device> device_;
};

class SliderOnDevice : public LockScreenDevice, public ::testing::TestWithParam<Profile> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BootWithStandIn(GetParam().name));
    ASSERT_NO_FATAL_FAILURE(StartLockScreen());
    ASSERT_TRUE(device_->WaitTrace(MessageTo(WM_Locked), 8000));
  }

  int Base(int length) const { return length << GetParam().shift; }
  // A point on the knob's body when its left edge is at `knobX`.
  bool KnobAt(const Shot& shot, int knobX) const {
    // The knob's top is 50 base pixels above the bottom; its arrows sit in the middle.
    const int y = GetParam().height - Base(50) + Base(20);
    return shot.Brightness(knobX + Base(10), y) > 200;
  }
  // The window hides once the fly-out has run.
  bool LockWindowHidden() const {
    const std::string hidden = "\"class\":\"Varnel\",\"title\":\"Varnel\",\"visible\":false";
    for (int i = 0; i < 40; ++i) {
      if (device_->PhoneOut({"windows"}).find(hidden) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_P(SliderOnDevice, RestsSlidesBackAndUnlocksAtTheEnd) {
  const Profile p = GetParam();
  const int leftEnd = p.width / 2 - Base(100);
  const int knobY = p.height - Base(60) + Base(30), grabX = leftEnd + Base(24);
  Shot rest = TakeShot(*device_);
  ASSERT_EQ(rest.width, p.width);
  EXPECT_TRUE(KnobAt(rest, leftEnd));

  // Let go halfway: the knob springs back and nothing unlocks.
  const int64_t halfway = device_->LastTraceTime();
  const std::string x1 = std::to_string(grabX), y = std::to_string(knobY);
  ASSERT_EQ(device_->Phone({"drag", x1, y, std::to_string(grabX + Base(70)), y, "--ms", "400"}), 0);
  EXPECT_FALSE(device_->WaitTrace(MessageTo(WM_Unlock), 1200, nullptr, halfway));
  EXPECT_TRUE(KnobAt(TakeShot(*device_), leftEnd));

  // All the way: the service is told and the window goes.
  const int64_t slide = device_->LastTraceTime();
  const std::string x2 = std::to_string(grabX + Base(200));
  ASSERT_EQ(device_->Phone({"drag", x1, y, x2, y, "--ms", "400"}), 0);
  EXPECT_TRUE(device_->WaitTrace(MessageTo(WM_Unlock), 3000, nullptr, slide));
  EXPECT_TRUE(LockWindowHidden());
}

// A status strip one pixel too wide for the 192-dpi layout: the lock screen refuses the theme.
class ThemeOnDevice : public LockScreenDevice, public ::testing::Test {};

TEST_F(ThemeOnDevice, WrongResolutionSystemPictureShowsTheBox) {
  ASSERT_NO_FATAL_FAILURE(BootWithStandIn("default"));
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = 447;
  image.height = 32;
  image.format = PNG_FORMAT_RGB;
  const std::vector<png_byte> pixels(size_t(image.width) * image.height * 3, 0x80);
  const std::string system = device_->folder() + "/root/Program Files/Varnel/gfx/system.png";
  ASSERT_TRUE(png_image_write_to_file(&image, system.c_str(), 0, pixels.data(), 0, nullptr));
  ASSERT_NO_FATAL_FAILURE(StartLockScreen());
  EXPECT_TRUE(
      device_->WaitTrace("\"box\".*You have installed the wrong resolution version of "
                         "Varnel. Please reinstall the correct one.",
                         8000));
}

INSTANTIATE_TEST_SUITE_P(Profiles, SliderOnDevice,
                         ::testing::Values(Profile{"default", 480, 800, 1},
                                           Profile{"qvga", 240, 320, 0},
                                           Profile{"landscape", 800, 480, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
