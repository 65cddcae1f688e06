// The lock screen as the device runs it: the real program started on a booted device, with a
// stand-in service window (window_program with class "Kestrin"); what it shows and posts is read
// from the trace, the window table and the panel.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kLockScreen = "\\Program Files\\Varnel\\varnel.exe";
constexpr const char* kServicePeer = "\\Program Files\\Test\\kestrin_peer.exe";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class LockScreenDevice : public ::testing::Test {
 protected:
  static harness::BootOptions Options(const std::string& profile, double speed) {
    harness::BootOptions o;
    o.profile = profile;
    o.speed = speed;
    return o;
  }
  explicit LockScreenDevice(const std::string& profile = "default", double speed = 1)
      : profile_(profile), device_(Options(profile, speed)) {}

  // Installed after the boot, so that the real service does not start with the device.
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install", "--profile", profile_}), 0);
  }

  // The stand-in service: a window of class and title "Kestrin".
  void StartService() {
    ASSERT_TRUE(device_.InstallProgram(kServicePeer, harness::TestProgram("window_program")));
    ASSERT_NE(device_.Run(kServicePeer, {"Kestrin"}), 0u);
    ASSERT_TRUE(WaitWindow("Kestrin"));
  }
  bool WaitWindow(const std::string& windowClass) {
    for (int i = 0; i < 200; ++i) {
      if (device_.PhoneOut({"windows"}).find(Quoted(windowClass)) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  std::string HostPath(const std::string& devicePath) {
    std::string p = device_.folder() + "/root" + devicePath;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // Trace lines of posts to `to` with message `msg` since `since`.
  std::vector<std::string> Posts(const std::string& to, UINT msg, int64_t since = 0) {
    std::vector<std::string> out;
    std::regex pattern(harness::MessageTrace("post", "", to, msg));
    for (const std::string& line : device_.Trace(since))
      if (std::regex_search(line, pattern)) out.push_back(line);
    return out;
  }
  bool WaitPost(const std::string& to, UINT msg, int timeout_ms = 5000) {
    return device_.WaitTrace(harness::MessageTrace("post", "", to, msg), timeout_ms);
  }
  // The lock screen's log as text (its UTF-16 read as ASCII).
  std::string LogText() {
    std::ifstream in(HostPath("\\Program Files\\Varnel\\varnel.log"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] ? '?' : bytes[i];
    return text;
  }
  bool WaitLog(const std::string& line) {
    for (int i = 0; i < 250; ++i) {
      if (LogText().find(line) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  void SetSetting(const std::string& name, const std::string& byte) {
    ASSERT_EQ(
        device_.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", name, "REG_BINARY", byte}),
        0);
  }
  // Waits for the lock screen's message box with `text` (as the trace writes it) and answers it.
  bool AnswerBox(const std::string& text, int timeout_ms = 5000) {
    std::string pattern;
    for (char c : text) {
      if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
      pattern += c;
    }
    if (!device_.WaitTrace("\"ev\":\"box\",\"caption\":\"Varnel\",\"text\":\"" + pattern + "\"",
                           timeout_ms))
      return false;
    return device_.Phone({"box", "answer", "OK"}) == 0;
  }

  std::string profile_;
  harness::Device device_;
};

class QvgaDevice : public LockScreenDevice {
 protected:
  QvgaDevice() : LockScreenDevice("qvga") {}
};

class LandscapeDevice : public LockScreenDevice {
 protected:
  LandscapeDevice() : LockScreenDevice("landscape") {}
};

// Device time ten times real time, for what takes minutes.
class FastDevice : public LockScreenDevice {
 protected:
  FastDevice() : LockScreenDevice("default", 10) {}
};

// The panel's pixels through `phone shot`: how many differ from black.
size_t LitPixels(const harness::Device& device) {
  std::string file = device.folder() + "/shot.png";
  if (device.Phone({"shot", file}) != 0) return 0;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) return 0;
  png.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, grey.data(), 0, nullptr)) return 0;
  size_t lit = 0;
  for (uint8_t g : grey) lit += g > 16;
  return lit;
}

TEST_F(LockScreenDevice, WithoutTheServiceItStartsTheServiceAndEnds) {
  // A stand-in for the service's program file: started with "-show", it opens no "Kestrin".
  ASSERT_TRUE(device_.InstallProgram("\\Program Files\\Varnel\\Kestrin.exe",
                                     harness::TestProgram("hello_program")));
  uint32_t pid = device_.Run(kLockScreen);
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"start\".*Kestrin.exe\",\"args\":\"-show\""));
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ","));
}

TEST_F(LockScreenDevice, OutsideProgramFilesItAsksForAReinstallAndClosesTheService) {
  StartService();
  const std::string elsewhere = "\\Storage Card\\Varnel\\varnel.exe";
  ASSERT_TRUE(device_.InstallProgram(elsewhere, harness::BuildDir() + "/lockscreen/varnel"));
  ASSERT_NE(device_.Run(elsewhere), 0u);
  EXPECT_TRUE(AnswerBox("Please reinstall Varnel to device."));
  EXPECT_TRUE(WaitPost("Kestrin", WM_CLOSE));
}

TEST_F(LockScreenDevice, AMissingThemePictureIsNamedInTheListsOrder) {
  StartService();
  std::filesystem::remove(HostPath("\\Program Files\\Varnel\\gfx\\stbg.png"));
  std::filesystem::remove(HostPath("\\Program Files\\Varnel\\gfx\\arrows.png"));
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  EXPECT_TRUE(
      AnswerBox("File (\\\\Program Files\\\\Varnel\\\\gfx\\\\arrows.png) is missed, "
                "please reinstall Varnel."));
  EXPECT_TRUE(WaitPost("Kestrin", WM_CLOSE));
}

// Without a PIN a picture that is there but no picture counts as missing: named in the box, and the
// service is closed (it was reported as the wrong resolution).
TEST_F(LockScreenDevice, APictureThatDoesNotDecodeIsNamedAsMissing) {
  StartService();
  std::ofstream(HostPath("\\Program Files\\Varnel\\gfx\\system.png"), std::ios::trunc)
      << "not a picture";
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  EXPECT_TRUE(
      AnswerBox("File (\\\\Program Files\\\\Varnel\\\\gfx\\\\system.png) is missed, "
                "please reinstall Varnel."));
  EXPECT_TRUE(WaitPost("Kestrin", WM_CLOSE));
}

TEST_F(LockScreenDevice, SystemPictureOfTheOtherResolutionIsRefused) {
  StartService();
  std::filesystem::copy_file(harness::BuildDir() + "/theme/shift0/gfx/system.png",
                             HostPath("\\Program Files\\Varnel\\gfx\\system.png"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  EXPECT_TRUE(
      AnswerBox("You have installed the wrong resolution version of Varnel. Please reinstall "
                "the correct one."));
}

TEST_F(LockScreenDevice, SecondStartForwardsItsRequestAndEnds) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen, {"-hide"}), 0u);
  ASSERT_TRUE(WaitWindow("Varnel"));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<int, int>> posts;  // message, wParam
  };
  const Case cases[] = {
      {{}, {{WM_ACTIVATE, 1}, {WM_SETFOCUS, 0}, {WM_PlayLockSound, 0}}},
      {{"-VC"}, {{WM_VolumeControl, 1}}},
      {{"-Po"}, {{WM_ShutDown, 0}}},
      {{"-hide"}, {}},
  };
  for (const Case& c : cases) {
    const int64_t since = device_.LastTraceTime() + 1;
    uint32_t pid = device_.Run(kLockScreen, c.args);
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ",", 5000,
                                  nullptr, since));
    std::vector<std::pair<int, int>> seen;
    std::regex post(
        "\"ev\":\"post\",\"from\":\"(?!Varnel\")[^\"]*\",\"to\":\"Varnel\",\"msg\":([0-9]+),(?:"
        "\"name\":\"[^\"]*\",)?\"wParam\":([0-9]+)");
    for (const std::string& line : device_.Trace(since)) {
      std::smatch m;
      if (std::regex_search(line, m, post)) seen.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
    }
    EXPECT_EQ(seen, c.posts) << (c.args.empty() ? "no arguments" : c.args[0]);
  }
}

// Started shown, the lock screen fades in over the panel and tells the service; a slide of the
// knob to the end unlocks, a slide let go early does not.
void ShowAndSlide(harness::Device& device, int width, int height, int shift,
                  const std::function<std::vector<std::string>()>& unlocks) {
  // The digits of the time light fewer pixels at some hours ("00:11") than at others ("23:38").
  ASSERT_GT(LitPixels(device), size_t(width) * size_t(height) / 40) << "time, date and slider";
  int knobY = height - (47 << shift) + (17 << shift);
  int leftEnd = width / 2 - (100 << shift);
  int rightEnd = leftEnd + (152 << shift);
  int grab = leftEnd + (20 << shift);
  ASSERT_EQ(
      device.Phone({"drag", std::to_string(grab), std::to_string(knobY),
                    std::to_string(grab + (60 << shift)), std::to_string(knobY), "--ms", "300"}),
      0);
  usleep(800000);
  EXPECT_TRUE(unlocks().empty()) << "let go early: the knob slides back";
  ASSERT_EQ(device.Phone({"drag", std::to_string(grab), std::to_string(knobY),
                          std::to_string(rightEnd + (60 << shift)), std::to_string(knobY), "--ms",
                          "400"}),
            0);
  EXPECT_TRUE(device.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock)));
}

TEST_F(LockScreenDevice, ShownItCoversThePanelAndUnlocksOnAFullSlide) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  usleep(300000);
  ShowAndSlide(device_, 480, 800, 1, [&] { return Posts("Kestrin", WM_Unlock); });
}

TEST_F(QvgaDevice, ShownItCoversThePanelAndUnlocksOnAFullSlide) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  usleep(300000);
  ShowAndSlide(device_, 240, 320, 0, [&] { return Posts("Kestrin", WM_Unlock); });
}

}  // namespace

namespace {

TEST_F(LandscapeDevice, ShownItCoversThePanelAndUnlocksOnAFullSlide) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  usleep(300000);
  ShowAndSlide(device_, 800, 480, 1, [&] { return Posts("Kestrin", WM_Unlock); });
}

// A turn of the locked phone lays the lock screen out for the turned screen and draws it again: the
// slider lies on the screen and its knob unlocks, in either direction.
TEST_F(LockScreenDevice, TurnedToLandscapeWhileLockedItUnlocks) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  ASSERT_EQ(device_.Phone({"rotate", "90"}), 0);
  usleep(300000);
  ShowAndSlide(device_, 800, 480, 1, [&] { return Posts("Kestrin", WM_Unlock); });
}

TEST_F(LandscapeDevice, TurnedToPortraitWhileLockedItUnlocks) {
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  ASSERT_EQ(device_.Phone({"rotate", "0"}), 0);
  usleep(300000);
  ShowAndSlide(device_, 480, 800, 1, [&] { return Posts("Kestrin", WM_Unlock); });
}

// The time on the lock screen stays the time after the frames have stopped: each new minute is
// drawn.
TEST_F(FastDevice, TheClockKeepsTheTimeAfterTheFramesStop) {
  StartService();
  // Neither the lock screen nor the power manager turns the display off meanwhile.
  ASSERT_EQ(device_.Phone(
                {"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "OffLCD", "REG_BINARY", "00"}),
            0);
  ASSERT_EQ(device_.Phone({"power", "timeout", "3600000"}), 0);
  ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-24T07:58:30"}), 0);
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  usleep(3000000);  // 30 s of device time: the label's sweeps are over, the frames stopped
  const std::string file = device_.folder() + "/clock.png";
  ASSERT_EQ(device_.Phone({"shot", file}), 0);
  const harness::Picture first = harness::ReadPng(file);
  usleep(6000000);  // past 08:00
  ASSERT_EQ(device_.Phone({"shot", file}), 0);
  const harness::Picture later = harness::ReadPng(file);
  ASSERT_EQ(first.rgb.size(), later.rgb.size());
  ASSERT_FALSE(first.rgb.empty());
  const size_t band = size_t(first.width) * 3 * 200;  // the big clock's rows
  EXPECT_NE(std::vector<uint8_t>(first.rgb.begin(), first.rgb.begin() + band),
            std::vector<uint8_t>(later.rgb.begin(), later.rgb.begin() + band))
      << "7:59 and 8:00 look the same";
}

// Pen positions, key codes and layout lines are debug lines: written only with DebugOn, and pen and
// key lines never while the PIN keypad is up.
TEST_F(LockScreenDevice, WithoutDebugOnNoPenKeyOrLayoutLinesAreLogged) {
  SetSetting("DebugOn", "00");
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  ASSERT_EQ(device_.Phone({"tap", "100", "300"}), 0);
  ASSERT_EQ(device_.Phone({"key", "7"}), 0);
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"key\""));
  usleep(300000);
  const std::string log = LogText();
  for (const char* line : {"WM_LBUTTONUP", "WM_KEYDOWN", "WM_KEYUP", "TopBar", "PA 0"})
    EXPECT_EQ(log.find(line), std::string::npos) << line;
}

TEST_F(LockScreenDevice, WithDebugOnPenAndKeyLinesStopWhileThePinKeypadIsUp) {
  SetSetting("DebugOn", "01");
  SetSetting("PasswordLock", "01");
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  ASSERT_EQ(device_.Phone({"tap", "100", "300"}), 0);
  EXPECT_TRUE(WaitLog("WM_LBUTTONUP x=100 y=300"));
  ASSERT_EQ(device_.Phone({"key", "7"}), 0);
  EXPECT_TRUE(WaitLog("WM_KEYDOWN 37"));
  EXPECT_NE(LogText().find("TopBar"), std::string::npos);

  const int knobY = 800 - (47 << 1) + (17 << 1), leftEnd = 240 - (100 << 1);
  ASSERT_EQ(device_.Phone({"drag", std::to_string(leftEnd + 40), std::to_string(knobY), "470",
                           std::to_string(knobY), "--ms", "400"}),
            0);
  ASSERT_TRUE(WaitLog("PW loading gfx")) << "the PIN keypad is up";
  const size_t padUp = LogText().size();
  ASSERT_EQ(device_.Phone({"tap", "123", "456"}), 0);
  ASSERT_EQ(device_.Phone({"key", "5"}), 0);
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"key\",\"hidden\":true,\"up\":true"));  // nor in the trace
  usleep(300000);
  const std::string after = LogText().substr(padUp);
  for (const char* line : {"x=123", "y=456", "WM_KEYDOWN", "WM_KEYUP", "CheckReleasedButton"})
    EXPECT_EQ(after.find(line), std::string::npos) << line;
}

// With the knob in the middle and Slide2Ring on, the left end switches the ring mode and beeps.
TEST_F(LockScreenDevice, TheRingModeEndBeeps) {
  SetSetting("SliderPosition", "01");
  SetSetting("Slide2Ring", "01");
  StartService();
  ASSERT_NE(device_.Run(kLockScreen), 0u);
  ASSERT_TRUE(WaitPost("Kestrin", WM_Locked));
  usleep(300000);
  const int64_t since = device_.LastTraceTime();
  const int knobY = 800 - (47 << 1) + (17 << 1), middle = 240;
  ASSERT_EQ(device_.Phone({"drag", std::to_string(middle), std::to_string(knobY), "10",
                           std::to_string(knobY), "--ms", "400"}),
            0);
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"sound\",\"beep\":0", 3000, nullptr, since));
  EXPECT_TRUE(Posts("Kestrin", WM_Unlock, since).empty()) << "the ring-mode end does not unlock";
}

}  // namespace
