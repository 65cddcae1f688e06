// The PIN keypad, the emergency dial pad and the power-off slider with the real service and lock
// screen on a 480 x 800 device: every way of unlocking asks the PIN first, the grace, the
// emergency call and the power-off slider's slide, as a person drives them.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kSettingsKey = "HKCU\\Software\\Tolvane\\Varnel";
constexpr const char* kService = "\\Program Files\\Varnel\\Kestrin.exe";
constexpr const char* kLockScreen = "\\Program Files\\Varnel\\varnel.exe";
constexpr const char* kPin = "2580";
constexpr const char* kPinBytes =
    "32353830";  // the four ASCII digits, as older versions stored them
constexpr int kKnobY = 800 - (47 << 1) + (17 << 1);
constexpr int kKnobStart = 240 - (100 << 1) + 40;

// The centre of the keypad key showing `label` at 480 x 800 (keys of 160 x 84 from the bottom
// edge, labels bottom row first: Emergency 0 Cancel, 7 8 9, 4 5 6, 1 2 3).
struct Point {
  int x, y;
};
Point KeypadKey(char label) {
  int row = 0, column = 0;
  if (label == 'E') {
    column = 0;
  } else if (label == '0') {
    column = 1;
  } else {
    const int d = label - '1';
    row = 3 - d / 3;
    column = d % 3;
  }
  return Point{80 + 160 * column, 800 - 84 * row - 42};
}

std::string Utf16FileAsText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
  return text;
}

class PadsE2E : public ::testing::Test {
 protected:
  PadsE2E() : device_(harness::BootOptions()) {}

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    Set("DebugOn", "REG_BINARY", "01");
    Set("PasswordLock", "REG_BINARY", "01");
    Set("SavedPassword", "REG_BINARY", kPinBytes);
  }

  void Set(const char* name, const char* type, const std::string& data) {
    ASSERT_EQ(device_.Phone({"reg", "set", kSettingsKey, name, type, data}), 0);
  }
  void StartSuite() {
    ASSERT_NE(device_.Run(kService), 0u);
    ASSERT_TRUE(device_.WaitTrace(
        harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 8000));
  }
  // Locked as a person locks: the power button, then the display back on. Two seconds of device
  // time first: the service does not lock again within 1.6 s of an unlock.
  void Lock() {
    ASSERT_EQ(device_.Phone({"clock", "advance", "2000"}), 0);
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked),
                                  5000, nullptr, since));
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_SETFOCUS),
                                  5000, nullptr, since));
    harness::PumpFor(500);  // the fly-in
  }
  // The knob to the right end; back once the pen is up.
  void Slide() {
    const int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"drag", std::to_string(kKnobStart), std::to_string(kKnobY), "470",
                             std::to_string(kKnobY), "--ms", "400"}),
              0);
    ASSERT_TRUE(device_.WaitTrace("\"ev\":\"pen\",\"kind\":\"up\"", 5000, nullptr, since));
  }
  void Tap(Point p) {
    ASSERT_EQ(device_.Phone({"tap", std::to_string(p.x), std::to_string(p.y)}), 0);
  }
  void Key(const std::string& name) { ASSERT_EQ(device_.Phone({"key", name}), 0); }

  std::string LockLog() {
    return Utf16FileAsText(device_.folder() + "/root/Program Files/Varnel/varnel.log");
  }
  std::string ServiceLog() {
    return Utf16FileAsText(device_.folder() + "/root/Program Files/Varnel/Kestrin.log");
  }
  bool WaitLog(const std::string& line, size_t from = 0, int timeout_ms = 8000) {
    return harness::Pump([&] { return LockLog().find(line, from) != std::string::npos; },
                         timeout_ms);
  }
  size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // WM_Unlock posted since `since`, and the lock window gone once its unlock has played.
  bool Unlocked(int64_t since) {
    return device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock), 5000,
                             nullptr, since) &&
           harness::Pump([&] { return !LockScreenShown(); }, 8000);
  }
  bool UnlockPosted(int64_t since) {
    const std::regex unlock(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock));
    for (const std::string& l : device_.Trace(since))
      if (std::regex_search(l, unlock)) return true;
    return false;
  }
  bool LockScreenShown() {
    return device_.PhoneOut({"windows"})
               .find("\"class\":\"Varnel\",\"title\":\"Varnel\",\"visible\":true") !=
           std::string::npos;
  }
  bool WaitCall(const std::string& number, const std::string& state) {
    const std::regex call("\"number\":\"" + number + "\"[^}]*\"state\":\"" + state + "\"");
    return harness::Pump([&] { return std::regex_search(device_.PhoneOut({"calls"}), call); });
  }
  // The keypad up, then the PIN by its keys.
  void OpenKeypad() {
    const size_t from = LockLog().size();
    Slide();
    ASSERT_TRUE(WaitLog("PW Keys loading gfx", from));
    harness::PumpFor(600);  // the slide-in
  }
  // The wall time the lock screen noted at the lock (seconds of local time since 1601).
  time_t LastLockWallTime() {
    const std::string out = device_.PhoneOut({"reg", "get", kSettingsKey, "LastLockTime"});
    const size_t data = out.find("\"data\"");
    std::string hex;
    for (size_t i = data; i < out.size() && hex.size() < 16; ++i)
      if (std::isxdigit(static_cast<unsigned char>(out[i])) && i > data + 6) hex += out[i];
    uint64_t seconds = 0;
    for (int byte = 7; byte >= 0 && hex.size() == 16; --byte)
      seconds = seconds << 8 | std::stoul(hex.substr(2 * byte, 2), nullptr, 16);
    return time_t(seconds - 11644473600ull);
  }
  static std::string WallText(time_t wall) {
    char text[32];
    std::tm parts{};
    gmtime_r(&wall, &parts);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
  }
  void TypeByKeys(const std::string& digits) {
    for (char c : digits) Key(std::string(1, c));
  }

  harness::Device device_;
};

// ---- Every way of unlocking asks the PIN first

struct UnlockPath {
  const char* name;
  std::vector<std::vector<std::string>> before;  // phone commands before the suite starts
  std::function<void(harness::Device&)> act;     // what the person or the device does
};

void PrintTo(const UnlockPath& path, std::ostream* out) { *out << path.name; }

class UnlockPathsE2E : public PadsE2E, public ::testing::WithParamInterface<UnlockPath> {
 public:
  void Run() {
    for (const auto& command : GetParam().before)
      ASSERT_EQ(device_.Phone(command), 0) << command[0];
    StartSuite();
    Lock();
    const int64_t since = device_.LastTraceTime();
    const size_t from = LockLog().size();
    GetParam().act(device_);
    ASSERT_TRUE(WaitLog("PW Keys loading gfx", from, 10000)) << "the keypad";
    harness::PumpFor(600);
    EXPECT_FALSE(UnlockPosted(since)) << "never unlocked before the PIN";
    EXPECT_TRUE(LockScreenShown());
    const int64_t typed = device_.LastTraceTime();
    TypeByKeys(kPin);
    EXPECT_TRUE(Unlocked(typed)) << "the PIN unlocks";
  }
};

std::vector<std::string> SetSetting(const char* name, const char* type, const char* data) {
  return {"reg", "set", kSettingsKey, name, type, data};
}

const UnlockPath kUnlockPaths[] = {
    {"Slide",
     {},
     [](harness::Device& d) {
       d.Phone({"drag", std::to_string(kKnobStart), std::to_string(kKnobY), "470",
                std::to_string(kKnobY), "--ms", "400"});
     }},
    {"SlideUp",
     {SetSetting("SlideUpUnlock", "REG_BINARY", "01")},
     [](harness::Device& d) {
       d.Phone({"drag", "240", "780", "240", "300", "--ms", "300"});
     }},
    {"SecondStartUnlock", {}, [](harness::Device& d) { d.Run(kService, {"-unlock"}); }},
    {"AcPower",
     {SetSetting("ActionOnAC", "REG_BINARY", "01"), {"battery", "60", "--no-ac"}},
     [](harness::Device& d) {
       d.Phone({"battery", "60", "--ac"});
     }},
    {"StylusOut",
     {SetSetting("StylusOutUnlock", "REG_BINARY", "01"),
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "StylusOutStatus", "REG_DWORD", "0"}},
     [](harness::Device& d) {
       d.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "StylusOutStatus", "REG_DWORD", "1"});
     }},
    {"KeyboardOpened",
     {SetSetting("KeyboardOpenUnlock", "REG_BINARY", "01"),
      {"reg", "set", "HKLM\\Software\\OEM\\Keyboard", "SlidingOut", "REG_DWORD", "0"}},
     [](harness::Device& d) {
       d.Phone({"reg", "set", "HKLM\\Software\\OEM\\Keyboard", "SlidingOut", "REG_DWORD", "1"});
     }},
    {"Cradled",
     {SetSetting("ActionOnCradle", "REG_BINARY", "01"),
      {"reg", "set", "HKLM\\System\\State\\Hardware", "Cradled", "REG_DWORD", "0"}},
     [](harness::Device& d) {
       d.Phone({"reg", "set", "HKLM\\System\\State\\Hardware", "Cradled", "REG_DWORD", "1"});
     }},
    {"OutgoingCallsLeftEnd",
     {SetSetting("CallerID", "REG_BINARY", "01"), SetSetting("InCallLock", "REG_BINARY", "01")},
     [](harness::Device& d) {
       d.Phone({"call", "out", "5551234567"});
       d.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_RunCaller), 5000);
       harness::PumpFor(800);
       d.Phone({"drag", "240", std::to_string(kKnobY), "5", std::to_string(kKnobY), "--ms", "400"});
     }},
};

TEST_P(UnlockPathsE2E, AsksThePinFirstAndThePinUnlocks) { Run(); }

INSTANTIATE_TEST_SUITE_P(Paths, UnlockPathsE2E, ::testing::ValuesIn(kUnlockPaths),
                         [](const ::testing::TestParamInfo<UnlockPath>& info) {
                           return std::string(info.param.name);
                         });

// ---- The keypad itself

TEST_F(PadsE2E, AWrongPinStaysLockedAndTheRightOneTappedUnlocks) {
  StartSuite();
  Lock();
  const int64_t since = device_.LastTraceTime();
  OpenKeypad();
  harness::Picture pad = device_.Shot();
  const size_t wrongFrom = LockLog().size();
  TypeByKeys("1111");
  harness::PumpFor(1500);  // the check, then the shake's ten frames
  harness::Picture wrong = device_.Shot();
  // The title band turns red; the rows of keys below stay as they were.
  const uint32_t before = pad.At(20, 40), after = wrong.At(20, 40);
  EXPECT_GT(int(after >> 16), int(before >> 16) + 20) << std::hex << before << " " << after;
  EXPECT_FALSE(UnlockPosted(since));
  EXPECT_TRUE(LockScreenShown());
  EXPECT_EQ(LockLog().find("UNLOCK", wrongFrom), std::string::npos);

  const int64_t typed = device_.LastTraceTime();
  for (char c : std::string(kPin)) {
    Tap(KeypadKey(c));
    harness::PumpFor(100);
  }
  EXPECT_TRUE(Unlocked(typed));
}

// The grace counts the device's ticks since the lock: a wall clock set back to within the grace
// of the lock, or moved by days either way, never skips the PIN.
TEST_F(PadsE2E, TheGraceRunsOnTheTicksAndAClockChangeNeverSkipsThePin) {
  Set("PasswordTime", "REG_DWORD", "60");
  // The minute that passes leaves the display on, as a person holding the phone keeps it.
  Set("OffLCD", "REG_BINARY", "00");
  ASSERT_EQ(device_.Phone({"power", "timeout", "600000", "--backlight", "600000"}), 0);
  StartSuite();
  Lock();
  int64_t since = device_.LastTraceTime();
  const size_t from = LockLog().size();
  Slide();
  EXPECT_TRUE(Unlocked(since)) << "within the grace the slide unlocks";
  EXPECT_EQ(LockLog().find("PW loading gfx", from), std::string::npos);

  // A minute of ticks after each lock, then the wall clock put near the lock, a day before it or
  // days after it: the PIN is asked every time.
  for (const time_t shift : {time_t(5), time_t(-86400), time_t(3 * 86400)}) {
    Lock();
    const time_t wall = LastLockWallTime() + shift;
    ASSERT_EQ(device_.Phone({"clock", "advance", "61000"}), 0);
    ASSERT_EQ(device_.Phone({"clock", "set", WallText(wall)}), 0);
    since = device_.LastTraceTime();
    OpenKeypad();
    EXPECT_FALSE(UnlockPosted(since)) << "the wall clock " << shift << " s from the lock";
    TypeByKeys(kPin);
    ASSERT_TRUE(Unlocked(since));
  }
}

// Nothing logged while the keypad is up tells what was typed or where the pen went.
TEST_F(PadsE2E, NothingLoggedHoldsTheTypedPinOrThePensPlace) {
  StartSuite();
  Lock();
  OpenKeypad();
  const size_t lockFrom = LockLog().size(), serviceFrom = ServiceLog().size();
  const int64_t since = device_.LastTraceTime();
  Tap(KeypadKey('2'));
  Tap(KeypadKey('5'));
  Key("8");
  Key("0");
  ASSERT_TRUE(Unlocked(since));
  harness::PumpFor(300);
  const std::string logs[] = {LockLog().substr(lockFrom), ServiceLog().substr(serviceFrom)};
  for (const std::string& log : logs) {
    for (const char* text : {kPin, "x=", "y=", "WM_KEYDOWN", "WM_KEYUP", "vk"})
      EXPECT_EQ(log.find(text), std::string::npos) << text;
  }
  // The trace's own key and pen lines are the emulated hardware; nothing the programs posted or
  // wrote carries the PIN.
  for (const std::string& line : device_.Trace(since)) {
    if (line.find("\"ev\":\"key\"") != std::string::npos ||
        line.find("\"ev\":\"pen\"") != std::string::npos)
      continue;
    EXPECT_EQ(line.find(kPin), std::string::npos) << line;
  }
}

// ---- The emergency dial pad

TEST_F(PadsE2E, AnEmergencyCallRunsToItsEndAndThePhoneStaysLocked) {
  StartSuite();
  Lock();
  const int64_t since = device_.LastTraceTime();
  OpenKeypad();
  size_t from = LockLog().size();
  Key("send");
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_DialPad),
                                5000, nullptr, since));
  harness::PumpFor(800);

  TypeByKeys("5551234");
  Key("send");
  EXPECT_TRUE(WaitLog("Validate EC 0", from)) << "not an emergency number";
  harness::PumpFor(300);
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"dial\"", 200, nullptr, since));
  // End goes back to the keypad, Send opens the dial pad again with an empty number.
  int64_t reopened = device_.LastTraceTime();
  Key("end");
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_DialPad) + "\"wParam\":0", 5000,
      nullptr, reopened));
  harness::PumpFor(800);
  reopened = device_.LastTraceTime();
  Key("send");
  ASSERT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_DialPad) + "\"wParam\":1", 5000,
      nullptr, reopened));
  harness::PumpFor(800);

  TypeByKeys("112");
  Key("send");
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"dial\",.*\"number\":\"112\"", 5000, nullptr, since));
  ASSERT_TRUE(WaitCall("112", "ringback"));
  ASSERT_EQ(device_.Phone({"call", "answer"}), 0);  // the emergency service picks up
  ASSERT_TRUE(WaitCall("112", "connected"));
  harness::PumpFor(1500);  // the running time

  // A call coming in does not end the emergency call nor cover it.
  const int64_t ringing = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"call", "in", "5550001111"}), 0);
  std::string offered;
  ASSERT_TRUE(device_.WaitTrace("\"ev\":\"call\",\"id\":[0-9]+,\"number\":\"5550001111\"", 5000,
                                &offered, ringing));
  harness::PumpFor(2000);
  EXPECT_TRUE(WaitCall("112", "connected"));
  EXPECT_TRUE(LockScreenShown());
  const std::string id = offered.substr(offered.find("\"id\":") + 5,
                                        offered.find(",\"number") - offered.find("\"id\":") - 5);
  ASSERT_EQ(device_.Phone({"call", "hangup", id}), 0);  // the caller gives up
  harness::PumpFor(500);
  EXPECT_TRUE(WaitCall("112", "connected"));

  // End Call hangs up; the idle dial pad's End goes back to the keypad.
  const int64_t ending = device_.LastTraceTime();
  Key("end");
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call\",.*\"number\":\"112\",\"state\":\"disconnected\"",
                                5000, nullptr, ending));
  EXPECT_TRUE(
      device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_CallDisconnected),
                        5000, nullptr, ending));
  harness::PumpFor(500);
  Key("end");
  EXPECT_TRUE(device_.WaitTrace(
      harness::MessageTrace("post", "Varnel", "Kestrin", WM_DialPad) + "\"wParam\":0", 8000,
      nullptr, ending));
  harness::PumpFor(800);
  EXPECT_TRUE(LockScreenShown());
  EXPECT_FALSE(UnlockPosted(since)) << "locked throughout";
  const int64_t typed = device_.LastTraceTime();
  TypeByKeys(kPin);
  EXPECT_TRUE(Unlocked(typed)) << "the keypad is back";
}

// ---- The power-off slider

class PowerOffE2E : public PadsE2E {
 protected:
  // The slider's knob rests at the track's left end near the top.
  static constexpr int kKnobY = (16 << 1) + (13 << 1) + 34, kKnobX = 40 + 48;
  static constexpr Point kCancel{120, 800 - (47 << 1) + 36};

  void Open() {
    const size_t from = LockLog().size();
    ASSERT_NE(device_.Run(kLockScreen, {"-po"}), 0u);
    ASSERT_TRUE(WaitLog("Start Load Shut Down", from));
    harness::PumpFor(800);
  }
  bool WaitClosed(size_t from) { return WaitLog("ShutDown2Normal End", from); }
};

// The power button closes it while the service still holds unattended mode (right after its start);
// Cancel gives the locked screen back; the slide soft-resets a phone without the maker's library.
TEST_F(PowerOffE2E, ThePowerButtonAndCancelCloseItAndTheSlideResetsThePhone) {
  StartSuite();
  size_t from = LockLog().size();
  Open();
  int64_t since = device_.LastTraceTime();
  Key("power");
  EXPECT_TRUE(device_.WaitTrace(
      harness::MessageTrace("send", "Kestrin", "Varnel", WM_ShutDown) + "\"wParam\":1", 5000,
      nullptr, since));
  EXPECT_TRUE(WaitClosed(from));

  Lock();
  from = LockLog().size();
  Open();
  Tap(kCancel);
  EXPECT_TRUE(WaitClosed(from));
  EXPECT_TRUE(LockScreenShown()) << "back to the locked screen";

  since = device_.LastTraceTime();
  Open();
  ASSERT_EQ(device_.Phone({"drag", std::to_string(kKnobX), std::to_string(kKnobY), "470",
                           std::to_string(kKnobY), "--ms", "400"}),
            0);
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"reset\",.*\"flags\":2", 8000, nullptr, since))
      << "no maker's library here: the soft reset";
  EXPECT_FALSE(UnlockPosted(since));
}

}  // namespace
