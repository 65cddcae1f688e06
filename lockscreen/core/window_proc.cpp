#include "lockscreen/core/window_proc.h"

#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/dial_pad.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/input.h"
#include "lockscreen/core/layout.h"
#include "lockscreen/core/pin_keypad.h"
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/sounds.h"
#include "lockscreen/core/startup.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/core/volume_control.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "common/protocol.h"

namespace {

constexpr UINT WM_WeatherLayout = WM_USER + 29;  // from the weather thread: wParam the fade counter
constexpr DWORD RelockGuardMs = 1200;             // after WakeupDelayMS, past an unlock

// The appointment rows the in-call lock hid, restored by WM_LastCall.
BYTE HiddenAppointmentRows = 0;

bool IsForeground() { return GetForegroundWindow() == LockWindow; }

// The service sets lParam's low byte while the display is off: the data changes, nothing is drawn.
void Render(LPARAM lParam) { SetScreenTimer(LOBYTE(lParam)); }
void Redraw() { SetScreenTimer(0); }

void SetCounter(int kind, WPARAM value, LPARAM lParam) {
  NotifyCount[kind] = DWORD(value);
  DrawNotifyCount(kind);
  Render(lParam);
}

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
      SetOffLCD(0, 0);
    }
    return;
  }
  if (ScreenState == SCREEN_INCOMING_CALL && !BusySmsFlag) return;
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
    Display.Resume();
    SetScreenTimer(0);
    SetAllTimer();
    if (NeverTimesOut(ScreenState)) SetOffLCD(0, 0);
    return;
  }
  UpdateTime(false);
  if (!LockScreenUp) SetTimer(LockWindow, TIMER_WEATHER, 1800, nullptr);
  LabelSweepCount = 1;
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
  if (orientation == ScreenOrientation) return;
  ScreenOrientation = orientation;
  bool callScreen = ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_OUTGOING_CALL;
  bool volume = ScreenState == SCREEN_VOLUME || ScreenState == SCREEN_VOLUME_IN_CALL;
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

void OnRunCaller(WPARAM wParam, LPARAM lParam) {
  BYTE kind = LOBYTE(lParam);
  BYTE previous = ScreenState;
  DebugLog(u"WM_RunCaller: %d(%0X)", kind, unsigned(wParam));
  // An emergency call on the dial pad is never hung up or covered by an incoming call.
  if (previous == SCREEN_DIAL_PAD && !DialPadIdle()) return;
  bool padOpen = previous == SCREEN_PIN || previous == SCREEN_DIAL_PAD;
  if (padOpen) ClosePasswordPad(1, 1);
  ShutDown2Normal(0);
  VolumeControl2Normal();
  CloseAllPrompts();
  LastCallKind = kind;
  if (kind == CALL_OUTGOING) {
    ScreenState = SCREEN_OUTGOING_CALL;
    RunDialing(reinterpret_cast<HWND>(wParam));
    return;
  }
  if (LockScreenUp && kind != CALL_WAITING && !padOpen && previous != SCREEN_INCOMING_CALL)
    FlyOut(1, 1);
  ScreenState = SCREEN_INCOMING_CALL;
  ShowCallerScreen(previous);
}

void OnLastCall(WPARAM wParam) {
  KillTimer(LockWindow, TIMER_IN_CALL);
  if (!MusicPanelShown() && HiddenAppointmentRows) {
    ShowAppointment = HiddenAppointmentRows;
    HiddenAppointmentRows = 0;
  }
  HWND phone = reinterpret_cast<HWND>(wParam);
  if (phone) {
    if (!ReadLastCallDetails(phone)) return;
    DebugLog(u"Update Last Call (%0X)", unsigned(wParam));
    CallBlockMode = 1;
    LayoutTopBar();
    SetTimer(LockWindow, WM_ResetLastCall, 5000, nullptr);
    if (SliderPosition) SetSliderTextByMode();
    Redraw();
    PostMessage(LockWindow, WM_REPEAT_LOCK, 0, 0);
    return;
  }
  if (ServiceLocked) {
    SetTimer(LockWindow, WM_ResetLastCall, 0, nullptr);
    Redraw();
    return;
  }
  CallBlockMode = 0;
  LayoutTopBar();
  ReleaseLastCallPictures();
  if (SliderPosition) SetSliderTextByMode();
  Redraw();
}

void OnInCall(WPARAM wParam) {
  DebugLog(u"Update In Call (%0X)", unsigned(wParam));
  if (!ReadInCallDetails(reinterpret_cast<HWND>(wParam))) return;
  if (ShowAppointment) HiddenAppointmentRows = ShowAppointment;
  ShowAppointment = 0;
  CloseMusicPanel();
  CallBlockMode = 2;
  LayoutTopBar();
  SetTimer(LockWindow, TIMER_IN_CALL, 1000, nullptr);
  if (SliderPosition) SetSliderTextByMode();
  Redraw();
}

void OnCallerText(UINT message) {
  if (!CallerID) return;
  bool name = message == WM_CHANGE_CALLERNAME;
  WCHAR text[MAX_PATH];
  RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\Phone",
                    name ? u"Caller Name" : u"Caller Number", text, MAX_PATH);
  if (name) {
    if (text[0]) {
      RenderCallerText(text);
      CallerNameKnown = 1;
    }
    DebugLog(u"In Caller Name:%s(%d)", text, CallerNameKnown);
  } else {
    if (text[0] && !CallerNameKnown) RenderCallerText(text);
    DebugLog(u"In Caller Number:%s(%d)", text, CallerNameKnown);
  }
}

// WM_BACKLIGHT_OFF, and with `endPads` WM_CloseOverlays and WM_IdleCloseOverlays.
void CloseOverlays(bool endPads) {
  // An emergency call on the dial pad stays: nothing closes while it runs.
  if (ScreenState == SCREEN_DIAL_PAD && !DialPadIdle()) return;
  if (ScreenState == SCREEN_PIN || ScreenState == SCREEN_DIAL_PAD) {
    if (endPads) {
      ReleaseDialPad();
      UnloadPasswordPad();
      ClearDragState();
      KnobLatched = 0;
      KnobX = KnobRest();
    } else {
      SlideOutPasswordPad(0);
    }
  }
  ShutDown2Normal(0);
  VolumeControl2Normal();
  CloseAllPrompts();
  if (LockMode != LOCKMODE_NONE) ResetLockMode();
}

void OnLockPassword() {
  LoadPasswordSettings();
  DebugLog(u"WM_LOCK_PASSWORD %d", PasswordLock);
  if (!PasswordLock) return;
  SaveLastLockTime(LocalTimeSeconds() - PasswordTime);
  ForcePinDue();
  SetTimer(LockWindow, WM_Starting, 0, nullptr);
  PostMessage(LockWindow, WM_PlayLockSound, 0, 0);
  LockScreenUp = 1;
}

void OnShowNotification(WPARAM wParam) {
  DebugLog(u"WM_ShowNotification %d", int(wParam));
  if (ScreenState == SCREEN_SHUTDOWN) return;
  if (ScreenState != SCREEN_REMINDER) {
    PromptTickCounter = wParam ? 0 : 20;
    SetTimer(LockWindow, TIMER_REMINDER_PROMPT, 500, nullptr);
    return;
  }
  WCHAR active[MAX_PATH];
  RegistryGetString(HKEY_CURRENT_USER, u"System\\State\\Shell\\Reminders", u"Active", active,
                    MAX_PATH);
  if (active[0] == 0) {
    SetTimer(LockWindow, TIMER_REMINDER_CLOSE, 10000, nullptr);
  } else {
    // The same reminder only when the whole name matches, not a prefix of it.
    bool same = ShownReminder[0] != 0 && _wcsicmp(active, ShownReminder) == 0;
    PromptTickCounter = same ? 1 : 0;
    SetTimer(LockWindow, TIMER_REMINDER_PROMPT, 500, nullptr);
  }
  DebugLog(u"Active N:%s(%s)", active, ShownReminder);
}

void OnReminderCount(WPARAM wParam, LPARAM lParam) {
  NotifyCount[NOTIFY_REMINDER] = DWORD(wParam);
  DrawNotifyCount(NOTIFY_REMINDER);
  DebugLog(u"WM_CHANGE_REMINDER");
  Render(lParam);
  if (wParam != 0 || (ScreenState != SCREEN_LOCK && ScreenState != SCREEN_REMINDER)) return;
  ScreenState = SCREEN_REMINDER;
  Notify2Normal();
}

// The status forwards and the service's commands; false for a number not of the protocol.
bool OnProtocolMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_Battery:
      UpdateBattery(LOBYTE(wParam), LOBYTE(lParam));
      Redraw();
      return true;
    case WM_CHANGE_SIGNALSTRENGTH:
      SignalBars = int(BYTE(wParam + 5) / 20);
      Render(lParam);
      return true;
    case WM_CHANGE_PHONEMISSEDCALLS:
      NotifyCount[NOTIFY_MISSED_CALLS] = DWORD(wParam);
      DrawNotifyCount(NOTIFY_MISSED_CALLS);
      DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS");
      if (!RelockPending) Render(lParam);
      return true;
    case WM_CHANGE_MESSAGINGSMSUNREAD:
      DebugLog(u"WM_CHANGE_MESSAGINGSMSUNREAD %d", int(wParam));
      SetCounter(NOTIFY_SMS, wParam, lParam);
      if (wParam && ScreenState == SCREEN_MESSAGE && MessageKind == 0)
        PostMessage(LockWindow, WM_ShowMessage, 0, 0);
      return true;
    case WM_CHANGE_MESSAGINGMMSUNREAD:
      if (!ShowMMS) return true;
      DebugLog(u"WM_CHANGE_MESSAGINGMMSUNREAD");
      SetCounter(NOTIFY_MMS, wParam, lParam);
      return true;
    case WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD:
      DebugLog(u"WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD");
      SetCounter(NOTIFY_VOICEMAIL, wParam, lParam);
      return true;
    case WM_CHANGE_MESSAGINGTOTALEMAILUNREAD:
      DebugLog(u"WM_CHANGE_MESSAGINGTOTALEMAILUNREAD %d", int(wParam));
      SetCounter(NOTIFY_EMAIL, wParam, lParam);
      if (wParam && ScreenState == SCREEN_MESSAGE && MessageKind == 2)
        PostMessage(LockWindow, WM_ShowMessage, 2, 0);
      return true;
    case WM_CHANGE_SN_PHONEOPERATORNAME:
      UpdateOperator();
      DebugLog(u"WM_CHANGE_SN_PHONEOPERATORNAME %d", int(wParam));
      Render(lParam);
      return true;
    case WM_CHANGE_NEXTALARM:
      if (!ShowAlarm) return true;
      UpdateNextAlarm();
      LayoutTopBar();
      DebugLog(u"Change Next Alarm");
      Render(lParam);
      return true;
    case WM_CHANGE_TASKSACTIVE:
      DebugLog(u"WM_CHANGE_TASKSACTIVE");
      SetCounter(NOTIFY_TASKS, wParam, lParam);
      return true;
    case WM_CHANGE_SN_PHONERINGER:
      GetSoundProfile();
      DebugLog(u"WM_CHANGE_SN_PHONERINGER");
      Render(lParam);
      return true;
    case WM_CHANGE_SN_BLUETOOTH:
      BluetoothIcon = (wParam & 1) ? 4 : 0;
      DebugLog(u"WM_CHANGE_SN_BLUETOOTH");
      Render(lParam);
      return true;
    case WM_CHANGE_SN_WIFI:
      WifiIcon = (wParam & 2) ? 5 : 0;
      DebugLog(u"WM_CHANGE_SN_WIFI");
      Render(lParam);
      return true;
    case WM_Redraw:
      Render(lParam);
      return true;
    case WM_CHANGE_CONNECTIONSCOUNT:
      ConnectionsIcon = wParam ? 7 : 0;
      UpdateOperator();
      DebugLog(u"WM_CHANGE_CONNECTIONSCOUNT %d", int(wParam));
      Render(lParam);
      return true;
    case WM_CHANGE_BT_MSHEADPHONE:
      HeadsetIcon = (wParam & 4) ? 9 : (wParam & 16) ? 8 : 0;
      DebugLog(u"WM_CHANGE_BT_MSHEADPHONE");
      Render(lParam);
      return true;
    case WM_CHANGE_FLEXMAILUNREAD:
      DebugLog(u"WM_CHANGE_FLEXMAILUNREAD");
      SetCounter(NOTIFY_FLEXMAIL, wParam, lParam);
      return true;
    case WM_CHANGE_WLMUNREAD:
      DebugLog(u"WM_CHANGE_WLMUNREAD");
      SetCounter(NOTIFY_WLM, wParam, lParam);
      return true;
    case WM_CHANGE_CALLFORWARD:
      SetCallForwardIcon(wParam != 0);
      Render(lParam);
      return true;
    case WM_CHANGE_CELLSYSTEMCONNECTED:
      CellSystemConnected = BYTE(wParam);
      UpdateOperator();
      DebugLog(u"WM_CHANGE_CELLSYSTEMCONNECTED %d", int(wParam));
      Render(lParam);
      return true;
    case WM_CHANGE_ACTIVESYNC:
      ActiveSyncFlag = BYTE(wParam);
      DebugLog(u"Active Sync %d", int(wParam));
      return true;
    case WM_CHANGE_OWNERINFO:
      UpdateOwnerInfo();
      return true;
    case WM_UPDATEAPPOINTMENT:
      DebugLog(u"WM_UPDATEAPPOINTMENT");
      if (!ShowAppointment) return true;
      GetAP();
      LayoutTopBar();
      Render(lParam);
      return true;
    case WM_CHANGE_HEADPHONE:
      HeadsetIcon = wParam ? 6 : 0;
      DebugLog(u"WM_CHANGE_HEADPHONE");
      Render(lParam);
      return true;
    case WM_CHANGE_REMINDER:
      OnReminderCount(wParam, lParam);
      return true;
    case WM_CHANGE_PONDLETITLE:
      UpdateMusicTitle();
      LayoutTopBar();
      return true;
    case WM_CHANGE_PONDLEALBUM:
      UpdateMusicAlbum();
      return true;
    case WM_CHANGE_PONDLESTATUS:
      MusicPlayState = BYTE(wParam);
      return true;
    case WM_CHANGE_PONDLEVOLUME:
      MusicVolume = BYTE(wParam);
      DrawScreen(32, 32);
      return true;
    case WM_MusicRunning:
      UpdateMusicRunning(BYTE(wParam));
      return true;
    case WM_CHANGE_WEATHER:
      UpdateWeather();
      return true;
    case WM_ChangeWallpaper:
      ChangeWallpaper();
      return true;
    case WM_CHANGE_WALLPAPER:
      ReadSettingString(u"Wallpaper", Wallpaper, MAX_PATH);
      ReadSettingString(u"WallpaperL", WallpaperL, MAX_PATH);
      UpdateWallpaper();
      LoadWallpaper();
      return true;
    case WM_PlayLockSound:
      PlayLockSound();
      return true;
    case WM_RemindAlert:
      PlayRemindSound(BYTE(wParam));
      return true;
    case WM_PowerOff:
      PowerOff();
      return true;
    case WM_EndCaller:
      DebugLog(u"WM_EndCaller %d", int(wParam));
      if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_OUTGOING_CALL)
        EndCaller(BYTE(wParam));
      else
        LastCallKind = CALL_NONE;  // the call ended under another screen: no call is left
      return true;
    case WM_StopAllTimer:
      DebugLog(u"WM_StopAllTimer");
      if (NotifyCount[NOTIFY_REMINDER] != 0 && AutoSnooze) {
        SnoozeNotification();
        Sleep(200);
      }
      KillAllTimer(0);
      return true;
    case WM_Unlock:
      if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_PIN ||
          ScreenState == SCREEN_DIAL_PAD || ScreenState == SCREEN_SHUTDOWN || !LockScreenUp)
        return true;
      KnobX = KnobRightEnd;
      RequestUnlock(wParam == 1);
      return true;
    case WM_RunCaller:
      OnRunCaller(wParam, lParam);
      return true;
    case WM_LastCall:
      OnLastCall(wParam);
      return true;
    case WM_InCall:
      OnInCall(wParam);
      return true;
    case WM_VolumeControl:
      if (ScreenState == SCREEN_PIN || ScreenState == SCREEN_DIAL_PAD ||
          ScreenState == SCREEN_SHUTDOWN)
        return true;
      if (wParam != 1)
        SetTimer(LockWindow, TIMER_VOLUME_CLOSE, 0, nullptr);
      else if (ScreenState != SCREEN_VOLUME && ScreenState != SCREEN_VOLUME_IN_CALL)
        LoadVolumeControl();
      return true;
    case WM_CHANGE_CALLERNUMBER:
    case WM_CHANGE_CALLERNAME:
      OnCallerText(message);
      return true;
    case WM_CallActive:
      CallTalking = wParam != 0;
      return true;
    case WM_OutgoingCall:
      CallDialing = wParam != 0;
      return true;
    case WM_LockState:
      if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_VOLUME ||
          ScreenState == SCREEN_SHUTDOWN)
        return true;
      DebugLog(u"Kestrin Locked: %d, %d", int(wParam), int(lParam));
      ServiceLocked = wParam == 1;
      if (wParam == 1 && lParam == 1) KillAllTimer(0);
      return true;
    case WM_BACKLIGHT_OFF:
      DebugLog(u"WM_BACKLIGHT_OFF %d", ScreenState);
      CloseOverlays(false);
      return true;
    case WM_CloseOverlays:
    case WM_IdleCloseOverlays:
      CloseOverlays(true);
      return true;
    case WM_CHANGE_CALLERPROPNAME:
      if (CallerID && ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingProperty();
      return true;
    case WM_CHANGE_INCOMINGCALLERNAME:
      if (CallerID && ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingCaller();
      return true;
    case WM_PowerKeyHangUp:
      if (SendBusySMS && !CallerWithheld()) BusySmsFlag = 1;
      return true;
    case WM_SetLockUp:
      LockScreenUp = wParam != 0;
      return true;
    case WM_LOCK_PASSWORD:
      OnLockPassword();
      return true;
    case WM_ShowNotification:
      OnShowNotification(wParam);
      return true;
    case WM_ShowMessage:
      if (ScreenState == SCREEN_SHUTDOWN) return true;
      MessageTickCounter = 0;
      MessageKind = BYTE(wParam);
      SetTimer(LockWindow, WM_StartMessage, 300, nullptr);
      DebugLog(u"WM_ShowMessage %d", int(wParam));
      return true;
    case WM_REPEAT_LOCK:
      DebugLog(u"Start WM_REPEAT_LOCK %d", LockScreenUp);
      if (!LockScreenUp) return true;
      RepeatCounter = 0;
      SetTimer(LockWindow, WM_StartRepeatLock, 400, nullptr);
      return true;
    case WM_CallConnected:
    case WM_CallDialing:
    case WM_CallDisconnected:
    case WM_CallBusy:
      if (ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(message);
      return true;
    case WM_ShutDown:
      DebugLog(u"WM_ShutDown %d", int(wParam));
      if (wParam) {
        KillTimer(LockWindow, TIMER_SHUTDOWN_CLOSE);
        ShutDown2Normal(1);
      } else if (ScreenState != SCREEN_SHUTDOWN && ScreenState != SCREEN_INCOMING_CALL) {
        VolumeControl2Normal();
        LoadShutDown();
      }
      return true;
    default:
      return false;
  }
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
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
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
  if (message != 0 && (message == ZoomBeginMessage || message == ZoomEndMessage)) {
    DebugLog(u"MULTITOUCH");
    KnobGrabbed = 0;
    return 0;
  }
  if (OnProtocolMessage(message, wParam, lParam)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}
