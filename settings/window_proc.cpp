/*
 * Receives the settings window's messages and turns them into changes of state, while the drawing
 * itself waits for a timer. Handlers update Status, the rows or the screen and call Redraw, which
 * only sets a flag; the next Timer_Render tick draws the frame. Messages without a case of their
 * own go to the generated dispatcher, which calls the OnWM_ handlers, and then to DefWindowProc.
 * Gaining and losing the focus start and stop the display and the timers, so frames are drawn only
 * between the two.
 */
#include "settings/window_proc.h"

#include "common/log.h"
#include "graphics/helpers.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/language_list.h"
#include "settings/layout.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/theme_screen.h"
#include "settings/themes.h"
#include "settings/time_rows.h"
#include "settings/wheels.h"

// The header declares the handlers from this same message list, so a message added to the list
// needs a handler with the matching name.
VARNEL_DEFINE_DISPATCH(DispatchSettingsMessage, VARNEL_SETTINGS_MESSAGES)

namespace {

constexpr UINT kTaskBarAfterTurnMs = 500;
constexpr UINT kTaskBarAfterActivateMs = 100;

// Several changes between two ticks cost just one frame, because they all set the same flag.
void Redraw() { Program.redraw = true; }

// The display turned: the screens are laid out again; the keypad and the wheels give way to
// their page.
void OnTurned() {
  BYTE angle = GetScreenAngle(g_Log.debugOn.load());
  // WM_SIZE can also come without a turn; the same angle, or a program not yet started, leaves
  // everything as it is.
  if (!Program.started || angle == Program.screenAngle) return;
  Program.screenAngle = angle;
  Display.SetOrientation(angle);
  // The layout has to be worked out after the new orientation is set and before the backgrounds,
  // which are drawn to its sizes.
  CalcLayout();
  bool drawn = DrawMainBackground();
  switch (Program.SettingsScreen) {
    case State_Password:
      UnloadPasswordGfx();
      Program.SettingsScreen = State_Page;
      break;
    case State_Timer:
      // The wheels close without ApplyWheels, so a time being picked during the turn is dropped
      // and the setting keeps its old value.
      UnloadRollerGfx();
      Program.SettingsScreen = State_Page;
      break;
    case State_Theme:
      UnloadThemePageGfx();
      LoadThemePageGfx();
      break;
    default:
      break;
  }
  // Tested after the switch, so that a keypad or wheel screen that has just given way also gets
  // its page's background.
  if (Program.SettingsScreen == State_Page)
    drawn = drawn && DrawPageBackground(Program.currentPage);
  if (!drawn) return ExitSettings();
  Scroll.offset = 0;
  UnHideTaskBar();
  // The task bar is shown for now and hidden again by Timer_TaskBar half a second later.
  SetTimer(Program.window, Timer_TaskBar, kTaskBarAfterTurnMs, nullptr);
  Redraw();
}

void OnActivate(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_ACTIVATE %d 0x%0X S=%d", int(wParam), unsigned(lParam),
           int(Program.SettingsScreen));
  if (!Program.started) return;
  // The low word is 0 when the window is deactivated. On activation the bar is hidden at once and
  // again through the timer 100 ms later.
  if (LOWORD(wParam) != 0) {
    SHFullScreen(Program.window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    SetTimer(Program.window, Timer_TaskBar, kTaskBarAfterActivateMs, nullptr);
  } else if (!Companions.browserOpen) {
    UnHideTaskBar();
    SHFullScreen(Program.window, SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON);
  }
}

void OnSetFocus(WPARAM wParam) {
  DebugLog(u"WM_SETFOCUS %d", int(wParam));
  if (!Program.started) return;
  Redraw();
  // Having the focus again means the browser is no longer in front, so the next deactivation
  // restores the task bar.
  Companions.browserOpen = false;
  Display.Resume();
  ShowWindow(Program.window, SW_SHOW);
  SetForegroundWindow(Program.window);
  // Undoes OnKillFocus, which stopped the timers. The clock texts are refreshed right after,
  // without waiting for the next Timer_Clock tick.
  SetAllTimer();
  RefreshTimeTexts();
}

void OnKillFocus() {
  DebugLog(u"WM_KILLFOCUS");
  Display.Suspend();
  KillAllTimer();
}

void OnRenderTick() {
  if (Program.redraw) {
    // Cleared before the frame is drawn: a Redraw call made during RenderFrame then survives and
    // is served on the next tick.
    Program.redraw = false;
    RenderFrame();
  }
  MotionTick();
}

}  // namespace

// A timer set with SetTimer keeps firing until it is killed. The one-time cases therefore kill
// theirs before doing the work, while render, clock and keep-awake go on repeating.
void OnTimer(UINT_PTR id) {
  switch (id) {
    case Timer_Render:
      return OnRenderTick();
    case Timer_Exit:
      KillTimer(Program.window, Timer_Exit);
      return ExitSettings();
    case Timer_Clock:
      return RefreshTimeTexts();
    case Timer_Start:
      DebugLog(u"WM_Starting");
      KillTimer(Program.window, Timer_Start);
      return FadeInStart();
    case Timer_PressedRow:
      KillTimer(Program.window, Timer_PressedRow);
      Program.pressedRow = kNoPressedRow;
      return Redraw();
    case Timer_TaskBar:
      KillTimer(Program.window, Timer_TaskBar);
      return HideTaskBar();
    case Timer_ThemeSaved:
      return OnThemeSaveEnded();
    case Timer_ThemeLoaded:
      return OnThemeLoadEnded();
    case Timer_KeepAwake:
      return KeepAwakeTick();
    default:
      return;
  }
}

LRESULT SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The handle is stored first, as timers and other handlers use Program.window and not the
      // parameter.
      Program.window = window;
      RegisterValueNotifications(window);
      return 0;
    case WM_DESTROY:
    case WM_CLOSE:
      // Both messages end here and don't reach DefWindowProc, so leaving is entirely up to
      // ExitSettings.
      ExitSettings();
      return 0;
    case WM_SIZE:
      OnTurned();
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(wParam);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus();
      return 0;
    case WM_PAINT:
      // Nothing is painted here, but the area must be marked valid, or Windows would keep sending
      // WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // A nonzero result tells Windows that the background is dealt with, which avoids a flash of
      // the class brush between frames.
      return 1;
    case WM_KEYDOWN:
      OnKeyDown(wParam);
      return 0;
    case WM_KEYUP:
      OnKeyUp(wParam);
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnPenMove(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnPenDown(lParam);
      return 0;
    case WM_LBUTTONUP:
      OnPenUp(lParam);
      return 0;
    default:
      if (DispatchSettingsMessage(message, wParam, lParam)) return 0;
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// ---- The service's status messages.

void OnWM_Battery(WPARAM wParam, LPARAM lParam) {
  Status.batteryPercent = BYTE(wParam);
  Status.acPower = BYTE(lParam != 0);
  Redraw();
}

void OnWM_CHANGE_SIGNALSTRENGTH(WPARAM wParam, LPARAM) {
  UpdateSignal(DWORD(wParam & 0xFF));
  Redraw();
}

void OnWM_CHANGE_SN_PHONEOPERATORNAME(WPARAM, LPARAM) {
  UpdateOperator();
  Redraw();
}

void OnWM_CHANGE_SN_PHONERINGER(WPARAM, LPARAM) {
  ReadShellOverrideMode();
  Redraw();
}

void OnWM_CHANGE_SN_BLUETOOTH(WPARAM wParam, LPARAM) {
  Status.bluetoothIcon = (wParam & 0x01) ? Icon_Bluetooth : Icon_None;
  Redraw();
}

void OnWM_CHANGE_SN_WIFI(WPARAM wParam, LPARAM) {
  Status.wifiIcon = (wParam & 0x02) ? Icon_Wifi : Icon_None;
  Redraw();
}

void OnWM_CHANGE_CONNECTIONSCOUNT(WPARAM wParam, LPARAM) {
  // The operator text is worked out anew as well, as it is for the cellular state.
  Status.connectionsIcon = wParam ? Icon_Connections : Icon_None;
  UpdateOperator();
  Redraw();
}

void OnWM_CHANGE_BT_MSHEADPHONE(WPARAM wParam, LPARAM) {
  // The second test wins when both bits are set: 0x14 ends with the stereo icon, 0x10 with the
  // headphones, and 0 with none.
  Status.headsetIcon = (wParam & 0x10) ? Icon_BluetoothHeadphones : Icon_None;
  if (wParam & 0x04) Status.headsetIcon = Icon_BluetoothStereo;
  Redraw();
}

void OnWM_CHANGE_CELLSYSTEMCONNECTED(WPARAM wParam, LPARAM) {
  Status.cellularState = BYTE(wParam & 0xFF);
  UpdateOperator();
  Redraw();
}

void OnWM_CHANGE_HEADPHONE(WPARAM wParam, LPARAM) {
  // Writes the same icon field as the Bluetooth headphone handler, so the latest of the two
  // messages decides what is shown.
  Status.headsetIcon = wParam ? Icon_WiredHeadset : Icon_None;
  Redraw();
}

// ---- The values the browser writes, re-read when their notification comes.

void OnWM_LockSoundChanged(WPARAM, LPARAM) {
  // The sound and program handlers call ForgetPathClear with their setting's name before reading
  // the row again; the wallpaper handlers refresh the GIF rows instead.
  ForgetPathClear(u"LockSound");
  ReadLockSoundRow();
  Redraw();
}

void OnWM_UnlockSoundChanged(WPARAM, LPARAM) {
  ForgetPathClear(u"UnlockSound");
  ReadUnlockSoundRow();
  Redraw();
}

void OnWM_WallpaperChanged(WPARAM, LPARAM) {
  ReadWallpaperRow();
  UpdateGifRows();
  Redraw();
}

void OnWM_WallpaperLChanged(WPARAM, LPARAM) {
  ReadWallpaperLRow();
  UpdateGifRows();
  Redraw();
}

void OnWM_UnlockRunEXEChanged(WPARAM, LPARAM) {
  ForgetPathClear(u"UnlockRunEXE");
  ReadUnlockRunExeRow();
  Redraw();
}

void OnWM_RemindSoundChanged(WPARAM, LPARAM) {
  ForgetPathClear(u"RemindSound");
  ReadRemindSoundRow();
  Redraw();
}

void OnWM_AddException(WPARAM, LPARAM) {
  AddException();
  Redraw();
}

// Unlike its neighbours, it requests no redraw itself and leaves everything to CheckLoadTheme.
void OnWM_ThemeChosen(WPARAM, LPARAM) { CheckLoadTheme(); }
