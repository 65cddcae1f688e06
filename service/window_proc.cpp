/*
 * Receives the service window's messages, keeps shared state in Service and passes news on to the
 * lock screen and the listener windows. A message goes to HandleSystemMessage first, then to
 * DispatchProtocolMessage, and to DefWindowProc if neither takes it. The functions that post to
 * the lock screen get its handle from FindLockScreen, which caches it. Others move the task bar
 * out of sight and back, keeping track in TaskBarHidden.
 */
#include "service/window_proc.h"

#include "common/log.h"
#include "common/protocol.h"
#include "service/messages.h"
#include "service/power_thread.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/timers.h"

ServiceState Service;

namespace {

constexpr WPARAM ScreenRotatedChange = 0x3002;
constexpr DWORD LockScreenTopmostExStyle = 0x60000008;

UINT WeatherMessage = 0;

bool HandleSystemMessage(HWND window, UINT message, WPARAM w) {
  switch (message) {
    case WM_CREATE:
      // Stored before OnServiceCreate, because the window's creator has no handle yet and
      // StartServiceTimer does nothing without one.
      Startup.ServiceWindow = window;
      WeatherMessage = RegisterWindowMessage(PocketWeatherUpdatedMessage);
      OnServiceCreate();
      return true;
    case WM_DESTROY:
      OnServiceDestroy();
      return true;
    case WM_CLOSE:
      OnServiceClose(w);
      return true;
    case WM_TIMER:
      OnServiceTimer(w);
      return true;
    case WM_SETTINGCHANGE:
      if (w != ScreenRotatedChange) return false;
      if (!Power.DisplayOff && Settings.UnlockOnRotate)
        DelayUnlock(0);
      else if (Service.Locked)
        HideTaskBar();
      return true;
    default:
      break;
  }
  // The id is known only at run time, so it cannot be a case label. It is 0 before WM_CREATE or if
  // registering failed, and must not match message 0 then.
  if (WeatherMessage != 0 && message == WeatherMessage) {
    DebugLog(u"PW_Msg_HomeLocationForecastUpdated");
    PostMessage(window, WM_CHANGE_WEATHER, 0, 0);
    return true;
  }
  return false;
}

}  // namespace

// WM_CLOSE never reaches DefWindowProc, which would destroy the window; OnServiceClose decides
// instead. The 1 returned for WM_CREATE lets creation go on, as only -1 stops it.
LRESULT ServiceWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandleSystemMessage(window, message, wparam)) return 1;
  if (DispatchProtocolMessage(message, wparam, lparam)) return 1;
  return DefWindowProc(window, message, wparam, lparam);
}

// IsWindow rejects the handle of a lock screen that has closed. A failed search caches null, so
// the next call searches again.
HWND FindLockScreen() {
  HWND cached = Service.LockScreenWindow;
  if (cached && IsWindow(cached)) return cached;
  HWND found = FindWindow(LockScreenWindowName, LockScreenWindowName);
  Service.LockScreenWindow = found;
  DebugLog(u"SlideWnd %0X", WindowNumber(found));
  return found;
}

bool LockScreenInFront() {
  // A hidden lock screen is not in front, even while the platform still counts it as foreground.
  HWND window = FindLockScreen();
  return window && GetForegroundWindow() == window && IsWindowVisible(window);
}

BOOL PostToLockScreen(UINT message, WPARAM wparam) {
  HWND window = FindLockScreen();
  if (!window) return FALSE;
  return PostMessage(window, message, wparam, Power.DisplayOff ? 1 : 0);
}

// Waits until the lock screen has handled the message. A result of 0 can also mean that there is
// no window.
LRESULT SendToLockScreen(UINT message, WPARAM wparam) {
  HWND window = FindLockScreen();
  if (!window) return 0;
  return SendMessage(window, message, wparam, 0);
}

void BroadcastState(UINT message, WPARAM wparam) {
  PostToLockScreen(message, wparam);
  for (HWND listener : Service.ListenerWindows)
    if (listener) PostMessage(listener, message, wparam, 0);
}

void BroadcastBattery() {
  // WM_Battery's lParam is the AC flag, not the display-off flag.
  if (HWND window = FindLockScreen())
    PostMessage(window, WM_Battery, Power.BatteryPercent, Power.OnAC);
  PostToLockScreen(WM_Redraw, 0);
  for (HWND listener : Service.ListenerWindows)
    if (listener) PostMessage(listener, WM_Battery, Power.BatteryPercent, Power.OnAC);
}

// A count of 0 is still posted, but it never asks for a repeat.
void PostAndRepeatLock(UINT message, LONG count) {
  PostToLockScreen(message, WPARAM(count));
  if (Settings.LockNotification && !Power.DisplayOff && Service.Locked && count != 0 &&
      !IsTalking()) {
    PostToLockScreen(WM_REPEAT_LOCK, 0);
    DebugLog(u"Post & Repeat Lock %d", count);
  }
}

// Posts the call screen once, until CallScreenPosted is cleared elsewhere. Without a lock screen
// it starts one and leaves that flag at 0, so a later call can still post.
void RunCaller(BYTE pending) {
  DebugLog(u"RunCaller: %d(%d)", pending, int(Service.CallScreenState));
  if (Service.CallScreenPosted) return;
  HWND window = FindLockScreen();
  if (window) {
    PostMessage(window, WM_RunCaller, WPARAM(Startup.ServiceWindow),
                LPARAM(Service.CallScreenState));
    SetWindowLong(window, GWL_EXSTYLE, LockScreenTopmostExStyle);
    Service.CallScreenPosted = 1;
    DebugLog(u"Posted Caller: %d(%d)", pending, int(Service.CallScreenState));
  } else {
    // A call is up: the lock screen is started for the call screen without the call test.
    AwakingVarnel(0, 1);
  }
  if (pending) Service.CallScreenPending = 1;
  Service.CallerNameForwarded = 0;
}

// With all ten slots taken the window is not added, and the caller is not told. A window added
// twice holds two slots, gets each broadcast twice and must be removed twice.
void AddListener(HWND window) {
  for (HWND& slot : Service.ListenerWindows) {
    if (slot == nullptr) {
      slot = window;
      return;
    }
  }
}

void RemoveListener(HWND window) {
  for (HWND& slot : Service.ListenerWindows) {
    if (slot == window) {
      slot = nullptr;
      return;
    }
  }
}

void HideTaskBar() {
  RECT rect{};
  if (!Startup.TaskBarWindow || !GetWindowRect(Startup.TaskBarWindow, &rect)) return;
  // Only a bar at the top edge is moved. One 26 high goes from 0..26 to -26..0; a second call then
  // sees top = -26 and leaves it alone.
  if (rect.top != 0 || rect.bottom <= 0) return;
  DebugLog(u"Hide TaskBar");
  int height = rect.bottom - rect.top;
  MoveWindow(Startup.TaskBarWindow, rect.left, -height, rect.right - rect.left, height, TRUE);
  Service.TaskBarHidden = true;
}

void ShowTaskBar() {
  RECT rect{};
  if (!Service.TaskBarHidden || !Startup.TaskBarWindow ||
      !GetWindowRect(Startup.TaskBarWindow, &rect))
    return;
  // A bar that is already back in view is left as it is.
  if (rect.bottom > 0) return;
  RECT work{};
  // The size comes from the present work area, as the screen may have turned since: a work area
  // starting at y = 26 gives a bar 26 high.
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  DebugLog(u"UnHide TaskBar %d %d", work.right - work.left, work.top);
  MoveWindow(Startup.TaskBarWindow, 0, 0, work.right - work.left, work.top, TRUE);
  InvalidateRect(Startup.TaskBarWindow, nullptr, TRUE);
  UpdateWindow(Startup.TaskBarWindow);
  Service.TaskBarHidden = false;
}

void RestoreTaskBar() {
  ShowTaskBar();
  if (Startup.TaskBarWindow && !IsWindowVisible(Startup.TaskBarWindow))
    SHFullScreen(Startup.ServiceWindow, SHFS_SHOWTASKBAR);
}

// The unsigned difference stays right when the tick count wraps: an unlock at 0xFFFFFF00 seen at
// 0x100 is 0x200, or 512 ms, ago.
bool UnlockedWithin(DWORD ms) {
  DWORD unlock = Service.LastUnlockTick;
  return unlock != 0 && GetTickCount() - unlock < ms;
}

// Searches from bit 6 down, so the highest bit wins: 0x14 has bits 4 and 2 and gives 5, while 0x80
// gives 0.
LONG CellSystemIndexOf(WPARAM mask) {
  for (LONG bit = 6; bit >= 0; --bit)
    if (mask & (WPARAM(1) << bit)) return bit + 1;
  return 0;
}
