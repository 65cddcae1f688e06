#include "service/power_thread.h"

#include "service/exceptions.h"
#include "service/globals.h"
#include "common/log.h"
#include "service/power_api.h"
#include "common/protocol.h"
#include "service/registry_values.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"
#include "platform/display/display.h"
#include "platform/kernel/process.h"

namespace {

constexpr DWORD DisplayOnDebounceMs = 1500;
constexpr DWORD UnlockQuietExtraMs = 3000;

bool BlankStartApplies() {
  return (Settings.BlankStart && !OnAC) || (Settings.ACBlankStart && OnAC);
}

bool IdleStartApplies() {
  return (Settings.IdleStart && !OnAC) || (Settings.ACIdleStart && OnAC);
}

// The display went idle: the lock screen comes up after the wake-up delay.
void OnDisplayIdle() {
  DisplayOff = 1;
  if (InCallLockWanted() && IsTalking()) {
    AwakingVarnel(0, 1);
    return;
  }
  if (IsInCall()) return;
  ProximitySensor(false);
  if (VolumeControlOpen) {
    PostToLockScreen(WM_VolumeControl, 0);
  } else if (LockScreenInFront()) {
    PostToLockScreen(WM_IdleCloseOverlays, 0);
    PostToLockScreen(WM_StopAllTimer, 0);
  } else if (BlankStartApplies() && !ExceptionIsRunning()) {
    Sleep(Settings.WakeUpDelayMS);
    AwakingVarnel(1, 0);
  }
}

// The power button (unattended mode): the background auto-start on the UI thread.
void OnUnattended() {
  if (DisplayOff == 0) DisplayOff = 1;
  if (Settings.CallerID && Ringing && Settings.PowerButtonEndCall) {
    PostMessage(ServiceWindow, WM_PhoneKey, 113, 0);
    if (HWND window = FindLockScreen()) PostMessage(window, WM_PowerKeyHangUp, 0, 0);
    DebugLog(u"Power button hang up");
    return;
  }
  if (InCallLockWanted() && IsTalking()) {
    AwakingVarnel(0, 1);
    return;
  }
  if (IsInCall()) return;
  ProximitySensor(false);
  if (MusicIsRunning()) {
    StopUnattendedMode(1);
    SetPowerStateFlags(PowerFlagIdle);
    return;
  }
  DebugLog(u"Set WM_BGAutoStart VC=%d SD=%d", VolumeControlOpen.load(), ShutdownSliderOpen.load());
  if (VolumeControlOpen) {
    SendToLockScreen(WM_VolumeControl, 0);
    StartServiceTimer(TimerBGAutoStart, 500);
  } else if (ShutdownSliderOpen) {
    SendToLockScreen(WM_ShutDown, 1);
    StartServiceTimer(TimerBGAutoStart, 500);
  } else {
    StartServiceTimer(TimerBGAutoStart, 0);
  }
}

void OnBacklightOff() {
  BacklightOff = 1;
  if (IsInCall()) return;
  if (LockScreenInFront()) {
    PostToLockScreen(WM_BACKLIGHT_OFF, 0);
  } else if (IdleStartApplies() && !ExceptionIsRunning()) {
    AwakingVarnel(1, 0);
  }
}

void ShowLockScreenWindow(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1));
}

void StartLockScreen(int prepared) {
  LockScreenStarting = 1;
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = LockScreenPath;
  if (prepared) {
    info.lpParameters = u"-hide";
    info.nShow = SW_HIDE;
    Locked = 0;
    DebugLog(u"Start & Hide Varnel");
  } else {
    info.nShow = SW_SHOWNORMAL;
  }
  if (ShellExecuteEx(&info) && info.hProcess) CloseHandle(info.hProcess);
  StartServiceTimer(TimerLockScreenLookup, 1000);
}

}  // namespace

void StartPowerThread() {
  PowerThreadStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  PowerThread = CreateThread(nullptr, 0, PowerNotifyThread, nullptr, 0, nullptr);
}

void StopPowerThread() {
  if (PowerThreadStopEvent) SetEvent(PowerThreadStopEvent);
  if (PowerThread && WaitForSingleObject(PowerThread, 300) != WAIT_OBJECT_0) TerminateThread(PowerThread, 0);
  if (PowerThread) CloseHandle(PowerThread);
  if (PowerThreadStopEvent) CloseHandle(PowerThreadStopEvent);
  PowerThread = PowerThreadStopEvent = nullptr;
}

DWORD PowerNotifyThread(LPVOID) {
  HANDLE queue = nullptr;
  HANDLE notifications = nullptr;
  if (!OpenPowerQueue(&queue, &notifications)) {
    LogMessage(u"Error: couldn't create MsgQueue or request PowerNotifications");
    return 0;
  }
  HANDLE waits[2] = {queue, PowerThreadStopEvent};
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
  WCHAR name[(PowerMessageBytes / sizeof(WCHAR)) + 1] = {};
  DWORD chars = message.data_bytes / sizeof(WCHAR);
  for (DWORD i = 0; i < chars && i + 1 < sizeof(name) / sizeof(name[0]); ++i)
    name[i] = WCHAR(message.data[2 * i] | (message.data[2 * i + 1] << 8));
  HandlePowerTransition(name, message.flags);
}

void HandlePowerInfo(BYTE ac_line, BYTE percent) {
  BYTE on_ac = ac_line != 0 ? 1 : 0;
  if (on_ac != OnAC) {
    OnAC = on_ac;
    ProximitySensor(Locked && ProximitySwitchingOn());
    // The flag belongs to the AC unlock alone: left set, it would make the next stylus, keyboard
    // or proximity unlock skip the notification's action.
    if (on_ac && Settings.ActionOnAC == 1) {
      UnlockWithoutAction = 1;
      DelayUnlock(0);
    } else if (on_ac && Settings.ActionOnAC == 2) {
      RelockOnAC();
    }
  }
  BatteryPercent = percent;
  DebugLog(u"Battery: %d(%d)", percent, ac_line);
  BroadcastBattery();
}

void HandlePowerTransition(const WCHAR* name, DWORD flags) {
  DebugLog(u"Power State: 0x%0X %s LCDOff=%d", flags, name, DisplayOff.load());
  if (_wcsnicmp(name, u"resuming", 8) == 0) {
    if (UnlockPending) DisplayOff = 0;
    return;
  }
  if (_wcsnicmp(name, u"on", 2) == 0) {
    OnDisplayOn();
    return;
  }
  switch (flags) {
    case PowerFlagIdle:
      OnDisplayIdle();
      break;
    case PowerFlagSuspend:
      DisplayOff = 1;
      UnattendedModeCount = 0;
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
  BacklightOff = 0;
  if (DisplayOff == 0) {
    DebugLog(u"LCD is ON");
    return;
  }
  StopServiceTimer(TimerPowerOffLater);
  DisplayOff = 0;
  DWORD now = GetTickCount();
  DWORD last_on = LastOnTick.exchange(now);
  if (now - last_on < DisplayOnDebounceMs) {
    DebugLog(u"PS: %0X ignored (%d - %d)", PowerFlagOn, now, last_on);
    return;
  }
  DWORD disconnect = LastCallDisconnectTick;
  if (disconnect != 0 && now - disconnect < DisplayOnDebounceMs) {
    DebugLog(u"DS: %0X ignored (%d - %d)", PowerFlagOn, now, disconnect);
    return;
  }
  DWORD unlock = LastUnlockTick;
  if (unlock != 0 && now - unlock < Settings.WakeUpDelayMS + UnlockQuietExtraMs) return;
  if (UnlockPending) {
    DebugLog(u"DelayUnlocking");
    return;
  }
  if (InCallLockWanted() && IsTalking()) {
    Sleep(Settings.WakeUpDelayMS);
    if (LockScreenInFront()) {
      PostToLockScreen(WM_ACTIVATE, 1);
      PostToLockScreen(WM_SETFOCUS, 1);
    }
  } else if (IsInCall()) {
    DebugLog(u"Phone is running");
  } else if (Settings.AutoStart) {
    if (LockScreenInFront()) PostToLockScreen(WM_ACTIVATE, 1);
    StartServiceTimer(TimerWakeUpDelay, Settings.WakeUpDelayMS);
  } else {
    Sleep(Settings.WakeUpDelayMS);
    if (LockScreenInFront()) {
      PostToLockScreen(WM_ACTIVATE, 1);
      PostToLockScreen(WM_SETFOCUS, 1);
    }
    CheckWallpaperChange();
  }
}

void AwakingVarnel(int front, int prepared) {
  DebugLog(u"Awaking Varnel cl:%d lk:%d", IsInCall() ? 1 : 0, Locked.load());
  if (!prepared && IsInCall()) return;
  // Locked with no lock-screen window (it ended while locked): start it again below, so that the
  // device does not stay unlocked.
  if (front && Locked && FindLockScreen()) {
    if (LockScreenInFront()) return;
    DebugLog(u"GW %0X", WindowNumber(GetForegroundWindow()));
    SetSlideForeground();
    return;
  }
  DebugLog(u"Awaking Varnel");
  DebugLog(u"Incoming=%d Talking=%d OnHold=%d Dialing=%d", Ringing.load(), Talking.load(), OnHold.load(),
             Dialing.load());
  HWND window = FindLockScreen();
  if (window) ShowLockScreenWindow(window);
  if (!window || GetForegroundWindow() != window) {
    if (window) ShowLockScreenWindow(window);
    else if (!LockScreenStarting) StartLockScreen(prepared);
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
  if (Locked) {
    UnlockPending = 1;
    StopServiceTimer(TimerWakeUpDelay);
    StartServiceTimer(TimerDelayUnlock, extra_ms + Settings.WakeUpDelayMS + 1000);
  } else {
    UnlockWithoutAction = 0;
  }
  DebugLog(u"Delay Unlock L=%d DU=%d PC=%d", Locked.load(), extra_ms, IsInCall() ? 1 : 0);
}

void RelockOnAC() {
  if (LockScreenInFront() || ExceptionIsRunning()) return;
  AwakingVarnel(1, 0);
  Sleep(500);
  PostToLockScreen(WM_PlayLockSound, 0);
}

void DelayWakeUp() {
  DebugLog(u"Delay WakeUp: (%d - %d; %d)", GetTickCount(), LastOnTick.load(), Settings.WakeUpDelayMS);
  if (ReminderChangeTick != 0) {
    ReminderChangeTick = 0;
    return;
  }
  if (IsInCall()) return;
  if (LockScreenInFront()) {
    ProximitySensor(true);
    StartServiceTimer(TimerProximityUnlock, 1200);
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
  ReminderChangeTick = 0;
  StopUnattendedModeLater(2000);
}

void AwakingPondle() {
  if (IsInCall()) return;
  DebugLog(u"Awaking Pondle");
  DebugLog(u"Incoming=%d Talking=%d OnHold=%d Dialing=%d", Ringing.load(), Talking.load(), OnHold.load(),
             Dialing.load());
  // Hiding the lock screen for the player would open the device without the PIN.
  if (Locked && Settings.PasswordLock) {
    DebugLog(u"Pondle waits for the PIN");
    return;
  }
  if (Locked && LockScreenInFront()) {
    HidingVarnel();
    StartServiceTimer(TimerRelock, 8000);
  }
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = PondlePath;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteEx(&info) && info.hProcess) CloseHandle(info.hProcess);
  DebugLog(u"Finish Awaking Pondle");
}

void StartUnattendedMode() {
  if (OsMajorVersion <= 4) return;
  DebugLog(u"Start Unattended Mode %d", UnattendedModeCount.load());
  if (UnattendedModeCount == 0 && NotifyUnattendedMode(true)) UnattendedModeCount = 1;
}

bool SyncInProgress() {
  WCHAR account[64];
  bool syncing_account =
      ReadTextValue(HKEY_CURRENT_USER, u"System\\State\\Messages\\Syncing", u"Syncing Account", account, 64);
  DebugLog(u"Syncing? %d(%0X)%0X", syncing_account ? 1 : 0, ActiveSyncState, 0);
  return ActiveSyncState == 1 || syncing_account;
}

void StopUnattendedMode(int force) {
  if (!force && SyncInProgress()) return;
  if (OsMajorVersion <= 4) return;
  DebugLog(u"Stop Unattended Mode %d", UnattendedModeCount.load());
  if (UnattendedModeCount == 0) return;
  if (NotifyUnattendedMode(false)) {
    UnattendedModeCount = UnattendedModeCount - 1;
    DebugLog(u"Stopped Unattended Mode");
  }
}

void StopUnattendedModeLater(DWORD ms) {
  DebugLog(u"Set Stop Unattended Mode after %d", ms);
  StartServiceTimer(TimerStopUnattended, ms);
}

bool ProbeDisplayEscape() {
  HDC dc = GetDC(nullptr);
  DWORD escape = SETPOWERMANAGEMENT;
  bool supported = ExtEscape(dc, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape), 0, nullptr) != 0;
  ReleaseDC(nullptr, dc);
  return supported;
}

void LcdPower(int off) {
  if (!DisplayEscapeSupported) return;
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
  DebugLog(u"t=%d pc=%d", now, LastWallpaperChange.load());
  if (now > LastWallpaperChange + Settings.WallpaperChangeTime) StartServiceTimer(TimerWallpaper, 2000);
}
