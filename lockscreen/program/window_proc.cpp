/*
 * Receives the lock window's messages and hands pen, key, timer, focus, rotation and service
 * messages to the code that acts on them. OnSetFocus and OnActivate work as a pair: gaining focus
 * brings the window forward, resumes the display and arms the timers, while losing activation
 * stops them and suspends the display. Program.Starting holds both back, and the rotation handler
 * too, until start-up is over. LockWndProc wraps the dispatch so that the trace setting is brought
 * up to date after each message.
 */
#include "lockscreen/program/window_proc.h"

#include "lockscreen/program/messages.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "lockscreen/screens/pin_keypad.h"

namespace {

constexpr UINT WM_WeatherLayout = WM_USER + 29;  // from the weather thread: wParam the fade counter
// With a WakeupDelayMS of 500, focus is refused until 1700 ms after UnlockTick.
constexpr DWORD RelockGuardMs = 1200;            // after WakeupDelayMS, past an unlock

bool IsForeground() { return GetForegroundWindow() == Program.LockWindow; }

void OnActivate(WPARAM wParam) {
  if (Program.Starting) return;
  DebugLog(u"WM_ACTIVATE %d 0x%0X S=%d", LOWORD(wParam), unsigned(wParam), State.ScreenState);
  if (LOWORD(wParam) != WA_INACTIVE) {
    if (State.ScreenState != SCREEN_INCOMING_CALL && State.ScreenState != SCREEN_OUTGOING_CALL) {
      UpdateTime(false);
      ClearDragState();
    }
    State.LabelSweepCount = 1;
    if (State.ScreenState != SCREEN_LOCK) return;
    // Activation can arrive while another window holds the foreground; the display-off timeouts
    // are then switched off instead of restarted.
    if (IsForeground()) {
      DrawScreen(32, 32);
      SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
    } else {
      SetOffLCD(0, 0);
    }
    return;
  }
  // An incoming call keeps its timers and its display even when another window becomes active,
  // unless the busy SMS flag is set.
  if (State.ScreenState == SCREEN_INCOMING_CALL && !State.BusySmsFlag) return;
  // The close runs from the message loop after this handler returns. KillAllTimer below does not
  // touch this timer, so the order is harmless.
  if (State.ScreenState == SCREEN_SHUTDOWN) SetLockTimer(LockTimer::ShutdownClose, 0);
  // Counterpart of FULLSCREEN_HIDE in OnSetFocus, left out while the lock screen is still up.
  if (!State.LockScreenUp) SHFullScreen(Program.LockWindow, FULLSCREEN_SHOW);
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

// Called with the message's wParam, of which 0 and 2 are told apart. A 2 counts only if the lock
// window is already in front. A 0 is subject to the guard after an unlock and is the one value
// that starts the fade-in with fly-in.
void OnSetFocus(WPARAM wParam) {
  DebugLog(u"WM_SETFOCUS %d(S=%d)", int(wParam), State.ScreenState);
  if (wParam == 2 && !IsForeground()) return;
  // Refused just after an unlock; never before the first one, nor while a PIN would be due.
  if (wParam == 0 && State.ScreenState == SCREEN_LOCK && Unlocking.UnlockTick != 0 && !IsPinDue() &&
      GetTickCount() - Unlocking.UnlockTick < Settings.WakeupDelayMS + RelockGuardMs) {
    // Instead of locking again, the timer's tick hands the foreground to the window at the centre
    // of the screen and hides this one.
    SetLockTimer(LockTimer::ForegroundBack, 100);
    return;
  }
  if (Program.Starting || (State.ScreenState == SCREEN_INCOMING_CALL && !State.BusySmsFlag)) return;
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
  ShowWindow(Program.LockWindow, SW_SHOW);
  SetForegroundWindow(Program.LockWindow);
  if (State.ScreenState != SCREEN_LOCK) {
    // Resume comes first because SetScreenTimer does nothing while the display is suspended.
    Display.Resume();
    SetScreenTimer(0);
    SetAllTimer();
    // SetAllTimer has just armed the display-off timeouts; for these screens they are taken back.
    if (NeverTimesOut(State.ScreenState)) SetOffLCD(0, 0);
    return;
  }
  UpdateTime(false);
  if (!State.LockScreenUp) SetLockTimer(LockTimer::Weather, 1800);
  State.LabelSweepCount = 1;
  if (wParam == 0 && !State.LockScreenUp) {
    // A lock screen that is not yet up is shown by FadeInStart from this timer's tick; one that is
    // already up just resumes below.
    SetLockTimer(LockTimer::WM_Starting, 0);
  } else {
    Display.Resume();
    SetAllTimer();
  }
  if (Settings.DebugOn) {
    WCHAR active[MAX_PATH];
    RegistryGetString(HKEY_CURRENT_USER, u"System\\State\\Shell", u"Active Application", active,
                      MAX_PATH);
    DebugLog(u"WM_SETFOCUS: %s", active);
  }
}

// With IgnoreScreenRotation the back end turns the picture and the layout stays.
void KeepLayoutForTurn(BYTE orientation, bool callScreen, bool volume) {
  Display.SetRotation(orientation);
  // The volume screen skips the background reload and gets a fresh three seconds before it closes.
  if (volume) {
    SetLockTimer(LockTimer::VolumeClose, 3000);
    return;
  }
  ReloadBackground();
  if (callScreen) AwakeCallerID();
}

// The layout follows the turn: CalcLayout exchanges the sides it keeps, so the sizes are not read
// again here (the system's metrics are already turned).
void LayOutForTurn(BYTE orientation, bool volume) {
  // The order matters: the new orientation first, then the layout that follows from it, then the
  // text lines placed in that layout, and the background last.
  Display.SetOrientation(orientation);
  CalcLayout();
  // The date and alarm lines keep their alignment across the new width.
  LayoutDateX();
  LayoutAlarmX();
  if (Settings.ShowAppointment && Settings.TopCurtain != 2) {
    GetAP();
    LayoutTopBar();
  } else if (State.ScreenState != SCREEN_INCOMING_CALL) {
    LayoutTopBar();
  }
  ReloadBackground();
  if (State.ScreenState == SCREEN_INCOMING_CALL) AwakeCallerID();
  if (volume) SetLockTimer(LockTimer::VolumeClose, 3000);
}

void OnWindowPosChanged() {
  if (Program.Starting) return;
  DebugLog(u"WM_WINDOWPOSCHANGED");
  BYTE orientation = GetDisplayOrientation();
  if (orientation == Program.ScreenOrientation) return;
  // Stored before the work starts, so further position messages with the same orientation return
  // above and each turn is laid out once.
  Program.ScreenOrientation = orientation;
  bool callScreen =
      State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_OUTGOING_CALL;
  bool volume = State.ScreenState == SCREEN_VOLUME || State.ScreenState == SCREEN_VOLUME_IN_CALL;
  if (Settings.IgnoreScreenRotation)
    KeepLayoutForTurn(orientation, callScreen, volume);
  else
    LayOutForTurn(orientation, volume);
  // The turned screen is drawn anew.
  SetScreenTimer(0);
}

LRESULT HandleLockMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
      ShutDownLockScreen();
      return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETTINGCHANGE:
      DebugLog(u"WM_%0X", message);
      if (Settings.IgnoreScreenRotation) return DefWindowProc(window, message, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(wParam);
      return 0;
    case WM_KILLFOCUS:
      if (State.ScreenState != SCREEN_INCOMING_CALL) DebugLog(u"WM_KILLFOCUS");
      return 0;
    case WM_PAINT:
      // Marks the window as painted; otherwise the system would keep sending WM_PAINT. The picture
      // itself comes from DrawScreen.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero says the background is already erased, so nothing is filled in behind the drawn
      // frames.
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
    case WM_PinChecked:
      OnPinChecked(wParam, lParam);
      return 0;
    default:
      break;
  }
  // Registered ids are known only at run time and cannot be case labels. The test for 0 keeps
  // message 0 from matching an id that was not registered. Either message lets go of the knob, so
  // a pinch does not go on dragging it.
  if (message != 0 && (message == Program.ZoomBeginMessage || message == Program.ZoomEndMessage)) {
    DebugLog(u"MULTITOUCH");
    Input.KnobGrabbed = 0;
    return 0;
  }
  if (DispatchProtocolMessage(message, wParam, lParam)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

LRESULT LockWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = HandleLockMessage(window, message, wParam, lParam);
  // Whatever opened or closed a pad, the trace follows before the next key or tap.
  KeepPadInputOutOfTrace();
  return result;
}
