// The service's shell subclassing on a device, with the stand-in lock screen: while locked, the
// desktop, Manila, the notification bubble and the 6.5 lock button neither come to the front nor
// take keys; unlocked, or after the service has gone, they behave as before. Also the device values
// switched while locked and put back, after a crash of the service too.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/protocol.h"
#include "platform/platform.h"
#include "tests/service/service_device.h"

namespace {

using namespace service_test;

harness::BootOptions Profile(const char* name) {
  harness::BootOptions o;
  o.profile = name;
  return o;
}

bool ReadDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* value) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof(*value);
  LONG read = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  return read == ERROR_SUCCESS && type == REG_DWORD;
}

DWORD Dword(HKEY root, LPCWSTR key, LPCWSTR name) {
  DWORD value = 0xDEAD;
  ReadDword(root, key, name, &value);
  return value;
}

void WriteDword(const harness::Device& device, const char* key, const char* name, DWORD value) {
  ASSERT_EQ(device.Phone({"reg", "set", key, name, "REG_DWORD", std::to_string(value)}), 0);
}

// A key posted to the window: whether its program (the stand-in or the home screen) got it.
bool TakesKey(const harness::Device& device, HWND window, const std::string& window_class) {
  int64_t since = device.LastTraceTime();
  PostMessage(window, WM_KEYDOWN, '7', 1);
  return device.WaitTrace(AppEvent(window_class, "key") + ",\"vk\":55", 500, nullptr, since);
}

// SetForegroundWindow on the window: whether it stays in front.
bool StaysInFront(const harness::Device& device, HWND window) {
  SetForegroundWindow(window);
  harness::PumpFor(300);
  return GetForegroundWindow() == window && !LockScreenInFront(device);
}

TEST(ServiceShell, TheDesktopStaysBehindTheLockScreenAndTakesNoKeysWhileLocked) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  HWND desktop = GetDesktopWindow();
  LockWithPowerButton(device);
  EXPECT_TRUE(ServiceLogHas(device, "SCDesktop OK"));
  EXPECT_FALSE(TakesKey(device, desktop, "DesktopExplorerWindow"));
  EXPECT_FALSE(StaysInFront(device, desktop));
  EXPECT_TRUE(LockScreenInFront(device));
  EXPECT_TRUE(ServiceLogHas(device, "Set Varnel Foreground (DT)"));

  ASSERT_TRUE(UnlockStandIn(device));
  EXPECT_TRUE(TakesKey(device, desktop, "DesktopExplorerWindow"));
  EXPECT_TRUE(StaysInFront(device, desktop));
}

TEST(ServiceShell, ManilaStaysBehindTheLockScreenAndIsGivenBackWhenTheServiceGoes) {
  harness::Device device(Profile("hd2"));
  Provision(device, true);
  WriteDword(device, "HKCU\\Software\\HTC\\LongPressEndKey", "AutoExecute", 7);
  uint32_t service = StartService(device);
  HWND manila = FindWindow(u"Manila", nullptr);
  ASSERT_NE(manila, nullptr);
  EXPECT_TRUE(TakesKey(device, manila, "Manila"));
  LockWithPowerButton(device);
  EXPECT_TRUE(ServiceLogHas(device, "SCManila OK"));
  EXPECT_FALSE(TakesKey(device, manila, "Manila"));
  EXPECT_FALSE(StaysInFront(device, manila));
  EXPECT_TRUE(ServiceLogHas(device, "Set Varnel Foreground (Man)"));
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, u"Software\\HTC\\LongPressEndKey", u"AutoExecute"), 255u);
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Backup", u"LastHTCLongPressEnd"),
            7u);

  // The service dies while locked: Manila has its own procedure again at once.
  int64_t since = device.LastTraceTime();
  ::kill(pid_t(service), SIGKILL);
  ASSERT_TRUE(
      device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 3000, nullptr, since));
  EXPECT_TRUE(TakesKey(device, manila, "Manila"));
  // Started again it puts the long-press action back from Backup before it locks anew, so the
  // unlock gives the user's own action back, not the locked one.
  device.Run(KestrinPath);
  ASSERT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_LockState) + "\"wParam\":1", 3000,
                               nullptr, since));
  EXPECT_FALSE(TakesKey(device, manila, "Manila"));
  ASSERT_TRUE(UnlockStandIn(device));
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, u"Software\\HTC\\LongPressEndKey", u"AutoExecute"), 7u);
  DWORD left = 0;
  EXPECT_FALSE(ReadDword(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Backup",
                         u"LastHTCLongPressEnd", &left));
  EXPECT_TRUE(TakesKey(device, manila, "Manila"));
}

TEST(ServiceShell, AManilaClosedWhileLockedBringsTheLockScreenBackOverWhatFollows) {
  harness::Device device(Profile("hd2"));
  Provision(device, true);
  StartService(device);
  LockWithPowerButton(device);
  HWND manila = FindWindow(u"Manila", nullptr);
  ASSERT_NE(manila, nullptr);
  int64_t since = device.LastTraceTime();
  PostMessage(manila, WM_CLOSE, 0, 0);
  ASSERT_TRUE(ServiceLogHas(device, "Manila closing"));
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\".*manila\\.exe", 3000, nullptr, since));
  // Its successor in front; 5 s later the lock screen is back over it.
  ASSERT_EQ(device.Phone({"app", "manila.exe"}), 0);
  ASSERT_TRUE(device.WaitTrace(AppEvent("Manila", "active"), 3000, nullptr, since));
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_SETFOCUS) + "\"wParam\":1", 7000,
                               nullptr, since));
  EXPECT_TRUE(LockScreenInFront(device));
  HWND again = FindWindow(u"Manila", nullptr);
  EXPECT_NE(again, manila);
  EXPECT_FALSE(TakesKey(device, again, "Manila")) << "the new Manila is subclassed in its turn";
}

struct LockValuesCase {
  const char* name;
  bool no_system_lock;
  bool hint_counter;  // the system's own password is set
  DWORD lock_while_locked;
  DWORD mouse_while_locked;
};

TEST(ServiceShell, DeviceValuesAreSwitchedWhileLockedAndPutBack) {
  const LockValuesCase cases[] = {
      {"NoSystemLock off", false, false, 0x31, 3001},
      {"NoSystemLock on", true, false, 0x30, 3001},
      {"system password", false, true, 0x30, 4001},
  };
  for (const LockValuesCase& c : cases) {
    harness::Device device;
    Provision(device, true);
    ASSERT_TRUE(SetSetting(device, "NoSystemLock", "REG_BINARY", c.no_system_lock ? "01" : "00"));
    WriteDword(device, "HKLM\\System\\State", "Lock", 0x30);
    WriteDword(device, "HKLM\\System\\State\\Samsung\\Mouse", "ActionMethod", 3001);
    if (c.hint_counter) WriteDword(device, "HKLM\\ControlPanel\\Password", "HintCounter", 0);
    StartService(device);
    LockWithPowerButton(device);
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"System\\State", u"Lock"), c.lock_while_locked) << c.name;
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"System\\State\\Samsung\\Mouse", u"ActionMethod"),
              c.mouse_while_locked)
        << c.name;
    ASSERT_TRUE(UnlockStandIn(device));
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"System\\State", u"Lock"), 0x30u) << c.name;
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"System\\State\\Samsung\\Mouse", u"ActionMethod"), 3001u)
        << c.name;
  }
}

TEST(ServiceShell, The65LockButtonLocksWithTheLockScreen) {
  harness::Device device;
  Provision(device, true);
  StartService(device);
  ASSERT_TRUE(ServiceLogHas(device, "6.5 Lock SC OK"));
  HWND start = FindWindow(u"MSSTARTMENU", nullptr);
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(device.Phone({"start"}), 0);
  int64_t since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"start", "lock"}), 0);
  EXPECT_TRUE(device.WaitTrace(Post("Kestrin", "Varnel", WM_PlayLockSound), 3000, nullptr, since));
  EXPECT_TRUE(device.WaitTrace(Post("Varnel", "Kestrin", WM_Locked), 3000, nullptr, since));
  EXPECT_TRUE(LockScreenInFront(device));
  EXPECT_FALSE(IsWindowVisible(start));
  EXPECT_FALSE(device.WaitTrace("\"ev\":\"device-lock\"", 100, nullptr, since))
      << "the system's own lock";
  ASSERT_TRUE(UnlockStandIn(device));

  // Another page of the start menu: its lock command is the system's.
  ASSERT_TRUE(SetWindowText(start, u"Settings"));
  ASSERT_EQ(device.Phone({"start"}), 0);
  since = device.LastTraceTime();
  ASSERT_EQ(device.Phone({"start", "lock"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"device-lock\"", 3000, nullptr, since));
  EXPECT_FALSE(device.WaitTrace(Post("Kestrin", "Varnel", WM_PlayLockSound), 300, nullptr, since));
}

LRESULT HandBack(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProc(window, message, w, l);
}

// The bubble and the lock button are the service's for its whole run and the shell's again after
// it has ended.
TEST(ServiceShell, TheShellHasItsWindowsBackWhenTheServiceEnds) {
  harness::Device device;
  Provision(device, true);
  uint32_t service = StartService(device);
  ASSERT_TRUE(ServiceLogHas(device, "6.5 Lock SC OK"));
  HWND bubble = FindWindow(u"WinCENotify", u"WinCENotify");
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(SetWindowLong(bubble, GWL_WNDPROC, LONG_PTR(HandBack)), 0)
      << "one subclasser at a time";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  int64_t since = device.LastTraceTime();
  device.Run(KestrinPath, {"-nomsg"});
  ASSERT_TRUE(
      device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(service), 5000, nullptr, since));
  LONG_PTR owner = SetWindowLong(bubble, GWL_WNDPROC, LONG_PTR(HandBack));
  EXPECT_NE(owner, 0) << "the bubble is free again";
  SetWindowLong(bubble, GWL_WNDPROC, owner);
  ASSERT_EQ(device.Phone({"start", "lock"}), 0);
  EXPECT_TRUE(device.WaitTrace("\"ev\":\"device-lock\"", 2000, nullptr, since))
      << "the system's own lock again";
  EXPECT_TRUE(TakesKey(device, GetDesktopWindow(), "DesktopExplorerWindow"));
}

TEST(ServiceShell, TheNotificationBubbleTellsTheServiceOfEveryNotification) {
  harness::Device device;
  Provision(device, true);
  ASSERT_TRUE(SetSetting(device, "LockNotification", "REG_BINARY", "01"));
  StartService(device);
  EXPECT_TRUE(ServiceLogHas(device, "SCNotify OK"));
  LockWithPowerButton(device);
  SHNOTIFICATIONDATA note{};
  note.cbStruct = sizeof(note);
  note.dwID = 77;
  note.pszTitle = u"Reminder";
  ASSERT_EQ(CLSIDFromString(u"{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD}", &note.clsid), S_OK);
  ASSERT_EQ(SHNotificationAdd(&note), ERROR_SUCCESS);
  EXPECT_TRUE(ServiceLogHas(device, "Notify Msg 77 BLight=0"));
  // Locked with the lock screen in front: the service looks at the reminders a second later.
  EXPECT_TRUE(ServiceLogHas(device, "WM_ChangeReminderLater", 3000));
  SHNotificationRemove(&note.clsid, 77);
}

}  // namespace
