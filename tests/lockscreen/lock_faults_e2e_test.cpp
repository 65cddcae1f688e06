// Faults that must keep the phone locked, with the real service and lock screen on a 480 x 800
// device: a setting out of range, a damaged PasswordLock, theme pictures that do not load and a
// display back end that fails; with a PIN set none of them leaves the phone usable without it.
// And while a pad is up the trace keeps what is typed out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettings = "HKCU\\Software\\Tolvane\\Varnel";
constexpr const char* kKestrin = "\\Program Files\\Varnel\\Kestrin.exe";
constexpr int kKnobY = 737;  // the default theme's knob, at rest around x 88
constexpr int kRestX = 88;

std::string Post(const char* from, const char* to, unsigned message) {
  return harness::MessageTrace("post", from, to, message);
}

std::string Escaped(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

int Brightness(const harness::Picture& p, int x, int y) {
  uint32_t c = p.At(x, y);
  return int((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
}

// The lock screen at rest: the light knob on its dark track.
bool ShowsTheKnob(const harness::Picture& p) {
  return p.width == 480 && p.height == 800 && Brightness(p, kRestX, kKnobY) > 200;
}

bool AllBlack(const harness::Picture& p) {
  if (p.width == 0) return false;
  for (uint8_t v : p.rgb)
    if (v > 8) return false;
  return true;
}

class LockFaults : public ::testing::Test {
 protected:
  explicit LockFaults(const std::string& profile = "default")
      : profile_(profile), device_(Options(profile)) {}

  static harness::BootOptions Options(const std::string& profile) {
    harness::BootOptions o;
    o.profile = profile;
    return o;
  }

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install", "--profile", profile_}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    SetSetting("DebugOn", "REG_BINARY", "00");
  }

  void SetSetting(const std::string& name, const std::string& type, const std::string& data) {
    ASSERT_EQ(device_.Phone({"reg", "set", kSettings, name, type, data}), 0) << name;
  }
  // PIN 5678, in the older four-digit form that the lock screen still accepts.
  void SetPin() {
    SetSetting("PasswordLock", "REG_BINARY", "01");
    SetSetting("SavedPassword", "REG_BINARY", "35363738");
  }

  std::string HostPath(const std::string& devicePath) const {
    std::string p = device_.folder() + "/root" + devicePath;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  std::string Gfx(const std::string& name) const {
    return HostPath("\\Program Files\\Varnel\\gfx\\" + name);
  }
  std::string DefaultGfx(const std::string& name) const {
    return HostPath("\\Program Files\\Varnel\\DefaultTheme\\gfx\\" + name);
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // The lock screen's log as text (its UTF-16 read as ASCII).
  std::string LogText() const {
    std::ifstream in(HostPath("\\Program Files\\Varnel\\varnel.log"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] ? '?' : bytes[i];
    return text;
  }
  bool WaitLog(const std::string& line) const {
    for (int i = 0; i < 150; ++i) {
      if (LogText().find(line) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }

  // Kestrin as the system starts it; it starts the lock screen hidden.
  void StartSuite() {
    int64_t since = device_.LastTraceTime();
    ASSERT_NE(device_.Run(kKestrin), 0u);
    ASSERT_TRUE(
        device_.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000, nullptr, since));
  }
  // The power button, and again: the display is back on over the locked screen.
  void Lock() {
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, nullptr, since));
    ASSERT_TRUE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS), 3000, nullptr, since));
  }
  // The knob slid to its end; true when the lock screen then unlocked.
  bool SlideUnlocks() {
    int64_t since = device_.LastTraceTime();
    EXPECT_EQ(device_.Phone({"drag", std::to_string(kRestX), std::to_string(kKnobY), "440",
                             std::to_string(kKnobY), "--ms", "300"}),
              0);
    return device_.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 1500, nullptr, since);
  }
  // The newest lock screen's process id.
  uint32_t LockScreenPid() const {
    uint32_t pid = 0;
    std::regex start("\"ev\":\"start\",\"pid\":([0-9]+),\"path\":\"[^\"]*varnel\\.exe\"");
    for (const std::string& line : device_.Trace()) {
      std::smatch m;
      if (std::regex_search(line, m, start)) pid = uint32_t(std::stoul(m[1]));
    }
    return pid;
  }
  // Kills the lock screen while locked: the service starts it again at once, shown.
  void RestartLockScreen() {
    uint32_t pid = LockScreenPid();
    ASSERT_NE(pid, 0u);
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"start\",\"pid\":[0-9]+,\"path\":\"[^\"]*varnel\\.exe\"",
                                  3000, nullptr, since));
  }
  // `text` as the trace writes it (its backslashes doubled).
  bool WaitBox(const std::string& text, int timeout_ms = 5000) const {
    return device_.WaitTrace(
        "\"ev\":\"box\",\"caption\":\"Varnel\",\"text\":\"" + Escaped(text) + "\"", timeout_ms);
  }
  // A tap at (x, y) reaches the window of class `windowClass`.
  bool TapReaches(int x, int y, const std::string& windowClass) const {
    int64_t since = device_.LastTraceTime();
    device_.Phone({"tap", std::to_string(x), std::to_string(y)});
    return device_.WaitTrace("\"ev\":\"pen\",\"kind\":\"up\".*\"to\":\"" + windowClass + "\"", 8000,
                             nullptr, since);
  }
  bool ServiceRunning() const {
    return device_.PhoneOut({"windows"}).find("\"class\":\"Kestrin\"") != std::string::npos;
  }
  bool LockScreenInFront() const {
    return std::regex_search(
        device_.PhoneOut({"windows"}),
        std::regex("\"class\":\"Varnel\",\"title\":\"Varnel\",\"visible\":true,"
                   "\"topmost\":(true|false),\"foreground\":true"));
  }
  bool WaitKnobShown() const {
    for (int i = 0; i < 100; ++i) {
      if (ShowsTheKnob(device_.Shot())) return true;
      usleep(30000);
    }
    return false;
  }

  std::string profile_;
  harness::Device device_;
};

// A DisplayMode of 3 or more asks for a back end that does not exist: it counts as the store's
// default, and the lock screen comes up and locks as always, with no box.
TEST_F(LockFaults, ADisplayModeOutOfRangeStillLocks) {
  SetSetting("DisplayMode", "REG_BINARY", "03");
  StartSuite();
  Lock();
  EXPECT_TRUE(WaitKnobShown());
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"box\"", 100));
  EXPECT_TRUE(SlideUnlocks());
}

// PasswordLock of another type or size never turns the PIN off: the slide asks for the PIN (the
// stand-in keypad's state) instead of unlocking, and the fault is logged. A one-byte 0 unlocks.
struct PasswordLockCase {
  const char* name;
  const char* type;
  const char* data;
  bool unlocks;
};
void PrintTo(const PasswordLockCase& c, std::ostream* out) { *out << c.type << " " << c.data; }

class LockFaultsPasswordLock : public LockFaults,
                               public ::testing::WithParamInterface<PasswordLockCase> {};

TEST_P(LockFaultsPasswordLock, AnythingButAOneByteZeroKeepsThePin) {
  SetSetting("SavedPassword", "REG_BINARY", "31323334");
  SetSetting("PasswordLock", GetParam().type, GetParam().data);
  StartSuite();
  Lock();
  EXPECT_EQ(SlideUnlocks(), GetParam().unlocks);
  if (!GetParam().unlocks) {
    EXPECT_TRUE(WaitLog("PW PasswordLock damaged: the PIN stays on"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachType, LockFaultsPasswordLock,
    ::testing::Values(PasswordLockCase{"OneByteZero", "REG_BINARY", "00", true},
                      PasswordLockCase{"Dword", "REG_DWORD", "1", false},
                      PasswordLockCase{"Text", "REG_SZ", "1", false},
                      PasswordLockCase{"TwoBytes", "REG_BINARY", "0101", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With a PIN set, a theme picture that does not load while the phone is locked: the restarted lock
// screen names it in its box over its own black window (nothing behind takes a tap), then comes up
// locked with the default theme's picture in its place, and the slide asks for the PIN. The
// service stays.
TEST_F(LockFaults, WithAPinABrokenThemePictureKeepsThePhoneLocked) {
  struct Case {
    const char* picture;
    std::string bytes;     // what the theme's picture holds
    std::string copyFrom;  // or the file it is a copy of ("fifo": a FIFO in its place)
    const char* box;       // null: no box, the default theme's picture stands in quietly
  };
  std::ifstream png(DefaultGfx("arrows.png"), std::ios::binary);
  std::string arrows((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  const fixtures::Bytes onePixel = fixtures::Png(1, 1, {255, 255, 255, 255}, true);
  const std::string missed = "File (\\\\Program Files\\\\Varnel\\\\gfx\\\\";
  const Case cases[] = {
      {"system.png", "not a picture", "", "system.png) is missed, please reinstall Varnel."},
      {"arrows.png", "", "", "arrows.png) is missed, please reinstall Varnel."},
      {"arrows.png", "", "fifo", "arrows.png) is missed, please reinstall Varnel."},
      {"system.png", "", harness::BuildDir() + "/theme/shift0/gfx/system.png",
       "You have installed the wrong resolution version of Varnel. Please reinstall the correct "
       "one."},
      {"arrows.png", arrows.substr(0, 80), "", nullptr},  // its header reads, its pixels do not
      {"arrows.png", std::string(onePixel.begin(), onePixel.end()), "", nullptr},  // too narrow
  };
  SetPin();
  StartSuite();
  Lock();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + (c.box ? c.box : "no box"));
    const std::string theme = Gfx(c.picture);
    fs::copy_file(theme, theme + ".good", fs::copy_options::overwrite_existing);
    if (c.copyFrom == "fifo") {
      fs::remove(theme);
      ASSERT_EQ(mkfifo(theme.c_str(), 0600), 0);
    } else if (c.copyFrom.empty()) {
      WriteFile(theme, c.bytes);
    } else {
      fs::copy_file(c.copyFrom, theme, fs::copy_options::overwrite_existing);
    }
    RestartLockScreen();
    if (c.box) {
      std::string box = c.box;
      ASSERT_TRUE(WaitBox(box.rfind("You", 0) == 0 ? box : missed + box));
      EXPECT_TRUE(TapReaches(240, 700, "Varnel")) << "the home screen is covered";
      EXPECT_LT(Brightness(device_.Shot(), 240, 100), 8) << "the window behind the box is black";
      ASSERT_EQ(device_.Phone({"box", "answer", "OK"}), 0);
    }
    EXPECT_TRUE(WaitKnobShown());
    EXPECT_TRUE(WaitLog(std::string(c.picture) + " from the default theme"));
    EXPECT_FALSE(SlideUnlocks());
    EXPECT_TRUE(ServiceRunning());
    fs::rename(theme + ".good", theme);
  }
}

// With a PIN set and the default theme's copy broken as well, nothing can stand in: the lock
// window stays over everything, black, through display-off and on, and takes every tap; the service
// stays.
TEST_F(LockFaults, WithAPinAndNothingToStandInTheScreenStaysCovered) {
  SetPin();
  StartSuite();
  Lock();
  WriteFile(Gfx("system.png"), "not a picture");
  fs::remove(DefaultGfx("system.png"));
  RestartLockScreen();
  ASSERT_TRUE(
      WaitBox("File (\\\\Program Files\\\\Varnel\\\\gfx\\\\system.png) is missed, please reinstall "
              "Varnel."));
  ASSERT_EQ(device_.Phone({"box", "answer", "OK"}), 0);
  EXPECT_TRUE(WaitLog("PW Varnel cannot start: the screen stays locked"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(LockScreenInFront());
    EXPECT_TRUE(AllBlack(device_.Shot()));
    EXPECT_TRUE(TapReaches(240, 400, "Varnel"));
    EXPECT_TRUE(TapReaches(kRestX, kKnobY, "Varnel"));
    EXPECT_TRUE(ServiceRunning());
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, nullptr, since));
    usleep(300000);
  }
  EXPECT_FALSE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_Unlock), 100));
}

// While the PIN keypad is up, the trace records neither the keys typed nor where the pen went;
// once it is gone, both are traced again.
TEST_F(LockFaults, WhileThePinPadIsUpTheTraceKeepsKeysAndPositionsOut) {
  SetPin();
  StartSuite();
  Lock();
  ASSERT_FALSE(SlideUnlocks());
  const int64_t opened = device_.LastTraceTime();
  for (const char* key : {"1", "2", "3", "4"})
    ASSERT_EQ(device_.Phone({"key", key}), 0);  // a wrong PIN
  ASSERT_EQ(device_.Phone({"tap", "123", "456"}), 0);
  ASSERT_EQ(device_.Phone({"drag", "100", "600", "300", "610", "--ms", "100"}), 0);
  // Left alone, the display goes off and the pad with it; a key brings the locked screen back.
  ASSERT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
  std::string closing;
  ASSERT_TRUE(
      device_.WaitTrace(Post("Kestrin", "Varnel", WM_IdleCloseOverlays), 5000, &closing, opened));
  const int64_t padGone = harness::TraceTime(closing);
  ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
  ASSERT_EQ(device_.Phone({"key", "action"}), 0);
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"power\",\"state\":\"on\"", 3000, nullptr, padGone));
  usleep(300000);
  const int64_t closed = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"tap", "123", "456"}), 0);

  int hiddenKeys = 0, hiddenPens = 0;
  for (const std::string& line : device_.Trace()) {
    const int64_t t = harness::TraceTime(line);
    if (t > closed) break;
    for (const char* digit : {"\"vk\":49", "\"vk\":50", "\"vk\":51", "\"vk\":52", "\"x\":123"})
      EXPECT_EQ(line.find(digit), std::string::npos) << line;
    const bool key = line.find("\"ev\":\"key\"") != std::string::npos;
    const bool pen = line.find("\"ev\":\"pen\"") != std::string::npos;
    if (t <= opened || t >= padGone || (!key && !pen)) continue;
    EXPECT_NE(line.find("\"hidden\":true"), std::string::npos) << line;
    EXPECT_EQ(line.find("\"x\""), std::string::npos) << line;
    (key ? hiddenKeys : hiddenPens)++;
  }
  EXPECT_EQ(hiddenKeys, 8) << "four digits, down and up";
  EXPECT_GE(hiddenPens, 5) << "a tap and a drag";
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"pen\",\"kind\":\"up\",\"x\":123,\"y\":456", 2000, nullptr,
                                closed))
      << "traced again once the pad is gone";
}

// A lang.ini of 20 MB is not read (the English words stand) and a FIFO in its place is not opened:
// neither costs the start anything, the lock screen is up as quickly as without them (the 20 MB
// file took 8.6 s, read again for every label; the FIFO blocked the start for good).
enum class LangFault { Huge, Fifo };

class LockFaultsLangFile : public LockFaults, public ::testing::WithParamInterface<LangFault> {};

TEST_P(LockFaultsLangFile, TheStartStaysQuick) {
  const std::string path = HostPath("\\Program Files\\Varnel\\lang.ini");
  if (GetParam() == LangFault::Huge) {
    std::u16string text = u"\ufeffs_VelkText=glide\r\n";
    const std::u16string filler =
        u"l_Filler=a line of a language pack that holds no wanted key\r\n";
    while (text.size() * 2 < (20u << 20)) text += filler;
    WriteFile(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  } else {
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  int64_t since = device_.LastTraceTime();
  ASSERT_NE(device_.Run(kKestrin), 0u);
  std::string started, up;
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"start\",\"pid\":[0-9]+,\"path\":\"[^\"]*varnel\\.exe\"",
                                5000, &started, since));
  ASSERT_TRUE(device_.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000, &up, since));
  EXPECT_LT(harness::TraceTime(up) - harness::TraceTime(started), 1000);
  if (GetParam() == LangFault::Huge) {
    EXPECT_TRUE(WaitLog("lang.ini is larger than 1048576 bytes: not read"));
  }
  Lock();
  EXPECT_TRUE(WaitKnobShown());
  EXPECT_TRUE(SlideUnlocks());
}

INSTANTIATE_TEST_SUITE_P(EachFault, LockFaultsLangFile,
                         ::testing::Values(LangFault::Huge, LangFault::Fifo), [](const auto& info) {
                           return std::string(info.param == LangFault::Huge ? "Huge" : "Fifo");
                         });

// A display back end that cannot start (DisplayMode 0 on a device without a raw frame buffer or
// DirectDraw): without a PIN the box tells the system's text and the lock screen ends; with a PIN
// set the box is shown over its covering window and the window's own drawing stands in.
class LockFaultsGdiOnly : public LockFaults {
 protected:
  LockFaultsGdiOnly() : LockFaults("gdionly") {}
};

TEST_F(LockFaultsGdiOnly, WithAPinAFailedDisplayBackEndFallsBackToTheWindow) {
  SetSetting("DisplayMode", "REG_BINARY", "00");
  SetPin();
  int64_t since = device_.LastTraceTime();
  ASSERT_NE(device_.Run(kKestrin), 0u);
  std::string box;
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"box\",\"caption\":\"Varnel\"", 5000, &box, since));
  EXPECT_EQ(box.find("Error 183"), std::string::npos) << box;
  EXPECT_TRUE(TapReaches(240, 700, "Varnel"));
  ASSERT_EQ(device_.Phone({"box", "answer", "OK"}), 0);
  ASSERT_TRUE(
      device_.WaitTrace(Post("Varnel", "Kestrin", WM_RefreshBattery), 5000, nullptr, since));
  Lock();
  EXPECT_TRUE(WaitKnobShown());
  EXPECT_FALSE(SlideUnlocks());
  EXPECT_TRUE(ServiceRunning());
}

}  // namespace
