#include "service/timers.h"

#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/globals.h"
#include "service/incoming_call.h"
#include "service/keyboard_hook.h"
#include "common/log.h"
#include "service/message_cache.h"
#include "service/power_api.h"
#include "service/power_thread.h"
#include "common/protocol.h"
#include "service/reminders.h"
#include "service/registry_values.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/telephony.h"
#include "service/window_proc.h"
#include "common/settings_store_values.h"

namespace {

constexpr DWORD LockScreenExStyle = 0x60000000;
constexpr BYTE RelockRetries = 8;
constexpr BYTE StartMenuAttempts = 5;

void OnUnknownCaller() {
  if (!Ringing || CallScreenPosted || !IncomingMenuWindow) return;
  CallerScreenUnidentified = 1;
  CallScreenState = OnHold || Talking ? 3 : (Locked ? 1 : 2);
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingName", u"");
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingNumber", u"unknown");
  RunCaller(1);
}

void OnWallpaperTimer() {
  StartServiceTimer(TimerWallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
  DebugLog(u"WM_ChangeWallpaper");
  if (Ringing) return;
  PostToLockScreen(WM_ChangeWallpaper, 0);
  LastWallpaperChange = MinutesNow();
}

void OnClosingTimer() {
  HWND box = FindWindow(u"Dialog", u"Kestrin Message");
  if (box) PostMessage(box, WM_CLOSE, 0, 0);
  PostMessage(ServiceWindow, WM_CLOSE, 0, 0);
}

void OnWakeUpDelay() {
  DebugLog(u"WM_WakeUpDelay %d", UnlockPending.load());
  if (UnlockPending) PostToLockScreen(WM_ACTIVATE, 0);
  else DelayWakeUp();
}

void OnLockLater() {
  if (GetTickCount() - LastUnlockTick < 1600) return;
  DebugLog(u"WM_LockLater %d", RelockRetryCounter);
  if (LockScreenInFront()) ProximitySensor(true);
  else AwakingVarnel(0, 1);
  if (RelockRetryCounter > RelockRetries) return;
  if (GetForegroundWindow() != PhoneCallWindow || IsTalking()) {
    StartServiceTimer(TimerLockLater, 500);
    ++RelockRetryCounter;
  } else {
    DebugLog(u"Hide Dialog %0X", WindowNumber(PhoneCallWindow));
    ShowWindow(PhoneCallWindow, SW_MINIMIZE);
  }
}

void OnAppointmentsTimer() {
  if (AppointmentReadInProgress()) {
    DebugLog(u"stop refreshing apt");
    RequestAppointmentStop();
    return;  // fires again one period later
  }
  StopServiceTimer(TimerAppointments);
  PulseAppointmentThread();
  DebugLog(u"Pulsed");
}

void OnDelayUnlockTimer() {
  DebugLog(u"WM_DelayUnlocked");
  if (Locked) PostToLockScreen(WM_Unlock, UnlockWithoutAction);
  UnlockPending = 0;
  UnlockWithoutAction = 0;
}

void OnBootHooks() {
  InstallKeyboardHook();
  Replace65LockButton();
  if (Settings.ShowAppointment) {
    SubscribeFolder(9);
    DebugLog(u"SubNotifyApt %d", 0);
  }
  if (Settings.ShowTask) {
    SubscribeFolder(13);
    DebugLog(u"SubNotifyTask %d", 0);
  }
}

void OnRelockTimer() {
  if (!Locked) return;
  HWND front = GetForegroundWindow();
  DebugLog(u"WM_RELOCK 0x%0X", WindowNumber(front));
  if (front && front == FindLockScreen()) return;
  HWND pondle = FindWindow(PondleWindowName, nullptr);
  if (pondle && front == pondle) {
    StartServiceTimer(TimerRelock, 1000);
    return;
  }
  SetSlideForeground();
}

void OnEmailTimer() {
  if (SyncInProgress()) {
    StartServiceTimer(TimerEmail, 2000);
    return;
  }
  PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(UnreadEmails));
  if (UnreadEmails == 0) return;
  WCHAR account[MAX_PATH];
  ReadTextValue(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\Message", u"Account", account, MAX_PATH);
  CacheNewestMessage(account);
  // Only a new e-mail wakes the display, as for SMS and MMS.
  if (Settings.ShowEmailPreview && EmailCountGrew && Locked && !IsInCall()) {
    SetPowerStateFlags(PowerFlagOn);
    PostToLockScreen(WM_ShowMessage, 2);
  }
}

void OnBootLock() {
  AwakingVarnel(0, 0);
  PostMessage(ServiceWindow, WM_Locked, 0, 0);
  StartServiceTimer(TimerAskPassword, 1000);
}

void OnSleepTimer() {
  if (Settings.AutoStart && !LockScreenInFront() && !ExceptionIsRunning()) {
    AwakingVarnel(0, 0);
    Sleep(800);
  }
  StopSleepTimerListener();
  if (DisplayOff) StopUnattendedMode(0);
  else PostToLockScreen(WM_PowerOff, 0);
}

void OnStartMenuTimer() {
  if (!Settings.Replace65Lock) return;
  if (UpdateStartText()) {
    Replace65LockButton();
    return;
  }
  ++StartMenuRetryCounter;
  if (StartMenuRetryCounter < StartMenuAttempts) StartServiceTimer(TimerStartMenu, 2000);
}

void OnProximityUnlock() {
  if (!Locked) return;
  DebugLog(u"WM_ProximityUnlockLater %d UR=%d", ActiveReminders, 0);
  BYTE unlock = OnAC ? Settings.ACProximityUnlock : Settings.ProximityUnlock;
  if (!unlock || ActiveReminders != 0) return;
  BYTE check = OnAC ? Settings.ACProximityUnlockCheck : Settings.ProximityUnlockCheck;
  if (check && (MissedCalls || UnreadVoiceMails || UnreadSMS || UnreadMMS || UnreadEmails || ActiveTasks ||
                MailStorageUnread || WindowsLiveUnread))
    return;
  // The sensor cannot be read until the sensors are driven: no proximity unlock.
}

}  // namespace

void StartServiceTimer(UINT_PTR id, DWORD ms) {
  if (ServiceWindow) SetTimer(ServiceWindow, id, ms, nullptr);
}

void StopServiceTimer(UINT_PTR id) {
  if (ServiceWindow) KillTimer(ServiceWindow, id);
}

void OnServiceTimer(UINT_PTR id) {
  // One-shot unless re-armed below; 1036 and 1043 decide themselves.
  if (id != TimerAppointments && id != TimerAskPassword) StopServiceTimer(id);
  switch (id) {
    case TimerLockScreenLookup:
      FindLockScreen();
      LockScreenStarting = 0;
      break;
    case TimerTelephonyInit:
      InitTelephony();
      break;
    case TimerRefreshRestart:
      AwakingVarnel(0, 1);
      break;
    case TimerUnknownCaller:
      OnUnknownCaller();
      break;
    case TimerTopmostOff:
      if (HWND window = FindLockScreen()) SetWindowLong(window, GWL_EXSTYLE, LockScreenExStyle);
      break;
    case TimerTelephonyReset:
      ShutdownTelephony();
      StartServiceTimer(TimerTelephonyInit, 500);
      DebugLog(u"TAPI_ReInitialize");
      break;
    case TimerWallpaper:
      OnWallpaperTimer();
      break;
    case TimerClosing:
      OnClosingTimer();
      break;
    case TimerWakeUpDelay:
      OnWakeUpDelay();
      break;
    case TimerLockLater:
      OnLockLater();
      break;
    case TimerAppointments:
      OnAppointmentsTimer();
      break;
    case TimerDelayUnlock:
      OnDelayUnlockTimer();
      break;
    case TimerHookLater:
      InstallKeyboardHook();
      break;
    case TimerBootHooks:
      OnBootHooks();
      break;
    case TimerRelock:
      OnRelockTimer();
      break;
    case TimerManilaLost:
      SetSlideForeground();
      break;
    case TimerReminderLater:
      DebugLog(u"WM_ChangeReminderLater");
      PostMessage(ServiceWindow, WM_CHANGE_REMINDER, 0, 0);
      break;
    case TimerAskPassword:
      if (PostToLockScreen(WM_LOCK_PASSWORD, 0)) StopServiceTimer(TimerAskPassword);
      break;
    case TimerEmail:
      OnEmailTimer();
      break;
    case TimerBGAutoStart:
      BGAutoStart();
      break;
    case TimerBootLock:
      OnBootLock();
      break;
    case TimerSleep:
      OnSleepTimer();
      break;
    case TimerStopUnattended:
      DebugLog(u"WM_StopUnattendedLater");
      StopUnattendedMode(0);
      if (UnattendedModeCount == 1) StopUnattendedModeLater(6000);
      break;
    case TimerPowerOffLater:
      DebugLog(u"WM_PowerOFFLater %d", DisplayOff.load());
      PostToLockScreen(WM_PowerOff, 0);
      break;
    case TimerStartMenu:
      OnStartMenuTimer();
      break;
    case TimerBlankOnTalk:
      LcdPower(1);
      break;
    case TimerProximityUnlock:
      OnProximityUnlock();
      break;
    default:
      break;  // 1028, 1048 and 1052 are never armed
  }
}
