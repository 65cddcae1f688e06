// The volume control end to end with the real service and lock screen on a 480 x 800 device: a
// volume key in a program opens it (the key swallowed), its bars follow the keys and the pen,
// Silent and Vibrate switch the device's sound profile, and it closes itself 3 s after the last
// action with the program in front again; during a call it is the in-call volume.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* SettingsKey = "HKCU\\Software\\Tolvane\\Varnel";
// The control's places at 480 x 800 with the default theme: the bars' columns, their top row,
// the two buttons' centres.
constexpr int SystemBarX = 130, RingBarX = 360, BarTop = 130, Row = 24;
constexpr int InCallBarX = 240, InCallBarTop = 208;  // no buttons below it
constexpr int ButtonX = 240, SilentY = 555, VibrateY = 635;

int Blue(uint32_t c) { return int(c & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }

class VolumeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    for (const char* on : {"DebugOn", "VolumeControl", "InCallVolumeControl"}) Set(on, "01");
    Set("NoKeyBoardHook", "00");
    ASSERT_NE(device_.Run("\\Program Files\\Varnel\\Kestrin.exe"), 0u);
    ASSERT_TRUE(device_.WaitTrace(
        harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 8000));
    ASSERT_EQ(device_.Phone({"app", "iexplore.exe", "--class", "IEFrame", "--title", "Browser"}),
              0);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"app\",\"class\":\"IEFrame\",\"event\":\"window\""));
  }
  void Set(const char* name, const char* byte) {
    ASSERT_EQ(device_.Phone({"reg", "set", SettingsKey, name, "REG_BINARY", byte}), 0);
  }
  std::string Volume() { return device_.PhoneOut({"volume"}); }
  // `phone volume` comes to show `text`.
  bool VolumeShows(const std::string& text) {
    return harness::Pump([&] { return Volume().find(text) != std::string::npos; });
  }
  // The key's press: swallowed (true) or handed to a window.
  bool KeySwallowed(const char* key) {
    int64_t since = device_.LastTraceTime() + 1;  // past the last key's lines
    EXPECT_EQ(device_.Phone({"key", key}), 0);
    std::string down;
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"key\",\"vk\":\\d+,\"up\":false", 3000, &down, since));
    return down.find("\"outcome\":\"swallowed\"") != std::string::npos;
  }
  bool Front(const std::string& window_class) {
    std::string windows = device_.PhoneOut({"windows"});
    return std::regex_search(
        windows, std::regex("\"class\":\"" + window_class +
                            "\",\"title\":\"[^\"]*\",\"visible\":true,\"topmost\":(true|false),"
                            "\"foreground\":true"));
  }
  // Filled rows of a bar: those whose centre shows the bar's fill colour.
  int FilledRows(int x, bool green, int top = BarTop) {
    harness::Picture shot = device_.Shot();
    int rows = 0;
    for (int row = 0; row < 15; ++row) {
      uint32_t c = shot.At(x, top + row * Row + Row / 2);
      rows += green ? Green(c) > 120 : Blue(c) > 160;
    }
    return rows;
  }
  harness::Device device_;
};

TEST_F(VolumeE2E, AVolumeKeyOpensTheControlWhoseBarsAndButtonsWork) {
  ASSERT_EQ(device_.Phone({"volume", "wave", "0x99999999"}), 0);
  int64_t since = device_.LastTraceTime();
  EXPECT_TRUE(KeySwallowed("volup"));
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_VolumeControl) + "\"wParam\":1", 2000,
      nullptr, since));
  EXPECT_TRUE(harness::Pump([&] { return Front("Varnel"); }));
  EXPECT_TRUE(harness::Pump([&] { return FilledRows(SystemBarX, false) == 9; }))
      << "the control drawn";
  EXPECT_EQ(FilledRows(RingBarX, false), 9) << "ring level 3, three rows a level";

  // Open, the keys are the control's: a fifth of the volume each.
  EXPECT_FALSE(KeySwallowed("voldown"));
  EXPECT_TRUE(VolumeShows("\"wave\":\"0x66666666\"")) << Volume();
  EXPECT_TRUE(harness::Pump([&] { return FilledRows(SystemBarX, false) == 6; }));
  // The pen on the ring bar's top: level 5.
  ASSERT_EQ(device_.Phone({"tap", std::to_string(RingBarX), std::to_string(BarTop + 5)}), 0);
  EXPECT_TRUE(VolumeShows("\"ringer\":5")) << Volume();
  since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"tap", std::to_string(ButtonX), std::to_string(VibrateY)}), 0);
  EXPECT_TRUE(VolumeShows("\"profile\":\"vibrate\"")) << Volume();
  EXPECT_NE(
      device_.PhoneOut({"reg", "get", "HKCU\\ControlPanel\\Notifications\\ShellOverrides", "Mode"})
          .find("\"data\": 1"),
      std::string::npos);
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"vibrate\",\"led\":1,\"on\":true", 2000, nullptr, since));
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"sound\",\"beep\":1", 2000, nullptr, since))
      << "the button's beep, which vibrate lets through";
  since = device_.LastTraceTime() + 1;  // past the beep's line
  ASSERT_EQ(device_.Phone({"tap", std::to_string(ButtonX), std::to_string(SilentY)}), 0);
  EXPECT_TRUE(VolumeShows("\"profile\":\"silent\"")) << Volume();
  std::string sound;
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"sound\"", 300, &sound, since))
      << "no sound in the silent profile: " << sound;

  // 3 s after the last action the browser is back in front.
  since = device_.LastTraceTime();
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_VolumeControl) + "\"wParam\":0", 5000,
      nullptr, since));
  EXPECT_GE(harness::TraceTime(device_.Trace(since).back()) - since, 2500);
  EXPECT_TRUE(harness::Pump([&] { return Front("IEFrame"); }));
  EXPECT_TRUE(KeySwallowed("volup")) << "closed: the next volume key opens it again";
}

TEST_F(VolumeE2E, DuringACallItIsTheInCallVolume) {
  ASSERT_EQ(device_.Phone({"call", "in", "5551234"}), 0);
  ASSERT_TRUE(harness::Pump(
      [&] { return device_.PhoneOut({"calls"}).find("offering") != std::string::npos; }));
  ASSERT_EQ(device_.Phone({"call", "answer"}), 0);
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_CallActive) +
                                "\"wParam\":1"));
  int64_t since = device_.LastTraceTime();
  EXPECT_TRUE(KeySwallowed("volup"));
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_VolumeControl) + "\"wParam\":1", 2000,
      nullptr, since));
  int before = 0;
  EXPECT_TRUE(harness::Pump([&] {
    return (before = FilledRows(InCallBarX, true, InCallBarTop)) > 0;
  })) << "the in-call bar drawn";
  EXPECT_FALSE(KeySwallowed("volup"));
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"phone-level\",\"device\":1,\"kind\":\"gain\"", 2000,
                                nullptr, since));
  EXPECT_TRUE(harness::Pump(
      [&] { return FilledRows(InCallBarX, true, InCallBarTop) == std::min(before + 3, 15); }));
}

}  // namespace
