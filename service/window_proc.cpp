#include "service/window_proc.h"

#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/globals.h"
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

namespace {

constexpr WPARAM ScreenRotatedChange = 0x3002;
constexpr DWORD LockScreenTopmostExStyle = 0x60000008;
constexpr DWORD MusicTestIntervalMs = 5000;
constexpr int MaxReminders = 100;
constexpr int MaxMailStorages = 10;
constexpr const WCHAR* PondleKey = u"Software\\Tolvane\\Pondle";
constexpr const WCHAR* LongSendLink = u"\\windows\\long_send.lnk";
constexpr const WCHAR* LongSendBackup = u"\\windows\\long_send.bak";

UINT WeatherMessage = 0;

LONG Signed(WPARAM w) { return LONG(DWORD(w)); }

// The display was off: keep the device awake long enough to handle a new message.
void WakeForMessage() {
  if (!DisplayOff) return;
  StartUnattendedMode();
  StopUnattendedModeLater(6000);
}

void ShowMessagePreview(UINT message, LONG w, LONG* stored, DWORD wait_ms, const WCHAR* store,
                        BYTE preview, WPARAM kind, bool repeat_only_when_known) {
  WakeForMessage();
  if (Settings.LockNotification && w != 0) {
    Sleep(wait_ms);
    CacheNewestMessage(store);
    if (preview && Locked && w > *stored && !IsInCall()) {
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
  DebugLog(u"WM_CHANGE_MESSAGINGTOTALEMAILUNREAD %d(%d)", w, UnreadEmails);
  WakeForMessage();
  LONG old = UnreadEmails;
  UnreadEmails = w;
  EmailCountGrew = w > old ? 1 : 0;
  if (!Settings.LockNotification) {
    PostAndRepeatLock(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, w);
  } else if (w < 1) {
    StopServiceTimer(TimerEmail);
    PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(w));
  } else {
    StartServiceTimer(TimerEmail, w > old ? 3000 : 100);
  }
  ReminderKindCheck(WM_REMIND_UNREADEMAIL);
}

void OnUnlock() {
  Locked = 0;
  StopServiceTimer(TimerWakeUpDelay);
  StopServiceTimer(TimerDelayUnlock);
  StopServiceTimer(TimerLockLater);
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
  LastUnlockTick = GetTickCount();
  PostToLockScreen(WM_LockState, 0);
}

void OnLocked() {
  Locked = 1;
  SubclassShell();
  DisableNotificationOptions();
  ReminderChangeTick = 0;
  if (DisplayOff) StopUnattendedModeLater(2000);
  else StopUnattendedMode(0);
  SetLockRegistryValues();
  ProximitySensor(true);
  DebugLog(u"Locked %d", DisplayOff.load());
  PostToLockScreen(WM_LockState, 1);
  if (GetTickCount() - LastMusicTestTick > MusicTestIntervalMs) TestMusicPlayer();
}

void OnRequestState() {
  PostToLockScreen(WM_CHANGE_TASKSACTIVE, WPARAM(ActiveTasks));
  PostToLockScreen(WM_CHANGE_PHONEMISSEDCALLS, WPARAM(MissedCalls));
  PostToLockScreen(WM_CHANGE_MESSAGINGSMSUNREAD, WPARAM(UnreadSMS));
  if (UnreadMMS >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGMMSUNREAD, WPARAM(UnreadMMS));
  if (UnreadVoiceMails >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD, WPARAM(UnreadVoiceMails));
  if (UnreadEmails >= 0) PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(UnreadEmails));
  PostToLockScreen(WM_CHANGE_FLEXMAILUNREAD, WPARAM(MailStorageUnread));
  PostToLockScreen(WM_CHANGE_WLMUNREAD, WPARAM(WindowsLiveUnread));
  PostToLockScreen(WM_CHANGE_REMINDER, WPARAM(ActiveReminders));
  PostToLockScreen(WM_CHANGE_ACTIVESYNC, WPARAM(ActiveSyncState));
  if (FindWindow(PondleWindowName, nullptr)) {
    PostToLockScreen(WM_CHANGE_PONDLETITLE, 0);
    PostToLockScreen(WM_CHANGE_PONDLEALBUM, 0);
    PostToLockScreen(WM_CHANGE_PONDLESTATUS, PondleStatus);
  }
  PostToLockScreen(WM_CHANGE_PONDLEVOLUME, PondleVolume);
}

void OnRefreshSetting() {
  DebugLog(u"WM_RefreshSetting");
  LoadSettings();
  StopServiceTimer(TimerWallpaper);
  if (Settings.WallpaperChangeTime) {
    StartServiceTimer(TimerWallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
    DebugLog(u"Set Change Wallpaper %d", Settings.WallpaperChangeTime);
  }
  SendToLockScreen(WM_CLOSE, 0);
  Locked = 0;
  LockScreenWindow = nullptr;
  // A lock screen still being started was just closed too: timer 1027 may start the next one.
  LockScreenStarting = 0;
  ReregisterSmsNotification();
  StartServiceTimer(TimerRefreshRestart, 800);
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
  HeadsetState = BYTE(w);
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
  ActiveReminders = count;
  DebugLog(u"WM_CHANGE_REMINDER %d S=%d", count, PromptKind);
  if (count != 0) {
    if (Settings.LockNotification && Locked && !IsInCall()) PostToLockScreen(WM_ShowNotification, WPARAM(count));
    ProximitySensor(false);
  } else {
    ProximitySensor(true);
  }
  if (count != LastPostedReminders) {
    if (count > LastPostedReminders) SetPowerStateFlags(PowerFlagOn);
    PostToLockScreen(WM_CHANGE_REMINDER, WPARAM(count));
    LastPostedReminders = count;
  }
  DebugLog(u"Change_Reminder %d(%d) LCD=%d", count, LastPostedReminders, DisplayOff.load());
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
      Locked = 0;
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
  if (!DialPadOpen) return;
  WCHAR number[81];
  if (ReadTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"DialNumber", number, 81) && number[0]) PlacePhoneCall(number);
}

void OnCallConnected() {
  if (IsTalking()) {
    if (OnAC ? Settings.ACBlankOnTalk : Settings.BlankOnTalk) StartServiceTimer(TimerBlankOnTalk, Settings.BlankOnTalkDelayMS);
    if (Settings.VibrateOnConnect) Vibrate(150);
    if (CallScreenState == 0) StartInCallLockCheck();
    return;
  }
  if (!Ringing) {
    if (OnAC ? Settings.ACBlankOnTalk : Settings.BlankOnTalk) LcdPower(0);
    DebugLog(u"UpdateLastCall? %d", Locked.load());
    if (Locked && Settings.CallerID && IncomingCallWindow && PhoneCallWindow)
      PostMessage(FindLockScreen(), WM_LastCall, WPARAM(PhoneCallWindow), 0);
    CallScreenState = 0;
    if (PhoneStatusHeld()) return;
    if (Locked) {
      PostToLockScreen(WM_SetLockUp, 0);
      RelockRetryCounter = 0;
      StartServiceTimer(TimerLockLater, 1600);
    } else if (InCallLockWanted()) {
      if (HWND window = FindLockScreen()) PostMessage(window, WM_LastCall, 0, 0);
    }
    return;
  }
  if (Settings.CallerID && IncomingCallWindow) {
    CallScreenPosted = 0;
    CallScreenState = Locked ? 1 : 2;
    RunCaller(1);
  }
}

void OnCallIncoming() {
  if (Ringing) {
    DebugLog(u"WM Phone is incoming IWnd=%0X MWnd=%0X", WindowNumber(IncomingCallWindow), WindowNumber(IncomingMenuWindow));
    PhoneKeyPressed = false;
    if (Settings.CallerID) {
      HideTaskBar();
      HideIncomingCallWindows();
    } else {
      HidingVarnel();
    }
    return;
  }
  DebugLog(u"EndCaller: lk=%d cw=%d nh=%d", Locked.load(), CallScreenState, 0);
  HWND window = FindLockScreen();
  if (IsTalking()) {
    if (Settings.CallerID) {
      CallScreenPending = 0;
      if (window) PostMessage(window, WM_EndCaller, 0, 0);
      StartServiceTimer(TimerTopmostOff, 1000);
    }
    RestoreShell();
    StartInCallLockCheck();
    return;
  }
  if (Settings.CallerID) {
    CallScreenPending = 0;
    StartServiceTimer(TimerTopmostOff, 1000);
    if (CallScreenState == 3) {
      StayLocked = 0;
    } else if (CallScreenState == 1) {
      StayLocked = 1;
      Locked = 1;
      SubclassShell();
    } else {
      Locked = 0;
      StayLocked = 0;
    }
    if (window) PostMessage(window, WM_EndCaller, StayLocked, 0);
    if (StayLocked == 0) ShowTaskBar();
    StayLocked = 0;
    return;
  }
  if (Locked) {
    RelockRetryCounter = 0;
    StartServiceTimer(TimerLockLater, 1600);
  } else {
    ShowTaskBar();
  }
}

void OnCallDialing() {
  DebugLog(u"Dialing %d %d", Dialing.load(), Talking.load());
  CallScreenState = 0;
  if (DialPadOpen) return;
  if (Settings.CallerID && InCallLockWanted()) {
    HWND window = FindLockScreen();
    if (!PhoneCallWindow || !window) return;
    if (Dialing) {
      CallScreenState = 4;
      PostMessage(window, WM_RunCaller, WPARAM(PhoneCallWindow), 4);
    } else {
      PostMessage(window, WM_EndCaller, Locked, 0);
    }
    return;
  }
  if (!Dialing && IsTalking()) {
    RestoreShell();
  } else if (!Dialing && Locked) {
    PostToLockScreen(WM_SetLockUp, 0);
    RelockRetryCounter = 0;
    StartServiceTimer(TimerLockLater, 500);
  } else if (Dialing && Locked) {
    HidingVarnel();
  }
}

void OnProximity(WPARAM w) {
  DebugLog(u"WM_PROXIMITY %d SN=%d", DWORD(w), PromptKind);
  if (!Locked || w == 0 || IsInCall() || PromptKind != 0 || !ProximitySwitchingOn()) return;
  ProximitySensor(false);
  PostMessage(ServiceWindow, WM_IdleOff, 0, 0);
}

void OnIdleOff() {
  DebugLog(u"WM_IdleOff");
  if (IsInCall()) return;
  PostMessage(ServiceWindow, WM_OffDisplay, 0, 0);
  if (Settings.NoPowerSuspend || MusicIsRunning() || (SyncInProgress() && OnAC)) return;
  StartServiceTimer(TimerPowerOffLater, 300);
}

void OnOffDisplay() {
  DebugLog(u"WM_OffDisplay");
  PostToLockScreen(WM_StopAllTimer, 0);
  DebugLog(u"Powering Suspend %d o=%d", DisplayOff.load(), DisplayEscapeSupported ? 1 : 0);
  ReminderChangeTick = 0;
  if (!DisplayOff) LcdPower(1);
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
      if (CallScreenPending) RunCaller(1);
      return true;
    case WM_CHANGE_SIGNALSTRENGTH:
    case WM_CHANGE_SN_PHONEOPERATORNAME:
    case WM_CHANGE_SN_PHONERINGER:
    case WM_CHANGE_SN_WIFI:
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_SN_BLUETOOTH:
      BluetoothOn = BYTE(w & 1);
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_CONNECTIONSCOUNT:
      ConnectionCount = DWORD(w);
      BroadcastState(message, w);
      return true;
    case WM_CHANGE_CELLSYSTEMCONNECTED:
      CellSystemIndex = CellSystemIndexOf(w);
      BroadcastState(message, WPARAM(CellSystemIndex));
      return true;
    case WM_CHANGE_PHONEMISSEDCALLS:
      DebugLog(u"WM_CHANGE_PHONEMISSEDCALLS %d", Signed(w));
      MissedCalls = Signed(w);
      PostToLockScreen(message, w);
      if (w != 0 && Locked && !IsTalking()) PostToLockScreen(WM_REPEAT_LOCK, 0);
      ReminderKindCheck(WM_REMIND_MISSEDCALL);
      return true;
    case WM_CHANGE_MESSAGINGSMSUNREAD:
      ShowMessagePreview(message, Signed(w), &UnreadSMS, 300, u"SMS", Settings.ShowSMSPreview, 0, false);
      ReminderKindCheck(WM_REMIND_UNREADSMS);
      return true;
    case WM_CHANGE_MESSAGINGMMSUNREAD:
      ShowMessagePreview(message, Signed(w), &UnreadMMS, 500, u"MMS", Settings.ShowMMSPreview, 1, true);
      ReminderKindCheck(WM_REMIND_UNREADMMS);
      return true;
    case WM_CHANGE_MESSAGINGVOICEMAILTOTALUNREAD:
      WakeForMessage();
      UnreadVoiceMails = Signed(w);
      if (UnreadVoiceMails >= 0) PostAndRepeatLock(message, UnreadVoiceMails);
      ReminderKindCheck(WM_REMIND_UNREADVMAIL);
      return true;
    case WM_CHANGE_MESSAGINGTOTALEMAILUNREAD: OnEmailCount(Signed(w)); return true;
    case WM_CHANGE_APPOINTMENTS: StartServiceTimer(TimerAppointments, 3000); return true;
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
      PondleStatus = DWORD(w);
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_PONDLEVOLUME:
      PondleVolume = DWORD(w);
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_WEATHER:
      DebugLog(u"WM_CHANGE_WEATHER");
      PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_PONDLETITLE: {
      PostToLockScreen(message, w);
      WCHAR title[256];
      PondlePlaying = ReadTextValue(HKEY_CURRENT_USER, PondleKey, u"CurrentTitle", title, 256) && title[0];
      DebugLog(PondlePlaying ? u"Pondle is playing-%s" : u"Pondle is stopped-%s", title);
      return true;
    }
    case WM_Unlock: OnUnlock(); return true;
    case WM_Locked: OnLocked(); return true;
    case WM_CHANGE_TASKSACTIVE:
      ActiveTasks = Signed(w);
      if (w != 0) RewriteTaskCache();
      PostToLockScreen(message, w);
      return true;
    case WM_RequestState: OnRequestState(); return true;
    case WM_RequestBattery:
      if (w != 0) PostMessage(reinterpret_cast<HWND>(w), WM_Battery, BatteryPercent, OnAC);
      return true;
    case WM_RimbleBattery:
      if (HWND rimble = FindWindow(RimbleWindowName, nullptr)) PostMessage(rimble, WM_Battery, BatteryPercent, OnAC);
      return true;
    case WM_StopWallpaperChange:
      StopServiceTimer(TimerWallpaper);
      Settings.WallpaperChangeTime = 0;
      return true;
    case WM_RefreshSetting: OnRefreshSetting(); return true;
    case WM_AddListener: AddListener(reinterpret_cast<HWND>(w)); return true;
    case WM_RemoveListener: RemoveListener(reinterpret_cast<HWND>(w)); return true;
    case WM_CHANGE_BT_MSHEADPHONE:
    case WM_CHANGE_HEADPHONE:
      OnHeadset(message, w);
      return true;
    case WM_CHANGE_BLUETOOTHHW: PostMessage(ServiceWindow, WM_CHANGE_BT_MSHEADPHONE, w & 0x14, 0); return true;
    case WM_CHANGE_FLEXMAILUNREAD:
      MailStorageUnread = SumMailStorages();
      PostToLockScreen(message, WPARAM(MailStorageUnread));
      return true;
    case WM_CHANGE_WLMUNREAD:
      WindowsLiveUnread = Signed(w);
      PostToLockScreen(message, w);
      return true;
    case WM_VolumeControl: VolumeControlOpen = w != 0; return true;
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
      ActiveSyncState = Signed(w);
      PostToLockScreen(message, w);
      return true;
    case WM_UnhideTaskBar: ShowTaskBar(); return true;
    case WM_CHANGE_CALLERPROPNAME:
      if (Ringing && !CallerScreenUnidentified && !CallerNameForwarded) {
        CallerNameForwarded = 1;
        PostToLockScreen(message, w);
      }
      return true;
    case WM_CHANGE_INCOMINGCALLERNAME:
      if (Ringing && CallerScreenUnidentified) PostToLockScreen(message, w);
      return true;
    case WM_CHANGE_REMINDER: OnChangeReminder(); return true;
    case WM_ShowNotification:
      DebugLog(u"WM_ShowNotification %d, LCD off %d", DWORD(w), DisplayOff.load());
      PromptKind = DWORD(w);
      return true;
    case WM_SET_CHANGE_REMINDER:
      DebugLog(u"WM_SET_CHANGE_REMINDER");
      StartServiceTimer(TimerReminderLater, 300);
      ReminderChangeTick = GetTickCount() | 1;  // never 0 while set
      return true;
    case WM_OpenMessage: OnOpenMessage(w, 1); return true;
    case WM_MarkReadMessage: OnOpenMessage(w, 2); return true;
    case WM_PlayDtmf: PlayDtmf(w); return true;
    case WM_DialPad: DialPadOpen = w == 1; return true;
    case WM_Dial: OnDial(w); return true;
    case WM_EndCall: DebugLog(u"DropConnectedCall %d", DropConnectedCall()); return true;
    case WM_ShutDown: ShutdownSliderOpen = w == 0; return true;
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
  if (folder != 13) StartServiceTimer(TimerAppointments, 3500);
  else if (message == PIM_ITEM_CHANGED_REMOTE) PostMessage(ServiceWindow, WM_CHANGE_TASKSACTIVE, WPARAM(ActiveTasks), 0);
  return true;
}

bool HandleSystemMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      ServiceWindow = window;
      WeatherMessage = RegisterWindowMessage(PocketWeatherUpdatedMessage);
      OnServiceCreate();
      return true;
    case WM_DESTROY: OnServiceDestroy(); return true;
    case WM_CLOSE: OnServiceClose(w); return true;
    case WM_TIMER: OnServiceTimer(w); return true;
    case WM_SETTINGCHANGE:
      if (w != ScreenRotatedChange) return false;
      if (!DisplayOff && Settings.UnlockOnRotate) DelayUnlock(0);
      else if (Locked) HideTaskBar();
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
  HWND cached = LockScreenWindow;
  if (cached && IsWindow(cached)) return cached;
  HWND found = FindWindow(LockScreenWindowName, LockScreenWindowName);
  LockScreenWindow = found;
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
  return PostMessage(window, message, wparam, DisplayOff ? 1 : 0);
}

LRESULT SendToLockScreen(UINT message, WPARAM wparam) {
  HWND window = FindLockScreen();
  if (!window) return 0;
  return SendMessage(window, message, wparam, 0);
}

void BroadcastState(UINT message, WPARAM wparam) {
  PostToLockScreen(message, wparam);
  for (HWND listener : ListenerWindows)
    if (listener) PostMessage(listener, message, wparam, 0);
}

void BroadcastBattery() {
  // WM_Battery's lParam is the AC flag, not the display-off flag.
  if (HWND window = FindLockScreen()) PostMessage(window, WM_Battery, BatteryPercent, OnAC);
  PostToLockScreen(WM_Redraw, 0);
  for (HWND listener : ListenerWindows)
    if (listener) PostMessage(listener, WM_Battery, BatteryPercent, OnAC);
}

void PostAndRepeatLock(UINT message, LONG count) {
  PostToLockScreen(message, WPARAM(count));
  if (Settings.LockNotification && !DisplayOff && Locked && count != 0 && !IsTalking()) {
    PostToLockScreen(WM_REPEAT_LOCK, 0);
    DebugLog(u"Post & Repeat Lock %d", count);
  }
}

void RunCaller(BYTE pending) {
  DebugLog(u"RunCaller: %d(%d)", pending, CallScreenState);
  if (CallScreenPosted) return;
  HWND window = FindLockScreen();
  if (window) {
    PostMessage(window, WM_RunCaller, WPARAM(ServiceWindow), CallScreenState);
    SetWindowLong(window, GWL_EXSTYLE, LockScreenTopmostExStyle);
    CallScreenPosted = 1;
    DebugLog(u"Posted Caller: %d(%d)", pending, CallScreenState);
  } else {
    // A call is up: the lock screen is started for the call screen without the call test.
    AwakingVarnel(0, 1);
  }
  if (pending) CallScreenPending = 1;
  CallerNameForwarded = 0;
}

void AddListener(HWND window) {
  for (HWND& slot : ListenerWindows) {
    if (slot == nullptr) {
      slot = window;
      return;
    }
  }
}

void RemoveListener(HWND window) {
  for (HWND& slot : ListenerWindows) {
    if (slot == window) {
      slot = nullptr;
      return;
    }
  }
}

void HideTaskBar() {
  RECT rect{};
  if (!TaskBarWindow || !GetWindowRect(TaskBarWindow, &rect)) return;
  if (rect.top != 0 || rect.bottom <= 0) return;
  DebugLog(u"Hide TaskBar");
  int height = rect.bottom - rect.top;
  MoveWindow(TaskBarWindow, rect.left, -height, rect.right - rect.left, height, TRUE);
  TaskBarHidden = true;
}

void ShowTaskBar() {
  RECT rect{};
  if (!TaskBarHidden || !TaskBarWindow || !GetWindowRect(TaskBarWindow, &rect)) return;
  if (rect.bottom > 0) return;
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  DebugLog(u"UnHide TaskBar %d %d", work.right - work.left, work.top);
  MoveWindow(TaskBarWindow, 0, 0, work.right - work.left, work.top, TRUE);
  InvalidateRect(TaskBarWindow, nullptr, TRUE);
  UpdateWindow(TaskBarWindow);
  TaskBarHidden = false;
}

LONG CellSystemIndexOf(WPARAM mask) {
  for (LONG bit = 6; bit >= 0; --bit)
    if (mask & (WPARAM(1) << bit)) return bit + 1;
  return 0;
}
