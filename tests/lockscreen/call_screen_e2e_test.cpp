// The call screens end to end with the real service and lock screen on a 480 x 800 device: a
// call that rings while locked or unlocked, the callers the screen names or cannot, the answer
// slider and buttons, call waiting's buttons, the phone's keys, and an outgoing call that never
// opens a PIN-locked phone.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

// Runs the service and lock screen on a booted device, drives them with `phone` commands, and
// judges them from outside by trace events, the program's log, the window list and the pixels of
// screenshots. SetUp installs the programs and stores the contacts; a test then writes its own
// settings before StartSuite, and only after that uses Lock and Ring. Ring returns with the call
// screen drawn, ready for a screenshot or a touch. Many waits take a trace time read before the
// trigger, so that an earlier event of the same kind cannot satisfy them.
constexpr const char* SettingsKey = "HKCU\\Software\\Tolvane\\Varnel";
// 800 - 94 + 34 = 740, the height at which Drag moves along the slider.
constexpr int KnobY = 800 - (47 << 1) + (17 << 1);
constexpr int AnswerX = 120, EndX = 360, ButtonY = 738;  // the two buttons of buttons.png

// Colours are 0xRRGGBB with nothing above the red byte, since red is not masked: 0xF08C28 gives
// red 240, green 140 and brightness 140.
int Red(uint32_t c) { return int(c >> 16); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
int Brightness(uint32_t c) { return (int(c >> 16) + int(c >> 8 & 0xFF) + int(c & 0xFF)) / 3; }

// Light pixels of a row band: text drawn there.
int LitPixels(const harness::Picture& p, int top, int bottom) {
  int lit = 0;
  // The bottom row is excluded, and rows past the picture are skipped. Only every second column is
  // sampled, 240 of 480, so the limits in the tests are for about half the lit pixels.
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 0; x < p.width; x += 2) lit += Brightness(p.At(x, y)) > 200;
  return lit;
}

class CallScreenE2E : public ::testing::Test {
 protected:
  // device_ is built in the constructor's initializer list, so its options have to come from a
  // single expression.
  static harness::BootOptions Profile(const std::string& name) {
    harness::BootOptions o;
    o.profile = name;
    return o;
  }
  explicit CallScreenE2E(const std::string& profile = "default") : device_(Profile(profile)) {}

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_EQ(device_.Phone({"install"}), 0);
    ASSERT_EQ(device_.Phone({"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend",
                             "REG_DWORD", "0"}),
              0);
    Set("DebugOn", "01");
    Set("CallerID", "01");
    Set("CanonicalFormat", "01");
    std::string picture = device_.folder() + "/alice.jpg";
    // Plain colour with red at 240. The locked-call test recognises the picture by red above 200
    // in the middle of the screen.
    std::vector<uint8_t> jpeg = fixtures::Jpeg(200, 200, 240, 140, 40);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // `contact add` is given its path.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
    ASSERT_EQ(device_.Phone({"contact", "add", "Alice", "5551234567", "--picture", picture}), 0);
    // Carol is added to the SIM and not to the contacts, so her name on the call screen can only
    // come from a SIM lookup.
    ASSERT_EQ(device_.Phone({"sim", "add", "5557654321", "Carol"}), 0);
  }

  void Set(const char* name, const char* byte) {
    ASSERT_EQ(device_.Phone({"reg", "set", SettingsKey, name, "REG_BINARY", byte}), 0);
  }
  // The WM_RefreshBattery message between Varnel and Kestrin is taken as the sign that both are
  // running. A lock or call sent before that could come too early for them.
  void StartSuite() {
    ASSERT_NE(device_.Run("\\Program Files\\Varnel\\Kestrin.exe"), 0u);
    ASSERT_TRUE(device_.WaitTrace(
        harness::MessageTrace("post", "Varnel", "Kestrin", WM_RefreshBattery), 8000));
  }
  // Locked as a person locks: the power button, then the display back on.
  void Lock() {
    // Both waits count from before the first press, so the focus message is found even if it is
    // posted before the second press.
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked),
                                  5000, nullptr, since));
    ASSERT_EQ(device_.Phone({"power"}), 0);
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_SETFOCUS),
                                  5000, nullptr, since));
  }
  // A call in, and its call screen up (kind in *kind).
  void Ring(const std::vector<std::string>& call, int* kind = nullptr) {
    // Read before the call is placed, so that the WM_RunCaller of an earlier call in the same test
    // is not taken for this one. The ASSERT macros need a void function, which is why the kind
    // comes back through a pointer.
    int64_t since = device_.LastTraceTime();
    std::vector<std::string> args = {"call", "in"};
    args.insert(args.end(), call.begin(), call.end());
    ASSERT_EQ(device_.Phone(args), 0);
    std::string line;
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_RunCaller),
                                  5000, &line, since));
    // The 9 skips the characters of "lParam": with its quotes and colon, and stoi stops at the
    // first character after the digits. The tests expect 1 for a call while locked, 2 while
    // unlocked, 3 for a second call and 4 for an outgoing call while locked.
    if (kind) *kind = std::stoi(line.substr(line.find("\"lParam\":") + 9));
    ASSERT_TRUE(WaitLog("AwakeCallerID"));
    harness::PumpFor(600);  // the entry's six frames
  }
  // True as soon as some call in the list has the state. With two calls it cannot tell which one,
  // so the second-call test searches for number and state together.
  bool WaitState(const std::string& state, int timeout_ms = 5000) {
    return harness::Pump(
        [&] {
          return device_.PhoneOut({"calls"}).find("\"state\":\"" + state + "\"") !=
                 std::string::npos;
        },
        timeout_ms);
  }
  // Reads the file as little-endian two-byte characters from byte 2 on and keeps one char for
  // each, so offsets into the result count characters, not bytes. A character with a high byte
  // becomes '?', and an odd last byte, as in a half-written line, is dropped. A file that does not
  // open gives an empty text.
  std::string Log() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/varnel.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
  }
  // from is an offset into the text of Log(). Passing Log().size() from before a trigger leaves
  // older lines out of the search.
  bool WaitLog(const std::string& line, size_t from = 0) {
    return harness::Pump([&] { return Log().find(line, from) != std::string::npos; }, 5000);
  }
  // Class, title and visibility are matched as one run of text, so the flag of another window
  // cannot count. The call screen counts as shown too, since it appears in this same window.
  bool LockScreenShown() {
    std::string windows = device_.PhoneOut({"windows"});
    return windows.find("\"class\":\"Varnel\",\"title\":\"Varnel\",\"visible\":true") !=
           std::string::npos;
  }
  void Drag(int x1, int x2) {
    ASSERT_EQ(device_.Phone({"drag", std::to_string(x1), std::to_string(KnobY), std::to_string(x2),
                             std::to_string(KnobY), "--ms", "400"}),
              0);
  }

  harness::Device device_;
};

TEST_F(CallScreenE2E, ALockedPhoneShowsTheCallerSlidesToAnswerAndIsLockedAfterTheCall) {
  Set("Slide2Answer", "01");
  StartSuite();
  Lock();
  int kind = 0;
  Ring({"5551234567"}, &kind);
  EXPECT_EQ(kind, 1);
  harness::Picture call = device_.Shot();
  ASSERT_EQ(call.width, 480);
  EXPECT_GT(Red(call.At(240, 400)), 200) << "the contact's picture in the middle";
  EXPECT_GT(LitPixels(call, 40, 100), 50) << "the name";
  EXPECT_GT(LitPixels(call, 100, 160), 50) << "the number";
  EXPECT_NE(Log().find("RunCaller:5551234567"), std::string::npos);
  // The phone's own dialog stays out of sight behind the call screen.
  EXPECT_EQ(
      device_.PhoneOut({"windows"}).find("\"title\":\"Phone - Incoming...\",\"visible\":true"),
      std::string::npos);

  Drag(40, 470);  // to the answering end
  ASSERT_TRUE(WaitState("connected"));
  // The answer is carried out by cprog.exe, the phone program, and not by the service.
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"answer\",.*\"by\":\"cprog.exe\""));
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_LastCall),
                                5000, nullptr, since));
  ASSERT_TRUE(harness::Pump([&] { return LockScreenShown(); }, 5000)) << "locked again";
  EXPECT_TRUE(WaitLog("Update Last Call"));
}

// With a PIN set too: the call came over an unlocked phone, and leaves it so.
TEST_F(CallScreenE2E, AnUnlockedPhoneShowsTheCallScreenAndGoesBackAfterTheCall) {
  Set("PasswordLock", "01");
  StartSuite();
  int kind = 0;
  Ring({"5551234567"}, &kind);
  EXPECT_EQ(kind, 2);
  ASSERT_TRUE(LockScreenShown());
  harness::Picture call = device_.Shot();
  // Slide2Answer is not set in this test, so the screen has two buttons where the slider would be,
  // told apart by their colours.
  EXPECT_GT(Green(call.At(AnswerX, ButtonY)), 120) << "the answer button";
  EXPECT_GT(Red(call.At(EndX, ButtonY)), 180) << "the end button";
  ASSERT_EQ(device_.Phone({"tap", std::to_string(AnswerX), std::to_string(ButtonY)}), 0);
  ASSERT_TRUE(WaitState("connected"));
  ASSERT_TRUE(harness::Pump([&] { return !LockScreenShown(); }, 5000))
      << "the phone program shows the call";
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
  // A wait cannot end on something that must not happen, so the test gives a returning lock screen
  // 2.5 seconds to appear before it looks.
  harness::PumpFor(2500);
  EXPECT_FALSE(LockScreenShown()) << "an unlocked phone stays unlocked";
}

TEST_F(CallScreenE2E, CallersWithoutANameOrNumberAreShownAsTheyAre) {
  StartSuite();
  struct Case {
    std::vector<std::string> call;
    const char* logged;  // what the screen shows as the number
    bool name;           // a name line above the number's
  } cases[] = {
      {{"5551234567", "--withheld"}, "RunCaller:unknown", false},
      {{"5551234567", "--outofarea"}, "RunCaller:Out of Area", false},
      {{"5557654321"}, "RunCaller:5557654321", true},   // Carol on the SIM
      {{"5550001111"}, "RunCaller:5550001111", false},  // nobody
  };
  for (const Case& c : cases) {
    // Marks the end of the log before this call, so a line from an earlier case cannot match.
    size_t from = Log().size();
    Ring(c.call);
    EXPECT_TRUE(WaitLog(c.logged, from)) << c.logged;
    harness::Picture call = device_.Shot();
    EXPECT_GT(LitPixels(call, 40, 100), 50) << c.logged;
    // Without a name the number moves up into the first band, so that band is lit in each case and
    // the second one only for Carol.
    EXPECT_EQ(LitPixels(call, 100, 160) > 20, c.name) << c.logged;
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
    // The next case must not ring before this call's screen has ended, or it could be handled as a
    // second call.
    ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_EndCaller),
                                  5000, nullptr, since));
    harness::PumpFor(300);
  }
}

TEST_F(CallScreenE2E, ASecondCallGetsThreeButtonsAndEndAndAnswerSwapsTheCalls) {
  StartSuite();
  // Placed without Ring, because this call is answered at once and its own call screen is not
  // under test.
  ASSERT_EQ(device_.Phone({"call", "in", "5551234567"}), 0);
  ASSERT_EQ(device_.Phone({"call", "answer"}), 0);
  int kind = 0;
  Ring({"5550001111"}, &kind);
  EXPECT_EQ(kind, 3);
  // The wide button at the bottom: end the call and answer the new one.
  ASSERT_EQ(device_.Phone({"tap", "240", std::to_string(ButtonY)}), 0);
  // The numbers in the patterns tie each operation to its call: the first one is dropped by the
  // service, the new one answered through the phone program.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",.*5551234567.*\"by\":\"Kestrin.exe\""));
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"answer\",.*5550001111.*\"by\":\"cprog.exe\""));
  ASSERT_TRUE(harness::Pump([&] {
    return device_.PhoneOut({"calls"}).find(
               "\"number\":\"5550001111\",\"name\":\"\",\"state\":\"connected\"") !=
           std::string::npos;
  }));
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
}

TEST_F(CallScreenE2E, TheSendAndEndKeysAnswerAndIgnore) {
  StartSuite();
  Ring({"5551234567"});
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"key", "end"}), 0);
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call\",.*\"state\":\"disconnected\"", 5000, nullptr, since));
  // The same number rings again below, so the first call's screen has to be finished before Ring
  // starts.
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_EndCaller),
                                5000, nullptr, since));
  harness::PumpFor(300);
  Ring({"5551234567"});
  ASSERT_EQ(device_.Phone({"key", "send"}), 0);
  EXPECT_TRUE(WaitState("connected"));
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
}

TEST_F(CallScreenE2E, AnOutgoingCallWhileLockedShowsTheCalleeAndItsUnlockEndAsksThePin) {
  Set("PasswordLock", "01");
  ASSERT_EQ(device_.Phone({"reg", "set", SettingsKey, "InCallLock", "REG_BINARY", "01"}), 0);
  StartSuite();
  Lock();
  // Done by hand because Ring places incoming calls only. The steps are the same: note the time,
  // place the call, wait for WM_RunCaller.
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"call", "out", "5551234567"}), 0);
  std::string line;
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_RunCaller),
                                5000, &line, since));
  EXPECT_NE(line.find("\"lParam\":4"), std::string::npos);
  EXPECT_TRUE(WaitLog("Name:Alice No:5551234567"));
  EXPECT_TRUE(WaitLog("found CallerPic"));
  harness::PumpFor(600);
  harness::Picture call = device_.Shot();
  EXPECT_GT(LitPixels(call, 40, 220), 100) << "the callee and \"Dialing...\"";

  // The drag starts in the middle, not at x 40 as when answering an incoming call.
  Drag(240, 5);  // the left end: the unlock request
  ASSERT_TRUE(WaitLog("PW loading gfx")) << "the PIN keypad, not an unlocked phone";
  ASSERT_EQ(device_.Phone({"call", "hangup"}), 0);
  harness::PumpFor(2500);
  EXPECT_TRUE(LockScreenShown()) << "the call's end leaves the phone locked";
  const std::regex unlock(harness::MessageTrace("post", "Varnel", "Kestrin", WM_Unlock));
  // Searches the whole trace since the call was placed, so even a brief unlock that was locked
  // again before the check above would fail the test.
  for (const std::string& l : device_.Trace(since)) EXPECT_FALSE(std::regex_search(l, unlock)) << l;
}

// The same fixture and setup on the "nodialer" profile.
class NoPhoneWindowsE2E : public CallScreenE2E {
 protected:
  NoPhoneWindowsE2E() : CallScreenE2E("nodialer") {}
};

// Without the phone program's windows the call screen still comes at once (the search for them
// never holds the service up), and ignoring the call drops it on the line.
TEST_F(NoPhoneWindowsE2E, TheCallScreenShowsAndIgnoringDropsTheCall) {
  StartSuite();
  auto start = std::chrono::steady_clock::now();
  Ring({"5551234567"});
  // Ring itself would allow 5 seconds for each of its waits, so this limit is what tests the
  // speed. It includes the 600 ms Ring spends on the entry frames, which leaves about 2.4 seconds
  // for the rest.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"tap", std::to_string(EndX), std::to_string(ButtonY)}), 0);
  // The drop has to come from the service itself, on the line, as there is no phone window to pass
  // it to.
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",.*\"by\":\"Kestrin.exe\"", 5000,
                                nullptr, since));
  ASSERT_TRUE(device_.WaitTrace(harness::MessageTrace("post", "Kestrin", "Varnel", WM_EndCaller),
                                5000, nullptr, since));
}

}  // namespace
