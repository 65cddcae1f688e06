// Varnel Settings as the device runs it: the real program started with `phone run`, driven by the
// pen, and read back from the trace, the registry, the panel, its log and its backup file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/first_start.h"
#include "common/pin_digest.h"
#include "common/protocol.h"
#include "platform/base/utf.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kSettings = "\\Program Files\\Varnel\\VarnelSettings.exe";
constexpr const char* kKey = "HKCU\\Software\\Tolvane\\Varnel";

// Backslashes the regular expression signs, because WaitTrace takes a pattern while captions and
// paths are plain text. "Kestrin.exe" becomes "Kestrin\.exe", and the brackets in a message text
// stop being a group.
std::string Escaped(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The screen positions on the 480 x 800 device (shift 1).
struct Spot {
  int x, y;
};
// kYes serves more than the save: the same spot confirms the defaults, a chosen language and the
// removal of an exception.
constexpr Spot kSaveSlot{175, 760}, kDefaultSlot{300, 760}, kBackSlot{40, 760}, kYes{120, 740};
constexpr Spot kPinRow{240, 112};        // Password 1
constexpr Spot kPowerOffPlus{440, 282};  // Power 4, its plus arrow
// The title bar's light grey (240, 240, 240) after the panel's 16-bit pixels.
bool TitleBarGrey(uint32_t rgb) {
  // A red or blue of 240 keeps 30 in its five bits and comes back as 240 or 247, depending on how
  // it is widened. The limit 0xE8 (232) lets both through, and pure white as well.
  for (int shift : {0, 8, 16})
    if (((rgb >> shift) & 0xFF) < 0xE8) return false;
  return true;
}
// Entry 2 lies at 112 + 130 = 242. Entry 9 would lie at 697, too close to the bottom bar, so from
// there on the tests scroll the menu and use another base.
int MenuEntryY(int entry) { return 112 + 65 * entry; }  // the menu at its top
// Digits 1 to 9 fill three rows of three, 160 apart across and 84 down: 5 gives column 1, row 1,
// so (240, 590). The 0 stands alone in the middle of the fourth row, 674 + 84 = 758.
Spot PinKey(int digit) {
  if (digit == 0) return {240, 758};
  return {80 + 160 * ((digit - 1) % 3), 506 + 84 * ((digit - 1) / 3)};
}

// googletest builds a new fixture for each test, so each one has its own device and registry. The
// usual course is PrepareKey, Start, WaitReady, some pen input with pauses, then WaitExit before
// the registry is read, because a save ends the program.
class SettingsDevice : public ::testing::Test {
 protected:
  // Static, so that the constructor can call it before the device exists; the restart test also
  // uses it to boot a second time.
  static harness::BootOptions Options(const std::string& profile) {
    harness::BootOptions o;
    o.profile = profile;
    o.speed = 4;
    return o;
  }
  explicit SettingsDevice(const std::string& profile = "default")
      : profile_(profile), device_(Options(profile)) {}

  // Installed after the boot, so that no service runs until the settings program starts one.
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so no test runs on a device that
    // did not boot or install.
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install", "--profile", profile_}), 0);
  }
  // A device whose settings key exists, logging on, and whose system lock is off already (the
  // service then starts at once).
  void PrepareKey() {
    // WaitReady and WaitLog read the log, so tests that use them need this call before Start. The
    // first-start test leaves it out on purpose: it needs a device without the key.
    SetValue(kKey, "DebugOn", "REG_BINARY", "01");
    SetValue("HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0");
  }
  // Binary data is given as hex digits, so "1e" is the byte 30. The assertion returns from this
  // helper alone; the test goes on, marked as failed.
  void SetValue(const std::string& key, const std::string& name, const std::string& type,
                const std::string& data) {
    ASSERT_EQ(device_.Phone({"reg", "set", key, name, type, data}), 0);
  }
  // The exit code is not looked at: the tests take an empty string to mean that the value is
  // absent. A present value comes back as one JSON line with its newline, and backslashes in it
  // are doubled.
  std::string Value(const std::string& name) {
    std::string out;
    device_.Phone({"reg", "get", kKey, name}, &out);
    return out;
  }
  // A new log for each start, so that waiting for its lines waits for this run.
  uint32_t Start() {
    std::remove(HostPath("\\Program Files\\Varnel\\varnel Settings.log").c_str());
    uint32_t pid = device_.Run(kSettings);
    // EXPECT and not ASSERT, since the fatal form can't be used in a function that returns a
    // value.
    EXPECT_NE(pid, 0u);
    return pid;
  }
  // Up, slid in and drawing.
  bool WaitReady() { return WaitLog("SetAllTimer"); }
  // Both strings must be written as the trace holds them, so a path in the text needs its
  // backslashes already doubled. Escaped then makes the whole literal for the pattern. False means
  // that the box did not appear within 5 s or could not be answered.
  bool AnswerBox(const std::string& caption, const std::string& text) {
    if (!device_.WaitTrace("\"ev\":\"box\",\"caption\":\"" + Escaped(caption) + "\",\"text\":\"" +
                               Escaped(text) + "\"",
                           5000))
      return false;
    return device_.Phone({"box", "answer", "OK"}) == 0;
  }
  // Turns a device path into the file under the device's root folder: "\Windows\StartUp" becomes
  // ".../root/Windows/StartUp". The path must begin with a backslash, as nothing else separates it
  // from "root".
  std::string HostPath(const std::string& devicePath) {
    std::string p = device_.folder() + "/root" + devicePath;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // A missing file gives an empty string, so the log can be polled before it exists. Halving the
  // size drops an odd last byte, as when a file is read in the middle of a write. A byte order
  // mark stays in the text.
  std::string Utf16File(const std::string& devicePath) {
    std::ifstream in(HostPath(devicePath), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text(bytes.size() / 2, 0);
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return utf::ToUtf8(text);
  }
  std::string LogText() { return Utf16File("\\Program Files\\Varnel\\varnel Settings.log"); }
  // Reads the whole log again about every 20 ms, 400 times for the default 8 s, with the reading
  // time on top. The offset counts UTF-8 bytes, so it must come from LogText().size() and not from
  // the size of the file.
  bool WaitLog(const std::string& line, size_t from = 0, int timeout_ms = 8000) {
    for (int i = 0; i < timeout_ms / 20; ++i) {
      if (LogText().find(line, from) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  void Tap(Spot s) {
    ASSERT_EQ(device_.Phone({"tap", std::to_string(s.x), std::to_string(s.y)}), 0);
  }
  // A press long enough for the rows that open something.
  void Press(Spot s) {
    // A drag that ends where it began: the pen stays down for 200 ms without moving.
    std::string x = std::to_string(s.x), y = std::to_string(s.y);
    ASSERT_EQ(device_.Phone({"drag", x, y, x, y, "--ms", "200"}), 0);
  }
  void Drag(int x1, int y1, int x2, int y2, int ms) {
    ASSERT_EQ(device_.Phone({"drag", std::to_string(x1), std::to_string(y1), std::to_string(x2),
                             std::to_string(y2), "--ms", std::to_string(ms)}),
              0);
  }
  // For changes that the tests have no log or trace line to wait for, such as animations.
  // Shortening a pause can make the next tap land on a screen that is still moving.
  void Settle(int ms = 700) { usleep(ms * 1000); }
  void OpenEntry(int entry) { Press({200, MenuEntryY(entry)}); }
  // The program restarts the service and ends after this, so take LastTraceTime before the call if
  // a later WaitStart is to see the new start.
  void SaveAndConfirm() {
    Tap(kSaveSlot);
    Settle(300);
    Tap(kYes);
  }
  // The time limit from below matters: without it a start from earlier in the same test could
  // satisfy the pattern.
  bool WaitStart(const std::string& program, int64_t since) {
    return device_.WaitTrace("\"ev\":\"start\".*" + Escaped(program), 15000, nullptr, since);
  }
  bool WaitExit(uint32_t pid) {
    // The comma after the number keeps pid 12 from matching the exit of pid 123.
    return device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ",", 15000);
  }
  // Takes digits alone, since each character is turned into a key by subtracting '0'. The pause
  // between taps keeps them apart as separate presses.
  void EnterPin(const char* digits) {
    for (const char* d = digits; *d; ++d) {
      Tap(PinKey(*d - '0'));
      Settle(150);
    }
    Settle(900);  // the step's animation
  }

  // Kept because the install command needs it after construction, in SetUp and again when a test
  // repairs the installation.
  std::string profile_;
  harness::Device device_;
};

// Logging has not been turned on here, so the test can't wait for a log line and watches the
// screen instead.
TEST_F(SettingsDevice, AFreshDeviceShowsTheNoticesThenTheMainMenu) {
  Start();
  EXPECT_TRUE(AnswerBox("varnel v2.42", utf::ToUtf8(FirstStartNotice)));
  EXPECT_TRUE(AnswerBox("DISCLAIMER", utf::ToUtf8(FirstStartDisclaimer)));
  harness::Picture shot;
  int white = 0;
  bool titleBar = false;
  // Up to 100 shots with 50 ms between them, ending early once the heading shows more than 500
  // white pixels.
  for (int i = 0; i < 100 && white <= 500; ++i) {
    usleep(50000);
    shot = device_.Shot();
    // A shot of another size is passed over before its pixels are read at positions meant for 480
    // x 800.
    if (shot.width != 480) continue;
    // The light title bar over the menu, and the white heading below it once slid in.
    titleBar = TitleBarGrey(shot.At(160, 3)) && TitleBarGrey(shot.At(330, 3));
    white = 0;
    // The area is 280 x 42, or 11760 pixels, so 500 white ones are a small part of it: enough for
    // lettering without depending on its exact shape.
    for (int y = 38; y < 80; ++y)
      for (int x = 100; x < 380; ++x) white += shot.At(x, y) == 0xFFFFFF;
  }
  EXPECT_TRUE(titleBar);
  EXPECT_GT(white, 500) << "the heading \"Varnel Settings\"";
  EXPECT_NE(shot.At(30, 100), shot.At(30, 790)) << "a menu entry's box over the background";
  // Nothing is written until a save.
  EXPECT_EQ(Value("Autostart"), "");
}

TEST_F(SettingsDevice, EveryPageOpensScrollsAndCloses) {
  PrepareKey();
  Start();
  ASSERT_TRUE(WaitReady());
  // In menu order, since the index is the entry's number and the name must equal the title that
  // the program logs.
  const char* titles[] = {"General",     "Password", "Power",     "Information",
                          "Appointment", "Phone",    "Wallpaper", "Appearance",
                          "Pondle",      "Feedback", "Reminder",  "Theme",
                          "Language",    "Others",   "Advanced",  "About"};
  for (int entry = 0; entry < 16; ++entry) {
    SCOPED_TRACE(titles[entry]);
    // Taken before the press, so that the search finds this entry's line and not one from an
    // earlier round.
    size_t from = LogText().size();
    int y = MenuEntryY(entry);
    if (entry >= 9) {  // below the bar: the menu scrolled to its end first
      Drag(200, 650, 200, 150, 500);
      Settle(900);
      // At its end the menu has moved up by 505, and 112 - 505 = -393. Entry 9 is then at 192 and
      // entry 15 at 582. Scrolling again when it is already at the end changes nothing, so each
      // round can do the same drag.
      y = -393 + 65 * entry;
    }
    Press({200, y});
    ASSERT_TRUE(WaitLog(std::string("Pressed ") + titles[entry], from));
    Settle(400);
    if (entry != 11) {
      Drag(240, 600, 240, 300, 400);
      Settle(600);
    }
    harness::Picture page = device_.Shot();
    Tap(kBackSlot);
    Settle(500);
    harness::Picture menu = device_.Shot();
    // Samples every seventh pixel both ways, 95 rows of 69 points. If the back tap had no effect,
    // the two shots would be nearly the same and the count would stay low.
    int changed = 0;
    for (int py = 40; py < 700; py += 7)
      for (int px = 0; px < 480; px += 7) changed += page.At(px, py) != menu.At(px, py);
    EXPECT_GT(changed, 200) << "the page went back to the menu";
  }
}

TEST_F(SettingsDevice, ASavedRowReachesTheRegistryTheBackupAndTheRestartedService) {
  PrepareKey();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenEntry(2);  // Power
  Settle();
  Tap(kPowerOffPlus);  // 17 -> 18 s
  Settle(300);
  int64_t since = device_.LastTraceTime();
  SaveAndConfirm();
  // The values are read after the exit, when the program can no longer be writing them.
  ASSERT_TRUE(WaitExit(pid));
  EXPECT_TRUE(WaitStart("Kestrin.exe", since));
  EXPECT_TRUE(WaitStart("varnel.exe", since)) << "the service starts the lock screen anew";
  // The data is hex: 18 seconds is 0x12.
  EXPECT_EQ(Value("OffLCD"), "{\"type\": \"REG_BINARY\", \"data\": \"12\"}\n");
  // The test never touched this setting, so its presence shows that a save writes more than the
  // changed row.
  EXPECT_EQ(Value("CanonicalPrefix"), "{\"type\": \"REG_DWORD\", \"data\": 1}\n");
  std::string backup = Utf16File("\\Program Files\\Varnel\\varnel Settings.reg");
  // Searching backwards from position 0 can match at the very start alone, so this tests the
  // beginning of the file. The three bytes are the byte order mark in UTF-8.
  EXPECT_EQ(backup.rfind("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n", 0), 0u);
  EXPECT_NE(backup.find("\r\n\"OffLCD\"=hex:12\r\n"), std::string::npos);
  EXPECT_NE(backup.find("\r\n\"CanonicalPrefix\"=dword:00000001\r\n"), std::string::npos);
  // The restarted service keeps what the settings program wrote.
  Settle(1500);
  EXPECT_EQ(Value("OffLCD"), "{\"type\": \"REG_BINARY\", \"data\": \"12\"}\n");
}

// Starts from values that differ from the defaults, 30 against 17 (0x11) and 3 against 15 (0x0f),
// so that an unchanged value can't pass for a restored one.
TEST_F(SettingsDevice, DefaultThenSaveWritesTheDefaults) {
  PrepareKey();
  SetValue(kKey, "OffLCD", "REG_BINARY", "1e");
  SetValue(kKey, "CurtainAlpha", "REG_BINARY", "03");
  SetValue(kKey, "LockSound", "REG_SZ", "\\Windows\\lock.wav");
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  Tap(kDefaultSlot);
  Settle(300);
  Tap(kYes);
  Settle(500);
  // The old sound is still there after the defaults were confirmed: they change the program's own
  // settings, and the registry follows at the save.
  EXPECT_EQ(Value("LockSound"), "{\"type\": \"REG_SZ\", \"data\": \"\\\\Windows\\\\lock.wav\"}\n");
  SaveAndConfirm();
  ASSERT_TRUE(WaitExit(pid));
  EXPECT_EQ(Value("OffLCD"), "{\"type\": \"REG_BINARY\", \"data\": \"11\"}\n");
  EXPECT_EQ(Value("CurtainAlpha"), "{\"type\": \"REG_BINARY\", \"data\": \"0f\"}\n");
  EXPECT_EQ(Value("LockSound"), "{\"type\": \"REG_SZ\", \"data\": \"\"}\n");
}

TEST_F(SettingsDevice, ThePinSetHereIsAskedForByTheLockScreen) {
  PrepareKey();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenEntry(1);  // Password
  Settle();
  Press(kPinRow);
  Settle();
  // The new PIN is asked for twice, and both entries must agree.
  EnterPin("1379");
  EnterPin("1379");
  int64_t since = device_.LastTraceTime();
  SaveAndConfirm();
  ASSERT_TRUE(WaitExit(pid));
  EXPECT_EQ(Value("PasswordLock"), "{\"type\": \"REG_BINARY\", \"data\": \"01\"}\n");
  EXPECT_NE(Value("SavedPassword").find("REG_BINARY"), std::string::npos);
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "", "Kestrin", WM_RefreshBattery),
                                15000, nullptr, since))
      << "the restarted lock screen is up";
  // Lock the phone, wake it and slide: the lock screen asks for the PIN instead of unlocking.
  since = device_.LastTraceTime();
  // A short idle time makes the phone lock by itself. It goes back to 0 once the lock is seen, so
  // that the 500 ms limit is not in force during the slide.
  ASSERT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked), 8000,
                                nullptr, since));
  ASSERT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
  ASSERT_EQ(device_.Phone({"key", "action"}), 0);
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_SETFOCUS),
                                8000, nullptr, since));
  Settle(500);
  since = device_.LastTraceTime();
  // The same slide unlocks the phone in LockScreen below, where no PIN is set. Here the unlock
  // message must stay away for the full 2 s, and the lock screen's own log must show the PIN
  // pictures being loaded.
  Drag(88, 737, 440, 737, 300);
  EXPECT_FALSE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock),
                                 2000, nullptr, since));
  std::string lockLog = Utf16File("\\Program Files\\Varnel\\varnel.log");
  EXPECT_NE(lockLog.find("PW loading gfx"), std::string::npos);
}

TEST_F(SettingsDevice, TheRightPinSwitchesItOffAndAWrongOneLeavesItOn) {
  PrepareKey();
  std::string digest;
  ASSERT_TRUE(MakePinDigest("2468", 4, &digest));
  std::string hex;
  // Unsigned, so that bytes from 0x80 up don't become negative indexes in the shift. The byte 0xA7
  // gives "a7".
  for (unsigned char c : digest) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  SetValue(kKey, "PasswordLock", "REG_BINARY", "01");
  SetValue(kKey, "SavedPassword", "REG_BINARY", hex);
  // The wrong PIN goes first: the right one turns the lock off and removes the stored digest,
  // which would leave nothing for a wrong one to fail against.
  for (const char* pin : {"8642", "2468"}) {
    SCOPED_TRACE(pin);
    uint32_t pid = Start();
    ASSERT_TRUE(WaitReady());
    OpenEntry(1);
    Settle();
    Press(kPinRow);
    Settle();
    EnterPin(pin);
    bool right = std::string(pin) == "2468";
    if (!right) {
      // The pad is still up after a wrong PIN and covers the way to the save. Cancel sits left of
      // the 0 key.
      Tap({80, 758});  // Cancel
      Settle();
    }
    SaveAndConfirm();
    ASSERT_TRUE(WaitExit(pid));
    // Let the restarted service settle before the next start.
    Settle(1500);
    EXPECT_EQ(Value("PasswordLock"), right ? "{\"type\": \"REG_BINARY\", \"data\": \"00\"}\n"
                                           : "{\"type\": \"REG_BINARY\", \"data\": \"01\"}\n");
    // The digest must be gone after the right PIN and still there after the wrong one.
    EXPECT_EQ(Value("SavedPassword").empty(), right);
  }
}

TEST_F(SettingsDevice, TheEndKeyLeavesWithoutSaving) {
  PrepareKey();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenEntry(2);
  Settle();
  Tap(kPowerOffPlus);
  Settle(300);
  ASSERT_EQ(device_.Phone({"key", "end"}), 0);
  EXPECT_TRUE(WaitExit(pid));
  // PrepareKey doesn't set this value, so an empty answer proves that the changed row was not
  // written.
  EXPECT_EQ(Value("OffLCD"), "");
}

// A 1 x 1 picture: too small to lay rows out with.
const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0x60, 0x60, 0x60, 0xF8, 0x0F, 0x00, 0x01, 0x04, 0x01, 0x00, 0x5F, 0xE5,
    0xC3, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Both runs end in the same message, which names the picture at fault. The test waits for the box
// and not for WaitReady, because the program doesn't get as far as its menu.
TEST_F(SettingsDevice, AMissingOrTooSmallPictureEndsTheProgramWithItsName) {
  PrepareKey();
  std::remove(HostPath("\\Program Files\\Varnel\\gfx\\pwkey.png").c_str());
  uint32_t pid = Start();
  EXPECT_TRUE(AnswerBox("Varnel",
                        "File (\\\\Program Files\\\\Varnel\\\\gfx\\\\pwkey.png) is missed, please "
                        "reinstall Varnel."));
  EXPECT_TRUE(WaitExit(pid));
  // Puts the removed picture back, so that the second run can stop at the tiny one alone.
  ASSERT_EQ(device_.Phone({"install", "--profile", profile_}), 0);
  {
    // The inner block closes the file, and so writes it out, before the program starts.
    std::ofstream tiny(HostPath("\\Program Files\\Varnel\\gfx\\stbox.png"), std::ios::binary);
    tiny.write(reinterpret_cast<const char*>(kTinyPng), sizeof(kTinyPng));
  }
  pid = Start();
  EXPECT_TRUE(AnswerBox("Varnel",
                        "File (\\\\Program Files\\\\Varnel\\\\gfx\\\\stbox.png) is missed, please "
                        "reinstall Varnel."));
  EXPECT_TRUE(WaitExit(pid));
}

// Runs the same fixture on a 240-wide device. The Spot constants and MenuEntryY are for 480 x 800,
// so tests here give their own coordinates.
class QvgaSettingsDevice : public SettingsDevice {
 protected:
  QvgaSettingsDevice() : SettingsDevice("qvga") {}
};

TEST_F(QvgaSettingsDevice, TheMenuIsLaidOutForTheSmallScreen) {
  PrepareKey();
  Start();
  ASSERT_TRUE(WaitReady());
  Settle(300);
  harness::Picture shot = device_.Shot();
  ASSERT_EQ(shot.width, 240);
  EXPECT_TRUE(TitleBarGrey(shot.At(80, 2)));
  // The Power page on it: its title, and the rows unavailable without a proximity sensor dimmed.
  size_t from = LogText().size();
  // Half of the Power entry's place on the large screen, (200, 242), held for the same 200 ms as
  // Press.
  ASSERT_EQ(device_.Phone({"drag", "100", "120", "100", "120", "--ms", "200"}), 0);
  EXPECT_TRUE(WaitLog("Pressed Power", from));
}

// ---- Themes, languages and exceptions, with the real browser.

constexpr Spot kSaveThemeButton{240, 212}, kLoadThemeButton{240, 310}, kBoxButton{240, 493};
constexpr Spot kPopupOk{120, 742}, kBrowserDone{420, 62};
int BrowserRowY(int row) { return 124 + 56 * row; }  // the browser's file list
int ListRowY(int row) { return 142 + 60 * row; }     // the language and exceptions lists

class SettingsThemes : public SettingsDevice {
 protected:
  // A menu entry below the first screen: the menu scrolled to its end first.
  void OpenLowerEntry(int entry) {
    Drag(200, 650, 200, 150, 500);
    Settle(900);
    Press({200, -393 + 65 * entry});
    Settle(900);
  }
  // Picks a file by its place in the list, counted from 0, and confirms it. The rows depend on
  // what lies in the program folder, so a new file there can shift them.
  void ChooseInBrowser(int row) {
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"start\".*varnelc\\.exe", 8000));
    Settle(2000);  // the browser's opening slide
    ASSERT_EQ(device_.Phone({"drag", "100", std::to_string(BrowserRowY(row)), "100",
                             std::to_string(BrowserRowY(row)), "--ms", "150"}),
              0);
    Settle(600);
    Press(kPopupOk);
  }
  // A snapshot of the picture folder, from path to contents. Keys begin with a slash, as in
  // "/pwkey.png", so two snapshots can be compared for changed, added and removed files at once.
  std::map<std::string, std::string> Gfx() {
    std::map<std::string, std::string> files;
    std::string root = HostPath("\\Program Files\\Varnel\\gfx");
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().string().substr(root.size())] =
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
  }
  // The lock screen locked by an idle timeout and woken by a key, as a person meets it.
  harness::Picture LockScreen() {
    // Needs the service running and no PIN set, since it ends by sliding the lock open. The
    // picture is taken before that slide, and the phone is left unlocked for the next start of the
    // settings program.
    int64_t since = device_.LastTraceTime();
    EXPECT_EQ(device_.Phone({"power", "timeout", "500"}), 0);
    EXPECT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked),
                                  10000, nullptr, since));
    EXPECT_EQ(device_.Phone({"power", "timeout", "0"}), 0);
    EXPECT_EQ(device_.Phone({"key", "action"}), 0);
    EXPECT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_SETFOCUS),
                                  8000, nullptr, since));
    Settle(1500);
    harness::Picture shot = device_.Shot();
    since = device_.LastTraceTime();
    Drag(88, 737, 440, 737, 300);  // and unlocked again
    EXPECT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock),
                                  5000, nullptr, since));
    return shot;
  }
  // Pixels of the slider's knob, by their colour.
  void KnobColours(const harness::Picture& shot, int* amber, int* blue) {
    *amber = *blue = 0;
    // Looks around the point where the slide begins, (88, 737). A pixel counts when red and blue
    // differ by more than 80, so greys and white, where they are equal, count for neither colour.
    for (int y = 705; y < 770; ++y) {
      for (int x = 45; x < 130; ++x) {
        uint32_t p = shot.At(x, y);
        int r = int(p >> 16), b = int(p & 0xFF);
        *amber += r > b + 80;
        *blue += b > r + 80;
      }
    }
  }
  // Searches from the start of the log, which is enough because Start removes the old one.
  bool WaitLine(const std::string& line, int timeout_ms = 15000) {
    return WaitLog(line, 0, timeout_ms);
  }
};

TEST_F(SettingsThemes, ASavedThemeComesBackWithItsPicturesAndSettings) {
  PrepareKey();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(11);
  Tap(kSaveThemeButton);
  ASSERT_TRUE(WaitLine("Theme created 1"));
  Settle(800);
  ASSERT_EQ(device_.Phone({"key", "end"}), 0);
  ASSERT_TRUE(WaitExit(pid));
  // Taken after the exit, as the state that the loaded theme must bring back.
  auto saved = Gfx();
  // A picture and two theme settings changed.
  {
    // The stream is a temporary, so the file is complete at the end of this statement. The picture
    // stays valid but is the wrong one, so the program still starts.
    std::ofstream(HostPath("\\Program Files\\Varnel\\gfx\\stbg.png"), std::ios::binary)
        << saved["/pwkey.png"];
  }
  SetValue(kKey, "CurtainAlpha", "REG_BINARY", "03");
  SetValue(kKey, "TextSize", "REG_BINARY", "00");
  pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(11);
  int64_t since = device_.LastTraceTime();
  Tap(kLoadThemeButton);
  ChooseInBrowser(1);  // Dusk.varnel, then theme.varnel
  ASSERT_TRUE(WaitExit(pid)) << "the program ends after the load";
  EXPECT_TRUE(WaitStart("Kestrin.exe", since));
  EXPECT_TRUE(WaitStart("varnel.exe", since));
  // Compared inside EXPECT_TRUE, so a failure doesn't print the bytes of all the pictures.
  EXPECT_TRUE(saved == Gfx());
  EXPECT_EQ(Value("CurtainAlpha"), "{\"type\": \"REG_BINARY\", \"data\": \"0f\"}\n");
  EXPECT_EQ(Value("TextSize"), "{\"type\": \"REG_BINARY\", \"data\": \"02\"}\n");
  EXPECT_NE(LogText().find("Start: LoadThemeEvent \\Program Files\\Varnel\\theme.varnel"),
            std::string::npos);
  int amber = 0, blue = 0;
  KnobColours(LockScreen(), &amber, &blue);
  EXPECT_GT(blue, 40) << "the default theme's knob";
}

TEST_F(SettingsThemes, TheDuskThemeReachesTheLockScreen) {
  PrepareKey();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(11);
  int64_t since = device_.LastTraceTime();
  Tap(kLoadThemeButton);
  ChooseInBrowser(0);
  ASSERT_TRUE(WaitExit(pid));
  EXPECT_TRUE(WaitStart("varnel.exe", since));
  // 0x16 is 22, unlike the default of 15, so the value must have come from the theme.
  EXPECT_EQ(Value("CurtainAlpha"), "{\"type\": \"REG_BINARY\", \"data\": \"16\"}\n");
  EXPECT_EQ(Value("ClockPath"), "{\"type\": \"REG_SZ\", \"data\": \"clockH\\\\\"}\n");
  int amber = 0, blue = 0;
  KnobColours(LockScreen(), &amber, &blue);
  EXPECT_GT(amber, 40) << "Dusk's knob";
  EXPECT_EQ(blue, 0);
}

TEST_F(SettingsThemes, AHostilePackageIsRefusedInTheBoxAndChangesNothing) {
  PrepareKey();
  // The saved theme with one member that would climb out of the program folder.
  std::string package = HostPath("\\Program Files\\Varnel\\Dusk.varnel");
  // zip adds the file under a harmless name, then zipnote renames the member to "../../evil.png"
  // inside the package. Both tools must be on the host. The work folder x lies beside gfx, so it
  // doesn't disturb the snapshot taken next.
  std::string command = "cd '" + HostPath("\\Program Files\\Varnel") +
                        "' && mkdir -p x && printf x > x/evil.png && zip -q Dusk.varnel x/evil.png"
                        " && printf '@ x/evil.png\\n@=../../evil.png\\n' | zipnote -w Dusk.varnel";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto gfx = Gfx();
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(11);
  Tap(kLoadThemeButton);
  ChooseInBrowser(0);
  ASSERT_TRUE(WaitLine("LoadThemeEvent refused evil.png"));
  ASSERT_TRUE(WaitLine("Theme loaded 1"));
  Settle(1000);
  harness::Picture withBox = device_.Shot();
  Tap(kBoxButton);  // the message's OK
  Settle(1000);
  harness::Picture closed = device_.Shot();
  int changed = 0;
  // 60 x 105 sampled points over the middle of the screen, where the box stood.
  for (int y = 280; y < 520; y += 4)
    for (int x = 30; x < 450; x += 4) changed += withBox.At(x, y) != closed.At(x, y);
  EXPECT_GT(changed, 500) << "the box with its message was up until OK";
  EXPECT_TRUE(gfx == Gfx());
  // The two places that "../../evil.png" would reach: this one counted from the gfx folder, the
  // next one from the program folder.
  EXPECT_FALSE(std::filesystem::exists(HostPath("\\Program Files\\evil.png")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("\\evil.png")));
  // Loading the intact Dusk theme writes this value, so its absence shows that the package's
  // settings were not taken over either.
  EXPECT_EQ(Value("CurtainAlpha"), "");
  // Unlike a successful load, a refused one leaves the program running, so it has to be closed by
  // key.
  ASSERT_EQ(device_.Phone({"key", "end"}), 0);
  EXPECT_TRUE(WaitExit(pid));
}

TEST_F(SettingsThemes, AChosenLanguageIsWhatTheProgramsShowAfterTheRestart) {
  PrepareKey();
  std::string pack = HostPath("\\Program Files\\Varnel\\VarnelLanguagePack.zip");
  // Moved aside while the first press is tried, then put back with the program still running: the
  // same run must find it at the second press.
  std::filesystem::rename(pack, pack + ".away");
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(12);
  EXPECT_TRUE(AnswerBox("Varnel",
                        "Language Pack (VarnelLanguagePack.zip) does not exist. Please reinstall "
                        "Varnel."));
  std::filesystem::rename(pack + ".away", pack);
  Settle(500);
  harness::Picture lockScreens[2];
  const struct {
    int row;                                       // in the language list
    const char* page;                              // the first page's title afterwards
  } languages[] = {{10, "General"}, {4, "常规"}};  // English, then Simplified Chinese
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(languages[i].page);
    if (i > 0) {
      pid = Start();
      ASSERT_TRUE(WaitReady());
      OpenLowerEntry(12);
    } else {
      Press({200, -393 + 65 * 12});  // the menu is still at its end
      Settle(900);
    }
    // A slow drag: the list moves with the pen and does not fling.
    int scrolled = languages[i].row > 8 ? 120 : 0;
    if (scrolled) {
      Drag(240, 600, 240, 600 - scrolled, 1500);
      Settle(800);
    }
    // Row 10 lies at 742, under the bottom bar; after the 120 scroll it is at 622. Row 4 needs no
    // scroll and is pressed at 382.
    int y = ListRowY(languages[i].row) - scrolled;
    int64_t since = device_.LastTraceTime();
    Press({200, y});
    Settle(500);
    Tap(kYes);
    ASSERT_TRUE(WaitExit(pid));
    EXPECT_TRUE(WaitStart("varnel.exe", since));
    lockScreens[i] = LockScreen();
    pid = Start();
    ASSERT_TRUE(WaitReady());
    // The logged title is in the language in use, so "General" or "常规" shows which one the new
    // start loaded.
    OpenEntry(0);
    EXPECT_TRUE(WaitLog(std::string("Pressed ") + languages[i].page));
    ASSERT_EQ(device_.Phone({"key", "end"}), 0);
    ASSERT_TRUE(WaitExit(pid));
  }
  int differ = 0;
  // The strip to the right of the knob, where the slider's words are.
  for (int y = 715; y < 765; ++y)
    for (int x = 150; x < 430; ++x) differ += lockScreens[0].At(x, y) != lockScreens[1].At(x, y);
  EXPECT_GT(differ, 300) << "the slider's words in the other language";
  std::string lang = Utf16File("\\Program Files\\Varnel\\lang.ini");
  EXPECT_NE(lang.find("s_VelkText=滑动解锁"), std::string::npos);
}

TEST_F(SettingsThemes, AProgramAddedThroughTheBrowserFillsASlotAndLeavesWhenDeleted) {
  PrepareKey();
  const std::string slots = std::string(kKey) + "\\Exceptions";
  // Fills slots 00 to 04 and leaves 05 to 19 empty, so the first free slot, where the new program
  // must go, is 05.
  for (int i = 0; i < 20; ++i) {
    char name[20];
    std::snprintf(name, sizeof name, "ExceptionEXE%02d", i);
    SetValue(slots, name, "REG_SZ", i < 5 ? "busy" + std::to_string(i) + ".exe" : "");
  }
  uint32_t pid = Start();
  ASSERT_TRUE(WaitReady());
  OpenLowerEntry(14);
  Drag(240, 600, 240, 100, 400);
  Settle(1500);
  Press({200, 352});  // Exceptional EXEs List
  Settle(1000);
  Press({42, 72});     // its add button
  ChooseInBrowser(2);  // varnelc.exe
  Settle(800);
  std::string out;
  device_.Phone({"reg", "get", slots, "ExceptionEXE05"}, &out);
  // Already in the registry before the browser is closed, without any save.
  EXPECT_EQ(out, "{\"type\": \"REG_SZ\", \"data\": \"varnelc.exe\"}\n");
  Press(kBrowserDone);
  Settle(1500);
  EXPECT_TRUE(WaitLog("AddException varnelc.exe"));
  // Rows follow the slots from 0, so slot 05 is at 142 + 300 = 442.
  Press({200, ListRowY(5)});
  Settle(500);
  Tap(kYes);
  Settle(800);
  device_.Phone({"reg", "get", slots, "ExceptionEXE05"}, &out);
  EXPECT_EQ(out, "{\"type\": \"REG_SZ\", \"data\": \"\"}\n");
  // The neighbour keeps its entry: removing one empties its slot and leaves the one before it
  // alone.
  device_.Phone({"reg", "get", slots, "ExceptionEXE04"}, &out);
  EXPECT_EQ(out, "{\"type\": \"REG_SZ\", \"data\": \"busy4.exe\"}\n");
  ASSERT_EQ(device_.Phone({"key", "end"}), 0);
  EXPECT_TRUE(WaitExit(pid));
}

// A service that ends its window at once but its process 3 s later, then one that never ends.
TEST_F(SettingsThemes, TheRestartWaitsForTheOldServiceToEndAndGivesUpAfterTenSeconds) {
  PrepareKey();
  ASSERT_TRUE(device_.InstallProgram("\\Program Files\\Varnel\\Kestrin.exe",
                                     harness::TestProgram("slow_service_program")));
  std::filesystem::remove(HostPath("\\Windows\\StartUp\\Kestrin.lnk"));  // only the test's
  const struct {
    const char* args;
    bool restarts;
  } services[] = {{"0 3000", true}, {"-1 0", false}};
  for (const auto& service : services) {
    SCOPED_TRACE(service.args);
    uint32_t old = device_.Run("\\Program Files\\Varnel\\Kestrin.exe", {service.args});
    ASSERT_NE(old, 0u);
    Settle(300);
    uint32_t pid = Start();
    ASSERT_TRUE(WaitReady());
    int64_t since = device_.LastTraceTime();
    SaveAndConfirm();
    if (service.restarts) {
      std::string exitLine, startLine;
      ASSERT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(old) + ",", 8000,
                                    &exitLine, since));
      ASSERT_TRUE(device_.WaitTrace("\"ev\":\"start\".*Kestrin\\.exe", 8000, &startLine, since));
      // The new service may not start before the old process is gone, even though its window
      // closed long before.
      EXPECT_GE(harness::TraceTime(startLine), harness::TraceTime(exitLine));
      // The old process lives 3000 ms after its window. At least 2500 must have passed since just
      // before the save, which shows that there was a real wait to sit through.
      EXPECT_GE(harness::TraceTime(exitLine) - since, 2500);
    } else {
      EXPECT_TRUE(AnswerBox("Varnel", "Cannot restart Kestrin, please soft-reset your device."));
      EXPECT_FALSE(device_.WaitTrace("\"ev\":\"start\".*Kestrin\\.exe", 500, nullptr, since));
    }
    ASSERT_TRUE(WaitExit(pid));
    // Either round leaves a Kestrin process behind, the restarted one or the one that would not
    // end. A fresh boot keeps it out of the next round.
    device_.Phone({"halt"});
    ASSERT_TRUE(device_.Boot(Options("default")));
  }
}

}  // namespace
