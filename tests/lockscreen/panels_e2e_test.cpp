// The lock screen's information on the emulated phone, as a person sees it: the real Kestrin and
// Varnel on a 480 x 800 device, locked and woken; the phone changes (battery, state values, the
// clock, the player Pondle) and the panel shows them. Where the service would be told by the
// state notifications (not built yet), the test posts the service's message to the lock screen.
// Texts are found on the panel by rendering them here the way the lock screen renders them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "graphics/text.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/lockscreen/picture_files.h"

namespace {

using lockscreen_test::WriteBmp;
using lockscreen_test::WriteGif;
namespace fs = std::filesystem;

constexpr const char* kSettings = "HKCU\\Software\\Tolvane\\Varnel";
constexpr int kShift = 1, kWidth = 480, kHeight = 800;
constexpr int kTextHeight = (2 + 12) << kShift;  // TextSize 2

int Brightness(uint32_t c) { return int((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; }
int Red(uint32_t c) { return int(c >> 16); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }

// A native 565 pixel as the panel's picture shows it.
uint32_t Seen(WORD p) {
  const auto five = [](uint32_t v) { return (v << 3) | (v >> 2); };
  const auto six = [](uint32_t v) { return (v << 2) | (v >> 4); };
  return five(p >> 11) << 16 | six(p >> 5 & 0x3F) << 8 | five(p & 0x1F);
}

class PanelsDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    for (const char* name : {"TextShadow", "OffLCD", "ACOffLCD"}) Setting(name, "00");
    Setting("DebugOn", "01");
    Setting("TextSize", "02");
    screen_.UsePixelFormat(SCREEN_FORMAT_RGB565);
  }
  void Setting(const std::string& name, const std::string& byte) {
    ASSERT_EQ(device_.Phone({"reg", "set", kSettings, name, "REG_BINARY", byte}), 0);
  }
  void Text(const std::string& key, const std::string& name, const std::string& text) {
    ASSERT_EQ(device_.Phone({"reg", "set", key, name, "REG_SZ", text}), 0);
  }
  // Kestrin starts Varnel; the display goes off and the phone locks; a key turns it on again.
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
    ASSERT_TRUE(Settled());
  }
  // The panel lit and unchanged for a moment above the slider (where the light sweeps and the
  // credit line scrolls for a while yet): the frames have run their course.
  bool Settled() {
    const size_t above = size_t(kWidth) * 3 * (kHeight - (65 << kShift));
    std::vector<uint8_t> last;
    for (int i = 0; i < 60; ++i) {
      usleep(150000);
      bool lit = false;
      const harness::Picture now = device_.Panel(&lit);
      if (!lit || now.rgb.size() < above) continue;
      std::vector<uint8_t> top(now.rgb.begin(), now.rgb.begin() + long(above));
      if (top == last) return true;
      last = std::move(top);
    }
    return false;
  }
  // What the service would post when a state value changed.
  void Tell(UINT message, WPARAM wParam) {
    HWND lock = FindWindow(LockScreenWindowName, LockScreenWindowName);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(PostMessage(lock, message, wParam, 0));
    usleep(300000);
  }
  std::string Log() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/varnel.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] ? '?' : bytes[i];
    return text;
  }
  // The row at which `text`, rendered as the lock screen renders it and centred, stands on the
  // panel between rows `from` and `to`; -1 when it is not there.
  int FindText(const harness::Picture& shot, LPCWSTR text, int weight, int from, int to) {
    Surface picture;
    if (!DrawPlainText(picture, screen_, kTextHeight, weight, RGB(255, 255, 255), text, 0, 0, 0, 0,
                       0))
      return -1;
    const WORD key = picture.pixels[0];
    for (int y = from; y + picture.height <= to; ++y) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int x0 = (kWidth - picture.width) / 2 + dx;
        bool all = true;
        int marked = 0;
        for (int py = 0; py < picture.height && all; ++py) {
          for (int px = 0; px < picture.width && all; ++px) {
            const WORD p = picture.pixels[py * picture.width + px];
            if (p == key) continue;
            ++marked;
            all = shot.At(x0 + px, y + py) == Seen(p);
          }
        }
        if (all && marked > 20) return y;
      }
    }
    return -1;
  }
  // Columns of the status bar's row that hold a light pixel.
  std::set<int> LitColumns(const harness::Picture& shot, int from, int to) {
    std::set<int> lit;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < (16 << kShift); ++y)
        if (Brightness(shot.At(x, y)) > 170) lit.insert(x);
    return lit;
  }

  harness::Device device_;
  Screen screen_;
};

TEST_F(PanelsDevice, TheBatteryGaugeFollowsTheLevelAndThePower) {
  StartLocked();
  const int gaugeX = kWidth - (18 << kShift), gaugeY = 8 << kShift;
  ASSERT_EQ(device_.Phone({"battery", "15"}), 0);
  ASSERT_TRUE(Settled());
  harness::Picture shot = device_.Panel();
  const int low = (7 << kShift) * (15 + 2) / 50;
  for (int i = 0; i < (14 << kShift); ++i) {
    const uint32_t c = shot.At(gaugeX + i, gaugeY);
    EXPECT_EQ(Red(c) > 180 && Green(c) < 60, i < low)
        << "15 %: red, " << low << " wide; column " << i;
  }
  ASSERT_EQ(device_.Phone({"battery", "100", "--ac"}), 0);
  ASSERT_TRUE(Settled());
  shot = device_.Panel();
  for (int i = 0; i < (14 << kShift); ++i) {
    const uint32_t c = shot.At(gaugeX + i, gaugeY);
    EXPECT_TRUE(Green(c) > 200 && Red(c) < 40)
        << "full on external power: green across; column " << i;
  }
  // The large battery over the screen while charging: its fill in the middle of the screen.
  const uint32_t middle = shot.At(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(Green(middle) > 150 && Green(middle) > Red(middle) + 60) << std::hex << middle;
}

TEST_F(PanelsDevice, TheStatusValuesShowWhereTheBarPutsThem) {
  StartLocked();
  harness::Picture before = device_.Panel();
  // Bars only with an operator's name: "No Service" stands alone.
  const int barX = (1 << kShift) + 2 * (4 << kShift) + 1;  // the third bar
  ASSERT_EQ(device_.Phone({"reg", "set", "HKLM\\System\\State\\Phone", "Current Operator Name",
                           "REG_SZ", "Carrier"}),
            0);
  Tell(WM_CHANGE_SN_PHONEOPERATORNAME, 0);
  Tell(WM_CHANGE_SIGNALSTRENGTH, 60);  // 3 bars
  Tell(WM_CHANGE_SN_BLUETOOTH, 1);
  Tell(WM_CHANGE_SN_WIFI, 2);
  Tell(WM_CHANGE_HEADPHONE, 1);
  ASSERT_TRUE(Settled());
  harness::Picture after = device_.Panel();
  EXPECT_GT(Brightness(after.At(barX, 6 << kShift)), 170) << "the third bar, up from row 6";
  EXPECT_LT(Brightness(after.At(barX, 5 << kShift)), 170);
  EXPECT_LT(Brightness(after.At(barX + (4 << kShift), 8 << kShift)), 170) << "the fourth is a stub";
  // From the battery frame leftwards: the sound icon (18), Bluetooth (13), Wi-Fi (21), the
  // headset (17), each one more pixel apart.
  const int sound = kWidth - (21 << kShift) - (19 << kShift);
  const struct {
    const char* icon;
    int x, width;
  } icons[] = {{"Bluetooth", sound - (14 << kShift), 13 << kShift},
               {"Wi-Fi", sound - (36 << kShift), 21 << kShift},
               {"headset", sound - (54 << kShift), 17 << kShift}};
  for (const auto& icon : icons) {
    EXPECT_TRUE(LitColumns(before, icon.x, icon.x + icon.width).empty()) << icon.icon << " before";
    const std::set<int> lit = LitColumns(after, icon.x - 2, icon.x + icon.width + 2);
    ASSERT_FALSE(lit.empty()) << icon.icon;
    EXPECT_GE(*lit.begin(), icon.x) << icon.icon;
    EXPECT_LT(*lit.rbegin(), icon.x + icon.width) << icon.icon;
  }
}

TEST_F(PanelsDevice, TheDateLineShowsTheLunarDateAndTheNextAlarmItsCountdown) {
  Setting("ShowLunarDate", "02");
  Setting("ShowAlarm", "01");
  // 21 hours and a few seconds before the alarm: "in 21 hours" for the next minute.
  ASSERT_EQ(device_.Phone({"clock", "set", "2023-01-22T09:59:40"}), 0);
  // Tomorrow at 7:00 as a local file time.
  SYSTEMTIME alarm = {2023, 1, 0, 23, 7, 0, 0, 0};
  FILETIME next = {};
  SystemTimeToFileTime(&alarm, &next);
  char hex[17];
  const uint64_t value = uint64_t(next.dwHighDateTime) << 32 | next.dwLowDateTime;
  for (int i = 0; i < 8; ++i)
    std::snprintf(hex + 2 * i, 3, "%02X", unsigned(value >> (8 * i) & 0xFF));
  ASSERT_EQ(device_.Phone(
                {"reg", "set", "HKCU\\System\\State\\Shell\\Alarms", "Next", "REG_BINARY", hex}),
            0);
  StartLocked();
  const harness::Picture shot = device_.Panel();
  const int date = FindText(shot, u"Sunday, 22 January", 500, 100, 400);
  ASSERT_GE(date, 0) << "the date line";
  const int lunar = FindText(shot, u"二零二三年正月初一", 500, date + 10, 450);
  ASSERT_GT(lunar, date) << "the lunar date below it";
  // The alarm line: the icon and the text side by side; the text's place follows from its width.
  Surface line;
  ASSERT_TRUE(DrawPlainText(line, screen_, kTextHeight, 400, RGB(255, 255, 255),
                            u"7:00a (in 21 hours)", 0, 0, 0, 0, 0));
  bool found = false;
  const int textX =
      (kWidth - (3 << kShift) - (11 << kShift) - line.width) / 2 + (11 << kShift) + (3 << kShift);
  for (int y = lunar + 10; y < 500 && !found; ++y) {
    bool all = true;
    for (int py = 0; py < line.height && all; ++py)
      for (int px = 0; px < line.width && all; ++px) {
        const WORD p = line.pixels[py * line.width + px];
        if (p != line.pixels[0]) all = shot.At(textX + px, y + py) == Seen(p);
      }
    found = all;
  }
  EXPECT_TRUE(found) << "\"7:00a (in 21 hours)\" under the date";
}

TEST_F(PanelsDevice, TheTimeAndTheDateChangeAndTheServiceHearsOfTheNewDay) {
  Setting("ShowAppointment", "01");
  ASSERT_EQ(device_.Phone({"clock", "set", "2026-04-30T23:59:56"}), 0);
  StartLocked();
  const int64_t since = device_.LastTraceTime();
  EXPECT_TRUE(
      device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", PIM_ITEM_CHANGED_REMOTE),
                        10000, nullptr, since))
      << "a new date: the service reads its appointments again";
  ASSERT_TRUE(Settled());
  EXPECT_GE(FindText(device_.Panel(), u"Friday, 1 May", 500, 100, 400), 0);
}

TEST_F(PanelsDevice, AWallpaperShowsAFolderCyclesAndAGifPlaysFromItsCache) {
  const fs::path pictures = fs::path(device_.folder()) / "root" / "My Documents" / "Pictures";
  fs::create_directories(pictures);
  // Pictures of one colour as BMP files (a name ending in .jpg is read by what it holds).
  WriteBmp(pictures / "a.jpg", 100, 100, RGB(255, 0, 0));
  WriteBmp(pictures / "b.jpg", 100, 100, RGB(0, 255, 0));
  WriteBmp(pictures / "c.jpg", 100, 100, RGB(0, 0, 255));
  Text(kSettings, "Wallpaper", "\\My Documents\\Pictures\\a.jpg");
  Setting("GifEndless", "01");
  StartLocked();
  const auto centre = [&] { return device_.Panel().At(kWidth / 2, kHeight / 2); };
  EXPECT_EQ(centre(), 0xFF0000u) << "the wallpaper set in the registry";

  Text(kSettings, "Wallpaper", "\\My Documents\\Pictures");
  Tell(WM_CHANGE_WALLPAPER, 0);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(centre(), 0xFF0000u) << "the folder's first picture";
  for (uint32_t colour : {0x00FF00u, 0x0000FFu, 0xFF0000u}) {
    Tell(WM_ChangeWallpaper, 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(centre(), colour);
  }

  // A GIF of three frames: cached once in gfx\gif, then played frame by frame from the files.
  ASSERT_TRUE(WriteGif(pictures / "three.gif", 40, 40,
                       {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, 20));
  Text(kSettings, "Wallpaper", "\\My Documents\\Pictures\\three.gif");
  Tell(WM_CHANGE_WALLPAPER, 0);
  const fs::path cache =
      fs::path(device_.folder()) / "root" / "Program Files" / "Varnel" / "gfx" / "gif";
  const auto cached = [&] {
    for (int frame = 1; frame <= 3; ++frame)
      if (!fs::exists(cache / (std::to_string(frame) + ".bmp"))) return false;
    return true;
  };
  EXPECT_TRUE(harness::Pump(cached, 15000))
      << "the three frames in gfx\\gif";  // generous: a busy host
  std::set<uint32_t> seen;
  for (int i = 0; i < 40 && seen.size() < 3; ++i) {
    seen.insert(device_.Panel().At(kWidth / 2, kHeight / 2));
    usleep(50000);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{0xFF0000u, 0x00FF00u, 0x0000FFu}))
      << "the three frames in turn";
}

TEST_F(PanelsDevice, TheMusicPanelComesWithThePlayersTitleAndItsControlsReachThePlayer) {
  // The player already plays when the lock screen starts: the service passes its title on.
  ASSERT_EQ(device_.Phone({"player", "play", "Morning Song", "--artist", "The Band"}), 0);
  StartLocked();
  harness::Picture shot = device_.Panel();
  const int title = FindText(shot, u"Morning Song", 500, 100, 500);
  ASSERT_GE(title, 0) << "the title in the date line's place";
  EXPECT_LT(FindText(shot, u"The Band", 500, 100, title), 0) << "the artist is grey, not white";
  // The play button, in the middle of the controls' row at the foot of the curtain.
  const std::string log = Log();
  const std::regex topBar("TopBar ([0-9]+)");
  std::string curtain;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), topBar); it != std::sregex_iterator();
       ++it)
    curtain = (*it)[1];
  ASSERT_FALSE(curtain.empty());
  const int rowTop = (20 << kShift) + std::stoi(curtain) - (36 << kShift) - 2 * (16 << kShift);
  const int64_t since = device_.LastTraceTime();
  ASSERT_EQ(
      device_.Phone({"tap", std::to_string(kWidth / 2), std::to_string(rowTop + (18 << kShift))}),
      0);
  std::string posted;
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Pondle", WM_COMMAND), 3000,
                                &posted, since));
  EXPECT_NE(posted.find("\"wParam\":301"), std::string::npos) << posted;
  EXPECT_NE(device_.PhoneOut({"player"}).find("\"Status\": 1"), std::string::npos)
      << "the player paused";

  ASSERT_EQ(device_.Phone({"player", "stop"}), 0);
  Tell(WM_CHANGE_PONDLETITLE, 0);
  ASSERT_TRUE(Settled());
  shot = device_.Panel();
  EXPECT_LT(FindText(shot, u"Morning Song", 500, 100, 500), 0) << "the panel went with the title";
}

}  // namespace
