#include "service/messages.h"

#include "common/log.h"
#include "common/settings_store_values.h"
#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "service/message_cache.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/reminders.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/startup.h"
#include "service/state_notify.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"
#include "platform/kernel/process.h"

namespace {

constexpr DWORD MusicTestIntervalMs = 5000;
constexpr LPARAM TaskFolder = 13;
constexpr DWORD DialNumberChars = 81;    // the dial pad's number, with its end
constexpr DWORD PondleTitleChars = 256;  // the player's title, read with 255 characters
constexpr const WCHAR* PondleKey = u"Software\\Tolvane\\Pondle";

LONG Signed(WPARAM w) { return LONG(DWORD(w)); }

// The display was off: keep the device awake long enough to handle a new message.
void WakeForMessage() {
  if (!Power.DisplayOff) return;
  StartUnattendedMode();
  StopUnattendedModeLater(6000);
}

void ShowMessagePreview(UINT message, LONG w, LONG* stored, DWORD wait_ms, const WCHAR* store,
                        BYTE preview, WPARAM kind, bool repeat_only_when_known) {
  WakeForMessage();
  if (Settings.LockNotification && w != 0) {
    Sleep(wait_ms);
    CacheNewestMessage(store);
    if (preview && Service.Locked && w > *stored && !IsInCall()) {
      SetPowerStateFlags(PowerFlagOn);
      PostToLockScreen(WM_ShowMessage, kind);
      *stored = w;
      PostToLockScreen(message, WPARAM(w));
      return;
    }
  }
  *stored = w;
  if (!repeat_only_when_known || w >= 0) PostAndRepeatLock(message, w);
}

void ClosePondleForHeadphones() {
  if (IsInCall()) return;
  HWND pondle = FindWindow(PondleWindowName, nullptr);
  DebugLog(u"Closing Pondle 0x%X", WindowNumber(pondle));
  if (!pondle) return;  // nothing to close: Bluetooth stays as it is
  PostMessage(pondle, WM_CLOSE, 0, 0);
  if (Settings.HPclosePondle == 2) {
    Sleep(1000);
    BluetoothOff();
  }
}

void HeadsetChanged(UINT message, WPARAM w) {
  DebugLog(
      message == WM_CHANGE_HEADPHONE ? u"WM_CHANGE_HEADPHONE %d" : u"WM_CHANGE_BT_MSHEADPHONE %d",
      DWORD(w));
  Service.HeadsetState = BYTE(w);
  BroadcastState(message, w);
  bool present = message == WM_CHANGE_HEADPHONE ? w != 0 : (w & 0x4) != 0;
  if (present) {
    if (Settings.HPstartPondle) AwakingPondle();
  } else if (Settings.HPclosePondle) {
    ClosePondleForHeadphones();
  }
}

// The maker's device-off call; false when the library or its export is missing.
bool HtcDeviceOff() {
  HMODULE library = LoadLibrary(u"HTCUtil.dll");
  if (!library) return false;
  FARPROC device_off = GetProcAddress(library, "HTCUtilDeviceOff");
  if (device_off) {
    DebugLog(u"HTCUtilDeviceOff");
    ProcAs<void (*)()>(device_off)();
  }
  FreeLibrary(library);
  return device_off != nullptr;
}

// The cached message of the store that wParam names: 2 SMS, 3 MMS, 4 the e-mail account.
void CachedMessageAction(WPARAM w, MessageAction action) {
  WCHAR name[MAX_PATH] = {};
  if (w == 2)
    wcscpy(name, u"SMS");
  else if (w == 3)
    wcscpy(name, u"MMS");
  else if (w == 4)
    ReadTextValue(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Message", u"Account", name,
                  MAX_PATH);
  MessageStoreAction(name, action);
}

// Pocket Outlook's folder notifications: lParam is the folder, 13 the tasks.
void PimItemChanged(UINT message, LPARAM folder) {
  DebugLog(u"POOM Msg:%0X %d", message, AppointmentReadInProgress() ? 1 : 0);
  if (folder != TaskFolder)
    StartServiceTimer(ServiceTimer::Appointments, 3500);
  else if (message == PIM_ITEM_CHANGED_REMOTE)
    PostMessage(Startup.ServiceWindow, WM_CHANGE_TASKSACTIVE, WPARAM(Service.ActiveTasks), 0);
}

// A call the lock screen's dial pad placed is up: the dial pad stays in front of everything.
bool DialPadCallUp() { return Service.DialPadOpen && (IsTalking() || Telephony.Dialing); }

void CallRinging() {
  DebugLog(u"WM Phone is incoming IWnd=%0X MWnd=%0X", WindowNumber(IncomingCall.IncomingCallWindow),
           WindowNumber(IncomingCall.IncomingMenuWindow));
  Telephony.PhoneKeyPressed = false;
  if (DialPadCallUp()) {
    // The emergency call's dial pad is never covered: the ringing call's windows go out of sight.
    HideIncomingCallWindows();
  } else if (Settings.CallerID) {
    HideTaskBar();
    HideIncomingCallWindows();
  } else {
    HidingVarnel();
  }
}

void CallAnswered() {
  if (Settings.CallerID) {
    Service.CallScreenPending = 0;
    if (HWND window = FindLockScreen()) PostMessage(window, WM_EndCaller, 0, 0);
    StartServiceTimer(ServiceTimer::TopmostOff, 1000);
  }
  RestoreShell();
  StartInCallLockCheck();
}

// A call not answered: the call screen goes, and a screen shown while locked stays locked.
void CallScreenEnded() {
  Service.CallScreenPending = 0;
  StartServiceTimer(ServiceTimer::TopmostOff, 1000);
  if (Service.CallScreenState == CallScreen::Waiting) {
    Service.StayLocked = 0;
  } else if (Service.CallScreenState == CallScreen::IncomingLocked) {
    Service.StayLocked = 1;
    Service.Locked = 1;
    SubclassShell();
  } else {
    Service.Locked = 0;
    Service.StayLocked = 0;
  }
  if (HWND window = FindLockScreen()) PostMessage(window, WM_EndCaller, Service.StayLocked, 0);
  if (Service.StayLocked == 0) ShowTaskBar();
  Service.StayLocked = 0;
}

// Timer 1035 brings the lock screen back once the call's windows have gone.
void RelockLater(DWORD ms) {
  Timers.RelockRetryCounter = 0;
  StartServiceTimer(ServiceTimer::LockLater, ms);
}

bool BlankOnTalkApplies() {
  return (Power.OnAC ? Settings.ACBlankOnTalk : Settings.BlankOnTalk) != 0;
}

void CallTalking() {
  if (BlankOnTalkApplies())
    StartServiceTimer(ServiceTimer::BlankOnTalk, Settings.BlankOnTalkDelayMS);
  if (Settings.VibrateOnConnect) Vibrate(150);
  if (Service.CallScreenState == CallScreen::None) StartInCallLockCheck();
}

// The last call ended: the display back on, the lock screen told, and a locked phone locked again.
void CallEnded() {
  if (BlankOnTalkApplies()) LcdPower(0);
  DebugLog(u"UpdateLastCall? %d", Service.Locked.load());
  if (Service.Locked && Settings.CallerID && IncomingCall.IncomingCallWindow &&
      IncomingCall.PhoneCallWindow)
    PostMessage(FindLockScreen(), WM_LastCall, WPARAM(IncomingCall.PhoneCallWindow), 0);
  Service.CallScreenState = CallScreen::None;
  // The dial pad's call ended on the lock screen itself, which stays up.
  if (PhoneStatusBusy() || Service.DialPadOpen) return;
  if (Service.Locked) {
    PostToLockScreen(WM_SetLockUp, 0);
    RelockLater(1600);
  } else if (InCallLockWanted()) {
    if (HWND window = FindLockScreen()) PostMessage(window, WM_LastCall, 0, 0);
  }
}

// A second call rings during the first.
void CallWaiting() {
  Service.CallScreenPosted = 0;
  Service.CallScreenState =
      Service.Locked ? CallScreen::IncomingLocked : CallScreen::IncomingUnlocked;
  RunCaller(1);
}

}  // namespace

void OnWM_FindLockScreen(WPARAM, LPARAM) { FindLockScreen(); }

void OnWM_OffDisplay(WPARAM, LPARAM) {
  DebugLog(u"WM_OffDisplay");
  PostToLockScreen(WM_StopAllTimer, 0);
  DebugLog(u"Powering Suspend %d o=%d", Power.DisplayOff.load(),
           Power.DisplayEscapeSupported ? 1 : 0);
  Power.ReminderChangeTick = 0;
  if (!Power.DisplayOff) LcdPower(1);
}

void OnWM_RefreshBattery(WPARAM, LPARAM) { BroadcastBattery(); }

void OnWM_PhoneKey(WPARAM w, LPARAM) { PhoneKey(w); }

void OnWM_IdleOff(WPARAM, LPARAM) {
  DebugLog(u"WM_IdleOff");
  if (IsInCall()) return;
  PostMessage(Startup.ServiceWindow, WM_OffDisplay, 0, 0);
  if (Settings.NoPowerSuspend || MusicIsRunningNew() || (SyncInProgress() && Power.OnAC)) return;
  StartServiceTimer(ServiceTimer::PowerOffLater, 300);
}

void OnWM_CallerCheck(WPARAM, LPARAM) {
  FindLockScreen();
  if (Service.CallScreenPending) RunCaller(1);
}

void OnWM_CHANGE_SIGNALSTRENGTH(WPARAM w, LPARAM) { BroadcastState(WM_CHANGE_SIGNALSTRENGTH, w); }

void OnWM_CHANGE_SN_PHONEOPERATORNAME(WPARAM w, LPARAM) {
  BroadcastState(WM_CHANGE_SN_PHONEOPERATORNAME, w);
}

void OnWM_CHANGE_SN_PHONERINGER(WPARAM w, LPARAM) { BroadcastState(WM_CHANGE_SN_PHONERINGER, w); }

void OnWM_CHANGE_SN_WIFI(WPARAM w, LPARAM) { BroadcastState(WM_CHANGE_SN_WIFI, w); }

void OnWM_CHANGE_SN_BLUETOOTH(WPARAM w, LPARAM) {
  Service.BluetoothOn = BYTE(w & 1);
  BroadcastState(WM_CHANGE_SN_BLUETOOTH, w);
}

void OnWM_CHANGE_CONNECTIONSCOUNT(WPARAM w, LPARAM) {
  Service.ConnectionCount = DWORD(w);
  BroadcastState(WM_CHANGE_CONNECTIONSCOUNT, w);
}

void OnWM_CHANGE_CELLSYSTEMCONNECTED(WPARAM w, LPARAM) {
  Service.CellSystemIndex = CellSystemIndexOf(w);
  BroadcastState(WM_CHANGE_CELLSYSTEMCONNECTED, WPARAM(Service.CellSystemIndex));
}

void OnWM_CHANGE_PHONEMISSEDCALLS(WPARAM w, LPARAM) {
  DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS %d", Signed(w));
  Service.MissedCalls = Signed(w);
  PostToLockScreen(WM_CHANGE_PHONEMISSEDCALLS, w);
  if (w != 0 && Service.Locked && !IsTalking()) PostToLockScreen(WM_REPEAT_LOCK, 0);
  ReminderKindCheck(WM_REMIND_MISSEDCALL);
}

void OnWM_CHANGE_MESSAGINGSMSUNREAD(WPARAM w, LPARAM) {
  ShowMessagePreview(WM_CHANGE_MESSAGINGSMSUNREAD, Signed(w), &Service.UnreadSMS, 300, u"SMS",
                     Settings.ShowSMSPreview, 0, false);
  ReminderKindCheck(WM_REMIND_UNREADSMS);
}

void OnWM_CHANGE_MESSAGINGMMSUNREAD(WPARAM w, LPARAM) {
  ShowMessagePreview(WM_CHANGE_MESSAGINGMMSUNREAD, Signed(w), &Service.UnreadMMS, 500, u"MMS",
                     Settings.ShowMMSPreview, 1, true);
  ReminderKindCheck(WM_REMIND_UNREADMMS);
}

void OnWM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD(WPARAM w, LPARAM) {
  WakeForMessage();
  Service.UnreadVoiceMails = Signed(w);
  if (Service.UnreadVoiceMails >= 0)
    PostAndRepeatLock(WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, Service.UnreadVoiceMails);
  ReminderKindCheck(WM_REMIND_UNREADVMAIL);
}

void OnWM_CHANGE_MESSAGINGTOTALEMAILUNREAD(WPARAM wparam, LPARAM) {
  LONG w = Signed(wparam);
  DebugLog(u"WM_CHANGE_MESSAGINGTOTALEMAILUNREAD %d(%d)", w, Service.UnreadEmails);
  WakeForMessage();
  LONG old = Service.UnreadEmails;
  Service.UnreadEmails = w;
  Service.EmailCountGrew = w > old ? 1 : 0;
  if (!Settings.LockNotification) {
    PostAndRepeatLock(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, w);
  } else if (w < 1) {
    StopServiceTimer(ServiceTimer::Email);
    PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(w));
  } else {
    StartServiceTimer(ServiceTimer::Email, w > old ? 3000 : 100);
  }
  ReminderKindCheck(WM_REMIND_UNREADEMAIL);
}

void OnWM_CHANGE_APPOINTMENTS(WPARAM, LPARAM) {
  StartServiceTimer(ServiceTimer::Appointments, 3000);
}

void OnWM_CallConnected(WPARAM, LPARAM) {
  if (IsTalking())
    CallTalking();
  else if (!Telephony.Ringing)
    CallEnded();
  else if (Settings.CallerID && IncomingCall.IncomingCallWindow)
    CallWaiting();
}

void OnWM_CallIncoming(WPARAM, LPARAM) {
  if (Telephony.Ringing) {
    CallRinging();
    return;
  }
  DebugLog(u"EndCaller: lk=%d cw=%d nh=%d", Service.Locked.load(), int(Service.CallScreenState), 0);
  if (DialPadCallUp()) return;  // the ringing call went by; the lock screen never left
  if (IsTalking())
    CallAnswered();
  else if (Settings.CallerID)
    CallScreenEnded();
  else if (Service.Locked)
    RelockLater(1600);
  else
    ShowTaskBar();
}

void OnWM_CallDialing(WPARAM, LPARAM) {
  DebugLog(u"Dialing %d %d", Telephony.Dialing.load(), Telephony.Talking.load());
  Service.CallScreenState = CallScreen::None;
  if (Service.DialPadOpen) return;
  if (Settings.CallerID && InCallLockWanted()) {
    HWND window = FindLockScreen();
    if (!IncomingCall.PhoneCallWindow || !window) return;
    if (Telephony.Dialing) {
      Service.CallScreenState = CallScreen::Outgoing;
      PostMessage(window, WM_RunCaller, WPARAM(IncomingCall.PhoneCallWindow), 4);
    } else {
      PostMessage(window, WM_EndCaller, Service.Locked, 0);
    }
    return;
  }
  if (!Telephony.Dialing && IsTalking()) {
    RestoreShell();
  } else if (!Telephony.Dialing && Service.Locked) {
    PostToLockScreen(WM_SetLockUp, 0);
    RelockLater(500);
  } else if (Telephony.Dialing && Service.Locked) {
    HidingVarnel();
  }
}

void OnWM_CHANGE_NEXTALARM(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_NEXTALARM, w); }

void OnWM_CHANGE_WALLPAPER(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_WALLPAPER, w); }

void OnWM_CHANGE_PONDLEALBUM(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_PONDLEALBUM, w); }

void OnWM_CHANGE_CALLERNUMBER(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_CALLERNUMBER, w); }

void OnWM_CHANGE_CALLERNAME(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_CALLERNAME, w); }

void OnWM_CHANGE_CALLFORWARD(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_CALLFORWARD, w); }

void OnWM_CHANGE_OWNERINFO(WPARAM w, LPARAM) { PostToLockScreen(WM_CHANGE_OWNERINFO, w); }

void OnWM_CHANGE_PONDLESTATUS(WPARAM w, LPARAM) {
  Service.PondleStatus = DWORD(w);
  PostToLockScreen(WM_CHANGE_PONDLESTATUS, w);
}

void OnWM_CHANGE_PONDLEVOLUME(WPARAM w, LPARAM) {
  Service.PondleVolume = DWORD(w);
  PostToLockScreen(WM_CHANGE_PONDLEVOLUME, w);
}

void OnWM_CHANGE_WEATHER(WPARAM w, LPARAM) {
  DebugLog(u"WM_CHANGE_WEATHER");
  PostToLockScreen(WM_CHANGE_WEATHER, w);
}

void OnWM_CHANGE_PONDLETITLE(WPARAM w, LPARAM) {
  PostToLockScreen(WM_CHANGE_PONDLETITLE, w);
  WCHAR title[PondleTitleChars];
  Service.PondlePlaying =
      ReadTextValue(HKEY_CURRENT_USER, PondleKey, u"CurrentTitle", title, PondleTitleChars) &&
      title[0];
  DebugLog(Service.PondlePlaying ? u"Pondle is playing-%s" : u"Pondle is stopped-%s", title);
}

void OnWM_Unlock(WPARAM, LPARAM) {
  Service.Locked = 0;
  StopServiceTimer(ServiceTimer::WakeUpDelay);
  StopServiceTimer(ServiceTimer::DelayUnlock);
  StopServiceTimer(ServiceTimer::LockLater);
  // Unlocked, the service keeps unattended mode: a release still pending from the lock is void.
  StopServiceTimer(ServiceTimer::StopUnattended);
  RestoreShell();
  ShowTaskBar();
  RestoreNotificationOptions();
  StartUnattendedMode();
  CurrentLineClose(LiveCall::Keep);  // the dial pad's emergency call goes on
  RestoreLongPressEndKey();
  RestoreLockRegistryValues();
  RestoreSamsungMouse();
  TurnOffProximity();
  DebugLog(u"Unlocked");
  Service.LastUnlockTick = GetTickCount() | 1;  // never 0 once set
  PostToLockScreen(WM_LockState, 0);
}

void OnWM_Locked(WPARAM, LPARAM) {
  Service.Locked = 1;
  SubclassShell();
  DisableNotificationOptions();
  Power.ReminderChangeTick = 0;
  if (Power.DisplayOff)
    StopUnattendedModeLater(2000);
  else
    StopUnattendedMode(0);
  SetLockRegistryValues();
  TurnOnProximity();
  DebugLog(u"Locked %d", Power.DisplayOff.load());
  PostToLockScreen(WM_LockState, 1);
  if (GetTickCount() - Programs.LastMusicTestTick > MusicTestIntervalMs) MusicIsRunningNew();
}

void OnWM_CHANGE_TASKSACTIVE(WPARAM w, LPARAM) {
  Service.ActiveTasks = Signed(w);
  if (w != 0) RewriteTaskCache();
  PostToLockScreen(WM_CHANGE_TASKSACTIVE, w);
}

void OnWM_RequestState(WPARAM, LPARAM) {
  PostToLockScreen(WM_CHANGE_TASKSACTIVE, WPARAM(Service.ActiveTasks));
  PostToLockScreen(WM_CHANGE_PHONEMISSEDCALLS, WPARAM(Service.MissedCalls));
  PostToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, WPARAM(Service.UnreadSMS));
  if (Service.UnreadMMS >= 0)
    PostToLockScreen(WM_CHANGE_MESSAGINGMMSUNREAD, WPARAM(Service.UnreadMMS));
  if (Service.UnreadVoiceMails >= 0)
    PostToLockScreen(WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, WPARAM(Service.UnreadVoiceMails));
  if (Service.UnreadEmails >= 0)
    PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(Service.UnreadEmails));
  PostToLockScreen(WM_CHANGE_FLEXMAILUNREAD, WPARAM(Service.MailStorageUnread));
  PostToLockScreen(WM_CHANGE_WLMUNREAD, WPARAM(Service.WindowsLiveUnread));
  PostToLockScreen(WM_CHANGE_REMINDER, WPARAM(Service.ActiveReminders));
  PostToLockScreen(WM_CHANGE_ACTIVESYNC, WPARAM(Service.ActiveSyncState));
  if (FindWindow(PondleWindowName, nullptr)) {
    PostToLockScreen(WM_CHANGE_PONDLETITLE, 0);
    PostToLockScreen(WM_CHANGE_PONDLEALBUM, 0);
    PostToLockScreen(WM_CHANGE_PONDLESTATUS, Service.PondleStatus);
  }
  PostToLockScreen(WM_CHANGE_PONDLEVOLUME, Service.PondleVolume);
}

void OnWM_RequestBattery(WPARAM w, LPARAM) {
  if (w != 0) PostMessage(reinterpret_cast<HWND>(w), WM_Battery, Power.BatteryPercent, Power.OnAC);
}

void OnWM_RimbleBattery(WPARAM, LPARAM) {
  if (HWND rimble = FindWindow(RimbleWindowName, nullptr))
    PostMessage(rimble, WM_Battery, Power.BatteryPercent, Power.OnAC);
}

void OnWM_StopWallpaperChange(WPARAM, LPARAM) {
  StopServiceTimer(ServiceTimer::Wallpaper);
  Settings.WallpaperChangeTime = 0;
}

void OnWM_RefreshSetting(WPARAM, LPARAM) {
  DebugLog(u"WM_RefreshSetting");
  LoadSettings();
  StopServiceTimer(ServiceTimer::Wallpaper);
  if (Settings.WallpaperChangeTime) {
    StartServiceTimer(ServiceTimer::Wallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
    DebugLog(u"Set Change Wallpaper %d", Settings.WallpaperChangeTime);
  }
  // Locked while the lock screen may ask the PIN, the phone stays locked: the lock screen comes
  // back shown (its watch, or timer 1027). Decided before the close: the watch sees the lock screen
  // end and restarts it while Locked.
  if (!(Service.Locked && PinMayBeDue())) Service.Locked = 0;
  SendToLockScreen(WM_CLOSE, 0);
  Service.LockScreenWindow = nullptr;
  // A lock screen still being started was just closed too: timer 1027 may start the next one.
  Power.LockScreenStarting = 0;
  ReregisterSmsNotification();
  StartServiceTimer(ServiceTimer::RefreshRestart, 800);
}

void OnWM_AddListener(WPARAM w, LPARAM) { AddListener(reinterpret_cast<HWND>(w)); }

void OnWM_RemoveListener(WPARAM w, LPARAM) { RemoveListener(reinterpret_cast<HWND>(w)); }

void OnWM_CHANGE_BT_MSHEADPHONE(WPARAM w, LPARAM) { HeadsetChanged(WM_CHANGE_BT_MSHEADPHONE, w); }

void OnWM_CHANGE_HEADPHONE(WPARAM w, LPARAM) { HeadsetChanged(WM_CHANGE_HEADPHONE, w); }

void OnWM_CHANGE_BLUETOOTHHW(WPARAM w, LPARAM) {
  PostMessage(Startup.ServiceWindow, WM_CHANGE_BT_MSHEADPHONE, w & 0x14, 0);
}

void OnWM_CHANGE_FLEXMAILUNREAD(WPARAM, LPARAM) {
  Service.MailStorageUnread = SumMailStorages();
  PostToLockScreen(WM_CHANGE_FLEXMAILUNREAD, WPARAM(Service.MailStorageUnread));
}

void OnWM_CHANGE_WLMUNREAD(WPARAM w, LPARAM) {
  Service.WindowsLiveUnread = Signed(w);
  PostToLockScreen(WM_CHANGE_WLMUNREAD, w);
}

void OnWM_VolumeControl(WPARAM w, LPARAM) { Service.VolumeControlOpen = w != 0; }

void OnWM_CHANGE_KEYBOARD(WPARAM w, LPARAM) {
  if (w != 0 && Settings.KeyboardOpenUnlock)
    DelayUnlock(1000);
  else if (w == 0 && Settings.KeyboardOpenUnlock && Settings.KeyboardCloseLock)
    RelockOnAC();
}

void OnWM_CHANGE_STYLUS(WPARAM w, LPARAM) {
  if (w != 0 && Settings.StylusOutUnlock)
    DelayUnlock(0);
  else if (w == 0 && Settings.StylusOutUnlock && Settings.StylusInLock)
    RelockOnAC();
}

void OnWM_CHANGE_CRADLED(WPARAM w, LPARAM) {
  if (w != 0 && Settings.ActionOnCradle == 1)
    DelayUnlock(0);
  else if (w != 0 && Settings.ActionOnCradle == 2)
    RelockOnAC();
}

void OnWM_Vibrate(WPARAM w, LPARAM) { Vibrate(DWORD(w)); }

void OnWM_CHANGE_ACTIVESYNC(WPARAM w, LPARAM) {
  Service.ActiveSyncState = Signed(w);
  PostToLockScreen(WM_CHANGE_ACTIVESYNC, w);
}

void OnWM_UnhideTaskBar(WPARAM, LPARAM) { ShowTaskBar(); }

void OnWM_CHANGE_CALLERPROPNAME(WPARAM w, LPARAM) {
  if (!Telephony.Ringing || Service.CallerScreenUnidentified || Service.CallerNameForwarded) return;
  Service.CallerNameForwarded = 1;
  PostToLockScreen(WM_CHANGE_CALLERPROPNAME, w);
}

void OnWM_CHANGE_INCOMINGCALLERNAME(WPARAM w, LPARAM) {
  if (Telephony.Ringing && Service.CallerScreenUnidentified)
    PostToLockScreen(WM_CHANGE_INCOMINGCALLERNAME, w);
}

void OnWM_CHANGE_REMINDER(WPARAM, LPARAM) {
  LONG count = CountShellReminders();
  DebugLog(u"Get Reminder %d", count);
  Service.ActiveReminders = count;
  DebugLog(u"WM_CHANGE_REMINDER %d S=%d", count, Service.PromptKind);
  if (count != 0) {
    if (Settings.LockNotification && Service.Locked && !IsInCall())
      PostToLockScreen(WM_ShowNotification, WPARAM(count));
    TurnOffProximity();
  } else {
    TurnOnProximity();
  }
  if (count != Service.LastPostedReminders) {
    if (count > Service.LastPostedReminders) SetPowerStateFlags(PowerFlagOn);
    PostToLockScreen(WM_CHANGE_REMINDER, WPARAM(count));
    Service.LastPostedReminders = count;
  }
  DebugLog(u"Change_Reminder %d(%d) LCD=%d", count, Service.LastPostedReminders,
           Power.DisplayOff.load());
  ReminderKindCheck(WM_REMIND_REMINDER);
}

void OnWM_ShowNotification(WPARAM w, LPARAM) {
  DebugLog(u"WM_ShowNotification %d, LCD off %d", DWORD(w), Power.DisplayOff.load());
  Service.PromptKind = DWORD(w);
}

void OnWM_SET_CHANGE_REMINDER(WPARAM, LPARAM) {
  DebugLog(u"WM_SET_CHANGE_REMINDER");
  StartServiceTimer(ServiceTimer::ReminderLater, 300);
  Power.ReminderChangeTick = GetTickCount() | 1;  // never 0 while set
}

void OnWM_OpenMessage(WPARAM w, LPARAM) { CachedMessageAction(w, MessageAction::Open); }

void OnWM_MarkReadMessage(WPARAM w, LPARAM) { CachedMessageAction(w, MessageAction::MarkRead); }

void OnWM_PlayDtmf(WPARAM w, LPARAM) { PlayKeyTone(w); }

void OnWM_DialPad(WPARAM w, LPARAM) { Service.DialPadOpen = w == 1; }

void OnWM_Dial(WPARAM w, LPARAM) {
  if (w != 0) {
    CurrentLineClose();
    return;
  }
  // Calls are placed only for the lock screen's open dial pad, and only to the numbers it may
  // call without the PIN.
  if (!Service.DialPadOpen) return;
  WCHAR number[DialNumberChars];
  if (!ReadTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"DialNumber", number, DialNumberChars) ||
      !number[0])
    return;
  if (IsEmergencyListed(number))
    MakePhoneCall(number);
  else
    LogMessage(u"Dial refused: not an emergency number");
}

void OnWM_EndCall(WPARAM, LPARAM) { DebugLog(u"DropConnectedCall %d", DropConnectedCall()); }

void OnWM_ShutDown(WPARAM w, LPARAM) { Service.ShutdownSliderOpen = w == 0; }

void OnWM_PowerDown(WPARAM, LPARAM) {
  if (FileExists(u"\\Windows\\HtcUtil.dll") && HtcDeviceOff()) {
    Sleep(500);
    return;
  }
  WCHAR program[MAX_PATH];
  if (ReadTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"ShutDownEXE", program, MAX_PATH) &&
      program[0] && FileExists(program)) {
    PROCESS_INFORMATION info{};
    if (CreateProcess(program, u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
      Service.Locked = 0;
      RestoreShell();
      ShowTaskBar();
      RestoreNotificationOptions();
      CurrentLineClose();
      DebugLog(u"Shut Down");
      if (info.hProcess) CloseHandle(info.hProcess);
      if (info.hThread) CloseHandle(info.hThread);
      Sleep(500);
      return;
    }
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

void OnWM_ADD_SLEEPTIMER(WPARAM w, LPARAM) {
  DebugLog(u"WM_ADD_SLEEPTIMER %d", DWORD(w));
  StopSleepTimerListener();
  if (w == 0) StartSleepTimerListener();
}

void OnWM_PROXIMITY(WPARAM w, LPARAM) {
  DebugLog(u"WM_PROXIMITY %d SN=%d", DWORD(w), Service.PromptKind);
  if (!Service.Locked || w == 0 || IsInCall() || Service.PromptKind != 0 || !ProximityOffWanted())
    return;
  TurnOffProximity();
  PostMessage(Startup.ServiceWindow, WM_IdleOff, 0, 0);
}

void OnWM_RemindAlert(WPARAM, LPARAM) {
  for (int i = 0; i < 3; ++i) {
    Vibrate(200);
    Sleep(350);
  }
}

void OnPIM_ITEM_CREATED_REMOTE(WPARAM, LPARAM l) { PimItemChanged(PIM_ITEM_CREATED_REMOTE, l); }

void OnPIM_ITEM_DELETED_REMOTE(WPARAM, LPARAM l) { PimItemChanged(PIM_ITEM_DELETED_REMOTE, l); }

void OnPIM_ITEM_CHANGED_REMOTE(WPARAM, LPARAM l) { PimItemChanged(PIM_ITEM_CHANGED_REMOTE, l); }

// The reminder checks: log the name and reschedule that kind.
#define SERVICE_REMIND_HANDLER(name, ...) \
  void On##name(WPARAM, LPARAM) {         \
    DebugLog(u"" #name);                  \
    RescheduleReminder(name);             \
  }
VARNEL_SERVICE_OWN_MESSAGES(SERVICE_REMIND_HANDLER, SERVICE_REMIND_HANDLER)
#undef SERVICE_REMIND_HANDLER

VARNEL_DEFINE_DISPATCH(DispatchProtocolMessage, SERVICE_WINDOW_MESSAGES)
