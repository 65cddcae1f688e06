/*
 * Runs the service's delayed work on the service window's timers. StartServiceTimer arms an id on
 * that window; the window procedure hands each tick's id to OnServiceTimer, which finds the row in
 * TimerHandlers and calls its function. One-shot timers are killed before their handler runs, so a
 * handler that wants another round arms the timer again itself. What must outlast a tick is kept
 * in Timers, Service, Power and Telephony. Arming does nothing until Startup.ServiceWindow is set.
 */
#include "service/timers.h"

#include "service/appointments.h"
#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "service/keyboard_hook.h"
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
#include "service/telephony.h"
#include "service/window_proc.h"
#include "common/settings_store_values.h"

namespace {

constexpr DWORD LockScreenExStyle = 0x60000000;
// OnLockLater tests the counter with > before raising it: from 0, counts 0 to 8 arm nine more
// ticks, and the tick that finds 9 gives up.
constexpr BYTE RelockRetries = 8;
// OnStartMenuTimer raises the counter before testing it: from 0, failures 1 to 4 arm another try
// and the fifth ends them.
constexpr BYTE StartMenuAttempts = 5;

// The call may have ended, or its screen been posted, while the timer ran, hence the first test.
// CallScreenState must be set before RunCaller, which sends it along with the message.
void OnUnknownCaller() {
  if (!Telephony.Ringing || Service.CallScreenPosted || !IncomingCall.IncomingMenuWindow) return;
  Service.CallerScreenUnidentified = 1;
  Service.CallScreenState = Telephony.CallWaiting ? CallScreen::Waiting
                            : Service.Locked      ? CallScreen::IncomingLocked
                                                  : CallScreen::IncomingUnlocked;
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingName", u"");
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingNumber", u"unknown");
  RunCaller(1);
}

void OnWallpaperTimer() {
  // Armed again before the ringing test, so a call skips one change and not the whole cycle. The
  // setting is in minutes: 5 gives 300000 ms.
  StartServiceTimer(ServiceTimer::Wallpaper, DWORD(Settings.WallpaperChangeTime) * 60000);
  DebugLog(u"WM_ChangeWallpaper");
  if (Telephony.Ringing) return;
  PostToLockScreen(WM_ChangeWallpaper, 0);
  Power.LastWallpaperChange = MinutesNow();
}

void OnClosingTimer() {
  HWND box = FindWindow(u"Dialog", u"Kestrin Message");
  if (box) PostMessage(box, WM_CLOSE, 0, 0);
  PostMessage(Startup.ServiceWindow, WM_CLOSE, 0, 0);
}

void OnWakeUpDelay() {
  DebugLog(u"WM_WakeUpDelay %d", Power.UnlockPending.load());
  if (Power.UnlockPending)
    PostToLockScreen(WM_ACTIVATE, 0);
  else
    DelayWakeUp();
}

// Ticks every 500 ms until the phone's call window is in front with no call talking or held, then
// minimizes it. The counter is not reset here: whoever arms a new round must start it from 0.
void OnLockLater() {
  if (UnlockedWithin(1600)) return;
  DebugLog(u"WM_LockLater %d", Timers.RelockRetryCounter);
  if (LockScreenInFront())
    TurnOnProximity();
  else
    AwakingVarnel(0, 1);
  if (Timers.RelockRetryCounter > RelockRetries) return;
  if (GetForegroundWindow() != IncomingCall.PhoneCallWindow || IsTalking()) {
    StartServiceTimer(ServiceTimer::LockLater, 500);
    ++Timers.RelockRetryCounter;
  } else {
    DebugLog(u"Hide Dialog %0X", WindowNumber(IncomingCall.PhoneCallWindow));
    ShowWindow(IncomingCall.PhoneCallWindow, SW_MINIMIZE);
  }
}

// A tick that finds a read under way asks it to stop and leaves the timer running to look again.
// Only a tick that finds none kills the timer and pulses the thread; as a one-shot timer it would
// lose that retry.
void OnAppointmentsTimer() {
  if (AppointmentReadInProgress()) {
    DebugLog(u"stop refreshing apt");
    RequestAppointmentStop();
    return;  // fires again one period later
  }
  StopServiceTimer(ServiceTimer::Appointments);
  PulseAppointmentThread();
  DebugLog(u"Pulsed");
}

void OnDelayUnlockTimer() {
  DebugLog(u"WM_DelayUnlocked");
  if (Service.Locked) PostToLockScreen(WM_Unlock, Power.UnlockWithoutAction);
  // Cleared after the post, because UnlockWithoutAction travels in the message, and cleared even
  // when nothing was locked, so that no old request is left over.
  Power.UnlockPending = 0;
  Power.UnlockWithoutAction = 0;
}

void InstallKeyHookLater() { InstallKeyHook(true); }

void OnBootHooks() {
  InstallKeyHook(true);
  Replace65LockButton();
  // The subscriptions are made in the arguments of the log calls: removing a log line would remove
  // its subscription too.
  if (Settings.ShowAppointment) DebugLog(u"SubNotifyApt %d", SubscribeFolder(olFolderCalendar));
  if (Settings.ShowTask) DebugLog(u"SubNotifyTask %d", SubscribeFolder(olFolderTasks));
}

void OnRelockTimer() {
  if (!Service.Locked) return;
  HWND front = GetForegroundWindow();
  DebugLog(u"WM_RELOCK 0x%0X", WindowNumber(front));
  // Both handles can be null; without the first test, no foreground window and no lock screen
  // would count as the lock screen being in front.
  if (front && front == FindLockScreen()) return;
  HWND pondle = FindWindow(PondleWindowName, nullptr);
  if (pondle && front == pondle) {
    StartServiceTimer(ServiceTimer::Relock, 1000);
    return;
  }
  SetSlideForeground();
}

void OnEmailTimer() {
  // Waits in steps of two seconds until the synchronization is over, and only then reports the
  // count.
  if (SyncInProgress()) {
    StartServiceTimer(ServiceTimer::Email, 2000);
    return;
  }
  PostToLockScreen(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, WPARAM(Service.UnreadEmails));
  if (Service.UnreadEmails == 0) return;
  // The account that received the last mail, which need not be the one cached before.
  WCHAR account[MAX_PATH];
  ReadTextValue(HKEY_CURRENT_USER, u"System\\State\\Messages", u"Last Received Account", account,
                MAX_PATH);
  CacheNewestMessage(account);
  // Only a new e-mail wakes the display, as for SMS and MMS.
  if (Settings.ShowEmailPreview && Service.EmailCountGrew && Service.Locked && !IsInCall()) {
    SetPowerStateFlags(PowerFlagOn);
    PostToLockScreen(WM_ShowMessage, 2);
  }
}

void OnBootLock() {
  AwakingVarnel(0, 0);
  PostMessage(Startup.ServiceWindow, WM_Locked, 0, 0);
  StartServiceTimer(ServiceTimer::AskPassword, 1000);
}

void OnSleepTimer() {
  if (Settings.AutoStart && !LockScreenInFront() && !ExceptionIsRunning()) {
    AwakingVarnel(0, 0);
    // Blocks the UI thread: the service window handles no queued message during these 800 ms.
    Sleep(800);
  }
  StopSleepTimerListener();
  if (Power.DisplayOff)
    StopUnattendedMode(0);
  else
    PostToLockScreen(WM_PowerOff, 0);
}

void OnStartMenuTimer() {
  if (!Settings.Replace65Lock) return;
  if (UpdateStartText()) {
    Replace65LockButton();
    return;
  }
  ++Timers.StartMenuRetryCounter;
  if (Timers.StartMenuRetryCounter < StartMenuAttempts)
    StartServiceTimer(ServiceTimer::StartMenu, 2000);
}

void OnLookupTimer() {
  // Called for its side effect, a fresh handle in Service.LockScreenWindow. The starting flag is
  // cleared even when no window was found.
  FindLockScreen();
  Power.LockScreenStarting = 0;
}

// Takes back the style RunCaller sets: 0x60000008 there, 0x60000000 here. The whole extended style
// is replaced, not just that one bit.
void OnTopmostOffTimer() {
  if (HWND window = FindLockScreen()) SetWindowLong(window, GWL_EXSTYLE, LockScreenExStyle);
}

void InitTelephonyTimer() { InitTapi(); }

// Shutdown and start are two ticks 500 ms apart, so the UI thread gets back to its message loop in
// between.
void OnTelephonyResetTimer() {
  ShutdownTapi();
  StartServiceTimer(ServiceTimer::TelephonyInit, 500);
  DebugLog(u"TAPI_ReInitialize");
}

// Kept locked (a PIN may be due), the lock screen comes back shown; else prepared and hidden.
void OnRefreshRestartTimer() { AwakingVarnel(0, Service.Locked ? 0 : 1); }

void OnReminderLaterTimer() {
  DebugLog(u"WM_ChangeReminderLater");
  PostMessage(Startup.ServiceWindow, WM_CHANGE_REMINDER, 0, 0);
}

// The post fails while there is no lock-screen window, so the timer keeps its period (1000 ms from
// OnBootLock) until one succeeds.
void OnAskPasswordTimer() {
  if (PostToLockScreen(WM_LOCK_PASSWORD, 0)) StopServiceTimer(ServiceTimer::AskPassword);
}

void OnStopUnattendedTimer() {
  DebugLog(u"WM_StopUnattendedLater");
  StopUnattendedMode(0);
  if (Power.UnattendedModeCount == 1) StopUnattendedModeLater(6000);
}

void OnPowerOffLaterTimer() {
  DebugLog(u"WM_PowerOFFLater %d", Power.DisplayOff.load());
  PostToLockScreen(WM_PowerOff, 0);
}

void OnBlankOnTalkTimer() { LcdPower(1); }

struct TimerHandler {
  ServiceTimer id;
  void (*tick)();
  bool stops_itself;  // decides in its tick whether it runs again; the others are one-shot
};

// A new ServiceTimer id needs a row here: without one its tick is ignored and, as nothing kills
// the timer, it keeps firing.
constexpr TimerHandler TimerHandlers[] = {
    {ServiceTimer::LockScreenLookup, OnLookupTimer, false},
    {ServiceTimer::TelephonyInit, InitTelephonyTimer, false},
    {ServiceTimer::RefreshRestart, OnRefreshRestartTimer, false},
    {ServiceTimer::UnknownCaller, OnUnknownCaller, false},
    {ServiceTimer::TopmostOff, OnTopmostOffTimer, false},
    {ServiceTimer::TelephonyReset, OnTelephonyResetTimer, false},
    {ServiceTimer::Wallpaper, OnWallpaperTimer, false},
    {ServiceTimer::Closing, OnClosingTimer, false},
    {ServiceTimer::WakeUpDelay, OnWakeUpDelay, false},
    {ServiceTimer::LockLater, OnLockLater, false},
    {ServiceTimer::Appointments, OnAppointmentsTimer, true},
    {ServiceTimer::DelayUnlock, OnDelayUnlockTimer, false},
    {ServiceTimer::HookLater, InstallKeyHookLater, false},
    {ServiceTimer::BootHooks, OnBootHooks, false},
    {ServiceTimer::Relock, OnRelockTimer, false},
    {ServiceTimer::ManilaLost, OnManilaLost, false},
    {ServiceTimer::ReminderLater, OnReminderLaterTimer, false},
    {ServiceTimer::AskPassword, OnAskPasswordTimer, true},
    {ServiceTimer::Email, OnEmailTimer, false},
    {ServiceTimer::BGAutoStart, BGAutoStart, false},
    {ServiceTimer::BootLock, OnBootLock, false},
    {ServiceTimer::Sleep, OnSleepTimer, false},
    {ServiceTimer::StopUnattended, OnStopUnattendedTimer, false},
    {ServiceTimer::PowerOffLater, OnPowerOffLaterTimer, false},
    {ServiceTimer::StartMenu, OnStartMenuTimer, false},
    {ServiceTimer::BlankOnTalk, OnBlankOnTalkTimer, false},
    {ServiceTimer::ProximityUnlock, ProximityUnlockLater, false},
    {ServiceTimer::IncomingSearch, IncomingSearchStep, false},
};

}  // namespace

TimerState Timers;

// Arming an id that is already running replaces it: the wait starts again with the new period, and
// no second timer appears.
void StartServiceTimer(ServiceTimer id, DWORD ms) {
  if (Startup.ServiceWindow) SetTimer(Startup.ServiceWindow, UINT_PTR(id), ms, nullptr);
}

void StopServiceTimer(ServiceTimer id) {
  if (Startup.ServiceWindow) KillTimer(Startup.ServiceWindow, UINT_PTR(id));
}

void OnServiceTimer(UINT_PTR id) {
  for (const TimerHandler& handler : TimerHandlers) {
    if (UINT_PTR(handler.id) != id) continue;
    // Killed before the tick, since handlers such as OnRelockTimer may arm the same id again;
    // killing it afterwards would cancel that.
    if (!handler.stops_itself) StopServiceTimer(handler.id);
    handler.tick();
    return;
  }
  // 1028, 1048 and 1052 are never armed.
}
