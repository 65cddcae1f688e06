// The prompts over the locked screen with the real Kestrin and Varnel on a 480 x 800 device: an
// SMS from a contact, a missed call from a contact and a reminder that falls due, each shown in its
// box above the slider.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

// Runs both programs on one booted device and judges the prompts by lines in varnel.log and by
// colours on the panel. SetUp writes the settings, and a contact a test needs is added before
// StartLocked launches Kestrin and waits for the lock. White pixels are counted before the event,
// so the prompt's text has to show as an increase. The SMS and missed call prompts open on a tap,
// the reminder's without one. Timestamps from LastTraceTime keep older trace lines from satisfying
// a later wait.
constexpr const char* kSettings = "HKCU\\Software\\Tolvane\\Varnel";
constexpr int kWidth = 480, kHeight = 800;
// The icon row on the slider's band, the last kind rightmost.
constexpr int kIconRowY = kHeight - (60 << 1) - 30;

int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
// The mean of the three channels, so the saturated red picture does not pass for white: 230, 20
// and 20 give 270 / 3 = 90.
int Brightness(uint32_t c) { return int((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; }

class PromptDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    for (const char* name : {"TextShadow", "OffLCD", "ACOffLCD", "ShowAppointment"})
      Setting(name, "00");
    // LogHas reads what the programs write to varnel.log, so the log is switched on before either
    // of them starts.
    Setting("DebugOn", "01");
    Setting("LockNotification", "01");
    ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-19T09:30:00"}), 0);
  }
  void Setting(const std::string& name, const std::string& byte) {
    ASSERT_EQ(device_.Phone({"reg", "set", kSettings, name, "REG_BINARY", byte}), 0);
  }
  // Call this after the settings and contacts are in place. It returns with the device locked and
  // its power timeout back at 0.
  void StartLocked() {
    ASSERT_NE(device_.Run("\\Program Files\\Varnel\\Kestrin.exe"), 0u);
    ASSERT_TRUE(device_.WaitTrace(
        harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 8000));
    // Taken after start-up has settled, so that only a WM_Locked posted because of the short
    // timeout ends the next wait.
    const int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked),
                                  8000, nullptr, since));
    ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
    ASSERT_EQ(device_.Phone({"key", "action"}), 0);
  }
  // Reads the whole log afresh and narrows its two-byte characters, low byte first. A character
  // with a high byte becomes '?', and a half-written last character is left out. A log that does
  // not exist yet reads as empty, so LogHas can poll from the start.
  std::string Log() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/varnel.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] ? '?' : bytes[i];
    return text;
  }
  // Polls 150 times at 100 ms, so a line that never comes costs at least 15 seconds before the
  // result is false.
  bool LogHas(const std::string& line) {
    for (int i = 0; i < 150; ++i) {
      if (Log().find(line) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  // A still press on the icon `fromRight` steps left of the rightmost one.
  void TapIcon(int fromRight) {
    // notice.png holds nine icons side by side, so a ninth of its width is one icon.
    const int icon =
        harness::ReadPng(device_.folder() + "/root/Program Files/Varnel/gfx/notice.png").width / 9;
    ASSERT_GT(icon, 0);
    // Aims at the icon's centre; neighbours stand 1.2 icon widths apart. With an icon of 40
    // pixels, step 0 gives 480 - 60 + 20 = 440 and step 1 gives 440 - 48 = 392.
    const int x = kWidth - (30 << 1) + icon / 2 - fromRight * icon * 12 / 10;
    // The press moves by one pixel in each direction over 150 ms, which makes it a tap made with
    // the drag command.
    ASSERT_EQ(device_.Phone({"drag", std::to_string(x), std::to_string(kIconRowY),
                             std::to_string(x + 1), std::to_string(kIconRowY + 1), "--ms", "150"}),
              0);
  }
  // Pixels between the date and the icon row (the prompt's box) for which `test` holds.
  template <typename Test>
  int BoxPixels(Test test) {
    bool lit = false;
    const harness::Picture shot = device_.Panel(&lit);
    int count = 0;
    // An unlit panel counts as 0 pixels. The rows run from 215 to 629, short of the icon row at
    // 650, so the icons themselves do not add to the count.
    for (int y = 215; lit && y < kHeight - (60 << 1) - 50; ++y)
      for (int x = 30; x < kWidth - 30; ++x) count += test(shot.At(x, y));
    return count;
  }
  template <typename Test>
  bool BoxShows(int pixels, Test test) {
    // The box is drawn some time after its log line, so the picture is taken again up to 100
    // times.
    for (int i = 0; i < 100; ++i) {
      if (BoxPixels(test) >= pixels) return true;
      usleep(100000);
    }
    return false;
  }
  static bool White(uint32_t c) { return Brightness(c) > 235; }

  harness::Device device_;
};

TEST_F(PromptDevice, ATapOnTheSmsIconShowsTheMessageWithTheSendersContactNameAndPicture) {
  const std::string picture = device_.folder() + "/anna.jpg";
  const fixtures::Bytes jpeg = fixtures::Jpeg(64, 64, 230, 20, 20);
  std::ofstream(picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
  ASSERT_EQ(device_.Phone({"contact", "add", "Anna Berg", "5551234", "--picture", picture}), 0);
  StartLocked();
  // Whatever is white in this area before the prompt is the baseline; the 300 pixels asked for
  // below come on top of it.
  const int whiteBefore = BoxPixels(White);
  ASSERT_EQ(device_.Phone({"sms", "in", "5551234", "Lunch at noon?"}), 0);
  ASSERT_TRUE(LogHas("WM_CHANGE_MESSAGINGSMSUNREAD 1"));
  TapIcon(0);
  ASSERT_TRUE(LogHas("UnreadAction 2(0)"));
  ASSERT_TRUE(LogHas("Message loading gfx 0"));
  // The contact's name stands for the number; the text itself stays out of the log.
  EXPECT_TRUE(LogHas("Msg 9(14)")) << "sender \"Anna Berg\", 14 characters of text";
  // Looked for only after the "Msg" line has arrived, when the message has already been handled.
  // The number has 7 characters, so the 9 in that line shows that the name was found.
  EXPECT_EQ(Log().find("Lunch"), std::string::npos);
  EXPECT_TRUE(BoxShows(whiteBefore + 300, White)) << "the sender, date and text in white";
  // The picture is plain 230, 20, 20. The limits of 180 and 80 leave room for JPEG loss and
  // scaling, and 200 pixels are few beside its 64 x 64 = 4096.
  EXPECT_TRUE(BoxShows(200, [](uint32_t c) { return Red(c) > 180 && Green(c) < 80; }))
      << "Anna's picture";
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_ShowNotification), 5000));
}

TEST_F(PromptDevice, ATapOnTheMissedCallIconListsTheCallWithTheCallersContactPicture) {
  const std::string picture = device_.folder() + "/anna.jpg";
  const fixtures::Bytes jpeg = fixtures::Jpeg(64, 64, 230, 20, 20);
  std::ofstream(picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
  ASSERT_EQ(device_.Phone({"contact", "add", "Anna Berg", "5551234", "--picture", picture}), 0);
  StartLocked();
  const int whiteBefore = BoxPixels(White);
  // All three waits below count from here, which also shuts out the WM_Locked that StartLocked has
  // already seen.
  const int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"call", "in", "5551234"}), 0);
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"call\",.*\"state\":\"offering\"", 8000, nullptr, since));
  // Hung up only once the call is offered, as it must have rung to count as missed.
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
  // The caller gave up: one missed call, and the lock screen locked again over it.
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Kestrin", "Varnel", WM_CHANGE_PHONEMISSEDCALLS) +
          "\"wParam\":1,",
      8000, nullptr, since));
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked), 8000,
                                nullptr, since));
  TapIcon(0);
  ASSERT_TRUE(LogHas("UnreadAction 0(0)"));
  ASSERT_TRUE(LogHas("MissedCall loading gfx 3"));
  EXPECT_TRUE(BoxShows(whiteBefore + 300, White)) << "the caller's name and the call's time";
  EXPECT_TRUE(BoxShows(200, [](uint32_t c) { return Red(c) > 180 && Green(c) < 80; }))
      << "Anna's picture";
}

TEST_F(PromptDevice, AReminderDueNowShowsItsTimeAndLocationAboveTheSlider) {
  StartLocked();
  const int whiteBefore = BoxPixels(White);
  // The clock was set to 09:30, yet the prompt is expected within the 15 seconds or so of LogHas:
  // the test does not wait for 10:00.
  ASSERT_EQ(device_.Phone({"reminder", "add", "Bring the papers", "--time", "10:00 AM",
                           "--location", "Room 4"}),
            0);
  ASSERT_TRUE(LogHas("Nt loading gfx"));
  EXPECT_TRUE(BoxShows(whiteBefore + 300, White)) << "the time, the location and the description";
  ASSERT_EQ(device_.Phone({"reminder", "dismiss"}), 0);
  EXPECT_TRUE(LogHas("Nt Unloading gfx"));
}

}  // namespace
