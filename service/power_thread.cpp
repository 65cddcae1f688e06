/*
 * Reads power notifications on a thread of its own and turns them into actions on the lock screen,
 * the proximity sensor, the service timers and unattended mode. Each message goes from the queue
 * through HandlePowerMessage to either the battery and AC path or the display transition path. The
 * fields of Power carry the display, AC and pending-unlock state from one event to the next, so
 * the order in which they are set decides how a later event is treated. Work that must wait is
 * mostly handed to a service timer, while a few steps sleep in place.
 */
#include "service/power_thread.h"

#include <mutex>

#include "service/exceptions.h"
#include "service/lock_screen_watch.h"
#include "common/log.h"
#include "service/power_api.h"
#include "common/protocol.h"
#include "service/registry_values.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"
#include "platform/display/display.h"
#include "platform/kernel/process.h"

PowerRoadState Power;

namespace {

constexpr DWORD DisplayOnDebounceMs = 1500;
constexpr DWORD UnlockQuietExtraMs = 3000;
constexpr DWORD SyncAccountChars = 64;  // only whether it can be read matters

// The count and the power manager's request change together, whichever thread asks.
std::mutex UnattendedModeLock;

// Each power source has its own setting: on AC only ACBlankStart counts, on battery only
// BlankStart.
bool BlankStartApplies() {
  return (Settings.BlankStart && !Power.OnAC) || (Settings.ACBlankStart && Power.OnAC);
}

bool IdleStartApplies() {
  return (Settings.IdleStart && !Power.OnAC) || (Settings.ACIdleStart && Power.OnAC);
}

// The display went idle: the lock screen comes up after the wake-up delay.
void OnDisplayIdle() {
  // Set before any early return, because OnDisplayOn ignores an "on" that arrives while this is 0.
  Power.DisplayOff = 1;
  if (InCallLockWanted() && IsTalking()) {
    // The second argument gets past the in-call return in AwakingVarnel, and the zero first
    // argument skips its branch for an already locked device.
    AwakingVarnel(0, 1);
    return;
  }
  if (IsInCall()) return;
  TurnOffProximity();
  if (Service.VolumeControlOpen) {
    PostToLockScreen(WM_VolumeControl, 0);
  } else if (LockScreenInFront()) {
    PostToLockScreen(WM_IdleCloseOverlays, 0);
    PostToLockScreen(WM_StopAllTimer, 0);
  } else if (BlankStartApplies() && !ExceptionIsRunning()) {
    // When reached from PowerNotifyThread, this sleep also holds up the queue: later power
    // messages are handled only after it.
    Sleep(Settings.WakeUpDelayMS);
    AwakingVarnel(1, 0);
  }
}

// The power button (unattended mode): the background auto-start on the UI thread.
void OnUnattended() {
  if (Power.DisplayOff == 0) Power.DisplayOff = 1;
  // While a call rings, the button only hangs up; returning here keeps the auto-start from running
  // as well.
  if (Settings.CallerID && Telephony.Ringing && Settings.PowerButtonEndCall) {
    PostMessage(Startup.ServiceWindow, WM_PhoneKey, 113, 0);
    if (HWND window = FindLockScreen()) PostMessage(window, WM_PowerKeyHangUp, 0, 0);
    DebugLog(u"Power button hang up");
    return;
  }
  if (InCallLockWanted() && IsTalking()) {
    AwakingVarnel(0, 1);
    return;
  }
  if (IsInCall()) return;
  TurnOffProximity();
  if (MusicIsRunningNew()) {
    // Forced, so that a sync in progress does not keep unattended mode on; the device then goes
    // idle without a lock screen start.
    StopUnattendedMode(1);
    SetPowerStateFlags(PowerFlagIdle);
    return;
  }
  DebugLog(u"Set WM_BGAutoStart VC=%d SD=%d", Service.VolumeControlOpen.load(),
           Service.ShutdownSliderOpen.load());
  if (Service.VolumeControlOpen) {
    // With the volume control or shutdown slider open, the lock screen gets its message first and
    // the auto-start follows after 500 ms; otherwise the timer is set to 0.
    SendToLockScreen(WM_VolumeControl, 0);
    StartServiceTimer(ServiceTimer::BGAutoStart, 500);
  } else if (Service.ShutdownSliderOpen) {
    SendToLockScreen(WM_ShutDown, 1);
    StartServiceTimer(ServiceTimer::BGAutoStart, 500);
  } else {
    StartServiceTimer(ServiceTimer::BGAutoStart, 0);
  }
}

void OnBacklightOff() {
  Power.BacklightOff = 1;
  if (IsInCall()) return;
  if (LockScreenInFront()) {
    PostToLockScreen(WM_BACKLIGHT_OFF, 0);
  } else if (IdleStartApplies() && !ExceptionIsRunning()) {
    AwakingVarnel(1, 0);
  }
}

void ShowLockScreenWindow(HWND window) {
  ShowWindow(window, SW_SHOW);
  // The low bit set in the handle is the Windows Mobile convention for also bringing the window's
  // owned windows, such as dialogs, to the front.
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1));
}

void StartLockScreen(int prepared) {
  // Set before the launch: until the new window can be found, this flag is what keeps
  // AwakingVarnel from starting a second process.
  Power.LockScreenStarting = 1;
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = Programs.LockScreenPath;
  if (prepared) {
    info.lpParameters = u"-hide";
    info.nShow = SW_HIDE;
    // A prepared start runs hidden, so the device counts as unlocked although the lock screen
    // process is running.
    Service.Locked = 0;
    DebugLog(u"Start & Hide Varnel");
  } else {
    info.nShow = SW_SHOWNORMAL;
  }
  // The process handle exists because of SEE_MASK_NOCLOSEPROCESS; it is passed on to
  // WatchLockScreen and not closed here.
  if (ShellExecuteEx(&info) && info.hProcess) WatchLockScreen(info.hProcess);
  StartServiceTimer(ServiceTimer::LockScreenLookup, 1000);
}

// The guards at display-on: a second "on" at once, a call just ended, an unlock just made (unless
// the lock screen may ask the PIN), an unlock on its way.
bool DisplayOnIsQuiet(DWORD now) {
  // The exchange records this "on" even if it is then ignored, so quick repeats extend the quiet
  // time: after one at 10000, those at 11000 and 12000 are both ignored, each being 1000 ms after
  // the one before. The unsigned subtraction also holds when the tick count wraps.
  DWORD last_on = Power.LastOnTick.exchange(now);
  if (now - last_on < DisplayOnDebounceMs) {
    DebugLog(u"PS: %0X ignored (%d - %d)", PowerFlagOn, now, last_on);
    return true;
  }
  DWORD disconnect = Telephony.LastCallDisconnectTick;
  // Zero stands for no ended call and must not be taken as a tick.
  if (disconnect != 0 && now - disconnect < DisplayOnDebounceMs) {
    DebugLog(u"DS: %0X ignored (%d - %d)", PowerFlagOn, now, disconnect);
    return true;
  }
  // With a wake-up delay of 500 ms, an unlock keeps display-on quiet for 3500 ms.
  if (UnlockedWithin(Settings.WakeUpDelayMS + UnlockQuietExtraMs) && !PinMayBeDue()) return true;
  if (Power.UnlockPending) {
    DebugLog(u"DelayUnlocking");
    return true;
  }
  return false;
}

void WakeLockScreenAfterDelay() {
  Sleep(Settings.WakeUpDelayMS);
  // Checked after the sleep, since the lock screen may have left the front in the meantime.
  if (!LockScreenInFront()) return;
  PostToLockScreen(WM_ACTIVATE, 1);
  PostToLockScreen(WM_SETFOCUS, 1);
}

}  // namespace

void StartPowerThread() {
  // Created before the thread, which copies this handle into its wait list when it starts.
  Power.PowerThreadStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Power.PowerThread = CreateThread(nullptr, 0, PowerNotifyThread, nullptr, 0, nullptr);
}

void StopPowerThread() {
  // Wakes the loop in PowerNotifyThread, which then leaves and closes its queue.
  if (Power.PowerThreadStopEvent) SetEvent(Power.PowerThreadStopEvent);
  if (Power.PowerThread && WaitForSingleObject(Power.PowerThread, 300) != WAIT_OBJECT_0)
    TerminateThread(Power.PowerThread, 0);
  if (Power.PowerThread) CloseHandle(Power.PowerThread);
  if (Power.PowerThreadStopEvent) CloseHandle(Power.PowerThreadStopEvent);
  Power.PowerThread = Power.PowerThreadStopEvent = nullptr;
}

DWORD PowerNotifyThread(LPVOID) {
  HANDLE queue = nullptr;
  HANDLE notifications = nullptr;
  if (!OpenPowerQueue(&queue, &notifications)) {
    LogMessage(u"Error: couldn't create MsgQueue or request PowerNotifications");
    return 0;
  }
  HANDLE waits[2] = {queue, Power.PowerThreadStopEvent};
  // Only the queue, at index 0, keeps the loop going; the stop event or a failed wait ends it. If
  // both handles are signalled the lower index wins, so waiting messages are handled before the
  // stop.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
    BYTE buffer[PowerMessageBytes];
    DWORD read = 0;
    if (ReadPowerQueue(queue, buffer, sizeof(buffer), &read)) HandlePowerMessage(buffer, read);
  }
  ClosePowerQueue(queue, notifications);
  return 0;
}

void HandlePowerMessage(const BYTE* bytes, DWORD count) {
  PowerMessage message{};
  if (!ParsePowerMessage(bytes, count, &message)) return;
  if (message.message == PowerInfoChange) {
    BYTE ac_line = 0;
    BYTE percent = 0;
    if (PowerInfoStatus(message, &ac_line, &percent)) HandlePowerInfo(ac_line, percent);
    return;
  }
  if (message.message != PowerTransition) return;
  // Holds 44 / 2 + 1 = 23 characters, all zero. The copy below writes at most 22 of them, so the
  // name stays terminated even if the message brings no terminator.
  WCHAR name[(PowerMessageBytes / sizeof(WCHAR)) + 1] = {};
  DWORD chars = message.data_bytes / sizeof(WCHAR);
  for (DWORD i = 0; i < chars && i + 1 < sizeof(name) / sizeof(name[0]); ++i)
    name[i] = WCHAR(message.data[2 * i] | (message.data[2 * i + 1] << 8));
  HandlePowerTransition(name, message.flags);
}

void HandlePowerInfo(BYTE ac_line, BYTE percent) {
  BYTE on_ac = ac_line != 0 ? 1 : 0;
  // Power information also arrives for battery changes alone; the sensor and the AC action must
  // react only when the line status flips.
  if (on_ac != Power.OnAC) {
    Power.OnAC = on_ac;
    if (Service.Locked && ProximityOffWanted())
      TurnOnProximity();
    else
      TurnOffProximity();
    // The flag belongs to the AC unlock alone: left set, it would make the next stylus, keyboard
    // or proximity unlock skip the notification's action.
    if (on_ac && Settings.ActionOnAC == 1) {
      Power.UnlockWithoutAction = 1;
      // Must follow the flag: DelayUnlock clears it again when the device is not locked.
      DelayUnlock(0);
    } else if (on_ac && Settings.ActionOnAC == 2) {
      RelockOnAC();
    }
  }
  Power.BatteryPercent = percent;
  DebugLog(u"Battery: %d(%d)", percent, ac_line);
  BroadcastBattery();
}

void HandlePowerTransition(const WCHAR* name, DWORD flags) {
  DebugLog(u"Power State: 0x%0X %s LCDOff=%d", flags, name, Power.DisplayOff.load());
  if (_wcsnicmp(name, u"resuming", 8) == 0) {
    // With an unlock pending, the display already counts as on, so the "on" that follows returns
    // early in OnDisplayOn and does not wake the lock screen.
    if (Power.UnlockPending) Power.DisplayOff = 0;
    return;
  }
  // The name decides before the flags do, and only its first two letters are compared, ignoring
  // case.
  if (_wcsnicmp(name, u"on", 2) == 0) {
    OnDisplayOn();
    return;
  }
  // Compares the whole value, not single bits: flags combined in any way not listed here fall
  // through to the default and do nothing.
  switch (flags) {
    case PowerFlagIdle:
      OnDisplayIdle();
      break;
    case PowerFlagSuspend:
      // The power manager keeps the service's request for unattended mode over a suspend: the
      // count, which mirrors that request, stays as it is.
      Power.DisplayOff = 1;
      break;
    case PowerFlagUnattended:
      OnUnattended();
      break;
    case PowerFlagOnPassword:
      OnBacklightOff();
      break;
    default:
      break;
  }
}

void OnDisplayOn() {
  Power.BacklightOff = 0;
  if (Power.DisplayOff == 0) {
    DebugLog(u"LCD is ON");
    return;
  }
  StopServiceTimer(ServiceTimer::PowerOffLater);
  // Cleared before the quiet check, so that an ignored "on" still leaves the display recorded as
  // on.
  Power.DisplayOff = 0;
  if (DisplayOnIsQuiet(GetTickCount())) return;
  if (InCallLockWanted() && IsTalking()) {
    WakeLockScreenAfterDelay();
  } else if (IsInCall()) {
    DebugLog(u"Phone is running");
  } else if (Settings.AutoStart) {
    if (LockScreenInFront()) PostToLockScreen(WM_ACTIVATE, 1);
    // A timer instead of a sleep lets the calling thread go on, and DelayUnlock can still cancel
    // it.
    StartServiceTimer(ServiceTimer::WakeUpDelay, Settings.WakeUpDelayMS);
  } else {
    WakeLockScreenAfterDelay();
    CheckWallpaperChange();
  }
}

void AwakingVarnel(int front, int prepared) {
  DebugLog(u"Awaking Varnel cl:%d lk:%d", IsInCall() ? 1 : 0, Service.Locked.load());
  // A prepared start is the one kind allowed during a call.
  if (!prepared && IsInCall()) return;
  // Locked with no lock-screen window (it ended while locked): start it again below, so that the
  // device does not stay unlocked.
  if (front && Service.Locked && FindLockScreen()) {
    if (LockScreenInFront()) return;
    DebugLog(u"GW %0X", WindowNumber(GetForegroundWindow()));
    SetSlideForeground();
    return;
  }
  DebugLog(u"Awaking Varnel");
  DebugLog(u"Incoming=%d Talking=%d OnHold=%d Dialing=%d", Telephony.Ringing.load(),
           Telephony.Talking.load(), int(PhoneStatusBusy()), Telephony.Dialing.load());
  HWND window = FindLockScreen();
  if (window) ShowLockScreenWindow(window);
  // Tests the result of the first attempt: a window still not in front is shown once more, and a
  // missing one is started unless a start is already under way.
  if (!window || GetForegroundWindow() != window) {
    if (window)
      ShowLockScreenWindow(window);
    else if (!Power.LockScreenStarting)
      StartLockScreen(prepared);
  }
  DebugLog(u"Finish Awaking Varnel");
}

void SetSlideForeground() {
  HWND window = FindLockScreen();
  if (!window) return;
  ShowLockScreenWindow(window);
  PostToLockScreen(WM_SETFOCUS, 1);
  SubclassShell();
}

void HidingVarnel() {
  RestoreShell();
  ShowTaskBar();
  HWND window = FindLockScreen();
  if (window) ShowWindow(window, SW_HIDE);
  DebugLog(u"Hiding Varnel");
}

void DelayUnlock(DWORD extra_ms) {
  if (Service.Locked) {
    Power.UnlockPending = 1;
    // A wake-up still waiting would bring the lock screen forward just before the unlock.
    StopServiceTimer(ServiceTimer::WakeUpDelay);
    // With no extra time and a wake-up delay of 500 ms, the unlock comes after 1500 ms.
    StartServiceTimer(ServiceTimer::DelayUnlock, extra_ms + Settings.WakeUpDelayMS + 1000);
  } else {
    // Nothing is locked, so the flag is dropped here rather than left for a later unlock to pick
    // up.
    Power.UnlockWithoutAction = 0;
  }
  DebugLog(u"Delay Unlock L=%d DU=%d PC=%d", Service.Locked.load(), extra_ms, IsInCall() ? 1 : 0);
}

void RelockOnAC() {
  if (LockScreenInFront() || ExceptionIsRunning()) return;
  AwakingVarnel(1, 0);
  // Gives the lock screen half a second to come up before the message is posted to it.
  Sleep(500);
  PostToLockScreen(WM_PlayLockSound, 0);
}

void DelayWakeUp() {
  DebugLog(u"Delay WakeUp: (%d - %d; %d)", GetTickCount(), Power.LastOnTick.load(),
           Settings.WakeUpDelayMS);
  // A non-zero tick cancels a single wake-up: it is cleared here, so the next call goes through.
  if (Power.ReminderChangeTick != 0) {
    Power.ReminderChangeTick = 0;
    return;
  }
  if (IsInCall()) return;
  if (LockScreenInFront()) {
    TurnOnProximity();
    StartServiceTimer(ServiceTimer::ProximityUnlock, 1200);
    PostToLockScreen(WM_SETFOCUS, 2);
  } else if (!ExceptionIsRunning()) {
    AwakingVarnel(1, 0);
  }
  CheckWallpaperChange();
}

void BGAutoStart() {
  DebugLog(u"BGAutoStart");
  if (LockScreenInFront()) {
    SendToLockScreen(WM_CloseOverlays, 0);
    Sleep(1000);
    SendToLockScreen(WM_StopAllTimer, 0);
  } else if (Settings.AutoStart && !ExceptionIsRunning()) {
    AwakingVarnel(1, 0);
    Sleep(1000);
    PostToLockScreen(WM_StopAllTimer, 0);
  }
  // Reached on every path, even when no lock screen was started, so the release of unattended mode
  // is always scheduled.
  Power.ReminderChangeTick = 0;
  StopUnattendedModeLater(2000);
}

void AwakingPondle() {
  if (IsInCall()) return;
  DebugLog(u"Awaking Pondle");
  DebugLog(u"Incoming=%d Talking=%d OnHold=%d Dialing=%d", Telephony.Ringing.load(),
           Telephony.Talking.load(), int(PhoneStatusBusy()), Telephony.Dialing.load());
  // Hiding the lock screen for the player would open the device without the PIN.
  if (Service.Locked && Settings.PasswordLock) {
    DebugLog(u"Pondle waits for the PIN");
    return;
  }
  if (Service.Locked && LockScreenInFront()) {
    HidingVarnel();
    // Set only if the lock screen was hidden here; a device that was not locked gets no relock
    // timer.
    StartServiceTimer(ServiceTimer::Relock, 8000);
  }
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = Programs.PondlePath;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteEx(&info) && info.hProcess) CloseHandle(info.hProcess);
  DebugLog(u"Finish Awaking Pondle");
}

void StartUnattendedMode() {
  if (Power.OsMajorVersion <= 4) return;
  std::lock_guard<std::mutex> guard(UnattendedModeLock);
  DebugLog(u"Start Unattended Mode %d", Power.UnattendedModeCount.load());
  // The count moves between 0 and 1, so repeated starts make one request and one stop ends them.
  // It stays 0 if the request fails, which lets the next call try again.
  if (Power.UnattendedModeCount == 0 && NotifyUnattendedMode(true)) Power.UnattendedModeCount = 1;
}

bool SyncInProgress() {
  WCHAR account[SyncAccountChars];
  bool syncing_account = ReadTextValue(HKEY_CURRENT_USER, u"System\\State\\Messages\\Syncing",
                                       u"Syncing Account", account, SyncAccountChars);
  DebugLog(u"Syncing? %d(%0X)%0X", syncing_account ? 1 : 0, Service.ActiveSyncState, 0);
  return Service.ActiveSyncState == 1 || syncing_account;
}

void StopUnattendedMode(int force) {
  // Checked before the mutex is taken, so the registry read does not hold up other threads.
  if (!force && SyncInProgress()) return;
  if (Power.OsMajorVersion <= 4) return;
  std::lock_guard<std::mutex> guard(UnattendedModeLock);
  DebugLog(u"Stop Unattended Mode %d", Power.UnattendedModeCount.load());
  if (Power.UnattendedModeCount == 0) return;
  // The count is cleared only once the release succeeds; after a failure it stays 1 and a later
  // stop asks again.
  if (NotifyUnattendedMode(false)) {
    Power.UnattendedModeCount = 0;
    DebugLog(u"Stopped Unattended Mode");
  }
}

void StopUnattendedModeLater(DWORD ms) {
  DebugLog(u"Set Stop Unattended Mode after %d", ms);
  StartServiceTimer(ServiceTimer::StopUnattended, ms);
}

bool ProbeDisplayEscape() {
  HDC dc = GetDC(nullptr);
  DWORD escape = SETPOWERMANAGEMENT;
  // QUERYESCSUPPORT takes the number of another escape as its input and returns non-zero if the
  // driver handles it.
  bool supported = ExtEscape(dc, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape),
                             0, nullptr) != 0;
  ReleaseDC(nullptr, dc);
  return supported;
}

void LcdPower(int off) {
  if (!Power.DisplayEscapeSupported) return;
  DebugLog(off ? u"OFF LCD" : u"ON LCD");
  VIDEO_POWER_MANAGEMENT power{};
  power.Length = sizeof(power);
  power.DPMSVersion = 1;
  power.PowerState = off ? VideoPowerOff : VideoPowerOn;
  HDC dc = GetDC(nullptr);
  ExtEscape(dc, SETPOWERMANAGEMENT, sizeof(power), reinterpret_cast<LPCSTR>(&power), 0, nullptr);
  ReleaseDC(nullptr, dc);
}

void CheckWallpaperChange() {
  if (Settings.WallpaperChangeTime == 0) return;
  DWORD now = MinutesNow();
  DebugLog(u"t=%d pc=%d", now, Power.LastWallpaperChange.load());
  // Strictly greater: with the last change at minute 1000 and an interval of 60, minute 1060 is
  // too early and 1061 starts the timer.
  if (now > Power.LastWallpaperChange + Settings.WallpaperChangeTime)
    StartServiceTimer(ServiceTimer::Wallpaper, 2000);
}
