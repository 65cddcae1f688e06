// The device's System\State values that `phone state` sets: each lands in its registry value
// and reaches a program watching it; bad names and values change nothing; a boot starts afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// One row: the name and text given to `phone state`, the registry value they should reach, and the
// number expected there.
struct StateCase {
  const char* name;
  HKEY hive;
  const WCHAR* key;
  const WCHAR* value;
  const char* text;
  DWORD number;  // for a DWORD value
};

// Texts come in decimal and in hex, so "0x15" must arrive as 21. Signal boots at 75 and wifi at 0,
// as the tests below show, so 42 and 2 are real changes for a watcher to hear of.
const StateCase kCases[] = {
    {"signal", HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw", "42", 42},
    {"cellular", HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Cellular System Connected", "0x40",
     0x40},
    {"connections", HKEY_LOCAL_MACHINE, u"System\\State\\Connections", u"Count", "2", 2},
    {"bluetooth", HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth", "0x15", 0x15},
    {"wifi", HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", "2", 2},
    {"headset", HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Headset", "1", 1},
    {"cradled", HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Cradled", "1", 1},
    {"activesync", HKEY_LOCAL_MACHINE, u"System\\State\\ActiveSync", u"Synchronizing", "1", 1},
    {"callforward", HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RIL", u"CFU_State", "1", 1},
};

constexpr UINT kWatchMessage = WM_APP + 500;

// Global because WatchProc is a plain function with no way to the fixture; it outlives a test, so
// a user must clear it first.
std::vector<WPARAM> g_heard;  // wParam of each notification the window received

LRESULT WatchProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kWatchMessage) g_heard.push_back(wparam);
  return DefWindowProc(hwnd, message, wparam, lparam);
}

class DeviceState : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.booted()); }

  HWND MakeWindow() {
    // A window class can be registered once per process under a name, so the static keeps the
    // result for later calls and later windows share the class.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = WatchProc;
      wc.lpszClassName = u"StateWatch";
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowEx(0, u"StateWatch", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  }

  harness::Device device_;
};

TEST_F(DeviceState, EachValueLandsInTheRegistryAndReachesItsWatcher) {
  HWND window = MakeWindow();
  for (const StateCase& c : kCases) {
    HREGNOTIFY watch = nullptr;
    // The watch is set before the command runs, since it reports changes made from then on.
    ASSERT_EQ(
        RegistryNotifyWindow(c.hive, c.key, c.value, window, kWatchMessage, 0, nullptr, &watch),
        S_OK)
        << c.name;
    ASSERT_EQ(device_.Phone({"state", c.name, c.text}), 0) << c.name;
    DWORD got = 0;
    EXPECT_EQ(RegistryGetDWORD(c.hive, c.key, c.value, &got), S_OK) << c.name;
    EXPECT_EQ(got, c.number) << c.name;
    // Cleared after the command but before Pump, so leftovers of earlier rows go and this row's
    // message must still be waiting for dispatch.
    g_heard.clear();
    EXPECT_TRUE(harness::Pump([] { return !g_heard.empty(); })) << c.name;
    // Compares the whole list: one notification, carrying the new number in wParam; a second one
    // would fail the row.
    EXPECT_EQ(g_heard, std::vector<WPARAM>{WPARAM(c.number)}) << c.name;
    // Several rows share a key (four use Hardware), so each watch is closed before the next row
    // writes.
    RegistryCloseNotification(watch);
  }
  DestroyWindow(window);
}

TEST_F(DeviceState, TheOperatorIsATextAndBadInputChangesNothing) {
  ASSERT_EQ(device_.Phone({"state", "operator", "Blue \"Net\""}), 0);
  WCHAR name[64] = {};
  RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Current Operator Name", name,
                    64);
  EXPECT_EQ(std::u16string(name), u"Blue \"Net\"");
  // 300 characters are refused outright, not cut to fit; the read further down finds the earlier
  // name whole.
  EXPECT_NE(device_.Phone({"state", "operator", std::string(300, 'o')}), 0);
  EXPECT_NE(device_.Phone({"state", "signal", "loud"}), 0);
  EXPECT_NE(device_.Phone({"state", "signal", "-1"}), 0);
  EXPECT_NE(device_.Phone({"state", "volume", "3"}), 0);
  RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Current Operator Name", name,
                    64);
  EXPECT_EQ(std::u16string(name), u"Blue \"Net\"");
  DWORD signal = 0;
  RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Signal Strength Raw", &signal);
  // 75 is the value from boot: neither "loud" nor "-1" was stored, not even as 0 or a wrapped
  // number.
  EXPECT_EQ(signal, 75u);
  // In the printed JSON both the backslashes of the key and the quotes inside the name are
  // escaped.
  EXPECT_NE(
      device_.PhoneOut({"state"}).find(
          R"("operator":{"key":"HKLM\\System\\State\\Phone","name":"Current Operator Name","value":"Blue \"Net\""})"),
      std::string::npos);
}

TEST_F(DeviceState, ABootStartsTheValuesAfreshWithTheirKeysInPlace) {
  ASSERT_EQ(device_.Phone({"state", "wifi", "2"}), 0);
  // Halt and Boot act on the same device, so its registry is carried over and the 2 would survive
  // if booting did not reset it.
  device_.Halt();
  ASSERT_TRUE(device_.Boot({}));
  // 9 is neither the old value nor the expected one, so a read that stores nothing shows up.
  DWORD wifi = 9;
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", &wifi), S_OK);
  EXPECT_EQ(wifi, 0u);
  for (const WCHAR* key : {u"System\\State\\Phone", u"System\\State\\Shell\\Alarms",
                           u"System\\State\\Messages\\VMail\\Total\\Unread"}) {
    HKEY k = nullptr;
    // Opening does not create a key, so success means that booting put it there, under the current
    // user as well.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, 0, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
}

}  // namespace
