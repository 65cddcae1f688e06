#include "lockscreen/core/messages.h"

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

namespace {

// The appointment rows the in-call lock hid, restored by WM_LastCall.
BYTE HiddenAppointmentRows = 0;

// The service sets lParam's low byte while the display is off: the data changes, nothing is drawn.
void Render(LPARAM lParam) { SetScreenTimer(LOBYTE(lParam)); }
void Redraw() { SetScreenTimer(0); }

void SetCounter(int kind, WPARAM value, LPARAM lParam) {
  NotifyCount[kind] = DWORD(value);
  DrawNotifyCount(kind);
  Render(lParam);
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

}  // namespace

void OnWM_RunCaller(WPARAM wParam, LPARAM lParam) {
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

void OnWM_LastCall(WPARAM wParam, LPARAM) {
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

void OnWM_InCall(WPARAM wParam, LPARAM) {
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

void OnWM_LOCK_PASSWORD(WPARAM, LPARAM) {
  LoadPasswordSettings();
  DebugLog(u"WM_LOCK_PASSWORD %d", PasswordLock);
  if (!PasswordLock) return;
  SaveLastLockTime(LocalTimeSeconds() - PasswordTime);
  ForcePinDue();
  SetTimer(LockWindow, WM_Starting, 0, nullptr);
  PostMessage(LockWindow, WM_PlayLockSound, 0, 0);
  LockScreenUp = 1;
}

void OnWM_ShowNotification(WPARAM wParam, LPARAM) {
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

void OnWM_CHANGE_REMINDER(WPARAM wParam, LPARAM lParam) {
  NotifyCount[NOTIFY_REMINDER] = DWORD(wParam);
  DrawNotifyCount(NOTIFY_REMINDER);
  DebugLog(u"WM_CHANGE_REMINDER");
  Render(lParam);
  if (wParam != 0 || (ScreenState != SCREEN_LOCK && ScreenState != SCREEN_REMINDER)) return;
  ScreenState = SCREEN_REMINDER;
  Notify2Normal();
}

void OnWM_Battery(WPARAM wParam, LPARAM lParam) {
  UpdateBattery(LOBYTE(wParam), LOBYTE(lParam));
  Redraw();
}

void OnWM_CHANGE_SIGNALSTRENGTH(WPARAM wParam, LPARAM lParam) {
  SignalBars = int(BYTE(wParam + 5) / 20);
  Render(lParam);
}

void OnWM_CHANGE_PHONEMISSEDCALLS(WPARAM wParam, LPARAM lParam) {
  NotifyCount[NOTIFY_MISSED_CALLS] = DWORD(wParam);
  DrawNotifyCount(NOTIFY_MISSED_CALLS);
  DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS");
  if (!RelockPending) Render(lParam);
}

void OnWM_CHANGE_MESSAGINGSMSUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_MESSAGINGSMSUNREAD %d", int(wParam));
  SetCounter(NOTIFY_SMS, wParam, lParam);
  if (wParam && ScreenState == SCREEN_MESSAGE && MessageKind == 0)
    PostMessage(LockWindow, WM_ShowMessage, 0, 0);
}

void OnWM_CHANGE_MESSAGINGMMSUNREAD(WPARAM wParam, LPARAM lParam) {
  if (!ShowMMS) return;
  DebugLog(u"WM_CHANGE_MESSAGINGMMSUNREAD");
  SetCounter(NOTIFY_MMS, wParam, lParam);
}

void OnWM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD");
  SetCounter(NOTIFY_VOICEMAIL, wParam, lParam);
}

void OnWM_CHANGE_MESSAGINGTOTALEMAILUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_MESSAGINGTOTALEMAILUNREAD %d", int(wParam));
  SetCounter(NOTIFY_EMAIL, wParam, lParam);
  if (wParam && ScreenState == SCREEN_MESSAGE && MessageKind == 2)
    PostMessage(LockWindow, WM_ShowMessage, 2, 0);
}

void OnWM_CHANGE_SN_PHONEOPERATORNAME(WPARAM wParam, LPARAM lParam) {
  UpdateOperator();
  DebugLog(u"WM_CHANGE_SN_PHONEOPERATORNAME %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_NEXTALARM(WPARAM, LPARAM lParam) {
  if (!ShowAlarm) return;
  UpdateNextAlarm();
  LayoutTopBar();
  DebugLog(u"Change Next Alarm");
  Render(lParam);
}

void OnWM_CHANGE_TASKSACTIVE(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_TASKSACTIVE");
  SetCounter(NOTIFY_TASKS, wParam, lParam);
}

void OnWM_CHANGE_SN_PHONERINGER(WPARAM, LPARAM lParam) {
  GetSoundProfile();
  DebugLog(u"WM_CHANGE_SN_PHONERINGER");
  Render(lParam);
}

void OnWM_CHANGE_SN_BLUETOOTH(WPARAM wParam, LPARAM lParam) {
  BluetoothIcon = (wParam & 1) ? 4 : 0;
  DebugLog(u"WM_CHANGE_SN_BLUETOOTH");
  Render(lParam);
}

void OnWM_CHANGE_SN_WIFI(WPARAM wParam, LPARAM lParam) {
  WifiIcon = (wParam & 2) ? 5 : 0;
  DebugLog(u"WM_CHANGE_SN_WIFI");
  Render(lParam);
}

void OnWM_Redraw(WPARAM, LPARAM lParam) {
  Render(lParam);
}

void OnWM_CHANGE_CONNECTIONSCOUNT(WPARAM wParam, LPARAM lParam) {
  ConnectionsIcon = wParam ? 7 : 0;
  UpdateOperator();
  DebugLog(u"WM_CHANGE_CONNECTIONSCOUNT %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_BT_MSHEADPHONE(WPARAM wParam, LPARAM lParam) {
  HeadsetIcon = (wParam & 4) ? 9 : (wParam & 16) ? 8 : 0;
  DebugLog(u"WM_CHANGE_BT_MSHEADPHONE");
  Render(lParam);
}

void OnWM_CHANGE_FLEXMAILUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_FLEXMAILUNREAD");
  SetCounter(NOTIFY_FLEXMAIL, wParam, lParam);
}

void OnWM_CHANGE_WLMUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_WLMUNREAD");
  SetCounter(NOTIFY_WLM, wParam, lParam);
}

void OnWM_CHANGE_CALLFORWARD(WPARAM wParam, LPARAM lParam) {
  SetCallForwardIcon(wParam != 0);
  Render(lParam);
}

void OnWM_CHANGE_CELLSYSTEMCONNECTED(WPARAM wParam, LPARAM lParam) {
  CellSystemConnected = BYTE(wParam);
  UpdateOperator();
  DebugLog(u"WM_CHANGE_CELLSYSTEMCONNECTED %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_ACTIVESYNC(WPARAM wParam, LPARAM) {
  ActiveSyncFlag = BYTE(wParam);
  DebugLog(u"Active Sync %d", int(wParam));
}

void OnWM_CHANGE_OWNERINFO(WPARAM, LPARAM) {
  UpdateOwnerInfo();
}

void OnWM_UPDATEAPPOINTMENT(WPARAM, LPARAM lParam) {
  DebugLog(u"WM_UPDATEAPPOINTMENT");
  if (!ShowAppointment) return;
  GetAP();
  LayoutTopBar();
  Render(lParam);
}

void OnWM_CHANGE_HEADPHONE(WPARAM wParam, LPARAM lParam) {
  HeadsetIcon = wParam ? 6 : 0;
  DebugLog(u"WM_CHANGE_HEADPHONE");
  Render(lParam);
}

void OnWM_CHANGE_PONDLETITLE(WPARAM, LPARAM) {
  UpdateMusicTitle();
  LayoutTopBar();
}

void OnWM_CHANGE_PONDLEALBUM(WPARAM, LPARAM) {
  UpdateMusicAlbum();
}

void OnWM_CHANGE_PONDLESTATUS(WPARAM wParam, LPARAM) {
  MusicPlayState = BYTE(wParam);
}

void OnWM_CHANGE_PONDLEVOLUME(WPARAM wParam, LPARAM) {
  MusicVolume = BYTE(wParam);
  DrawScreen(32, 32);
}

void OnWM_MusicRunning(WPARAM wParam, LPARAM) {
  UpdateMusicRunning(BYTE(wParam));
}

void OnWM_CHANGE_WEATHER(WPARAM, LPARAM) {
  UpdateWeather();
}

void OnWM_ChangeWallpaper(WPARAM, LPARAM) {
  ChangeWallpaper();
}

void OnWM_CHANGE_WALLPAPER(WPARAM, LPARAM) {
  ReadSettingString(u"Wallpaper", Wallpaper, MAX_PATH);
  ReadSettingString(u"WallpaperL", WallpaperL, MAX_PATH);
  UpdateWallpaper();
  LoadWallpaper();
}

void OnWM_PlayLockSound(WPARAM, LPARAM) {
  PlayLockSound();
}

void OnWM_RemindAlert(WPARAM wParam, LPARAM) {
  PlayRemindSound(BYTE(wParam));
}

void OnWM_PowerOff(WPARAM, LPARAM) {
  PowerOff();
}

void OnWM_EndCaller(WPARAM wParam, LPARAM) {
  DebugLog(u"WM_EndCaller %d", int(wParam));
  if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_OUTGOING_CALL)
    EndCaller(BYTE(wParam));
  else
    LastCallKind = CALL_NONE;  // the call ended under another screen: no call is left
}

void OnWM_StopAllTimer(WPARAM, LPARAM) {
  DebugLog(u"WM_StopAllTimer");
  if (NotifyCount[NOTIFY_REMINDER] != 0 && AutoSnooze) {
    SnoozeNotification();
    Sleep(200);
  }
  KillAllTimer(0);
}

void OnWM_Unlock(WPARAM wParam, LPARAM) {
  if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_PIN ||
      ScreenState == SCREEN_DIAL_PAD || ScreenState == SCREEN_SHUTDOWN || !LockScreenUp)
    return;
  KnobX = KnobRightEnd;
  RequestUnlock(wParam == 1);
}

void OnWM_VolumeControl(WPARAM wParam, LPARAM) {
  if (ScreenState == SCREEN_PIN || ScreenState == SCREEN_DIAL_PAD ||
      ScreenState == SCREEN_SHUTDOWN)
    return;
  if (wParam != 1)
    SetTimer(LockWindow, TIMER_VOLUME_CLOSE, 0, nullptr);
  else if (ScreenState != SCREEN_VOLUME && ScreenState != SCREEN_VOLUME_IN_CALL)
    LoadVolumeControl();
}

void OnWM_CHANGE_CALLERNUMBER(WPARAM, LPARAM) { OnCallerText(WM_CHANGE_CALLERNUMBER); }

void OnWM_CHANGE_CALLERNAME(WPARAM, LPARAM) { OnCallerText(WM_CHANGE_CALLERNAME); }

void OnWM_CallActive(WPARAM wParam, LPARAM) {
  CallTalking = wParam != 0;
}

void OnWM_OutgoingCall(WPARAM wParam, LPARAM) {
  CallDialing = wParam != 0;
}

void OnWM_LockState(WPARAM wParam, LPARAM lParam) {
  if (ScreenState == SCREEN_INCOMING_CALL || ScreenState == SCREEN_VOLUME ||
      ScreenState == SCREEN_SHUTDOWN)
    return;
  DebugLog(u"Kestrin Locked: %d, %d", int(wParam), int(lParam));
  ServiceLocked = wParam == 1;
  if (wParam == 1 && lParam == 1) KillAllTimer(0);
}

void OnWM_BACKLIGHT_OFF(WPARAM, LPARAM) {
  DebugLog(u"WM_BACKLIGHT_OFF %d", ScreenState);
  CloseOverlays(false);
}

void OnWM_CloseOverlays(WPARAM, LPARAM) {
  CloseOverlays(true);
}

void OnWM_IdleCloseOverlays(WPARAM, LPARAM) {
  CloseOverlays(true);
}

void OnWM_CHANGE_CALLERPROPNAME(WPARAM, LPARAM) {
  if (CallerID && ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingProperty();
}

void OnWM_CHANGE_INCOMINGCALLERNAME(WPARAM, LPARAM) {
  if (CallerID && ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingCaller();
}

void OnWM_PowerKeyHangUp(WPARAM, LPARAM) {
  if (SendBusySMS && !CallerWithheld()) BusySmsFlag = 1;
}

void OnWM_SetLockUp(WPARAM wParam, LPARAM) {
  LockScreenUp = wParam != 0;
}

void OnWM_ShowMessage(WPARAM wParam, LPARAM) {
  if (ScreenState == SCREEN_SHUTDOWN) return;
  MessageTickCounter = 0;
  MessageKind = BYTE(wParam);
  SetTimer(LockWindow, WM_StartMessage, 300, nullptr);
  DebugLog(u"WM_ShowMessage %d", int(wParam));
}

void OnWM_REPEAT_LOCK(WPARAM, LPARAM) {
  DebugLog(u"Start WM_REPEAT_LOCK %d", LockScreenUp);
  if (!LockScreenUp) return;
  RepeatCounter = 0;
  SetTimer(LockWindow, WM_StartRepeatLock, 400, nullptr);
}

void OnWM_CallConnected(WPARAM, LPARAM) {
  if (ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallConnected);
}

void OnWM_CallDialing(WPARAM, LPARAM) {
  if (ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallDialing);
}

void OnWM_CallDisconnected(WPARAM, LPARAM) {
  if (ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallDisconnected);
}

void OnWM_CallBusy(WPARAM, LPARAM) {
  if (ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallBusy);
}

void OnWM_ShutDown(WPARAM wParam, LPARAM) {
  DebugLog(u"WM_ShutDown %d", int(wParam));
  if (wParam) {
    KillTimer(LockWindow, TIMER_SHUTDOWN_CLOSE);
    ShutDown2Normal(1);
  } else if (ScreenState != SCREEN_SHUTDOWN && ScreenState != SCREEN_INCOMING_CALL) {
    VolumeControl2Normal();
    LoadShutDown();
  }
}

VARNEL_DEFINE_DISPATCH(DispatchProtocolMessage, VARNEL_LOCKSCREEN_MESSAGES)
