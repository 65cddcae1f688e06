// The device's sound settings, its radios and proximity sensors (present only on the profiles that
// have them), the 6.5 start menu's lock button and the notification bubble as the shell drives
// them, and the stand-in programs that other programs know by their module name and window. The
// test process is a program of the device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// Boots a simulated device for each test under a chosen profile, drives it with phone commands and
// the platform's own calls, and compares what the registry, the trace, the windows and the command
// output say. The fixtures differ only in the profile they boot. Trace checks take the last trace
// time before acting, so an older event cannot satisfy them. Handlers and window procedures
// installed by the tests report through globals, which the window tests clear before use. This
// helper serves the waits: it tries the condition at least once, dispatches the thread's messages
// between tries and gives up at the deadline.
bool Eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Gives false when the key or value is missing, when the data is longer than four bytes, or when
// its type is not REG_DWORD. In the last case *value may already have been overwritten, so look at
// the result first.
bool ReadDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* value) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof(*value);
  LONG read = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  return read == ERROR_SUCCESS && type == REG_DWORD;
}

// Creates the key when it does not exist yet. The assertion ends only this helper, so a test goes
// on after a failure here, though it is marked as failed.
void WriteDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(k);
}

harness::BootOptions Profile(const char* name) {
  harness::BootOptions o;
  o.profile = name;
  return o;
}

// googletest builds a new fixture object for each test, so each one gets a freshly booted device
// and no registry value or window carries over to the next.
class DevicesTest : public ::testing::Test {
 protected:
  // The default argument lets plain tests boot the standard profile, while the derived fixtures
  // pass their own options.
  explicit DevicesTest(harness::BootOptions options = {}) : device_(options) {}
  // The device boots in the constructor, where a fatal assertion cannot be used. Checked here, a
  // failed boot skips the test body.
  void SetUp() override { ASSERT_TRUE(device_.booted()); }
  harness::Device device_;
};

// This profile keeps its proximity state in registry values and starts the maker's home screen at
// boot.
class Hd2Test : public DevicesTest {
 protected:
  Hd2Test() : DevicesTest(Profile("hd2")) {}
};

// This profile offers its proximity sensor through a library with a handler that programs
// register.
class SamsungTest : public DevicesTest {
 protected:
  SamsungTest() : DevicesTest(Profile("i770")) {}
};

// This profile has neither the radio library nor the sensor library, and no proximity sensor.
class BareDeviceTest : public DevicesTest {
 protected:
  BareDeviceTest() : DevicesTest(Profile("qvga")) {}
};

class OlderShellTest : public DevicesTest {
 protected:
  OlderShellTest() : DevicesTest(Profile("wm61")) {}
};

// The Mode value under this key is the sound profile: 0 is normal, 1 vibrates, 2 is silent. A
// missing value reads as normal and an unknown number as silent.
constexpr LPCWSTR kProfileKey = u"ControlPanel\\Notifications\\ShellOverrides";

SND_SOUNDTYPE ProfileNow() {
  SNDFILEINFO info{};
  EXPECT_EQ(SndGetSound(SND_EVENT_ALL, &info), S_OK);
  return info.sstType;
}

// ---- sound

TEST_F(DevicesTest, TheSoundProfileIsTheShellsModeValue) {
  EXPECT_EQ(ProfileNow(), SND_SOUNDTYPE_ON) << "no Mode yet: the normal profile";
  struct Case {
    SND_SOUNDTYPE set;
    DWORD mode;
    const char* shown;
  };
  // The order matters: starting from normal, each case changes the profile, so none can pass on a
  // value that was already there.
  for (const Case& c :
       {Case{SND_SOUNDTYPE_VIBRATE, 1, "vibrate"}, Case{SND_SOUNDTYPE_NONE, 2, "silent"},
        Case{SND_SOUNDTYPE_ON, 0, "normal"}}) {
    SNDFILEINFO info{};
    info.sstType = c.set;
    int64_t since = device_.LastTraceTime();
    ASSERT_EQ(SndSetSound(SND_EVENT_ALL, &info, TRUE), S_OK);
    // A number that no case expects, so a read that leaves it untouched cannot pass.
    DWORD mode = 99;
    EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kProfileKey, u"Mode", &mode));
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(ProfileNow(), c.set);
    EXPECT_NE(device_.PhoneOut({"volume"}).find(std::string("\"profile\":\"") + c.shown + "\""),
              std::string::npos);
    EXPECT_TRUE(device_.WaitTrace(std::string("\"ev\":\"sound-profile\",\"profile\":\"") + c.shown,
                                  1000, nullptr, since));
  }
  // Written past the sound call, which shows that SndGetSound follows the registry and not a copy
  // of the last type set.
  WriteDword(HKEY_CURRENT_USER, kProfileKey, u"Mode", 7);
  EXPECT_EQ(ProfileNow(), SND_SOUNDTYPE_NONE) << "any other Mode is silent";

  SNDFILEINFO info{};
  info.sstType = SND_SOUNDTYPE_FILE;
  // Three refusals: a type that is no profile, an event other than SND_EVENT_ALL, and a missing
  // result pointer.
  EXPECT_EQ(SndSetSound(SND_EVENT_ALL, &info, TRUE), E_INVALIDARG);
  EXPECT_EQ(SndGetSound(SND_EVENT(3), &info), E_INVALIDARG);
  EXPECT_EQ(SndGetSound(SND_EVENT_ALL, nullptr), E_INVALIDARG);
  EXPECT_EQ(ProfileNow(), SND_SOUNDTYPE_NONE) << "a refused type changes nothing";
}

TEST_F(DevicesTest, ThePhoneCommandShowsAndSetsTheVolumes) {
  EXPECT_EQ(device_.PhoneOut({"volume"}),
            "{\"wave\":\"0xFFFFFFFF\",\"left\":65535,\"right\":65535,\"ringer\":3,\"profile\":"
            "\"normal\"}\n");
  // The low half of the number is the left channel and the high half the right: 0x2222 is 8738 and
  // 0x1111 is 4369.
  ASSERT_EQ(device_.Phone({"volume", "wave", "0x11112222"}), 0);
  // The ringer's volume is put straight into the registry, and the command must show it from
  // there.
  WriteDword(HKEY_CURRENT_USER, u"ControlPanel\\SoundCategories\\Ring", u"InitVol", 5);
  ASSERT_EQ(device_.Phone({"volume", "profile", "vibrate"}), 0);
  EXPECT_EQ(device_.PhoneOut({"volume"}),
            "{\"wave\":\"0x11112222\",\"left\":8738,\"right\":4369,\"ringer\":5,\"profile\":"
            "\"vibrate\"}\n");
  DWORD volume = 0;
  EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Volume", &volume));
  EXPECT_EQ(volume, 0x11112222u);
  // One more than 32 bits can hold. The next two lines try a profile name that does not exist and
  // a ringer without a value.
  EXPECT_NE(device_.Phone({"volume", "wave", "0x100000000"}), 0);
  EXPECT_NE(device_.Phone({"volume", "profile", "loud"}), 0);
  EXPECT_NE(device_.Phone({"volume", "ringer"}), 0);
}

// ---- radios

TEST_F(DevicesTest, TheRadioLibraryListsAndSwitchesTheRadiosByOrdinal) {
  HMODULE library = LoadLibrary(u"\\Windows\\OSSVCS.dll");
  ASSERT_NE(library, nullptr);
  // MAKEINTRESOURCE passes a number in place of a name, so the function is looked up by its
  // ordinal.
  auto get = ProcAs<RadioGetDevicesProc>(GetProcAddress(library, MAKEINTRESOURCE(276)));
  auto change = ProcAs<RadioChangeStateProc>(GetProcAddress(library, MAKEINTRESOURCE(273)));
  auto release = ProcAs<RadioFreeDevicesProc>(GetProcAddress(library, MAKEINTRESOURCE(280)));
  ASSERT_TRUE(get && change && release);
  EXPECT_NE(GetProcAddress(library, MAKEINTRESOURCE(218)), nullptr);
  EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(277)), nullptr);
  // Has to follow the failed lookup directly, because a later call may replace the thread's last
  // error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(library, "GetWirelessDevices"), nullptr) << "by ordinal only";

  // 0x14 has bits 2 and 4 set and bit 0 clear. Switching the radio on must set bit 0 alone, giving
  // 0x15.
  WriteDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth",
             0x14);  // a headset, radio off
  RDD* devices = nullptr;
  ASSERT_EQ(get(&devices, 0), S_OK);
  // Copied into pairs, so that one comparison checks the number of radios, their order and their
  // states.
  std::vector<std::pair<int, DWORD>> listed;
  RDD* bluetooth = nullptr;
  for (RDD* d = devices; d; d = d->pNext) {
    listed.push_back({int(d->DeviceType), d->dwState});
    if (d->DeviceType == RADIODEVICES_BLUETOOTH) bluetooth = d;
  }
  EXPECT_EQ(listed, (std::vector<std::pair<int, DWORD>>{{1, 0}, {2, 1}, {3, 0}}));
  ASSERT_NE(bluetooth, nullptr);
  int64_t since = device_.LastTraceTime();
  EXPECT_EQ(change(bluetooth, 1, 1), S_OK);
  // The entry in the caller's list is updated too, not just the registry.
  EXPECT_EQ(bluetooth->dwState, 1u);
  // The radio takes the states 0 and 1 here, and 2 is refused.
  EXPECT_EQ(change(bluetooth, 2, 1), E_INVALIDARG);
  // Frees the whole list, so neither devices nor bluetooth may be used after this line.
  EXPECT_EQ(release(devices), S_OK);
  DWORD bits = 0;
  EXPECT_TRUE(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth", &bits));
  EXPECT_EQ(bits, 0x15u) << "the radio's bit; the headset's stay";
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"radio\",\"radio\":\"Bluetooth\",\"state\":1", 1000,
                                nullptr, since));

  ASSERT_EQ(device_.Phone({"radio", "wifi", "on"}), 0);
  EXPECT_TRUE(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", &bits));
  // The Wi-Fi value uses bit 1 for its power, unlike the Bluetooth value, which uses bit 0.
  EXPECT_EQ(bits, 0x2u);
  EXPECT_EQ(
      device_.PhoneOut({"radio"}),
      "[{\"type\":1,\"name\":\"WLAN\",\"state\":1},{\"type\":2,\"name\":\"Phone\",\"state\":1},"
      "{\"type\":3,\"name\":\"Bluetooth\",\"state\":1}]\n");
  EXPECT_NE(device_.Phone({"radio", "fm", "on"}), 0);
  EXPECT_TRUE(FreeLibrary(library));
}

TEST_F(BareDeviceTest, ADeviceWithoutTheLibrariesRefusesToLoadThem) {
  for (LPCWSTR name : {u"ossvcs.dll", u"SamsungMobilesdk_2.dll"}) {
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_NE(device_.Phone({"sensor", "proximity", "near"}), 0) << "no sensor to come near";
}

// ---- proximity

std::atomic<int> g_near_calls{0};
// Holds -1 until the handler first runs, then 1 for near and 0 for far.
std::atomic<int> g_last_near{-1};
std::atomic<DWORD> g_handler_thread{0};

// The counter goes up last. The test waits for it and then reads the other two, so they have to be
// stored before it changes. The variables are atomic because the handler runs on a thread other
// than the test's.
void NearHandler(BOOL near) {
  g_handler_thread = GetCurrentThreadId();
  g_last_near = near ? 1 : 0;
  ++g_near_calls;
}

TEST_F(SamsungTest, TheMakersLibraryTellsItsHandlerOnItsOwnThread) {
  DWORD started = 0;
  // Checks that the value is there before the library is loaded. Its number is not compared.
  EXPECT_TRUE(
      ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\SAMSUNG\\ProxSensor", u"IsStart", &started));
  HMODULE sdk = LoadLibrary(u"SamsungMobilesdk_2.dll");
  ASSERT_NE(sdk, nullptr);
  auto reg = ProcAs<SmiProximityRegisterProc>(
      GetProcAddress(sdk, "SmiProximitySensorRegisterOnChangeHandler"));
  auto unreg = ProcAs<SmiProximityUnregisterProc>(
      GetProcAddress(sdk, "SmiProximitySensorUnregisterOnChangeHandler"));
  auto is_near =
      ProcAs<SmiProximityIsNearProc>(GetProcAddress(sdk, "SmiProximitySensorIsObjectNear"));
  ASSERT_TRUE(reg && unreg && is_near);
  EXPECT_EQ(reg(nullptr), SMI_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(reg(NearHandler), SMI_SUCCESS);
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "near"}), 0);
  // The counts 1 and 2 start from the zero the variable has at program start. Another test that
  // used this handler would have to set it back first.
  ASSERT_TRUE(Eventually([] { return g_near_calls == 1; }));
  EXPECT_EQ(g_last_near, 1);
  EXPECT_NE(g_handler_thread, GetCurrentThreadId());
  BOOL near = FALSE;
  EXPECT_EQ(is_near(&near), SMI_SUCCESS);
  EXPECT_TRUE(near);
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "far"}), 0);
  ASSERT_TRUE(Eventually([] { return g_near_calls == 2; }));
  EXPECT_EQ(g_last_near, 0);
  EXPECT_EQ(unreg(), SMI_SUCCESS);
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "near"}), 0);
  // A call that must not come can only be given time to arrive, here 100 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(g_near_calls, 2) << "no handler after its unregistration";
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"sensor\",\"proximity\":\"near\""));
}

TEST_F(Hd2Test, TheHtcSensorIsItsRegistryValues) {
  // Neither 0 nor 1, so a value that was never read cannot pass for an answer.
  DWORD status = 9, near = 9;
  EXPECT_TRUE(ReadDword(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"PSensorStatus", &status));
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "near"}), 0);
  // Read straight after the command with no waiting, so the value must be in place by the time the
  // command returns.
  EXPECT_TRUE(
      ReadDword(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Proximity", u"ProximityDetectStatus", &near));
  EXPECT_EQ(near, 1u);
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "far"}), 0);
  EXPECT_TRUE(
      ReadDword(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Proximity", u"ProximityDetectStatus", &near));
  EXPECT_EQ(near, 0u);
  EXPECT_EQ(LoadLibrary(u"SamsungMobilesdk_2.dll"), nullptr) << "the other maker's library";
  EXPECT_NE(device_.Phone({"sensor", "light", "near"}), 0);
}

// During a call the phone program keeps the display off while something is near the sensor; away,
// or with the call ended, it is on again.
TEST_F(Hd2Test, DuringACallTheSensorTurnsTheDisplayOffAndOn) {
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "near"}), 0);
  // Waits 300 ms for an event that must not come: without a call the sensor leaves the display
  // alone.
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"panel\",\"on\":false", 300, nullptr, since))
      << "no call";
  // Back to far, so that the next near is a change again once the call is up.
  ASSERT_EQ(device_.Phone({"sensor", "proximity", "far"}), 0);
  ASSERT_EQ(device_.Phone({"call", "in", "5551234"}), 0);
  ASSERT_EQ(device_.Phone({"call", "answer"}), 0);
  // Both ways for the display to come back. Hanging up is last because it ends the call that the
  // first round needs.
  for (const char* away : {"far", "hangup"}) {
    // Taken anew before each command, or the event of an earlier round would count for this one.
    since = device_.LastTraceTime();
    ASSERT_EQ(device_.Phone({"sensor", "proximity", "near"}), 0);
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"panel\",\"on\":false", 2000, nullptr, since)) << away;
    since = device_.LastTraceTime();
    std::vector<std::string> ends = std::string(away) == "far"
                                        ? std::vector<std::string>{"sensor", "proximity", "far"}
                                        : std::vector<std::string>{"call", "hangup"};
    ASSERT_EQ(device_.Phone(ends), 0);
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"panel\",\"on\":true", 2000, nullptr, since)) << away;
  }
}

// ---- the shell's windows

std::vector<std::pair<UINT, WPARAM>> g_subclassed;
// The procedure that SetWindowLong replaced. Recording passes messages on to it, and the tests put
// it back at the end.
LONG_PTR g_owner = 0;

// Notes each message before anything else handles it, so the tests can look at the first one to
// arrive.
LRESULT Recording(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  g_subclassed.push_back({message, wparam});
  if (message == WM_COMMAND) return 0;  // the lock button's command stays here
  return CallWindowProc(reinterpret_cast<WNDPROC>(g_owner), hwnd, message, wparam, lparam);
}

TEST_F(DevicesTest, TheStartMenusLockButtonLocksTheDeviceUnlessItsCommandIsTaken) {
  HWND start = FindWindow(u"MSSTARTMENU", nullptr);
  HWND button = FindWindow(u"menu_worker", nullptr);
  ASSERT_TRUE(start && button);
  ASSERT_EQ(device_.Phone({"start"}), 0);
  EXPECT_TRUE(Eventually([&] { return IsWindowVisible(start) != FALSE; }));
  // Emptied before the new procedure goes in, so the first entry is a message of this test.
  g_subclassed.clear();
  g_owner = SetWindowLong(button, GWL_WNDPROC, LONG_PTR(Recording));
  ASSERT_NE(g_owner, 0);
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"start", "lock"}), 0);
  ASSERT_TRUE(Eventually([] { return !g_subclassed.empty(); }));
  EXPECT_EQ(g_subclassed.front(), (std::pair<UINT, WPARAM>{WM_COMMAND, 22561}));
  // The command was swallowed, so within 200 ms there must be no lock, and the start menu must
  // stay up.
  EXPECT_FALSE(device_.WaitTrace("\"ev\":\"device-lock\"", 200, nullptr, since));
  EXPECT_TRUE(IsWindowVisible(start));

  SetWindowLong(button, GWL_WNDPROC, g_owner);
  ASSERT_EQ(device_.Phone({"start", "lock"}), 0);
  // The time from before the first attempt still serves, because the check above found no lock
  // event since then.
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"device-lock\"", 2000, nullptr, since));
  EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(start); }));
}

TEST_F(OlderShellTest, AShellWithoutTheStartMenuHasNoLockButton) {
  EXPECT_NE(device_.Phone({"start", "lock"}), 0);
}

TEST_F(DevicesTest, TheNotificationBubbleHearsOfEveryNotification) {
  HWND bubble = FindWindow(u"WinCENotify", u"WinCENotify");
  ASSERT_NE(bubble, nullptr);
  g_subclassed.clear();
  g_owner = SetWindowLong(bubble, GWL_WNDPROC, LONG_PTR(Recording));
  ASSERT_NE(g_owner, 0);
  SHNOTIFICATIONDATA note{};
  note.cbStruct = sizeof(note);
  note.dwID = 77;
  note.pszTitle = u"A title";
  ASSERT_EQ(CLSIDFromString(u"{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD}", &note.clsid), S_OK);
  ASSERT_EQ(SHNotificationAdd(&note), ERROR_SUCCESS);
  ASSERT_TRUE(Eventually([] { return !g_subclassed.empty(); }));
  // The bubble gets WM_NOTIFY with the notification's own dwID as its wparam, and it must be the
  // first message recorded.
  EXPECT_EQ(g_subclassed.front(), (std::pair<UINT, WPARAM>{WM_NOTIFY, 77}));
  SetWindowLong(bubble, GWL_WNDPROC, g_owner);
}

// ---- stand-in programs

std::u16string ModuleOf(HWND window) {
  // Under Windows CE a process id can stand in for the module handle, which gives the path of the
  // program that owns the window. The path starts zeroed, so a failed call gives an empty string.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  WCHAR path[MAX_PATH] = {};
  GetModuleFileName(reinterpret_cast<HMODULE>(UINT_PTR(process)), path, MAX_PATH);
  return path;
}

TEST_F(DevicesTest, AStandInProgramHasItsModuleNameAndItsWindowInFrontOrBehind) {
  // A bare file name is placed in \Windows, and without a title the window is named after its
  // class.
  ASSERT_EQ(device_.Phone({"app", "iexplore.exe", "--class", "IEFrame", "--behind"}), 0);
  HWND browser = nullptr;
  ASSERT_TRUE(
      Eventually([&] { return (browser = FindWindow(u"IEFrame", u"IEFrame")) != nullptr; }));
  ASSERT_TRUE(device_.WaitTrace(
      "\"ev\":\"app\",\"class\":\"IEFrame\",\"event\":\"window\",\"behind\":true"));
  EXPECT_EQ(ModuleOf(browser), u"\\Windows\\iexplore.exe");
  EXPECT_TRUE(IsWindowVisible(browser));
  EXPECT_EQ(GetForegroundWindow(), GetDesktopWindow())
      << "behind: the desktop keeps the foreground";

  // A full path is kept as it is. Without --class the window class is the file name less its
  // extension, here wmplayer.
  ASSERT_EQ(device_.Phone({"app", "\\Program Files\\Players\\wmplayer.exe", "--title", "Music"}),
            0);
  HWND player = nullptr;
  ASSERT_TRUE(Eventually([&] { return (player = FindWindow(u"wmplayer", u"Music")) != nullptr; }));
  ASSERT_TRUE(Eventually([&] { return GetForegroundWindow() == player; }));
  EXPECT_EQ(ModuleOf(player), u"\\Program Files\\Players\\wmplayer.exe");
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"key", "5"}), 0);
  // The digit's key code is its character code, so 5 arrives as 53.
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"app\",\"class\":\"wmplayer\",\"event\":\"key\",\"vk\":53,\"up\":false", 2000,
      nullptr, since));
  EXPECT_NE(device_.Phone({"app"}), 0);
}

TEST_F(DevicesTest, TheHomeScreenTakesTheKeysWhileItHasTheFocus) {
  ASSERT_EQ(GetForegroundWindow(), GetDesktopWindow());
  int64_t since = device_.LastTraceTime();
  ASSERT_EQ(device_.Phone({"key", "up"}), 0);
  // 38 is VK_UP. The event comes from the desktop's window because it still has the foreground.
  EXPECT_TRUE(device_.WaitTrace(
      "\"ev\":\"app\",\"class\":\"DesktopExplorerWindow\",\"event\":\"key\",\"vk\":38", 2000,
      nullptr, since));
}

TEST_F(Hd2Test, TheMakersHomeScreenRunsFromBoot) {
  HWND manila = nullptr;
  // The program starts along with the device, so its window may come up some time after the boot
  // has finished.
  ASSERT_TRUE(Eventually([&] { return (manila = FindWindow(u"Manila", nullptr)) != nullptr; }));
  EXPECT_EQ(ModuleOf(manila), u"\\Windows\\manila.exe");
  EXPECT_TRUE(Eventually([&] { return GetForegroundWindow() == manila; }));
  EXPECT_NE(GetFileAttributes(u"\\Windows\\manila.exe"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
