// The lock screen's information from the phone's data, with the real Kestrin and Varnel on a
// 480 x 800 device: appointments added with `phone appt add` reach the service's cache and the
// panel under the clock, worded by their day, and a swipe up collapses the list to its first
// entry; an SMS that arrives shows its icon with the count, which goes when it is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kSettings = "HKCU\\Software\\Tolvane\\Varnel";
constexpr int kWidth = 480;

int Brightness(uint32_t c) { return int((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; }

class InformationDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    for (const char* name : {"TextShadow", "OffLCD", "ACOffLCD"}) Setting(name, "00");
    Setting("DebugOn", "01");
    Setting("ShowAppointment", "03");
    Setting("AppointmentLine", "01");
    ASSERT_EQ(device_.Phone({"clock", "set", "2026-12-19T09:30:00"}), 0);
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
  bool LogHas(const std::string& line) {
    for (int i = 0; i < 100; ++i) {
      if (Log().find(line) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }
  // White pixels in the rows [from, to) between the columns [left, right).
  int LitPixels(int from, int to, int left = 0, int right = kWidth) {
    bool lit = false;
    const harness::Picture shot = device_.Panel(&lit);
    int count = 0;
    for (int y = from; lit && y < to; ++y)
      for (int x = left; x < right; ++x) count += Brightness(shot.At(x, y)) > 235;
    return count;
  }
  // Waits until the area holds at least (or, `more` false, fewer than) `pixels` white pixels.
  bool RowsShow(int from, int to, int pixels, bool more, int left = 0, int right = kWidth) {
    for (int i = 0; i < 100; ++i) {
      if ((LitPixels(from, to, left, right) >= pixels) == more) return true;
      usleep(100000);
    }
    return false;
  }

  harness::Device device_;
};

TEST_F(InformationDevice, TodaysAndTomorrowsAppointmentsShowUnderTheClockAndASwipeCollapsesThem) {
  ASSERT_EQ(device_.Phone({"appt", "add", "2026-12-19T14:00", "2026-12-19T15:00", "Dentist",
                           "--location", "Main Street"}),
            0);
  ASSERT_EQ(
      device_.Phone({"appt", "add", "2026-12-20T09:00", "2026-12-20T10:00", "Breakfast with Anna"}),
      0);
  ASSERT_EQ(device_.Phone({"appt", "add", "2026-12-23T18:00", "2026-12-23T21:00", "Concert"}), 0);
  StartLocked();
  ASSERT_TRUE(LogHas("AP2 Concert"));
  const std::string log = Log();
  EXPECT_NE(log.find("AP0 2:00p-3:00p (Main Street)"), std::string::npos);
  EXPECT_NE(log.find("AP0 Dentist"), std::string::npos);
  EXPECT_NE(log.find("AP1 9:00a-10:00a"), std::string::npos);
  EXPECT_NE(log.find("AP1 Tomorrow: Breakfast with Anna"), std::string::npos);
  EXPECT_NE(log.find("AP2 12/23/2026 6:00p-9:00p"), std::string::npos);
  // The three entries stand one under another below the date; the third's rows hold its text.
  const int entry = 2 * (14 << 1) + (3 << 1), first = 210;
  ASSERT_TRUE(RowsShow(first + 2 * entry, first + 3 * entry, 200, true));
  // A swipe up over the list leaves the first entry alone.
  ASSERT_EQ(device_.Phone({"drag", "240", "340", "240", "240", "--ms", "300"}), 0);
  ASSERT_TRUE(LogHas("Appointment shown pressed."));
  EXPECT_TRUE(RowsShow(first + 2 * entry, first + 3 * entry, 200, false));
  EXPECT_TRUE(RowsShow(first, first + entry, 200, true));
}

// The icon row stands on the slider's band at the right: the last kind shown rightmost.
TEST_F(InformationDevice, AnArrivingSmsShowsItsIconWithTheCountUntilItIsRead) {
  StartLocked();
  constexpr int kRowTop = 800 - (60 << 1) - (44 << 1), kRowBottom = 800 - (60 << 1) + 10;
  constexpr int kIconLeft = kWidth - (30 << 1), kIconRight = kWidth;
  ASSERT_TRUE(RowsShow(kRowTop, kRowBottom, 40, false, kIconLeft, kIconRight));
  ASSERT_EQ(device_.Phone({"sms", "in", "5551234", "Hello"}), 0);
  ASSERT_EQ(device_.Phone({"sms", "in", "5551234", "Again"}), 0);
  ASSERT_TRUE(LogHas("WM_CHANGE_MESSAGINGSMSUNREAD 2"));
  EXPECT_TRUE(RowsShow(kRowTop, kRowBottom, 40, true, kIconLeft, kIconRight))
      << "the SMS icon and its 2";
  ASSERT_EQ(device_.Phone({"read", "sms"}), 0);
  ASSERT_TRUE(LogHas("WM_CHANGE_MESSAGINGSMSUNREAD 0"));
  EXPECT_TRUE(RowsShow(kRowTop, kRowBottom, 40, false, kIconLeft, kIconRight)) << "faded out";
}

// A still press on the icon puts the slider into slide-to-view; at its end the phone unlocks and
// the messaging program is asked for the account's inbox, the account one argument whatever it
// holds.
TEST_F(InformationDevice, TheIconsSlideToViewOpensTheInboxOfItsKind) {
  StartLocked();
  ASSERT_EQ(device_.Phone({"sms", "in", "5551234", "Hello"}), 0);
  ASSERT_TRUE(LogHas("WM_CHANGE_MESSAGINGSMSUNREAD 1"));
  ASSERT_EQ(device_.Phone({"mail", "in", "Work \"x\"", "Ann <ann@example.com>", "Hi"}), 0);
  ASSERT_TRUE(LogHas("WM_CHANGE_MESSAGINGTOTALEMAILUNREAD 1"));
  // E-mail rightmost, the SMS one step (1.2 icon widths) to its left: a still press on the e-mail
  // one.
  const int icon =
      harness::ReadPng(device_.folder() + "/root/Program Files/Varnel/gfx/notice.png").width / 9;
  ASSERT_GT(icon, 0);
  const int emailX = kWidth - (30 << 1) + icon / 2, rowY = 800 - (60 << 1) - 30;
  const int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"drag", std::to_string(emailX), std::to_string(rowY),
                           std::to_string(emailX + 1), std::to_string(rowY + 1), "--ms", "150"}),
            0);
  ASSERT_TRUE(LogHas("UnreadAction 4(0)"));
  ASSERT_EQ(device_.Phone({"drag", "110", "740", "470", "740", "--ms", "400"}), 0);
  std::string line;
  ASSERT_TRUE(device_.WaitTrace("\"path\":\"tmail.exe\"", 5000, &line, since));
  EXPECT_NE(line.find(R"("args":"-service \"Work x\" -open \"inbox\"")"), std::string::npos)
      << line;
}

}  // namespace
