#include "service/window_proc.h"

#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "common/log.h"
#include "service/message_cache.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "common/protocol.h"
#include "service/registry_values.h"
#include "service/reminders.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/startup.h"
#include "service/state_notify.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "common/settings_store_values.h"
#include "platform/display/display.h"
#include "platform/kernel/process.h"

ServiceState Service;

namespace {

constexpr WPARAM ScreenRotatedChange = 0x3002;
constexpr DWORD LockScreenTopmostExStyle = 0x60000008;
constexpr DWORD MusicTestIntervalMs = 5000;
constexpr int MaxReminders = 100;
constexpr int MaxMailStorages = 10;
constexpr DWORD DialNumberChars = 81;   // the dial pad's number, with its end
constexpr DWORD PondleTitleChars = 256;  // the player's title, read with 255 characters
constexpr const WCHAR* PondleKey = u"Software\\Tolvane\\Pondle";
constexpr const WCHAR* LongSendLink = u"\\windows\\long_send.lnk";
constexpr const WCHAR* LongSendBackup = u"\\windows\\long_send.bak";

UINT WeatherMessage = 0;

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

void OnEmailCount(LONG w) {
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

void OnUnlock() {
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
  CloseCurrentLine();
  RestoreLongPressEndKey();
  RestoreLockRegistryValues();
  RestoreSamsungMouse();
  ProximitySensor(false);
  DebugLog(u"Unlocked");
  Service.LastUnlockTick = GetTickCount() | 1;  // never 0 once set
  PostToLockScreen(WM_LockState, 0);
}

void OnLocked() {
  Service.Locked = 1;
  SubclassShell();
  DisableNotificationOptions();
  Power.ReminderChangeTick = 0;
  if (Power.DisplayOff) StopUnattendedModeLater(2000);
  else StopUnattendedMode(0);
  SetLockRegistryValues();
  ProximitySensor(true);
  DebugLog(u"Locked %d", Power.DisplayOff.load());
  PostToLockScreen(WM_LockState, 1);
  if (GetTickCount() - Programs.LastMusicTestTick > MusicTestIntervalMs) TestMusicPlayer();
}

void OnRequestState() {
  PostToLockScreen(WM_CHANGE_TASKSACTIVE, WPARAM(Service.ActiveTasks));
  PostToLockScreen(WM_CHANGE_PHONEMISSEDCALLS, WPARAM(Service.MissedCalls));
  PostToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, WPARAM(Service.UnreadSMS));
  if (Service.UnreadMMS >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGMMSUNREAD, WPARAM(Service.UnreadMMS));
  if (Service.UnreadVoiceMails >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, WPARAM(Service.UnreadVoiceMails));
  if (Service.UnreadEmails >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(Service.UnreadEmails));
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

void OnRefreshSetting() {
  DebugLog(u"WM_RefreshSetting");
  LoadSettings();
  StopServiceTimer(ServiceTimer::Wallpaper);
  if (Settings.WallpaperChangeTime) {
    StartServiceTimer(ServiceTimer::Wallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
    DebugLog(u"Set Change Wallpaper %d", Settings.WallpaperChangeTime);
  }
  // Locked while the lock screen may ask the PIN, the phone stays locked: the lock screen comes back
  // shown (its watch, or timer 1027).
  bool keep_locked = Service.Locked && PinMayBeDue();
  SendToLockScreen(WM_CLOSE, 0);
  if (!keep_locked) Service.Locked = 0;
  Service.LockScreenWindow = nullptr;
  // A lock screen still being started was just closed too: timer 1027 may start the next one.
  Power.LockScreenStarting = 0;
  ReregisterSmsNotification();
  StartServiceTimer(ServiceTimer::RefreshRestart, 800);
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

void OnHeadset(UINT message, WPARAM w) {
  DebugLog(message == WM_CHANGE_HEADPHONE ? u"WM_CHANGE_HEADPHONE %d" : u"WM_CHANGE_BT_MSHEADPHONE %d", DWORD(w));
  Service.HeadsetState = BYTE(w);
  BroadcastState(message, w);
  bool present = message == WM_CHANGE_HEADPHONE ? w != 0 : (w & 0x4) != 0;
  if (present) {
    if (Settings.HPstartPondle) AwakingPondle();
  } else if (Settings.HPclosePondle) {
    ClosePondleForHeadphones();
  }
}

LONG SumMailStorages() {
  HKEY storages = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\WebIS\\Mail2\\Storages", 0, KEY_READ, &storages) != ERROR_SUCCESS)
    return 0;
  LONG sum = 0;
  WCHAR name[MAX_PATH];
  for (DWORD index = 0; index < MaxMailStorages; ++index) {
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(storages, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DebugLog(u"Found FM %d Path:%s", index, name);
    HKEY storage = nullptr;
    if (RegOpenKeyEx(storages, name, 0, KEY_READ, &storage) != ERROR_SUCCESS) continue;
    DWORD unread = 0;
    DWORD type = 0;
    DWORD bytes = sizeof(unread);
    if (RegQueryValueEx(storage, u"TotalUnreadMessages", nullptr, &type, reinterpret_cast<BYTE*>(&unread), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && bytes == sizeof(unread))
      sum += LONG(unread);
    RegCloseKey(storage);
  }
  RegCloseKey(storages);
  return sum;
}

void OnChangeReminder() {
  LONG count = 0;
  HKEY reminders = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"System\\State\\Shell\\Reminders", 0, KEY_READ, &reminders) == ERROR_SUCCESS) {
    WCHAR name[MAX_PATH];
    for (; count < MaxReminders; ++count) {
      DWORD chars = MAX_PATH;
      if (RegEnumKeyEx(reminders, DWORD(count), name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      DebugLog(u"Found Reminder %d Path:%s", count, name);
    }
    RegCloseKey(reminders);
  }
  DebugLog(u"Get Reminder %d", count);
  Service.ActiveReminders = count;
  DebugLog(u"WM_CHANGE_REMINDER %d S=%d", count, Service.PromptKind);
  if (count != 0) {
    if (Settings.LockNotification && Service.Locked && !IsInCall()) PostToLockScreen(WM_ShowNotification, WPARAM(count));
    ProximitySensor(false);
  } else {
    ProximitySensor(true);
  }
  if (count != Service.LastPostedReminders) {
    if (count > Service.LastPostedReminders) SetPowerStateFlags(PowerFlagOn);
    PostToLockScreen(WM_CHANGE_REMINDER, WPARAM(count));
    Service.LastPostedReminders = count;
  }
  DebugLog(u"Change_Reminder %d(%d) LCD=%d", count, Service.LastPostedReminders, Power.DisplayOff.load());
  ReminderKindCheck(WM_REMIND_REMINDER);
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

void OnPowerDown() {
  if (FileExists(u"\\Windows\\HtcUtil.dll") && HtcDeviceOff()) {
    Sleep(500);
    return;
  }
  WCHAR program[MAX_PATH];
  if (ReadTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"ShutDownEXE", program, MAX_PATH) && program[0] &&
      FileExists(program)) {
    PROCESS_INFORMATION info{};
    if (CreateProcess(program, u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
      Service.Locked = 0;
      RestoreShell();
      ShowTaskBar();
      RestoreNotificationOptions();
      CloseCurrentLine();
      DebugLog(u"Shut Down");
      if (info.hProcess) CloseHandle(info.hProcess);
      if (info.hThread) CloseHandle(info.hThread);
      Sleep(500);
      return;
    }
  }
  ExitWindowsEx(EWX_REBOOT, 0);
}

void OnOpenMessage(WPARAM w, int action) {
  WCHAR name[MAX_PATH] = {};
  if (w == 2) wcscpy(name, u"SMS");
  else if (w == 3) wcscpy(name, u"MMS");
  else if (w == 4) ReadTextValue(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Message", u"Account", name, MAX_PATH);
  MessageStoreAction(name, action);
}

void OnDial(WPARAM w) {
  if (w != 0) {
    CloseCurrentLine();
    return;
  }
  // Calls are placed only for the lock screen's open dial pad.
  if (!Service.DialPadOpen) return;
  WCHAR number[DialNumberChars];
  if (ReadTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"DialNumber", number, DialNumberChars) && number[0])
    PlacePhoneCall(number);
}

void OnCallConnected() {
  if (IsTalking()) {
    if (Power.OnAC ? Settings.ACBlankOnTalk : Settings.BlankOnTalk) StartServiceTimer(ServiceTimer::BlankOnTalk, Settings.BlankOnTalkDelayMS);
    if (Settings.VibrateOnConnect) Vibrate(150);
    if (Service.CallScreenState == CallScreen::None) StartInCallLockCheck();
    return;
  }
  if (!Telephony.Ringing) {
    if (Power.OnAC ? Settings.ACBlankOnTalk : Settings.BlankOnTalk) LcdPower(0);
    DebugLog(u"UpdateLastCall? %d", Service.Locked.load());
    if (Service.Locked && Settings.CallerID && IncomingCall.IncomingCallWindow && IncomingCall.PhoneCallWindow)
      PostMessage(FindLockScreen(), WM_LastCall, WPARAM(IncomingCall.PhoneCallWindow), 0);
    Service.CallScreenState = CallScreen::None;
    if (PhoneStatusHeld()) return;
    if (Service.Locked) {
      PostToLockScreen(WM_SetLockUp, 0);
      Timers.RelockRetryCounter = 0;
      StartServiceTimer(ServiceTimer::LockLater, 1600);
    } else if (InCallLockWanted()) {
      if (HWND window = FindLockScreen()) PostMessage(window, WM_LastCall, 0, 0);
    }
    return;
  }
  if (Settings.CallerID && IncomingCall.IncomingCallWindow) {
    Service.CallScreenPosted = 0;
    Service.CallScreenState = Service.Locked ? CallScreen::IncomingLocked : CallScreen::IncomingUnlocked;
    RunCaller(1);
  }
}

void OnCallIncoming() {
  if (Telephony.Ringing) {
    DebugLog(u"WM Phone is incoming IWnd=%0X MWnd=%0X", WindowNumber(IncomingCall.IncomingCallWindow), WindowNumber(IncomingCall.IncomingMenuWindow));
    Telephony.PhoneKeyPressed = false;
    if (Settings.CallerID) {
      HideTaskBar();
      HideIncomingCallWindows();
    } else {
      HidingVarnel();
    }
    return;
  }
  DebugLog(u"EndCaller: lk=%d cw=%d nh=%d", Service.Locked.load(), int(Service.CallScreenState), 0);
  HWND window = FindLockScreen();
  if (IsTalking()) {
    if (Settings.CallerID) {
      Service.CallScreenPending = 0;
      if (window) PostMessage(window, WM_EndCaller, 0, 0);
      StartServiceTimer(ServiceTimer::TopmostOff, 1000);
    }
    RestoreShell();
    StartInCallLockCheck();
    return;
  }
  if (Settings.CallerID) {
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
    if (window) PostMessage(window, WM_EndCaller, Service.StayLocked, 0);
    if (Service.StayLocked == 0) ShowTaskBar();
    Service.StayLocked = 0;
    return;
  }
  if (Service.Locked) {
    Timers.RelockRetryCounter = 0;
    StartServiceTimer(ServiceTimer::LockLater, 1600);
  } else {
    ShowTaskBar();
  }
}

void OnCallDialing() {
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
    Timers.RelockRetryCounter = 0;
    StartServiceTimer(ServiceTimer::LockLater, 500);
  } else if (Telephony.Dialing && Service.Locked) {
    HidingVarnel();
  }
}

void OnProximity(WPARAM w) {
  DebugLog(u"WM_PROXIMITY %d SN=%d", DWORD(w), Service.PromptKind);
  if (!Service.Locked || w == 0 || IsInCall() || Service.PromptKind != 0 || !ProximitySwitchingOn()) return;
  ProximitySensor(false);
  PostMessage(Startup.ServiceWindow, WM_IdleOff, 0, 0);
}

void OnIdleOff() {
  DebugLog(u"WM_IdleOff");
  if (IsInCall()) return;
  PostMessage(Startup.ServiceWindow, WM_OffDisplay, 0, 0);
  if (Settings.NoPowerSuspend || MusicIsRunning() || (SyncInProgress() && Power.OnAC)) return;
  StartServiceTimer(ServiceTimer::PowerOffLater, 300);
}

void OnOffDisplay() {
  DebugLog(u"WM_OffDisplay");
  PostToLockScreen(WM_StopAllTimer, 0);
  DebugLog(u"Powering Suspend %d o=%d", Power.DisplayOff.load(), Power.DisplayEscapeSupported ? 1 : 0);
  Power.ReminderChangeTick = 0;
  if (!Power.DisplayOff) LcdPower(1);
}

bool HandleProtocolMessage(UINT message, WPARAM w) {
  switch (message) {
    case WM_FindLockScreen: FindLockScreen(); return true;
    case WM_OffDisplay: OnOffDisplay(); return true;
    case WM_RefreshBattery: BroadcastBattery(); return true;
    case WM_PhoneKey: PhoneKey(w); return true;
    case WM_IdleOff: OnIdleOff(); return true;
    case WM_CallerCheck:
      FindLockScreen();
      if (Service.CallScreenPending) RunCaller(1);
      return true;
    case WM_CHANGE_SIGNALSTRENGTH:
    case WM_CHANGE_SN_PHONEOPERATORNAME:
    case WM_CHANGE_SN_PHONERINGER:
    case WM_CHANGE_SN_WIFI:
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_SN_BLUETOOTH:
      Service.BluetoothOn = BYTE(w & 1);
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_CONNECTIONSCOUNT:
      Service.ConnectionCount = DWORD(w);
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_CELLSYSTEMCONNECTED:
      Service.CellSystemIndex = CellSystemIndexOf(w);
      BroadcastState(message, WPARAM(Service.CellSystemIndex));
      return true;
    case WM_CHANGE_PHONEMISSEDCALLS:
      DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS %d", Signed(w));
      Service.MissedCalls = Signed(w);
      PostToLockScreen(message, w);
      if (w != 0 && Service.Locked && !IsTalking()) PostToLockScreen(WM_REPEAT_LOCK, 0);
      ReminderKindCheck(WM_REMIND_MISSEDCALL);
      return true;
    case WM_CHANGE_MESSAGINGSMSUNREAD:
      ShowMessagePreview(message, Signed(w), &Service.UnreadSMS, 300, u"SMS", Settings.ShowSMSPreview, 0, false);
      ReminderKindCheck(WM_REMIND_UNREADSMS);
      return true;
    case WM_CHANGE_MESSAGINGMMSUNREAD:
      ShowMessagePreview(message, Signed(w), &Service.UnreadMMS, 500, u"MMS", Settings.ShowMMSPreview, 1, true);
      ReminderKindCheck(WM_REMIND_UNREADMMS);
      return true;
    case WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD:
      WakeForMessage();
      Service.UnreadVoiceMails = Signed(w);
      if (Service.UnreadVoiceMails >= 0) PostAndRepeatLock(message, Service.UnreadVoiceMails);
      ReminderKindCheck(WM_REMIND_UNREADVMAIL);
      return true;
    case WM_CHANGE_MESSAGINGTOTALEMAILUNREAD: OnEmailCount(Signed(w)); return true;
    case WM_CHANGE_APPOINTMENTS: StartServiceTimer(ServiceTimer::Appointments, 3000); return true;
    case WM_CallConnected: OnCallConnected(); return true;
    case WM_CallIncoming: OnCallIncoming(); return true;
    case WM_CallDialing: OnCallDialing(); return true;
    case WM_CHANGE_NEXTALARM:
    case WM_CHANGE_WALLPAPER:
    case WM_CHANGE_PONDLEALBUM:
    case WM_CHANGE_CALLERNUMBER:
    case WM_CHANGE_CALLERNAME:
    case WM_CHANGE_CALLFORWARD:
    case WM_CHANGE_OWNERINFO:
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_PONDLESTATUS:
      Service.PondleStatus = DWORD(w);
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_PONDLEVOLUME:
      Service.PondleVolume = DWORD(w);
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_WEATHER:
      DebugLog(u"WM_CHANGE_WEATHER");
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_PONDLETITLE: {
      PostToLockScreen(message, w);
      WCHAR title[PondleTitleChars];
      Service.PondlePlaying = ReadTextValue(HKEY_CURRENT_USER, PondleKey, u"CurrentTitle", title, PondleTitleChars) && title[0];
      DebugLog(Service.PondlePlaying ? u"Pondle is playing-%s" : u"Pondle is stopped-%s", title);
      return true;
    }
    case WM_Unlock: OnUnlock(); return true;
    case WM_Locked: OnLocked(); return true;
    case WM_CHANGE_TASKSACTIVE:
      Service.ActiveTasks = Signed(w);
      if (w != 0) RewriteTaskCache();
      PostToLockScreen(message, w);
      return true;
    case WM_RequestState: OnRequestState(); return true;
    case WM_RequestBattery:
      if (w != 0) PostMessage(reinterpret_cast<HWND>(w), WM_Battery, Power.BatteryPercent, Power.OnAC);
      return true;
    case WM_RimbleBattery:
      if (HWND rimble = FindWindow(RimbleWindowName, nullptr)) PostMessage(rimble, WM_Battery, Power.BatteryPercent, Power.OnAC);
      return true;
    case WM_StopWallpaperChange:
      StopServiceTimer(ServiceTimer::Wallpaper);
      Settings.WallpaperChangeTime = 0;
      return true;
    case WM_RefreshSetting: OnRefreshSetting(); return true;
    case WM_AddListener: AddListener(reinterpret_cast<HWND>(w)); return true;
    case WM_RemoveListener: RemoveListener(reinterpret_cast<HWND>(w)); return true;
    case WM_CHANGE_BT_MSHEADPHONE:
    case WM_CHANGE_HEADPHONE:
      OnHeadset(message, w);
      return true;
    case WM_CHANGE_BLUETOOTHHW: PostMessage(Startup.ServiceWindow, WM_CHANGE_BT_MSHEADPHONE, w & 0x14, 0); return true;
    case WM_CHANGE_FLEXMAILUNREAD:
      Service.MailStorageUnread = SumMailStorages();
      PostToLockScreen(message, WPARAM(Service.MailStorageUnread));
      return true;
    case WM_CHANGE_WLMUNREAD:
      Service.WindowsLiveUnread = Signed(w);
      PostToLockScreen(message, w);
      return true;
    case WM_VolumeControl: Service.VolumeControlOpen = w != 0; return true;
    case WM_CHANGE_KEYBOARD:
      if (w != 0 && Settings.KeyboardOpenUnlock) DelayUnlock(1000);
      else if (w == 0 && Settings.KeyboardOpenUnlock && Settings.KeyboardCloseLock) RelockOnAC();
      return true;
    case WM_CHANGE_STYLUS:
      if (w != 0 && Settings.StylusOutUnlock) DelayUnlock(0);
      else if (w == 0 && Settings.StylusOutUnlock && Settings.StylusInLock) RelockOnAC();
      return true;
    case WM_CHANGE_CRADLED:
      if (w != 0 && Settings.ActionOnCradle == 1) DelayUnlock(0);
      else if (w != 0 && Settings.ActionOnCradle == 2) RelockOnAC();
      return true;
    case WM_Vibrate: Vibrate(DWORD(w)); return true;
    case WM_CHANGE_ACTIVESYNC:
      Service.ActiveSyncState = Signed(w);
      PostToLockScreen(message, w);
      return true;
    case WM_UnhideTaskBar: ShowTaskBar(); return true;
    case WM_CHANGE_CALLERPROPNAME:
      if (Telephony.Ringing && !Service.CallerScreenUnidentified && !Service.CallerNameForwarded) {
        Service.CallerNameForwarded = 1;
        PostToLockScreen(message, w);
      }
      return true;
    case WM_CHANGE_INCOMINGCALLERNAME:
      if (Telephony.Ringing && Service.CallerScreenUnidentified) PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_REMINDER: OnChangeReminder(); return true;
    case WM_ShowNotification:
      DebugLog(u"WM_ShowNotification %d, LCD off %d", DWORD(w), Power.DisplayOff.load());
      Service.PromptKind = DWORD(w);
      return true;
    case WM_SET_CHANGE_REMINDER:
      DebugLog(u"WM_SET_CHANGE_REMINDER");
      StartServiceTimer(ServiceTimer::ReminderLater, 300);
      Power.ReminderChangeTick = GetTickCount() | 1;  // never 0 while set
      return true;
    case WM_OpenMessage: OnOpenMessage(w, 1); return true;
    case WM_MarkReadMessage: OnOpenMessage(w, 2); return true;
    case WM_PlayDtmf: PlayDtmf(w); return true;
    case WM_DialPad: Service.DialPadOpen = w == 1; return true;
    case WM_Dial: OnDial(w); return true;
    case WM_EndCall: DebugLog(u"DropConnectedCall %d", DropConnectedCall()); return true;
    case WM_ShutDown: Service.ShutdownSliderOpen = w == 0; return true;
    case WM_PowerDown: OnPowerDown(); return true;
    case WM_ADD_SLEEPTIMER:
      DebugLog(u"WM_ADD_SLEEPTIMER %d", DWORD(w));
      StopSleepTimerListener();
      if (w == 0) StartSleepTimerListener();
      return true;
    case WM_PROXIMITY: OnProximity(w); return true;
    case WM_RemindAlert:
      for (int i = 0; i < 3; ++i) {
        Vibrate(200);
        Sleep(350);
      }
      return true;
    default:
      return false;
  }
}

bool HandlePimMessage(UINT message, LPARAM folder) {
  if (message != PIM_ITEM_CREATED_REMOTE && message != PIM_ITEM_DELETED_REMOTE && message != PIM_ITEM_CHANGED_REMOTE)
    return false;
  DebugLog(u"POOM Msg:%0X %d", message, AppointmentReadInProgress() ? 1 : 0);
  if (folder != 13) StartServiceTimer(ServiceTimer::Appointments, 3500);
  else if (message == PIM_ITEM_CHANGED_REMOTE) PostMessage(Startup.ServiceWindow, WM_CHANGE_TASKSACTIVE, WPARAM(Service.ActiveTasks), 0);
  return true;
}

bool HandleSystemMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      Startup.ServiceWindow = window;
      WeatherMessage = RegisterWindowMessage(PocketWeatherUpdatedMessage);
      OnServiceCreate();
      return true;
    case WM_DESTROY: OnServiceDestroy(); return true;
    case WM_CLOSE: OnServiceClose(w); return true;
    case WM_TIMER: OnServiceTimer(w); return true;
    case WM_SETTINGCHANGE:
      if (w != ScreenRotatedChange) return false;
      if (!Power.DisplayOff && Settings.UnlockOnRotate) DelayUnlock(0);
      else if (Service.Locked) HideTaskBar();
      return true;
    default:
      break;
  }
  if (message >= WM_REMIND_MISSEDCALL && message <= WM_REMIND_REMINDER) {
    static constexpr const WCHAR* names[] = {u"WM_REMIND_MISSEDCALL",  u"WM_REMIND_UNREADEMAIL",
                                             u"WM_REMIND_UNREADSMS",   u"WM_REMIND_UNREADMMS",
                                             u"WM_REMIND_UNREADVMAIL", u"WM_REMIND_REMINDER"};
    DebugLog(names[message - WM_REMIND_MISSEDCALL]);
    RescheduleReminder(message);
    return true;
  }
  if (WeatherMessage != 0 && message == WeatherMessage) {
    DebugLog(u"PW_Msg_HomeLocationForecastUpdated");
    PostMessage(window, WM_CHANGE_WEATHER, 0, 0);
    return true;
  }
  return HandlePimMessage(message, l);
}

}  // namespace

LRESULT ServiceWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandleSystemMessage(window, message, wparam, lparam)) return 1;
  if (message >= WM_APP && HandleProtocolMessage(message, wparam)) return 1;
  return DefWindowProc(window, message, wparam, lparam);
}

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
  if (HWND window = FindLockScreen()) PostMessage(window, WM_Battery, Power.BatteryPercent, Power.OnAC);
  PostToLockScreen(WM_Redraw, 0);
  for (HWND listener : Service.ListenerWindows)
    if (listener) PostMessage(listener, WM_Battery, Power.BatteryPercent, Power.OnAC);
}

void PostAndRepeatLock(UINT message, LONG count) {
  PostToLockScreen(message, WPARAM(count));
  if (Settings.LockNotification && !Power.DisplayOff && Service.Locked && count != 0 && !IsTalking()) {
    PostToLockScreen(WM_REPEAT_LOCK, 0);
    DebugLog(u"Post & Repeat Lock %d", count);
  }
}

void RunCaller(BYTE pending) {
  DebugLog(u"RunCaller: %d(%d)", pending, int(Service.CallScreenState));
  if (Service.CallScreenPosted) return;
  HWND window = FindLockScreen();
  if (window) {
    PostMessage(window, WM_RunCaller, WPARAM(Startup.ServiceWindow), LPARAM(Service.CallScreenState));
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
  if (rect.top != 0 || rect.bottom <= 0) return;
  DebugLog(u"Hide TaskBar");
  int height = rect.bottom - rect.top;
  MoveWindow(Startup.TaskBarWindow, rect.left, -height, rect.right - rect.left, height, TRUE);
  Service.TaskBarHidden = true;
}

void ShowTaskBar() {
  RECT rect{};
  if (!Service.TaskBarHidden || !Startup.TaskBarWindow || !GetWindowRect(Startup.TaskBarWindow, &rect)) return;
  if (rect.bottom > 0) return;
  RECT work{};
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

bool UnlockedWithin(DWORD ms) {
  DWORD unlock = Service.LastUnlockTick;
  return unlock != 0 && GetTickCount() - unlock < ms;
}

LONG CellSystemIndexOf(WPARAM mask) {
  for (LONG bit = 6; bit >= 0; --bit)
    if (mask & (WPARAM(1) << bit)) return bit + 1;
  return 0;
}
