// The service's telephony on the device's line, with the stand-in lock screen: the caller's
// number and name for the call screen, the call screen's keys, call waiting, the dial pad's calls
// and tones, and telephony that cannot start.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

// The profile goes through the constructor because the device is built with the fixture's members,
// before SetUp runs; a derived fixture thus picks another one there. Tests note the trace time
// before they act and look for lines from that time on, so earlier calls do not match.
class ServiceCallTest : public ::testing::Test {
 protected:
  explicit ServiceCallTest(const std::string& profile = "default") : device_(Options(profile)) {}
  static harness::BootOptions Options(const std::string& profile) {
    harness::BootOptions o;
    o.profile = profile;
    return o;
  }

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    Provision(device_, true);
    ASSERT_TRUE(SetSetting(device_, "CallerID", "REG_BINARY", "01"));
    ASSERT_TRUE(SetSetting(device_, "CallerIDKeyDelay", "REG_DWORD", "70"));
    StartService(device_);
    // The window is what PostToService looks up. A post made before it exists would find no window
    // and never reach the service.
    ASSERT_TRUE(
        harness::Pump([&] { return FindWindow(ServiceWindowName, ServiceWindowName) != nullptr; }));
  }

  void Phone(const std::vector<std::string>& args) {
    ASSERT_EQ(device_.Phone(args), 0) << args[0] << " " << args[1];
  }
  std::string Setting(const char* name) {
    std::string out;
    device_.Phone({"reg", "get", SettingsKey, name}, &out);
    std::smatch m;
    return std::regex_search(out, m, std::regex("\"data\": \"((?:[^\"\\\\]|\\\\.)*)\""))
               ? m[1].str()
               : "<none>";
  }
  // The service's post to the lock screen from `since` on, with its lParam in *lparam.
  bool PostedToLockScreen(unsigned message, int64_t since, long* lparam = nullptr) {
    std::string line;
    if (!device_.WaitTrace(Post("Kestrin", "Varnel", message), 5000, &line, since)) return false;
    std::smatch m;
    if (lparam && std::regex_search(line, m, std::regex("\"lParam\":(-?\\d+)")))
      *lparam = std::stol(m[1]);
    return true;
  }
  void PostToService(UINT message, WPARAM w) {
    PostMessage(FindWindow(ServiceWindowName, ServiceWindowName), message, w, 0);
  }
  bool CallsShow(const std::string& fragment) {
    return harness::Pump(
        [&] { return device_.PhoneOut({"calls"}).find(fragment) != std::string::npos; });
  }
  std::string ServiceLog() {
    std::ifstream in(device_.folder() + "/root/Program Files/Varnel/Kestrin.log", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // The log is UTF-16 with the low byte first. Starting at 2 skips its byte order mark, a unit
    // with a zero high byte keeps its low byte (41 00 gives 'A'), and other units become '?'. The
    // bound leaves out half a unit at the end, and a missing file gives an empty text.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
  }

  harness::Device device_;
};

TEST_F(ServiceCallTest, TheCallerIsNamedFromTheContactsThenTheSimForTheCallScreen) {
  Phone({"contact", "add", "Alice", "5551234567"});
  Phone({"sim", "add", "5551234567", "Alice on the SIM"});
  Phone({"sim", "add", "5551234", "Carol"});
  Phone({"sim", "add", "123", "Dave"});
  Phone(
      {"sim", "add", "5550009999", "Erin", "--entry", "200"});  // the SIM's used entries are sparse
  // Each case is one whole call. "+15551234" finds Carol because it ends in her seven digits,
  // while "9123" ends in Dave's three and finds nobody.
  struct Case {
    std::vector<std::string> call;
    const char* number;  // IncomingNumber
    const char* name;    // IncomingName
  } cases[] = {
      {{"5551234567"}, "5551234567", "Alice"},  // a contact wins over the SIM
      {{"+15551234567"}, "+15551234567", "Alice"},
      {{"5551234"}, "5551234", "Carol"},      // the SIM, exactly
      {{"+15551234"}, "+15551234", "Carol"},  // the SIM, by the number's end
      {{"123"}, "123", "Dave"},               // three characters: exactly only
      {{"9123"}, "9123", ""},                 // never by the end of a short entry
      {{"5550009999"}, "5550009999", "Erin"},
      {{"4445550000"}, "4445550000", ""},  // nobody
      {{"5551234567", "--withheld"}, "unknown", ""},
      {{"5551234567", "--outofarea"}, "outofarea", ""},
      {{std::string(40, '9')}, "99999999999999999999999999999", ""},  // cut to 29 characters
  };
  for (const Case& c : cases) {
    int64_t since = device_.LastTraceTime();
    std::vector<std::string> args = {"call", "in"};
    args.insert(args.end(), c.call.begin(), c.call.end());
    Phone(args);
    long kind = 0;
    ASSERT_TRUE(PostedToLockScreen(WM_RunCaller, since, &kind)) << c.call[0];
    // A lone call comes as kind 1 or 2; a call that waits behind another comes as kind 3.
    EXPECT_TRUE(kind == 1 || kind == 2) << kind;
    // Read once, without polling: the number and name have to be stored before the message is
    // posted, or the call screen could show those of the call before.
    EXPECT_EQ(Setting("IncomingNumber"), c.number) << c.call[0];
    EXPECT_EQ(Setting("IncomingName"), c.name) << c.call[0];
    since = device_.LastTraceTime();
    Phone({"call", "hangup"});
    // The end is awaited so that the next case starts on a free line and does not become a waiting
    // call.
    ASSERT_TRUE(PostedToLockScreen(WM_EndCaller, since)) << c.call[0];
  }
}

TEST_F(ServiceCallTest, ADataCallNeverReachesTheLockScreen) {
  int64_t since = device_.LastTraceTime();
  Phone({"call", "in", "5551234567", "--data"});
  // Without this wait the checks below could pass because the call had not arrived yet.
  ASSERT_TRUE(CallsShow("\"media\":\"data\""));
  harness::PumpFor(500);
  EXPECT_FALSE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_RunCaller), 200, nullptr, since));
  EXPECT_FALSE(device_.WaitTrace(Post("Kestrin", "Varnel", WM_CallActive), 200, nullptr, since));
  Phone({"call", "hangup"});
}

TEST_F(ServiceCallTest, TheIncomingDialogIsFoundByItsTitleAndPutOutOfSight) {
  int64_t since = device_.LastTraceTime();
  Phone({"call", "in", "5551234567"});
  ASSERT_TRUE(PostedToLockScreen(WM_RunCaller, since));
  HWND dialog = FindWindow(u"Dialog", u"Phone - Incoming...");
  HWND bar = SHFindMenuBar(dialog);
  ASSERT_TRUE(harness::Pump([&] { return !IsWindowVisible(dialog); }));
  RECT r{};
  GetWindowRect(bar, &r);
  // The soft key bar is a window of its own, so hiding the dialog is not enough; it is also given
  // no width and a place left of the screen.
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(Setting("IncomingText"), "Phone - Incoming...");
  Phone({"call", "hangup"});
}

TEST_F(ServiceCallTest, TheCallScreensKeysAnswerIgnoreAndEndAndAnswer) {
  // Answer: the dialog's soft key.
  Phone({"call", "in", "5551234567"});
  // The key is taken while a call rings, so it must not be posted before the call is offered.
  ASSERT_TRUE(CallsShow("offering"));
  int64_t since = device_.LastTraceTime();
  PostToService(WM_PhoneKey, 112);
  ASSERT_TRUE(CallsShow("connected"));
  // The program named in the line is the point: the phone program answers, so the service has
  // pressed its soft key and has not answered through its own line.
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"answer\",.*\"by\":\"cprog.exe\"", 3000,
                                nullptr, since));
  EXPECT_TRUE(PostedToLockScreen(WM_EndCaller, since));

  // A second call waits: its screen is kind 3; ignoring it presses the dialog's soft key.
  since = device_.LastTraceTime();
  Phone({"call", "in", "5559876543"});
  long kind = 0;
  ASSERT_TRUE(PostedToLockScreen(WM_RunCaller, since, &kind));
  EXPECT_EQ(kind, 3);
  // The same key works in two ways. With a talking call present the phone program drops the
  // waiting one; for a lone call, at the end of this test, the service does it.
  PostToService(WM_PhoneKey, 113);
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",.*5559876543.*\"by\":\"cprog.exe\"",
                        3000, nullptr, since));

  // End and answer: the service drops the talking call, then the soft key answers the new one.
  since = device_.LastTraceTime();
  Phone({"call", "in", "5550001111"});
  ASSERT_TRUE(PostedToLockScreen(WM_RunCaller, since, &kind));
  PostToService(WM_PhoneKey, 115);
  // The number in the pattern tells the two calls apart: 5551234567 is the one talking, 5550001111
  // the one that rings.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",.*5551234567.*\"by\":\"Kestrin.exe\"",
                        3000, nullptr, since));
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"answer\",.*5550001111.*\"by\":\"cprog.exe\"",
                        3000, nullptr, since));
  ASSERT_TRUE(CallsShow("\"number\":\"5550001111\",\"name\":\"\",\"state\":\"connected\""));
  Phone({"call", "hangup"});

  // Ignoring a lone ringing call: the service takes it and drops it.
  since = device_.LastTraceTime();
  Phone({"call", "in", "5552223333"});
  ASSERT_TRUE(PostedToLockScreen(WM_RunCaller, since));
  PostToService(WM_PhoneKey, 113);
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",.*5552223333.*\"by\":\"Kestrin.exe\"",
                        3000, nullptr, since));
  ASSERT_TRUE(CallsShow("[]"));
}

TEST_F(ServiceCallTest, OnlyTheCallScreensKeysAreTakenAndOnlyWhileACallRings) {
  Phone({"call", "in", "5551234567"});
  // Once answered, the call no longer rings, so 112 is refused here although it answered in the
  // test before.
  Phone({"call", "answer"});
  int64_t since = device_.LastTraceTime();
  PostToService(WM_PhoneKey, 112);   // nothing rings
  PostToService(WM_PhoneKey, 0x41);  // 'A': not a call screen's key
  harness::PumpFor(300);
  for (const std::string& line : device_.Trace(since)) {
    EXPECT_EQ(line.find("\"ev\":\"key\""), std::string::npos) << line;
    EXPECT_EQ(line.find("\"ev\":\"call-op\""), std::string::npos) << line;
  }
  Phone({"call", "hangup"});
}

TEST_F(ServiceCallTest, TheDialPadCallsOnlyEmergencyNumbersAndAnUnlockKeepsTheCall) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The number travels in the registry and the message carries none, so the value must be written
  // before the post. A wParam of 0 dials and 1 hangs up.
  auto dial = [&](const char16_t* number) {
    RegSetValueEx(key, u"DialNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(number),
                  DWORD(std::u16string(number).size() * 2));
    PostToService(WM_Dial, 0);
  };
  int64_t since = device_.LastTraceTime();
  // The same number is dialled later with the pad open, so here the closed pad is what stops it.
  dial(u"112");  // the dial pad is not open
  harness::PumpFor(300);
  PostToService(WM_DialPad, 1);
  dial(u"5551234567");  // not an emergency number
  harness::PumpFor(300);
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"dial\"", 100, nullptr, since));
  EXPECT_NE(ServiceLog().find("Dial refused: not an emergency number"), std::string::npos);

  dial(u"112");
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"dial\",\"id\":\\d+,\"number\":\"112\",\"media\":\"voice\",\"by\":\"Kestrin.exe\"",
      3000, nullptr, since));
  EXPECT_TRUE(PostedToLockScreen(WM_OutgoingCall, since));
  Phone({"call", "answer"});  // the emergency service picks up
  EXPECT_TRUE(PostedToLockScreen(WM_CallConnected, since));
  PostToService(WM_Unlock, 0);
  // Gives the service time to drop the call, if the unlock did so, before the state is checked.
  harness::PumpFor(300);
  EXPECT_TRUE(CallsShow("\"number\":\"112\",\"name\":\"\",\"state\":\"connected\""));

  // Tones for the keys, '*' and '#' as their key codes.
  PostToService(WM_PlayDtmf, '5');
  // 119 stands for '*': its tone is 1209 and 941 Hz, as '5' is 1336 and 770 Hz, the high frequency
  // first in the trace.
  PostToService(WM_PlayDtmf, 119);
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"tone\",\"hz\":\\[1336,770\\],\"ms\":500,\"volume\":32767,\"by\":\"Kestrin.exe\"",
      3000, nullptr, since));
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"tone\",\"hz\":\\[1209,941\\]", 3000, nullptr, since));

  PostToService(WM_Dial, 1);  // the dial pad hangs up
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"call-op\",\"op\":\"drop\",.*\"number\":\"112\",\"by\":\"Kestrin.exe\"", 3000,
      nullptr, since));
  EXPECT_TRUE(CallsShow("[]"));
  RegCloseKey(key);
}

class NoTelephonyServiceTest : public ServiceCallTest {
 protected:
  NoTelephonyServiceTest() : ServiceCallTest("pda") {}
};

TEST_F(NoTelephonyServiceTest, TelephonyThatCannotStartIsLoggedAndTheServiceRuns) {
  // Polled, as the window that SetUp waits for says nothing about whether the failure has been
  // logged.
  EXPECT_TRUE(harness::Pump(
      [&] { return ServiceLog().find("TAPI: Initialize Fails 0x80000043") != std::string::npos; }));
  // The requests about calls must do no harm without a line: the window found afterwards shows
  // that the service outlived them.
  PostToService(WM_PhoneKey, 112);
  PostToService(WM_Dial, 1);
  PostToService(WM_EndCall, 0);
  harness::PumpFor(200);
  EXPECT_NE(FindWindow(ServiceWindowName, ServiceWindowName), nullptr);
}

}  // namespace
