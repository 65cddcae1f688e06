// The weather above the slider on the emulated phone, with the real Kestrin and Varnel on a
// 480 x 800 device: a weather program's data laid down by `phone weather`, the lock screen woken,
// and the icon and the log lines as a person and the log show them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kSettings = "HKCU\\Software\\Tolvane\\Varnel";
constexpr int kShift = 1, kHeight = 800;
// The icon box of the centred form: 50 shifted wide, standing on the slider's band.
constexpr int kIconLeft = 0, kIconRight = 50 << kShift, kIconBottom = kHeight - (60 << kShift);
constexpr int kIconTop = kIconBottom - (40 << kShift);

bool Yellow(uint32_t c) { return (c >> 16) > 200 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) < 110; }
bool RainBlue(uint32_t c) { return (c & 0xFF) > 180 && (c >> 16) < 120; }

class WeatherDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    for (const char* name : {"TextShadow", "OffLCD", "ACOffLCD", "CurrentWeather"})
      Setting(name, "00");
    Setting("DebugOn", "01");
  }
  void Setting(const std::string& name, const std::string& byte) {
    ASSERT_EQ(device_.Phone({"reg", "set", kSettings, name, "REG_BINARY", byte}), 0);
  }
  void StartLocked() {
    ASSERT_NE(device_.Run("\\Program Files\\Varnel\\Kestrin.exe"), 0u);
    ASSERT_TRUE(device_.WaitTrace(
        harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 8000));
    const int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked),
                                  8000, nullptr, since));
    ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
    ASSERT_EQ(device_.Phone({"key", "action"}), 0);
  }
  std::string Log() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/varnel.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] ? '?' : bytes[i];
    return text;
  }
  // Waits until the log holds `line` at least `times` times.
  bool LogHas(const std::string& line, int times = 1) {
    for (int i = 0; i < 100; ++i) {
      const std::string log = Log();
      int found = 0;
      for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++found;
      if (found >= times) return true;
      usleep(100000);
    }
    return false;
  }
  // Waits until a pixel of the icon box passes `test` (or, with `present` false, none does).
  bool IconShows(bool (*test)(uint32_t), bool present = true) {
    for (int i = 0; i < 100; ++i) {
      bool lit = false;
      const harness::Picture shot = device_.Panel(&lit);
      bool any = false;
      for (int y = kIconTop; lit && y < kIconBottom && !any; ++y)
        for (int x = kIconLeft; x < kIconRight && !any; ++x) any = test(shot.At(x, y));
      if (lit && any == present) return true;
      usleep(100000);
    }
    return false;
  }

  harness::Device device_;
};

TEST_F(WeatherDevice, TheUsersOwnTextShowsItsIconAndANewTextReplacesIt) {
  Setting("ShowWeather", "05");
  ASSERT_EQ(device_.Phone({"weather", "5", "--text", "P|32|24|12"}), 0);
  StartLocked();
  ASSERT_TRUE(LogHas("Update Weather 5"));
  EXPECT_TRUE(IconShows(Yellow)) << "the sun of 32.png";
  // The service hears of the new text and the lock screen reads it again: rain, no sun.
  ASSERT_EQ(device_.Phone({"weather", "5", "--text", "P|12|9|3"}), 0);
  EXPECT_TRUE(IconShows(Yellow, false));
  EXPECT_TRUE(IconShows(RainBlue));
}

TEST_F(WeatherDevice, TouchFloReadsItsDatabasesWithTheCurrentTemperature) {
  Setting("ShowWeather", "07");
  Setting("CurrentWeather", "01");
  ASSERT_EQ(device_.Phone(
                {"weather", "7", "--icon", "3", "--high", "22", "--low", "11", "--current", "19"}),
            0);
  StartLocked();
  ASSERT_TRUE(LogHas("SQL End"));
  const std::string log = Log();
  EXPECT_NE(log.find("City Code: EUR|DE|BE|BERLIN"), std::string::npos);
  EXPECT_NE(log.find("CityID 12"), std::string::npos);
  EXPECT_NE(log.find("Forecast: 03, 22, 11"), std::string::npos);
  EXPECT_NE(log.find("Current: 03, 19\xB0"), std::string::npos);
  EXPECT_TRUE(IconShows(Yellow)) << "the sun behind the cloud of HH_WEATHER_03.png";
}

TEST_F(WeatherDevice, ALibraryWithoutItsEntryPointsShowsNoWeather) {
  Setting("ShowWeather", "03");
  ASSERT_EQ(device_.Phone({"weather", "3", "--bare"}), 0);
  StartLocked();
  ASSERT_TRUE(LogHas("Pocket Weather:\\Program Files\\Pocket Weather\\PWUtils.dll"));
  EXPECT_TRUE(IconShows(Yellow, false));
  // The program lays down its real library: the next update shows its icon.
  ASSERT_EQ(device_.Phone({"weather", "3", "--icon", "32"}), 0);
  HWND lock = FindWindow(LockScreenWindowName, LockScreenWindowName);
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(PostMessage(lock, WM_CHANGE_WEATHER, 0, 0));
  EXPECT_TRUE(IconShows(Yellow));
}

}  // namespace
