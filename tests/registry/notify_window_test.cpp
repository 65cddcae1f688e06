// RegistryNotifyWindow end to end: a write by another program is posted to this program's window
// with the new value in wParam.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/registry/device_env.h"

namespace {

constexpr UINT kChanged = WM_APP + 31;

LRESULT Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// The next kChanged message for `window`, or a message of 0 after `timeout_ms`.
MSG NextChange(HWND window, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  MSG msg = {};
  while (GetTickCount() - start < timeout_ms) {
    while (PeekMessage(&msg, window, 0, 0, PM_REMOVE))
      if (msg.message == kChanged) return msg;
    Sleep(2);
  }
  return MSG{};
}

TEST(RegistryNotifyWindowTest, AWriteByAnotherProgramIsPostedWithTheNewValue) {
  harness::Device& device = TheDevice();
  WNDCLASS wc = {};
  wc.lpfnWndProc = Procedure;
  wc.lpszClassName = u"NotifyTest";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, u"NotifyTest", u"NotifyTest", 0, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  NOTIFICATIONCONDITION condition = {};
  condition.ctComparisonType = REG_CT_ANYCHANGE;
  condition.dwMask = 0x14;
  HREGNOTIFY notify = nullptr;
  ASSERT_EQ(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Bluetooth",
                                 window, kChanged, 0, &condition, &notify),
            S_OK);
  // The phone command is another program of the device.
  ASSERT_EQ(
      device.Phone({"reg", "set", "HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "5"}),
      0);
  MSG msg = NextChange(window, 3000);
  ASSERT_EQ(msg.message, kChanged);
  EXPECT_EQ(msg.wParam, 5u);
  // A change outside the mask is not a change.
  ASSERT_EQ(
      device.Phone({"reg", "set", "HKLM\\System\\State\\Hardware", "Bluetooth", "REG_DWORD", "7"}),
      0);
  EXPECT_EQ(NextChange(window, 300).message, 0u);
  EXPECT_EQ(RegistryCloseNotification(notify), S_OK);
  DestroyWindow(window);
}

}  // namespace
