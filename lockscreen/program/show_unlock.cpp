/*
 * Brings the lock screen up, decides whether a PIN is needed, and takes the screen down again.
 * FadeInStart records the moment of the lock both as local time and as a tick count, and IsPinDue
 * weighs that moment against PasswordTime. RequestUnlock goes on to Unlock when a PIN was accepted
 * or none is due, and otherwise opens the keypad. Unlock forgets the moment, starts whatever
 * belongs to the lock mode and hides the window. The remaining functions open the item behind a
 * notice or prepare the display for switching off.
 */
#include "lockscreen/program/show_unlock.h"

#include "common/log.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/sounds.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "platform/kernel/process.h"
#include "common/protocol.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/startup.h"

UnlockState Unlocking;

namespace {

// The class of the system's reminder notifications.
constexpr LPCWSTR ReminderClass = u"{15F11F90-8A5F-454C-89FC-BA9B7AAB0CAD}";
// Past this the tick difference could have wrapped: the PIN is due.
constexpr uint64_t LongestTickedLockSeconds = 40ull * 24 * 3600;

// The lock's moment on the device's tick count; unknown after a start until the next show.
DWORD LastLockTick = 0;
// Becomes true only where FadeInStart records a new lock time. Showing the screen again while a
// time is still saved does not set it, so a forced PIN stays due until Unlock has cleared that
// time.
bool LastLockTickKnown = false;

void RunLockModeAction() {
  switch (State.LockMode) {
    case SCREEN_REMINDER:
      if (MusicPanelShown()) ShowWindow(FindWindow(PondleWindowName, nullptr), SW_MINIMIZE);
      OpenReminder();
      break;
    case SCREEN_MESSAGE: {
      static constexpr int counters[3] = {NOTIFY_SMS, NOTIFY_MMS, NOTIFY_EMAIL};
      // Kinds 0, 1 and 2 pick SMS, MMS and e-mail, and anything higher counts as e-mail. A
      // MessageKind of 7 becomes 2, tests the e-mail count and calls OpenMessage(4). With a count
      // of zero nothing is opened or removed.
      BYTE kind = State.MessageKind < 3 ? State.MessageKind : 2;
      if (Notices.NotifyCount[counters[kind]] == 0) break;
      OpenMessage(kind + 2);
      RemoveNotification();
      break;
    }
    case SCREEN_MISSED_CALL:
      OpenMissedCalls();
      break;
    case LOCKMODE_PHONE:
      RunPhone();
      break;
    case LOCKMODE_FLEXMAIL:
      RunFlexMail();
      break;
    case LOCKMODE_WLM:
      RunWindowsLive();
      break;
    case SCREEN_TASK:
      RunTasks();
      break;
    case SCREEN_APPOINTMENT:
      RunAppointment();
      break;
    default:
      break;
  }
}

void OpenPinKeypad(BYTE withoutAction) {
  PlayUnlockSound();
  if (!LoadPasswordPad()) {
    // The lock never fails open: without a keypad the screen stays locked.
    LogMessage(u"PW keypad cannot be shown");
    // RequestUnlock has latched the knob by now. Releasing it and putting it back at rest lets the
    // user try the slider again.
    Input.KnobLatched = 0;
    Slider.KnobX = KnobRest();
    return;
  }
  // The keypad stays open after this call returns, so the choice to skip the lock mode's action is
  // kept with it.
  PinPad.UnlockWithoutAction = withoutAction;
  KeepPadInputOutOfTrace();
  SlideInPasswordPad(0);
  ClosePromptState();
  State.ScreenState = SCREEN_PIN;
  LoadPasswordKeys();
}

}  // namespace

void FadeInStart(BYTE withFlyIn) {
  DebugLog(u"FadeInStart %d", withFlyIn);
  BringLockToFront();
  // The time is taken only when none is saved, so showing the screen again during the same lock
  // does not restart the grace period. RelockPending suppresses the recording for one show and is
  // then cleared.
  if (!Unlocking.RelockPending && GetLastLockTime() == 0) {
    SaveLastLockTime(LocalTimeSeconds());
    LastLockTick = GetTickCount();
    LastLockTickKnown = true;
  }
  Unlocking.RelockPending = 0;
  // An animation that has moved on starts again from its first frame, and with the cache on that
  // frame is loaded again from its file.
  if (Unlocking.GifFramePosition != 1.0) {
    Unlocking.GifFramePosition = 1.0;
    if (Settings.CacheGIF) {
      WCHAR path[MAX_PATH];
      _snwprintf(path, MAX_PATH, u"%s\\gfx\\gif\\1.bmp", Program.ProgramFolder);
      LoadCachedGifFrame(path);
    }
  }
  if (withFlyIn) FlyIn(1);
  SetAllTimer();
  PostToService(WM_Locked, 0, 0);
  State.LockScreenUp = 1;
}

bool IsPinDue() {
  LoadPasswordSettings();
  if (!PinPad.PasswordLock) return false;
  if (!LastLockTickKnown) return true;
  uint64_t last = GetLastLockTime();
  uint64_t now = LocalTimeSeconds();
  // Local time serves only to reject a missing moment, a clock set back before the lock, or a gap
  // too long for the ticks. The grace itself is measured in ticks, so setting the clock cannot
  // stretch it.
  if (last == 0 || now < last || now - last > LongestTickedLockSeconds) return true;
  // The 32-bit difference stays right across one wrap of the tick count: from 0xFFFFFF00 to
  // 0x00000100 it gives 0x200, or 512 ms. A PasswordTime of 30 ends the grace at 30000 ms, and 0
  // leaves none.
  uint64_t elapsedMs = DWORD(GetTickCount() - LastLockTick);
  return elapsedMs >= Settings.PasswordTime * 1000;
}

void ForcePinDue() { LastLockTickKnown = false; }

void RequestUnlock(BYTE withoutAction) {
  // Nothing is left to unlock once the screen has gone (a slide-up keeps sending moves).
  if (!State.LockScreenUp && !IsWindowVisible(Program.LockWindow)) return;
  ClearDragState();
  Slider.LabelSweepPos = kSweepPastEnd;
  Input.KnobLatched = 1;
  KillLockTimer(LockTimer::ReminderPrompt);
  KillLockTimer(LockTimer::WM_StartMessage);
  UpdateTime2();
  PressFeedback();
  // Asked before any branch, because Unlock clears the moment the test depends on.
  bool due = IsPinDue();
  uint64_t last = GetLastLockTime();
  DebugLog(u"Last Sec %0X", unsigned(last & 0xFFFFFFFFu));
  DebugLog(u"PasswordTime %d", int(Settings.PasswordTime));
  DebugLog(u"Elapsed %d", int(LocalTimeSeconds() - last));
  if (Unlocking.PinAccepted) {
    Display.Resume();
    ResetAnimLCD();
    FlyOut(!MusicPanelShown() || Settings.NoPondle, 0);
    ClosePromptState();
    UnloadPasswordPad();
    // No animation is asked for: the fly-out has just run, and the unlock sound belongs to the
    // keypad's opening. PinAccepted is cleared afterwards, so one accepted PIN serves one unlock.
    Unlock(0, withoutAction);
    Unlocking.PinAccepted = 0;
  } else if (!due) {
    Unlock(1, withoutAction);
    ClosePromptState();
  } else {
    Display.Resume();
    ResetAnimLCD();
    OpenPinKeypad(withoutAction);
  }
  if (State.LastCallKind != CALL_NONE && State.LastCallKind != CALL_OUTGOING) SetSliderTextByMode();
}

void Unlock(BYTE animate, BYTE withoutAction) {
  DebugLog(u"UNLOCK %d", State.LockMode);
  PostToService(WM_Unlock, 0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
  State.LockScreenUp = 0;
  if (animate) PlayUnlockSound();
  // A saved time of zero is what lets the next FadeInStart record a new lock.
  SaveLastLockTime(0);
  LastLockTickKnown = false;
  KillAllTimer(1);
  if (State.CallBlockMode == 1) {
    State.CallBlockMode = 0;
    LayoutTopBar();
  }
  Unlocking.UnlockTick = GetTickCount() | 1;  // never 0, the mark of "no unlock yet"
  if (Prompts.SendOnUnlock) {
    Prompts.SendOnUnlock = 0;
    SendBusySms();
  }
  // At most one follow-up runs, in this order: the lock mode's action, the music player, the
  // user's unlock program, the desktop. With withoutAction the first is passed over and the lock
  // mode is kept, but the others can still run. A recorded call or a CallBlockMode of 2 skips them
  // all.
  if (State.LastCallKind == CALL_NONE && State.CallBlockMode != 2) {
    if (State.LockMode != LOCKMODE_NONE && !withoutAction) {
      if (animate) FlyOut(1, 0);
      RunLockModeAction();
      ResetLockMode();
    } else if (MusicPanelShown() && !Settings.NoPondle) {
      if (animate) FlyOut(ChargingPictureShown() && !Settings.BatteryOnTop, 1);
      // Posted: a player that hangs cannot hold the unlock.
      PostToPlayer(WM_SETFOCUS, 1, 0);
    } else if (!RunUnlockProgram()) {
      if (animate) FlyOut(1, 0);
      if (Settings.Unlock2Home) SetForegroundWindow(GetDesktopWindow());
    }
  }
  ResetNotifyIcons();
  ClearDragState();
  // The slider goes back to rest before the window is hidden, so the next show does not begin with
  // a latched knob.
  Slider.LabelSweepPos = 0;
  Slider.LabelOpacity = 0;
  Slider.KnobX = KnobRest();
  Input.KnobLatched = 0;
  ShowWindow(Program.LockWindow, SW_HIDE);
}

void TurnScreenOff(BYTE blank) {
  // Keypads and prompts are closed and the plain screen is drawn before the timers stop and the
  // service is told, so the last picture drawn is the normal lock screen. A dial pad that is not
  // idle stays open.
  if (State.ScreenState == SCREEN_PIN || (State.ScreenState == SCREEN_DIAL_PAD && DialPadIdle())) {
    SlideOutPasswordPad(0);
    Frame.ClockFade = 32;
  }
  ShutDown2Normal(0);
  VolumeControl2Normal();
  CloseAllPrompts();
  if (Notices.NotifyCount[NOTIFY_REMINDER] != 0 && Settings.AutoSnooze) {
    SnoozeNotification();
    Sleep(200);
  }
  Display.Resume();
  DrawScreen(32, 32);
  KillAllTimer(0);
  PostToService(blank ? WM_OffDisplay : WM_IdleOff, 0, 0);
}

bool RunUnlockProgram() {
  WCHAR path[MAX_PATH];
  // False means that nothing was started, whether the value is missing, the file is absent or the
  // launch failed; Unlock then carries on with its own ending.
  if (!ReadSettingString(u"UnlockRunEXE", path, MAX_PATH) || path[0] == 0) return false;
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return false;
  SHELLEXECUTEINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = path;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteEx(&info)) return false;
  // SEE_MASK_NOCLOSEPROCESS hands the process handle to the caller. Closing it prevents a leak and
  // does not end the program.
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

void OpenMissedCalls() {
  if (RunViewOverride(NOTIFY_MISSED_CALLS)) return;
  HWND phone = FindWindow(PhoneDialWindowClass, nullptr);
  if (phone) PostMessage(phone, WM_PhoneCallHistory, 0, 0);
}

void OpenReminder() {
  if (RunViewOverride(NOTIFY_REMINDER)) return;
  HKEY key = nullptr;
  WCHAR path[128];
  _snwprintf(path, 128, u"System\\State\\Shell\\Notifications\\%s", ReminderClass);
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  WCHAR name[32];
  DWORD chars = 32;
  int id = 0;
  // Only the first subkey is read, and its name is the notification's number. A missing or
  // non-numeric name gives 0, which ends the function below.
  if (RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
    id = _wtoi(name);
  RegCloseKey(key);
  DebugLog(u"Refresh Notification a=%d", id);
  if (id == 0) return;
  SHNOTIFICATIONDATA data = {};
  data.cbStruct = sizeof(data);
  data.dwID = DWORD(id);
  data.grfFlags = SHNF_FORCEMESSAGE | SHNF_DISPLAYON | SHNF_SILENT;
  CLSIDFromString(ReminderClass, &data.clsid);
  // SHNUM_FLAGS limits the update to the flags, so the notification keeps its own title and text
  // while its message is made to appear again.
  LRESULT result = SHNotificationUpdate(SHNUM_FLAGS, &data);
  DebugLog(u"Refresh Notification %d(%0X) o=%0X", id, unsigned(result), unsigned(data.grfFlags));
}

void OpenMessage(int kind) {
  if (RunViewOverride(kind)) return;
  // With LockNotification on, the service is asked to open the message; otherwise this process
  // opens it.
  if (Settings.LockNotification)
    PostToService(WM_OpenMessage, WPARAM(kind), 0);
  else
    OpenMessaging(kind);
}

bool ChargingPictureShown() { return ChargingScreenShown(); }
