/*
 * Carries out the protocol messages the lock window receives. Data messages store a value in
 * shared state such as Notices, StatusBar or Settings, redo the layout where it depends on that
 * value, and then ask for a draw through Render or Redraw. Screen messages test State.ScreenState
 * first, because one screen is up at a time and some screens must not be disturbed. Slower work
 * goes through lock timers or messages posted back to the lock window, so it runs after the
 * handler has returned. The dispatcher that picks a handler by message number is generated at the
 * end.
 */
#include "lockscreen/program/messages.h"

#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/sounds.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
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
// For handlers whose lParam does not carry the display-off flag.
void Redraw() { SetScreenTimer(0); }

// The count is stored first: DrawNotifyCount is given only the kind, not the value.
void SetCounter(int kind, WPARAM value, LPARAM lParam) {
  Notices.NotifyCount[kind] = DWORD(value);
  DrawNotifyCount(kind);
  Render(lParam);
}

// A name wins over a number, whichever comes first. Number first: it is drawn, then the name is
// drawn over it. Name first: CallerNameKnown is set and the later number is only logged.
void OnCallerText(UINT message) {
  if (!Settings.CallerID) return;
  bool name = message == WM_CHANGE_CALLERNAME;
  WCHAR text[MAX_PATH];
  RegistryGetString(HKEY_LOCAL_MACHINE, u"System\\State\\Phone",
                    name ? u"Caller Name" : u"Caller Number", text, MAX_PATH);
  if (name) {
    // An empty name leaves CallerNameKnown alone, so the number can still be shown.
    if (text[0]) {
      RenderCallerText(text);
      CallScreen.CallerNameKnown = 1;
    }
    DebugLog(u"In Caller Name:%s(%d)", text, CallScreen.CallerNameKnown);
  } else {
    if (text[0] && !CallScreen.CallerNameKnown) RenderCallerText(text);
    DebugLog(u"In Caller Number:%s(%d)", text, CallScreen.CallerNameKnown);
  }
}

// WM_BACKLIGHT_OFF, and with `endPads` WM_CloseOverlays and WM_IdleCloseOverlays.
void CloseOverlays(bool endPads) {
  // An emergency call on the dial pad stays: nothing closes while it runs.
  if (State.ScreenState == SCREEN_DIAL_PAD && !DialPadIdle()) return;
  // With `endPads` the pad is released at once and the slider is put back to rest by hand: no
  // drag, no latched knob. Without it the pad slides out instead.
  if (State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD) {
    if (endPads) {
      ReleaseDialPad();
      UnloadPasswordPad();
      ClearDragState();
      Input.KnobLatched = 0;
      Slider.KnobX = KnobRest();
    } else {
      SlideOutPasswordPad(0);
    }
  }
  ShutDown2Normal(0);
  VolumeControl2Normal();
  CloseAllPrompts();
  // A prompt's exit has already set LOCKMODE_NONE. What is left here is a mode held without its
  // prompt on screen, such as LOCKMODE_PHONE.
  if (State.LockMode != LOCKMODE_NONE) ResetLockMode();
}

}  // namespace

// Clears whatever is open, then shows the outgoing or the incoming call screen. The low byte of
// lParam is the CallKind; wParam is a window handle, used here for an outgoing call.
void OnWM_RunCaller(WPARAM wParam, LPARAM lParam) {
  BYTE kind = LOBYTE(lParam);
  // Kept because the closing calls below can change ScreenState, while the later tests and
  // ShowCallerScreen need the screen the call interrupted.
  BYTE previous = State.ScreenState;
  DebugLog(u"WM_RunCaller: %d(%0X)", kind, unsigned(wParam));
  // An emergency call on the dial pad is never hung up or covered by an incoming call.
  if (previous == SCREEN_DIAL_PAD && !DialPadIdle()) return;
  bool padOpen = previous == SCREEN_PIN || previous == SCREEN_DIAL_PAD;
  if (padOpen) ClosePasswordPad(1, 1);
  ShutDown2Normal(0);
  VolumeControl2Normal();
  CloseAllPrompts();
  State.LastCallKind = kind;
  if (kind == CALL_OUTGOING) {
    State.ScreenState = SCREEN_OUTGOING_CALL;
    RunDialing(reinterpret_cast<HWND>(wParam));
    return;
  }
  // No fly-out for a waiting call, after a pad, or when the incoming call screen was already up,
  // as with a repeated message for the same call.
  if (State.LockScreenUp && kind != CALL_WAITING && !padOpen && previous != SCREEN_INCOMING_CALL)
    FlyOut(1, 1);
  State.ScreenState = SCREEN_INCOMING_CALL;
  ShowCallerScreen(previous);
}

// Ends the in-call lock in one of three ways. With a phone window, the last-call block is filled
// and shown. Without one, while the service is locked, the reset timer is set with 0 and
// CallBlockMode stays as it is. Otherwise the block is taken down and its pictures are released.
void OnWM_LastCall(WPARAM wParam, LPARAM) {
  KillLockTimer(LockTimer::InCall);
  // While the music panel is shown the rows stay saved, to be given back by a later WM_LastCall.
  if (!MusicPanelShown() && HiddenAppointmentRows) {
    Settings.ShowAppointment = HiddenAppointmentRows;
    HiddenAppointmentRows = 0;
  }
  HWND phone = reinterpret_cast<HWND>(wParam);
  if (phone) {
    if (!ReadLastCallDetails(phone)) return;
    DebugLog(u"Update Last Call (%0X)", unsigned(wParam));
    State.CallBlockMode = 1;
    LayoutTopBar();
    SetLockTimer(LockTimer::WM_ResetLastCall, 5000);
    if (Settings.SliderPosition) SetSliderTextByMode();
    Redraw();
    // Posted, not called, so the relock starts after this handler is done; OnWM_REPEAT_LOCK drops
    // it if the lock screen is not meant to be up.
    PostMessage(Program.LockWindow, WM_REPEAT_LOCK, 0, 0);
    return;
  }
  if (State.ServiceLocked) {
    SetLockTimer(LockTimer::WM_ResetLastCall, 0);
    Redraw();
    return;
  }
  State.CallBlockMode = 0;
  LayoutTopBar();
  ReleaseLastCallPictures();
  if (Settings.SliderPosition) SetSliderTextByMode();
  Redraw();
}

// Turns the top block into the in-call view and hides the appointments until WM_LastCall. If the
// call's details cannot be read, nothing changes.
void OnWM_InCall(WPARAM wParam, LPARAM) {
  DebugLog(u"Update In Call (%0X)", unsigned(wParam));
  if (!ReadInCallDetails(reinterpret_cast<HWND>(wParam))) return;
  CloseMusicPanel();  // first: it gives back the rows its controls hid
  // A repeated WM_InCall finds ShowAppointment already 0 and must not save that. With 3 rows, the
  // first message saves 3 and sets 0, the second keeps the saved 3, and WM_LastCall puts 3 back.
  if (Settings.ShowAppointment) HiddenAppointmentRows = Settings.ShowAppointment;
  Settings.ShowAppointment = 0;
  State.CallBlockMode = 2;
  LayoutTopBar();
  SetLockTimer(LockTimer::InCall, 1000);
  if (Settings.SliderPosition) SetSliderTextByMode();
  Redraw();
}

void OnWM_LOCK_PASSWORD(WPARAM, LPARAM) {
  // Loaded afresh, since the test of PasswordLock below decides whether anything is locked at all.
  LoadPasswordSettings();
  DebugLog(u"WM_LOCK_PASSWORD %d", PinPad.PasswordLock);
  if (!PinPad.PasswordLock) return;
  // The lock time is set back by the whole password delay, so the delay counts as already over.
  // With a delay of 300 seconds at time 10000, 9700 is saved.
  SaveLastLockTime(LocalTimeSeconds() - Settings.PasswordTime);
  ForcePinDue();
  SetLockTimer(LockTimer::WM_Starting, 0);
  PostMessage(Program.LockWindow, WM_PlayLockSound, 0, 0);
  State.LockScreenUp = 1;
}

// With no reminder on screen, starts the timer that leads to the prompt. With one on screen,
// compares it with the reminder the shell now names as active, and either keeps it, replaces it or
// lets it close.
void OnWM_ShowNotification(WPARAM wParam, LPARAM) {
  DebugLog(u"WM_ShowNotification %d", int(wParam));
  if (State.ScreenState == SCREEN_SHUTDOWN) return;
  if (State.ScreenState != SCREEN_REMINDER) {
    Timers.PromptTickCounter = wParam ? 0 : 20;
    SetLockTimer(LockTimer::ReminderPrompt, 500);
    return;
  }
  WCHAR active[MAX_PATH];
  RegistryGetString(HKEY_CURRENT_USER, u"System\\State\\Shell\\Reminders", u"Active", active,
                    MAX_PATH);
  // No reminder is active any more: the one on screen gets 10 seconds before its close timer
  // fires.
  if (active[0] == 0) {
    SetLockTimer(LockTimer::ReminderClose, 10000);
  } else {
    // The same reminder only when the whole name matches, not a prefix of it.
    bool same = Prompts.ShownReminder[0] != 0 && _wcsicmp(active, Prompts.ShownReminder) == 0;
    // The counter starts at 1 for the reminder already shown and at 0 for another one. An empty
    // ShownReminder never counts as the same.
    Timers.PromptTickCounter = same ? 1 : 0;
    SetLockTimer(LockTimer::ReminderPrompt, 500);
  }
  DebugLog(u"Active N:%s(%s)", active, Prompts.ShownReminder);
}

void OnWM_CHANGE_REMINDER(WPARAM wParam, LPARAM lParam) {
  Notices.NotifyCount[NOTIFY_REMINDER] = DWORD(wParam);
  DrawNotifyCount(NOTIFY_REMINDER);
  DebugLog(u"WM_CHANGE_REMINDER");
  Render(lParam);
  // Only a count of 0 goes on, and only from the lock screen or the reminder itself; other screens
  // are left as they are.
  if (wParam != 0 || (State.ScreenState != SCREEN_LOCK && State.ScreenState != SCREEN_REMINDER))
    return;
  // Notify2Normal returns at once in any other state. Setting this one from the lock screen makes
  // it run in full, which also stops a ReminderPrompt timer still waiting to show a reminder that
  // is gone.
  State.ScreenState = SCREEN_REMINDER;
  Notify2Normal();
}

void OnWM_Battery(WPARAM wParam, LPARAM lParam) {
  // Both low bytes are battery data here. lParam is not the display-off flag, hence Redraw and not
  // Render.
  UpdateBattery(LOBYTE(wParam), LOBYTE(lParam));
  Redraw();
}

void OnWM_CHANGE_SIGNALSTRENGTH(WPARAM wParam, LPARAM lParam) {
  // Rounds to the nearest of 0 to 5 bars for a strength of 0 to 100: 14 gives 19 / 20 = 0, 15
  // gives 1, and 95 gives 5.
  StatusBar.SignalBars = BYTE(BYTE(wParam + 5) / 20);
  Render(lParam);
}

void OnWM_CHANGE_PHONEMISSEDCALLS(WPARAM wParam, LPARAM lParam) {
  Notices.NotifyCount[NOTIFY_MISSED_CALLS] = DWORD(wParam);
  DrawNotifyCount(NOTIFY_MISSED_CALLS);
  DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS");
  // While a relock is pending the new count is kept but no draw is asked for.
  if (!Unlocking.RelockPending) Render(lParam);
}

void OnWM_CHANGE_MESSAGINGSMSUNREAD(WPARAM wParam, LPARAM lParam) {
  DebugLog(u"WM_CHANGE_MESSAGINGSMSUNREAD %d", int(wParam));
  SetCounter(NOTIFY_SMS, wParam, lParam);
  // An SMS prompt already on screen is started again when unread messages remain; a count of 0
  // does not close it.
  if (wParam && State.ScreenState == SCREEN_MESSAGE && State.MessageKind == 0)
    PostMessage(Program.LockWindow, WM_ShowMessage, 0, 0);
}

void OnWM_CHANGE_MESSAGINGMMSUNREAD(WPARAM wParam, LPARAM lParam) {
  // With MMS notices off, the count is not even stored.
  if (!Settings.ShowMMS) return;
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
  // The same restart as for SMS, for a prompt of kind 2, e-mail.
  if (wParam && State.ScreenState == SCREEN_MESSAGE && State.MessageKind == 2)
    PostMessage(Program.LockWindow, WM_ShowMessage, 2, 0);
}

void OnWM_CHANGE_SN_PHONEOPERATORNAME(WPARAM wParam, LPARAM lParam) {
  UpdateOperator();
  DebugLog(u"WM_CHANGE_SN_PHONEOPERATORNAME %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_NEXTALARM(WPARAM, LPARAM lParam) {
  if (!Settings.ShowAlarm) return;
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
  // Bit 0 decides; the other bits of wParam are ignored. OnWM_CHANGE_SN_WIFI tests bit 1 in the
  // same way.
  StatusBar.StatusIcons[SLOT_BLUETOOTH] = (wParam & 1) ? ICON_BLUETOOTH : 0;
  DebugLog(u"WM_CHANGE_SN_BLUETOOTH");
  Render(lParam);
}

void OnWM_CHANGE_SN_WIFI(WPARAM wParam, LPARAM lParam) {
  StatusBar.StatusIcons[SLOT_WIFI] = (wParam & 2) ? ICON_WIFI : 0;
  DebugLog(u"WM_CHANGE_SN_WIFI");
  Render(lParam);
}

void OnWM_Redraw(WPARAM, LPARAM lParam) { Render(lParam); }

void OnWM_CHANGE_CONNECTIONSCOUNT(WPARAM wParam, LPARAM lParam) {
  StatusBar.StatusIcons[SLOT_CONNECTIONS] = wParam ? ICON_CONNECTIONS : 0;
  UpdateOperator();
  DebugLog(u"WM_CHANGE_CONNECTIONSCOUNT %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_BT_MSHEADPHONE(WPARAM wParam, LPARAM lParam) {
  // Bit 2 is tested before bit 4, so with both set (20) the hands-free icon is shown. The slot is
  // shared with OnWM_CHANGE_HEADPHONE: the later message decides what stands in it.
  StatusBar.StatusIcons[SLOT_HEADSET] = (wParam & 4)    ? ICON_BT_HANDS_FREE
                                        : (wParam & 16) ? ICON_BT_HEADSET
                                                        : 0;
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
  // Stored before UpdateOperator, so the operator line is renewed with the new connection type in
  // place.
  StatusBar.ConnectionType = BYTE(wParam);
  UpdateOperator();
  DebugLog(u"WM_CHANGE_CELLSYSTEMCONNECTED %d", int(wParam));
  Render(lParam);
}

void OnWM_CHANGE_ACTIVESYNC(WPARAM wParam, LPARAM) {
  State.ActiveSyncFlag = BYTE(wParam);
  DebugLog(u"Active Sync %d", int(wParam));
}

void OnWM_CHANGE_OWNERINFO(WPARAM, LPARAM) { UpdateOwnerInfo(); }

void OnWM_UPDATEAPPOINTMENT(WPARAM, LPARAM lParam) {
  DebugLog(u"WM_UPDATEAPPOINTMENT");
  // This also skips updates during the in-call lock, which holds ShowAppointment at 0.
  if (!Settings.ShowAppointment) return;
  GetAP();
  LayoutTopBar();
  Render(lParam);
}

void OnWM_CHANGE_HEADPHONE(WPARAM wParam, LPARAM lParam) {
  StatusBar.StatusIcons[SLOT_HEADSET] = wParam ? ICON_WIRED_HEADSET : 0;
  DebugLog(u"WM_CHANGE_HEADPHONE");
  Render(lParam);
}

void OnWM_CHANGE_PONDLETITLE(WPARAM, LPARAM) {
  UpdateMusicTitle();
  LayoutTopBar();
}

void OnWM_CHANGE_PONDLEALBUM(WPARAM, LPARAM) { UpdateMusicAlbum(); }

void OnWM_CHANGE_PONDLESTATUS(WPARAM wParam, LPARAM) { Music.MusicPlayState = BYTE(wParam); }

void OnWM_CHANGE_PONDLEVOLUME(WPARAM wParam, LPARAM) {
  Music.MusicVolume = BYTE(wParam);
  DrawScreen(32, 32);
}

void OnWM_MusicRunning(WPARAM wParam, LPARAM) { UpdateMusicRunning(BYTE(wParam)); }

void OnWM_CHANGE_WEATHER(WPARAM, LPARAM) { RefreshWeather(); }

void OnWM_ChangeWallpaper(WPARAM, LPARAM) { ChangeWallpaper(); }

void OnWM_CHANGE_WALLPAPER(WPARAM, LPARAM) {
  // The paths come first, so that the update and the load after it work from the current ones.
  ReadWallpaperPaths();
  UpdateWallpaper();
  LoadWallpaper();
}

void OnWM_PlayLockSound(WPARAM, LPARAM) { PlayLockSound(); }

void OnWM_RemindAlert(WPARAM wParam, LPARAM) { PlayRemindSound(BYTE(wParam)); }

void OnWM_PowerOff(WPARAM, LPARAM) { PowerOff(); }

void OnWM_EndCaller(WPARAM wParam, LPARAM) {
  DebugLog(u"WM_EndCaller %d", int(wParam));
  if (State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_OUTGOING_CALL)
    EndCaller(BYTE(wParam));
  else
    State.LastCallKind = CALL_NONE;  // the call ended under another screen: no call is left
}

void OnWM_StopAllTimer(WPARAM, LPARAM) {
  DebugLog(u"WM_StopAllTimer");
  // A reminder still counted is snoozed before the timers stop. The lock window handles no other
  // message during the 200 ms sleep.
  if (Notices.NotifyCount[NOTIFY_REMINDER] != 0 && Settings.AutoSnooze) {
    SnoozeNotification();
    Sleep(200);
  }
  KillAllTimer(0);
}

// Ignored on the incoming call, pad and shutdown screens, and when no lock screen is meant to be
// up.
void OnWM_Unlock(WPARAM wParam, LPARAM) {
  if (State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_PIN ||
      State.ScreenState == SCREEN_DIAL_PAD || State.ScreenState == SCREEN_SHUTDOWN ||
      !State.LockScreenUp)
    return;
  // Puts the knob where a finished slide would leave it before the unlock is requested.
  Slider.KnobX = Layout.KnobRightEnd;
  RequestUnlock(wParam == 1);
}

void OnWM_VolumeControl(WPARAM wParam, LPARAM) {
  if (State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD ||
      State.ScreenState == SCREEN_SHUTDOWN)
    return;
  // Only 1 opens the control. Any other value closes it through its timer, set with 0. A repeated
  // 1 while either volume screen is up does not load it again.
  if (wParam != 1)
    SetLockTimer(LockTimer::VolumeClose, 0);
  else if (State.ScreenState != SCREEN_VOLUME && State.ScreenState != SCREEN_VOLUME_IN_CALL)
    LoadVolumeControl();
}

void OnWM_CHANGE_CALLERNUMBER(WPARAM, LPARAM) { OnCallerText(WM_CHANGE_CALLERNUMBER); }

void OnWM_CHANGE_CALLERNAME(WPARAM, LPARAM) { OnCallerText(WM_CHANGE_CALLERNAME); }

void OnWM_CallActive(WPARAM wParam, LPARAM) { State.CallTalking = wParam != 0; }

// Follows WM_OutgoingCall; WM_CallDialing is a different message and goes to the dial pad alone.
void OnWM_OutgoingCall(WPARAM wParam, LPARAM) { State.CallDialing = wParam != 0; }

// On the incoming call, volume and shutdown screens the message is dropped whole, so ServiceLocked
// keeps its previous value there. OnWM_LastCall reads that flag to choose its path.
void OnWM_LockState(WPARAM wParam, LPARAM lParam) {
  if (State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_VOLUME ||
      State.ScreenState == SCREEN_SHUTDOWN)
    return;
  DebugLog(u"Kestrin Locked: %d, %d", int(wParam), int(lParam));
  State.ServiceLocked = wParam == 1;
  // Both values must be 1 for the timers to stop; a wParam of 1 alone just records the lock.
  if (wParam == 1 && lParam == 1) KillAllTimer(0);
}

void OnWM_BACKLIGHT_OFF(WPARAM, LPARAM) {
  DebugLog(u"WM_BACKLIGHT_OFF %d", State.ScreenState);
  CloseOverlays(false);
}

void OnWM_CloseOverlays(WPARAM, LPARAM) { CloseOverlays(true); }

void OnWM_IdleCloseOverlays(WPARAM, LPARAM) { CloseOverlays(true); }

void OnWM_CHANGE_CALLERPROPNAME(WPARAM, LPARAM) {
  if (Settings.CallerID && State.ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingProperty();
}

void OnWM_CHANGE_INCOMINGCALLERNAME(WPARAM, LPARAM) {
  if (Settings.CallerID && State.ScreenState == SCREEN_INCOMING_CALL) UpdateIncomingCaller();
}

void OnWM_PowerKeyHangUp(WPARAM, LPARAM) {
  // Only sets the flag, and only when there is a caller number to answer: a withheld one gets no
  // SMS.
  if (Settings.SendBusySMS && !CallerWithheld()) State.BusySmsFlag = 1;
}

void OnWM_SetLockUp(WPARAM wParam, LPARAM) { State.LockScreenUp = wParam != 0; }

void OnWM_ShowMessage(WPARAM wParam, LPARAM) {
  if (State.ScreenState == SCREEN_SHUTDOWN) return;
  Timers.MessageTickCounter = 0;
  // The counter and the kind are in place before the 300 ms timer starts. If a second message
  // arrives in that time, its kind replaces the first.
  State.MessageKind = BYTE(wParam);
  SetLockTimer(LockTimer::WM_StartMessage, 300);
  DebugLog(u"WM_ShowMessage %d", int(wParam));
}

void OnWM_REPEAT_LOCK(WPARAM, LPARAM) {
  DebugLog(u"Start WM_REPEAT_LOCK %d", State.LockScreenUp);
  // A relock posted earlier may arrive after LockScreenUp was cleared; it is dropped here.
  if (!State.LockScreenUp) return;
  Timers.RepeatCounter = 0;
  SetLockTimer(LockTimer::WM_StartRepeatLock, 400);
}

void OnWM_CallConnected(WPARAM, LPARAM) {
  // The four call-progress messages matter only to the dial pad's own call and are dropped on any
  // other screen.
  if (State.ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallConnected);
}

void OnWM_CallDialing(WPARAM, LPARAM) {
  if (State.ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallDialing);
}

void OnWM_CallDisconnected(WPARAM, LPARAM) {
  if (State.ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallDisconnected);
}

void OnWM_CallBusy(WPARAM, LPARAM) {
  if (State.ScreenState == SCREEN_DIAL_PAD) OnDialPadEvent(WM_CallBusy);
}

// A nonzero wParam closes the shutdown screen and 0 opens it. Opening is refused when it is
// already up or a call is coming in.
void OnWM_ShutDown(WPARAM wParam, LPARAM) {
  DebugLog(u"WM_ShutDown %d", int(wParam));
  if (wParam) {
    // Stopped first, so the pending automatic close does not fire after the screen has gone.
    KillLockTimer(LockTimer::ShutdownClose);
    ShutDown2Normal(1);
  } else if (State.ScreenState != SCREEN_SHUTDOWN && State.ScreenState != SCREEN_INCOMING_CALL &&
             !(State.ScreenState == SCREEN_DIAL_PAD && !DialPadIdle())) {
    // An emergency call on the dial pad is never covered.
    VolumeControl2Normal();
    LoadShutDown();
  }
}

// Built from the same message list as the declarations in messages.h, so a message added to that
// list needs its OnWM_ handler defined here.
VARNEL_DEFINE_DISPATCH(DispatchProtocolMessage, VARNEL_LOCKSCREEN_MESSAGES)
