/*
 * Receives the lock window's messages and hands input, timers and weather layout to their
 * handlers. Activation, focus and rotation are dealt with here, because they decide when the
 * display is resumed or suspended and which timers run. Gaining focus shows the window full screen
 * and starts the timers; losing activation stops them, except during an incoming call. Messages
 * the switch does not know go to the zoom check, then to the protocol dispatcher, and last to
 * DefWindowProc.
 */
#include "lockscreen/core/window_proc.h"

#include "lockscreen/core/messages.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/input.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/startup.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"

namespace {

constexpr UINT WM_WeatherLayout = WM_USER + 29;  // from the weather thread: wParam the fade counter
// With a WakeupDelayMS of 500, focus arriving less than 1700 ms after UnlockTick is given back
// instead of locking again.
constexpr DWORD RelockGuardMs = 1200;             // after WakeupDelayMS, past an unlock

bool IsForeground() { return GetForegroundWindow() == LockWindow; }

void OnActivate(WPARAM wParam) {
  if (Starting) return;
  DebugLog(u"WM_ACTIVATE %d 0x%0X S=%d", LOWORD(wParam), unsigned(wParam), ScreenState);
  if (LOWORD(wParam) != WA_INACTIVE) {
    if (ScreenState != SCREEN_INCOMING_CALL && ScreenState != SCREEN_OUTGOING_CALL) {
      UpdateTime(false);
      ClearDragState();
    }
    LabelSweepCount = 1;
    if (ScreenState != SCREEN_LOCK) return;
    if (IsForeground()) {
      DrawScreen(32, 32);
      SetOffLCD(OffLCD, ACOffLCD);
    } else {
      // Active but not in the foreground, the window must not switch the display off for whoever
      // is in front.
      SetOffLCD(0, 0);
    }
    return;
  }
  // Returning here keeps an incoming call's timers and display going; KillAllTimer(1) below would
  // stop both.
  if (ScreenState == SCREEN_INCOMING_CALL && !BusySmsFlag) return;
  // The zero delay lets this message finish before ShutDown2Normal runs. KillAllTimer does not
  // touch this timer.
  if (ScreenState == SCREEN_SHUTDOWN) SetTimer(LockWindow, TIMER_SHUTDOWN_CLOSE, 0, nullptr);
  if (!LockScreenUp) SHFullScreen(LockWindow, FULLSCREEN_SHOW);
  KillAllTimer(1);
}

bool NeverTimesOut(BYTE state) {
  switch (state) {
    case SCREEN_INCOMING_CALL:
    case SCREEN_OUTGOING_CALL:
    case SCREEN_PIN:
    case SCREEN_DIAL_PAD:
    case SCREEN_BUSY_SMS_LOCK:
    case SCREEN_BUSY_SMS_APP:
    case SCREEN_SHUTDOWN:
      return true;
    default:
      return false;
  }
}

// Besides a real focus change, wParam acts as a code here: 2 is ignored unless the window is
// already in front, and only 0 leads to the relock check or the fade-in start.
void OnSetFocus(WPARAM wParam) {
  DebugLog(u"WM_SETFOCUS %d(S=%d)", int(wParam), ScreenState);
  if (wParam == 2 && !IsForeground()) return;
  if (wParam == 0 && ScreenState == SCREEN_LOCK &&
      GetTickCount() - UnlockTick < WakeupDelayMS + RelockGuardMs) {
    SetTimer(LockWindow, TIMER_FOREGROUND_BACK, 100, nullptr);
    return;
  }
  if (Starting || (ScreenState == SCREEN_INCOMING_CALL && !BusySmsFlag)) return;
  SHFullScreen(LockWindow, FULLSCREEN_HIDE);
  ShowWindow(LockWindow, SW_SHOW);
  SetForegroundWindow(LockWindow);
  if (ScreenState != SCREEN_LOCK) {
    // Resuming comes first because SetScreenTimer will not start rendering on a suspended display.
    Display.Resume();
    SetScreenTimer(0);
    SetAllTimer();
    // Must follow SetAllTimer, which has just started the display time-outs that these screens go
    // without.
    if (NeverTimesOut(ScreenState)) SetOffLCD(0, 0);
    return;
  }
  UpdateTime(false);
  if (!LockScreenUp) SetTimer(LockWindow, TIMER_WEATHER, 1800, nullptr);
  LabelSweepCount = 1;
  // A first showing goes through the WM_Starting timer and its fade; a screen already up only
  // needs its display and timers back.
  if (wParam == 0 && !LockScreenUp) {
    SetTimer(LockWindow, WM_Starting, 0, nullptr);
  } else {
    Display.Resume();
    SetAllTimer();
  }
  if (DebugOn) {
    WCHAR active[MAX_PATH];
    RegistryGetString(HKEY_CURRENT_USER, u"System\\State\\Shell", u"Active Application", active,
                      MAX_PATH);
    DebugLog(u"WM_SETFOCUS: %s", active);
  }
}

void OnWindowPosChanged() {
  if (Starting) return;
  DebugLog(u"WM_WINDOWPOSCHANGED");
  BYTE orientation = GetDisplayOrientation();
  // Most position changes keep the orientation and end here, so the costly reload happens only on
  // a real turn.
  if (orientation == ScreenOrientation) return;
  ScreenOrientation = orientation;
  bool callScreen = ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_OUTGOING_CALL;
  bool volume = ScreenState == SCREEN_VOLUME || ScreenState == SCREEN_VOLUME_IN_CALL;
  // In this mode only the display's rotation changes; the screen size and layout stay as they are.
  if (IgnoreScreenRotation) {
    Display.SetRotation(orientation);
    if (volume) {
      SetTimer(LockWindow, TIMER_VOLUME_CLOSE, 3000, nullptr);
      return;
    }
    ReloadBackground();
    if (callScreen) AwakeCallerID();
    return;
  }
  Display.SetOrientation(orientation);
  // Both sizes are read before CalcLayout, so that the layout is computed for the turned screen.
  ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  CalcLayout();
  if (ShowAppointment && TopCurtain != 2) {
    GetAP();
    LayoutTopBar();
  } else if (ScreenState != SCREEN_INCOMING_CALL) {
    LayoutTopBar();
  }
  ReloadBackground();
  if (ScreenState == SCREEN_INCOMING_CALL) AwakeCallerID();
  if (volume) SetTimer(LockWindow, TIMER_VOLUME_CLOSE, 3000, nullptr);
}

}  // namespace

LRESULT LockWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
      ShutDownLockScreen();
      return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETTINGCHANGE:
      DebugLog(u"WM_%0X", message);
      if (IgnoreScreenRotation) return DefWindowProc(window, message, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(wParam);
      return 0;
    case WM_KILLFOCUS:
      if (ScreenState != SCREEN_INCOMING_CALL) DebugLog(u"WM_KILLFOCUS");
      return 0;
    case WM_PAINT:
      // Drawing happens elsewhere, but the update region must still be cleared, or the system
      // would keep sending WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased, so the system does not fill it and cause
      // flicker.
      return 1;
    case WM_CREATE:
    case WM_CANCELMODE:
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(UINT(wParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp(UINT(wParam));
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnPenMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      OnPenDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      OnPenUp(lParam);
      return 0;
    case WM_WeatherLayout:
      LayoutWeather(wParam);
      return 0;
    default:
      break;
  }
  // The test for 0 keeps WM_NULL, which is also 0, from matching a zoom id that is 0.
  if (message != 0 && (message == ZoomBeginMessage || message == ZoomEndMessage)) {
    DebugLog(u"MULTITOUCH");
    // A zoom gesture lets go of the knob, so that it does not count as a drag.
    KnobGrabbed = 0;
    return 0;
  }
  if (DispatchProtocolMessage(message, wParam, lParam)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}
