// The phone program as other programs find and drive it: the incoming dialog with its soft-key
// bar, the call window's children, "MSCprog", the state values it keeps, its language, and the
// incoming dialog coming back unless a subclass keeps it hidden.
#include <string>
#include <vector>

#include "tests/telephony/line_fixture.h"

namespace {

using line_test::LineTest;

// Drives the phone program from outside: finds its windows by class and title, sends them messages
// and keys, subclasses them, and reads the effect from window state, the registry, the call list
// and the trace. The fixture looks up the incoming dialog and the call window before any call
// exists, so both must be there, hidden or not, from the start. The program reacts in its own
// time, so tests mostly wait with harness::Pump or CallsShow. Keeping and its globals stand in
// front of a window's own procedure, and a test that installs it puts the old one back.
constexpr UINT kSoftKeyMessage = 49153;

// The buffer starts zeroed, so a window without text gives "". Text beyond 255 characters is cut
// off.
std::u16string Text(HWND hwnd) {
  WCHAR text[256] = {};
  GetWindowText(hwnd, text, 256);
  return text;
}

// The first child of the class.
HWND Child(HWND parent, const char16_t* window_class) {
  // Walks the direct children in sibling order; windows nested deeper are not searched.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR name[64] = {};
    GetClassName(c, name, 64);
    if (std::u16string(name) == window_class) return c;
  }
  return nullptr;
}

class PhoneProgramTest : public LineTest {
 protected:
  using LineTest::LineTest;

  void SetUp() override {
    LineTest::SetUp();
    // Makes 5551234567 a known caller, which the tests on names and on the caller's id rely on.
    Phone({"contact", "add", "Alice", "5551234567"});
    dialog_ = FindWindow(u"Dialog", u"Phone - Incoming...");
    call_window_ = FindWindow(u"Dialog", u"Phone");
    ASSERT_NE(dialog_, nullptr);
    ASSERT_NE(call_window_, nullptr);
  }

  // The exit code is ignored on purpose of the callers: a value that cannot be read comes back as
  // "", and tests compare with that to see that it is gone.
  std::string Value(const char* hive_key, const char* name) {
    std::string out;
    device_.Phone({"reg", "get", hive_key, name}, &out);
    return out;
  }
  std::string PhoneValue(const char* name) { return Value("HKLM\\System\\State\\Phone", name); }

  // Polls the call list until the fragment turns up, since a key or message takes effect some time
  // after it is sent. "[]" waits for the last call to go.
  bool CallsShow(const std::string& fragment) {
    return harness::Pump(
        [&] { return device_.PhoneOut({"calls"}).find(fragment) != std::string::npos; });
  }

  HWND dialog_ = nullptr;
  HWND call_window_ = nullptr;
};

TEST_F(PhoneProgramTest, TheIncomingDialogAndItsSoftKeyBarShowWhileACallRings) {
  EXPECT_FALSE(IsWindowVisible(dialog_));
  HWND bar = SHFindMenuBar(dialog_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetWindowLong(bar, GWL_EXSTYLE) & 0x20000000, 0x20000000);
  DWORD dialog_pid = 1, bar_pid = 1;
  GetWindowThreadProcessId(dialog_, &dialog_pid);
  GetWindowThreadProcessId(bar, &bar_pid);
  EXPECT_EQ(dialog_pid, bar_pid);

  Call({"in", "5551234567"});
  ASSERT_TRUE(harness::Pump([&] { return IsWindowVisible(dialog_) && IsWindowVisible(bar); }));
  EXPECT_EQ(GetForegroundWindow(), dialog_);
  EXPECT_NE(PhoneValue("Incoming Caller Number").find("5551234567"), std::string::npos);
  EXPECT_NE(PhoneValue("Incoming Caller Name").find("Alice"), std::string::npos);
  EXPECT_NE(PhoneValue("Incoming Caller PropName").find("Mobile"), std::string::npos);
  // to_string makes this a search for the decimal text 65536.
  EXPECT_NE(PhoneValue("Status").find(std::to_string(0x10000)), std::string::npos);

  Call({"hangup"});  // missed
  ASSERT_TRUE(harness::Pump([&] { return !IsWindowVisible(dialog_); }));
  EXPECT_FALSE(IsWindowVisible(bar));
  // The values for the ringing call are cleared when it ends, unlike the ones for the last caller
  // checked below.
  EXPECT_EQ(PhoneValue("Incoming Caller Number"), "");
  EXPECT_NE(Value("HKCU\\System\\State\\Phone", "Missed Call Count").find("1"), std::string::npos);
  // The last party stays known.
  EXPECT_NE(PhoneValue("Caller Name").find("Alice"), std::string::npos);
  EXPECT_NE(PhoneValue("Caller OID").find("REG_DWORD"), std::string::npos);
}

TEST_F(PhoneProgramTest, TheSoftKeysAndThePhoneKeysAnswerIgnoreAndEnd) {
  HWND bar = SHFindMenuBar(dialog_);
  HWND softkey = FindWindow(u"MS_SOFTKEY_CE_1.0", nullptr);
  ASSERT_NE(softkey, nullptr);

  // The service's way: bind the soft keys, press one, let go.
  Call({"in", "5551234567"});
  // SendMessage returns after the window has handled the message, so binding, pressing and letting
  // go happen strictly in this order.
  SendMessage(bar, kSoftKeyMessage, 1, LPARAM(softkey));
  SendMessage(bar, WM_COMMAND, 1, 0);
  SendMessage(bar, kSoftKeyMessage, 0, 0);
  ASSERT_TRUE(CallsShow("\"state\":\"connected\""));
  // The key goes to the window in front, so the test must see the call window there before
  // pressing End.
  ASSERT_TRUE(harness::Pump([&] { return GetForegroundWindow() == call_window_; }));
  Phone({"key", "end"});  // the call window has the focus
  ASSERT_TRUE(CallsShow("[]"));

  Call({"in", "5551234567"});
  // Command 1 answered the call above; command 2 turns it away, and the call ends without being
  // connected.
  PostMessage(bar, WM_COMMAND, 2, 0);  // ignore
  ASSERT_TRUE(CallsShow("[]"));
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call\",.*\"state\":\"disconnected\""));

  Call({"in", "5551234567"});
  ASSERT_TRUE(harness::Pump([&] { return GetForegroundWindow() == dialog_; }));
  Phone({"key", "send"});
  ASSERT_TRUE(CallsShow("\"state\":\"connected\""));
  // The button is found from the window's lower right corner, in screen coordinates: a right edge
  // of 240 and a bottom of 320 would give a tap at 200, 310.
  RECT r;
  GetWindowRect(call_window_, &r);
  Phone({"tap", std::to_string(r.right - 40), std::to_string(r.bottom - 10)});  // End
  ASSERT_TRUE(CallsShow("[]"));
}

TEST_F(PhoneProgramTest, TheCallWindowHoldsTheCallersIdAndTheElapsedTime) {
  HWND id = Child(call_window_, u"MS_PHONE_CALLERIDINFO");
  HWND elapsed = Child(call_window_, u"MS_PHONE_ELAPSEDTIME");
  ASSERT_NE(id, nullptr);
  ASSERT_NE(elapsed, nullptr);
  Call({"in", "5551234567"});
  Call({"answer"});
  ASSERT_TRUE(harness::Pump([&] { return IsWindowVisible(call_window_); }));
  // The name comes first, then the number on its own line. An unknown caller keeps the line break
  // with nothing before it.
  EXPECT_EQ(Text(id), u"Alice\r\n5551234567");
  EXPECT_EQ(Text(elapsed), u"00:00");
  // 65 steps of one second make 01:05, which takes the display past the minute.
  for (int i = 0; i < 65; ++i) Advance(1000);
  ASSERT_TRUE(harness::Pump([&] { return Text(elapsed) == u"01:05"; }));
  Call({"hangup"});
  ASSERT_TRUE(harness::Pump([&] { return !IsWindowVisible(call_window_); }));
  EXPECT_EQ(Text(elapsed), u"01:05");  // the last call's, for whoever shows it

  Call({"out", "5559876543"});  // nobody's number: no name
  ASSERT_TRUE(harness::Pump([&] { return Text(id) == u"\r\n5559876543"; }));
  // Alice's id from the earlier call must not linger once the other party is no contact.
  EXPECT_EQ(PhoneValue("Caller OID"), "");
  Call({"hangup"});
}

// Counts what the dialog hears, hides it at WM_ERASEBKGND and keeps its timer.
LONG_PTR g_previous = 0;
int g_timers_kept = 0;
int g_activations = 0;

// Timer messages stop here, so the window's own procedure never gets to bring it back. Returning 1
// for WM_ERASEBKGND says the background is done. Activations are counted but still passed on, as
// is the rest, so g_previous must hold the old procedure.
LRESULT Keeping(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCACTIVATE) ++g_activations;
  if (message == WM_TIMER) {
    ++g_timers_kept;
    return 0;
  }
  if (message == WM_ERASEBKGND) {
    ShowWindow(hwnd, SW_HIDE);
    return 1;
  }
  return CallWindowProc(reinterpret_cast<WNDPROC>(g_previous), hwnd, message, w, l);
}

TEST_F(PhoneProgramTest, TheIncomingDialogHearsThatItComesUp) {
  g_previous = SetWindowLong(dialog_, GWL_WNDPROC, LONG_PTR(Keeping));
  ASSERT_NE(g_previous, 0);
  // The counters are globals shared between tests, so each is reset before it is used.
  g_activations = 0;
  Call({"in", "5551234567"});
  ASSERT_TRUE(harness::Pump([] { return g_activations == 1; }));
  ShowWindow(dialog_, SW_HIDE);
  for (int i = 0; i < 3; ++i) Advance(1000);
  // Nothing should happen here, so there is no condition to wait for; pumping for a while lets a
  // late message do its work before the check.
  harness::PumpFor(50);
  EXPECT_FALSE(IsWindowVisible(dialog_));  // hidden once, it stays so
  // Keys still reach the phone program through the subclass.
  SetForegroundWindow(dialog_);
  Phone({"key", "send"});
  EXPECT_TRUE(CallsShow("connected"));
  SetWindowLong(dialog_, GWL_WNDPROC, g_previous);
}

TEST_F(PhoneProgramTest, MSCprogShowsTheCallHistoryAndSendsTheKeysTones) {
  HWND main = FindWindow(u"MSCprog", nullptr);
  ASSERT_NE(main, nullptr);
  // Checked further down: messages posted to one window are handled in order, so once the tone for
  // '#' is in the trace, the '5' has been dealt with too.
  PostMessage(main, WM_APP + 3, '5', 0);  // no call: no tone
  Call({"in", "5551234567"});
  Call({"answer"});
  PostMessage(main, WM_APP + 3, '#', 0);
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"dtmf\",\"id\":\\d+,\"key\":\"#\""));
  EXPECT_FALSE(device_.WaitTrace("\"key\":\"5\"", 100));
  Call({"hangup"});
  PostMessage(main, WM_APP + 26, 0, 0);
  ASSERT_TRUE(
      harness::Pump([&] { return IsWindowVisible(main) && GetForegroundWindow() == main; }));
}

class GermanPhoneTest : public LineTest {
 protected:
  // Boots the device in German, which changes the window titles that other programs search for.
  GermanPhoneTest() : LineTest("de") {}
};

TEST_F(GermanPhoneTest, ThePhonesWindowsAndNotificationAreInTheDevicesLanguage) {
  EXPECT_NE(FindWindow(u"Dialog", u"Telefon - Eingehender Anruf..."), nullptr);
  EXPECT_NE(FindWindow(u"Dialog", u"Telefon"), nullptr);
  EXPECT_EQ(FindWindow(u"Dialog", u"Phone - Incoming..."), nullptr);
  EXPECT_NE(device_.PhoneOut({"reg", "get", "HKCU\\ControlPanel\\Notifications\\Phone", "Default"})
                .find("Telefon - Eingehender Anruf"),
            std::string::npos);
  WCHAR list[64];
  ASSERT_EQ(SHGetEmergencyCallList(list, 64), S_OK);
  EXPECT_EQ(std::u16string(list), u"112");
  // The second number is 110 here, where the default list has 911.
  EXPECT_EQ(std::u16string(list + 4), u"110");
  EXPECT_EQ(list[8], 0);
}

TEST_F(PhoneProgramTest, WithThePhoneSkinTheSkinnedDialogComesBackUnlessASubclassKeepsIt) {
  // The skinned dialog is known by its empty title, so there must be no such window before the
  // skin is turned on.
  EXPECT_EQ(FindWindow(u"Dialog", u""), nullptr);
  Phone({"reg", "set", "HKLM\\Security\\Phone\\Skin", "Enabled", "REG_DWORD", "1"});
  // The setting takes effect with a new boot. The handles found in SetUp belong to the old one, so
  // from here on the test uses the window it looks up again.
  device_.Halt();
  ASSERT_TRUE(device_.Boot(Options("default")));
  HWND skin = FindWindow(u"Dialog", u"");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(GetWindow(skin, GW_CHILD), nullptr);

  Call({"in", "5551234567"});
  ASSERT_TRUE(harness::Pump([&] { return IsWindowVisible(skin); }));
  ShowWindow(skin, SW_HIDE);
  Advance(1000);
  ASSERT_TRUE(harness::Pump([&] { return IsWindowVisible(skin); }));  // its timer brought it back

  g_previous = SetWindowLong(skin, GWL_WNDPROC, LONG_PTR(Keeping));
  ASSERT_NE(g_previous, 0);
  ShowWindow(skin, SW_HIDE);
  // Reset after hiding, so that three timer messages prove the timer kept running and that the
  // subclass is what keeps the dialog hidden.
  g_timers_kept = 0;
  for (int i = 0; i < 3; ++i) Advance(1000);
  ASSERT_TRUE(harness::Pump([] { return g_timers_kept >= 3; }));
  EXPECT_FALSE(IsWindowVisible(skin));
  // Put back before hanging up, so the program's own procedure is in place when the call ends.
  SetWindowLong(skin, GWL_WNDPROC, g_previous);
  Call({"hangup"});
  ASSERT_TRUE(harness::Pump([&] { return !IsWindowVisible(skin); }));
}

TEST_F(PhoneProgramTest, ThePhoneCommandRefusesWhatItCannotDo) {
  // Covers missing and conflicting arguments, commands that need a call when there is none, and
  // values out of range, such as SIM entries 0 and 251 on either side of 1 to 250.
  const std::vector<std::vector<std::string>> refused = {
      {"call"},
      {"call", "in"},
      {"call", "in", "5551234567", "--withheld", "--outofarea"},
      {"call", "answer"},  // nothing rings
      {"call", "hangup"},  // no call
      {"call", "hold"},
      {"call", "answer", "notanumber"},
      {"call", "speaker", "loud"},
      {"call", "out", ""},
      {"call", "in", std::string(300, '5')},
      {"contact", "add", "", "5551234567"},
      {"contact", "add", "Carol", "5551234567", "--picture", "/no/such/file.png"},
      {"sim", "add", "5551234567"},
      {"sim", "add", "", "Nobody"},
      {"sim", "add", "5551234567", "Carol", "--entry", "251"},
      {"sim", "add", "5551234567", "Carol", "--entry", "0"},
  };
  for (const auto& args : refused) {
    std::string joined;
    // Each argument is cut to 20 characters so that the 300-digit number does not flood the
    // message.
    for (const auto& a : args) joined += a.substr(0, 20) + " ";
    EXPECT_NE(device_.Phone(args), 0) << joined;
  }
  // A refused command must leave nothing behind, so there is still no call.
  EXPECT_EQ(device_.PhoneOut({"calls"}), "[]\n");
}

TEST_F(PhoneProgramTest, AnEmptyLongOrQuotedNumberIsCarriedAsItCame) {
  struct Case {
    std::string number;
    std::string in_calls;     // as `phone calls` shows it
    std::string state_value;  // Incoming Caller Number ("" for none)
  } cases[] = {
      {"", "\"number\":\"\"", ""},
      {std::string(200, '7'), "\"number\":\"" + std::string(200, '7') + "\"",
       std::string(200, '7')},
      {"55\"5\\12", "\"number\":\"55\\\"5\\\\12\"", "55\\\"5\\\\12"},
  };
  // In the last case the number is 55"5\12, seven characters. The quote and the backslash each
  // gain a backslash, so nine characters are expected in both outputs.
  for (const Case& c : cases) {
    HCALL call = Call({"in", c.number});
    ASSERT_NE(call, 0u);
    EXPECT_TRUE(CallsShow(c.in_calls)) << c.number;
    ASSERT_TRUE(harness::Pump([&] { return IsWindowVisible(dialog_); }));
    // The empty number needs an exact comparison, since searching for "" succeeds in any text.
    if (c.state_value.empty())
      EXPECT_EQ(PhoneValue("Incoming Caller Number"), "");
    else
      EXPECT_NE(PhoneValue("Incoming Caller Number").find(c.state_value), std::string::npos)
          << c.number;
    Call({"hangup"});
    // Waits for this very call, by its id, to become idle, so that the next one does not start
    // while it is still ending.
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call\",\"id\":" + std::to_string(call) +
                                  ",.*\"state\":\"idle\""));
  }
}

}  // namespace
