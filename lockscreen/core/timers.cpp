/*
 * Handles the lock window's timers: OnTimer sends each id to its handler, and the functions around
 * it start and stop the timers. The render tick steps the knob, draws and lets inertia decay,
 * while UpdateRenderTimer decides whether rendering still has a reason to run. Display time-outs,
 * prompts and repeated showing of the window run on timers of their own. RenderTimerOn must match
 * the render timer, since SetScreenTimer trusts it. Two functions at the end store and read the
 * last lock time in the registry.
 */
#include "lockscreen/core/timers.h"

#include <cmath>

#include "common/log.h"
#include "lockscreen/core/call_screens.h"
#include "lockscreen/core/dial_pad.h"
#include "lockscreen/core/frame.h"
#include "lockscreen/core/pin_keypad.h"
#include "lockscreen/core/power_off.h"
#include "lockscreen/core/screen_state.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/show_unlock.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/volume_control.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"

// Set by SetOffLCD, also when it stops the timers, and compared in OnDisplayOffTick.
DWORD LastActivityTick = 0;
BYTE RenderTimerOn = 0;
// Shared by the repeat-lock and repeat-caller timers, so a change for one also moves the other
// towards its end.
BYTE RepeatCounter = 0;
BYTE PromptTickCounter = 0;
BYTE MessageTickCounter = 0;
BYTE EndActionGuard = 0;
BYTE BatteryOnAC = 0;

namespace {

constexpr int SweepEnd = 3248;
constexpr int SweepRuns = 6;          // LabelSweepCount below this: the sweep runs
constexpr BYTE RepeatLockLast = 8;    // timer 1048 re-shows at most 9 times
constexpr BYTE RepeatCallerLast = 9;
constexpr uint64_t FileTimeTicksPerSecond = 10000000;

// A window timer repeats until it is killed. Handlers call this first, so that a timer they start
// again under the same id survives.
void KillOneShot(UINT_PTR id) { KillTimer(LockWindow, id); }

bool IsForeground() { return GetForegroundWindow() == LockWindow; }

// The display stays at 105 once a draw met it suspended, until something else fails: what
// blocks the render timer is the suspension itself, or any other error.
bool DisplayBlocked() {
  return Display.suspended || (Display.lastError != 0 && Display.lastError != SCREEN_ERR_SUSPENDED);
}

void ArmRender() {
  RenderTimerOn = 1;
  SetTimer(LockWindow, TIMER_RENDER, RenderPeriodMs, nullptr);
  DebugLog(u"Set Screen Timer");
}

void KillRender() {
  KillTimer(LockWindow, TIMER_RENDER);
  DebugLog(u"Kill Screen Timer");
  RenderTimerOn = 0;
}

void OnDisplayOffTick(UINT_PTR id) {
  KillOneShot(id);
  // The timer is already dead here, as on the other early returns; the next SetOffLCD starts it
  // again.
  if (!IsForeground()) return;
  bool battery = id == TIMER_OFF_LCD;
  if (battery) DebugLog(u"OFF_LCD_TIMER State=%d AC=%d", ScreenState, BatteryOnAC);
  switch (ScreenState) {
    case SCREEN_INCOMING_CALL:
    case SCREEN_OUTGOING_CALL:
    case SCREEN_VOLUME:
    case SCREEN_SHUTDOWN:
      return;
    case SCREEN_DIAL_PAD:
      if (!DialPadIdle()) return;
      break;
    default:
      break;
  }
  DWORD seconds = battery ? OffLCD : ACOffLCD;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 0x200,
  // or 512 ms.
  if (GetTickCount() - LastActivityTick < seconds * 1000) return;
  // Both timers may be running, but only the one for the current power source counts: the battery
  // timer on AC compares true with true and returns, as the AC timer on battery does with false
  // and false.
  if (battery == (BatteryOnAC != 0)) return;
  TurnScreenOff(battery ? BlankScreen : ACBlankScreen);
}

// Takes the window at the centre of the screen as the one to give the foreground to. When that is
// the lock window itself, or none, the lock window is just hidden.
void OnForegroundBackTick() {
  KillOneShot(TIMER_FOREGROUND_BACK);
  POINT centre{ScreenWidth / 2, ScreenHeight / 2};
  HWND front = WindowFromPoint(centre);
  if (front && front != LockWindow) {
    ShowWindow(front, SW_SHOW);
    SetActiveWindow(front);
    SetForegroundWindow(front);
  }
  DebugLog(u"ADL: Foreground 0x%0X(0x%0X)", unsigned(uintptr_t(front)), unsigned(uintptr_t(LockWindow)));
  ShowWindow(LockWindow, SW_HIDE);
}

void OnRenderTick() {
  // Comes before the RenderTimerOn test because a step can reach an end and answer the call, which
  // stops rendering.
  StepKnob();
  if (RenderTimerOn) {
    if (ScreenState == SCREEN_INCOMING_CALL && !BusySmsFlag && IsCallUp())
      SetForegroundWindow(LockWindow);
    DrawScreen(32, 32);
  }
  if (!KnobGrabbed) InertiaStep();
  bool penUp = PenDownX < 0;
  if (penUp && InertiaDy != 0 && InertiaTy != 0) {
    // The scroll step is the square of InertiaDy over InertiaTy, with its sign. With 20 and 40 the
    // steps are 10, 3 and 1; the next truncates to 0 and clears both values.
    if (std::trunc(std::fabs(InertiaDy) * InertiaDy / InertiaTy) != 0) {
      InertiaDy *= 0.6;
    } else {
      InertiaDy = 0;
      InertiaTy = 0;
    }
  }
}

void CloseOtherPrompts() {
  BusySms2Normal();
  Msg2Normal();
  Task2Normal();
  MissedCall2Normal();
  AppPrompt2Normal();
}

void SlideOutPadForPrompt() {
  // An emergency call on the dial pad is never torn down by a prompt.
  if (ScreenState == SCREEN_PIN || (ScreenState == SCREEN_DIAL_PAD && DialPadIdle()))
    SlideOutPasswordPad(0);
}

// Shared by the repeating prompts: shows the lock screen without a fade while it is up, and
// otherwise ends the timer that called.
void BringBackOrStop(UINT_PTR id) {
  if (LockScreenUp)
    FadeInStart(0);
  else
    KillOneShot(id);
}

// Only tick 0 builds the prompt; later ticks just bring the screen back, until tick 5 or 25 stops
// the timer. The counter goes up even when the screen is down at tick 0, so it must be 0 again
// before a new prompt is started.
void OnReminderPromptTick() {
  BYTE n = PromptTickCounter;
  if (n == 0 && LockScreenUp) {
    SlideOutPadForPrompt();
    CloseOtherPrompts();
    BuildReminderPrompt();
    SetNotifyMode(LockMode, true);
    ResetNotifyIcons();
    NoticeFade[NOTIFY_REMINDER] = 32;
  }
  BringBackOrStop(TIMER_REMINDER_PROMPT);
  if (n == 5 || n == 25) KillOneShot(TIMER_REMINDER_PROMPT);
  PromptTickCounter = BYTE(n + 1);
}

LPCWSTR MessageCacheKey(BYTE kind) {
  switch (kind) {
    case 0: return SmsCacheSubkey;
    case 1: return MmsCacheSubkey;
    default: return MessageCacheSubkey;
  }
}

void OnMessagePromptTick() {
  BYTE n = MessageTickCounter;
  DebugLog(u"WM_StartMessage %d", n);
  if (n == 0 && LockScreenUp) {
    ResetNotifyIcons();
    SlideOutPadForPrompt();
    CloseOtherPrompts();
    DebugLog(u"%s\\%s", SettingsKeyPath, MessageCacheKey(MessageKind));
    // When nothing could be loaded the notify mode stays as it was, but the ticks still go on to
    // 5.
    if (LoadMessagePrompt(MessageKind)) {
      SetNotifyMode(SCREEN_MESSAGE, true);
      static constexpr int kinds[3] = {NOTIFY_SMS, NOTIFY_MMS, NOTIFY_EMAIL};
      // Kinds above 1 share the third entry, as in MessageCacheKey: kind 7 uses index 2,
      // NOTIFY_EMAIL.
      NoticeFade[kinds[MessageKind < 3 ? MessageKind : 2]] = 32;
    }
  }
  BringBackOrStop(WM_StartMessage);
  if (n == 5) KillOneShot(WM_StartMessage);
  MessageTickCounter = BYTE(n + 1);
}

// From a counter of 0 this runs nine times: the ticks at 0 to 7 count up and the one at 8 stops
// the timer.
void OnRepeatLockTick() {
  DebugLog(u"WM_StartRepeatLock %d(%d) S=%d", LockScreenUp, RepeatCounter, ScreenState);
  BringBackOrStop(WM_StartRepeatLock);
  // Answering or ending a call sets the counter to 10: that, too, is the last tick.
  if (RepeatCounter >= RepeatLockLast)
    KillOneShot(WM_StartRepeatLock);
  else
    ++RepeatCounter;
  SetScreenTimer(0);
}

void OnRepeatCallerLockTick() {
  DebugLog(u"WM_StartRepeatCallerLock %d(%d) S=%d", LockScreenUp, RepeatCounter, ScreenState);
  if (ScreenState == SCREEN_INCOMING_CALL) {
    HideForeignWindows();
  } else if (ScreenState == SCREEN_OUTGOING_CALL || ScreenState == SCREEN_SHUTDOWN) {
    SetSlideForeground();
  } else {
    // The state has left the call and shutdown screens, so there is nothing to hold in front.
    KillOneShot(WM_StartRepeatCallerLock);
    return;
  }
  if (RepeatCounter > RepeatCallerLast)
    KillOneShot(WM_StartRepeatCallerLock);
  else
    ++RepeatCounter;
}

// A prompt shown over an application gives the screen back to it and hides the lock window; one
// shown over the lock screen only returns to that screen.
void OnBusySmsCloseTick() {
  KillOneShot(TIMER_BUSY_SMS_CLOSE);
  if (ScreenState == SCREEN_BUSY_SMS_APP) {
    if (BusySmsForeground && IsWindowVisible(BusySmsForeground)) {
      ShowWindow(BusySmsForeground, SW_SHOW);
      SetForegroundWindow(BusySmsForeground);
    }
    ReleasePromptPictures();
    KillAllTimer(1);
    ShowWindow(LockWindow, SW_HIDE);
    ScreenState = SCREEN_LOCK;
  } else if (ScreenState == SCREEN_BUSY_SMS_LOCK) {
    // OnSetFocus turns the display time-outs off for this state, so they are started again on
    // leaving it.
    SetOffLCD(OffLCD, ACOffLCD);
    ScreenState = SCREEN_LOCK;
  }
}

// Ends what Guard began: the knob may move again, starts from its rest, and the labels fade in
// anew.
void OnEndGuardTick() {
  KillOneShot(TIMER_END_GUARD);
  EndActionGuard = 0;
  KnobX = KnobRest();
  LabelFade = 0;
}

}  // namespace

// Zero seconds stops that timer. A nonzero value starts the full period over, even when the timer
// was running: 30 gives 30000 ms from now.
void SetOffLCD(DWORD seconds, DWORD acSeconds) {
  DebugLog(u"SetOffLCD %d(AC=%d)", seconds, acSeconds);
  LastActivityTick = GetTickCount();
  if (seconds)
    SetTimer(LockWindow, TIMER_OFF_LCD, seconds * 1000, nullptr);
  else
    KillTimer(LockWindow, TIMER_OFF_LCD);
  if (acSeconds)
    SetTimer(LockWindow, TIMER_AC_OFF_LCD, acSeconds * 1000, nullptr);
  else
    KillTimer(LockWindow, TIMER_AC_OFF_LCD);
}

// Does nothing for a nonzero argument, a blocked display or a render timer already marked as on.
void SetScreenTimer(BYTE displayOff) {
  if (DisplayBlocked() || displayOff != 0 || RenderTimerOn) return;
  ArmRender();
}

void SetAllTimer() {
  // Runs even when the display is blocked. RenderTimerOn is not set in that case, and OnRenderTick
  // makes its own DrawScreen call only when it is.
  SetTimer(LockWindow, TIMER_RENDER, RenderPeriodMs, nullptr);
  DebugLog(u"Set Screen Timer");
  if (!DisplayBlocked() && !RenderTimerOn) ArmRender();
  SetTimer(LockWindow, TIMER_CLOCK, 1000, nullptr);
  SetOffLCD(OffLCD, ACOffLCD);
  DebugLog(u"SetAllTimer");
}

void ResetAnimLCD() {
  SetOffLCD(OffLCD, ACOffLCD);
  // Sweeping runs while the count is below 6, so starting at 1 allows five more sweeps.
  LabelSweepCount = 1;
  DebugLog(u"ResetAnimLCD");
  SetScreenTimer(0);
}

// Stops the display, repeat-lock, render and clock timers only; those for prompts, volume, answer
// and guard keep running. A `suspend` of 1 also suspends the display, and SetScreenTimer then
// refuses to start rendering until it is resumed.
void KillAllTimer(BYTE suspend) {
  SetOffLCD(0, 0);
  KillTimer(LockWindow, WM_StartRepeatLock);
  KillRender();
  if (suspend == 1) Display.Suspend();
  KillTimer(LockWindow, TIMER_CLOCK);
  DebugLog(u"KillAllTimer s=%d", suspend);
}

// Timers stop before the simulated press and release of the off key. The two sleeps block this
// thread, and so its messages, for about 120 ms.
void PowerOff() {
  KillAllTimer(0);
  DebugLog(u"Powering OFF");
  Sleep(60);
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  Sleep(60);
}

void UpdateRenderTimer() {
  bool knobAtRest = KnobX == KnobRest();
  bool sweeping = LabelSweepCount < SweepRuns && !KnobGrabbed && knobAtRest;
  // The sweep pauses while the knob is held or away from its rest, and goes on from the same
  // position later.
  if (sweeping) {
    LabelSweepPos += kSweepStep;
    if (LabelSweepPos > SweepEnd) {
      LabelSweepPos = 0;
      ++LabelSweepCount;
    }
  }
  AdvanceFrameAnimations();
  bool keep = sweeping || CallBlockMode != 0 || BatteryOnAC || EndlessGifPlaying() ||
              FrameAnimating() || !knobAtRest || EndActionGuard || LabelFade < 32 ||
              ScreenState != SCREEN_LOCK;
  if (!keep) {
    // With the music panel shown the timer is left as it is, neither stopped nor started.
    if (MusicPanelShown()) return;
    DebugLog(u" StopRender");
    KillRender();
    return;
  }
  if (!RenderTimerOn && !DisplayBlocked()) ArmRender();
}

// Some ids are WM_ constants reused as timer ids; as they share one switch with the TIMER_ ids,
// two equal values would not compile.
void OnTimer(UINT_PTR id) {
  switch (id) {
    case TIMER_OFF_LCD:
    case TIMER_AC_OFF_LCD: OnDisplayOffTick(id); break;
    case TIMER_RENDER: OnRenderTick(); break;
    case TIMER_FOREGROUND_BACK: OnForegroundBackTick(); break;
    case TIMER_CLOCK: UpdateTime(false); break;
    case WM_Starting:
      KillOneShot(id);
      DebugLog(u"WM_Starting");
      FadeInStart(1);
      break;
    case TIMER_CALL_CLOCK: UpdateTime2(); break;
    case WM_ResetLastCall:
      KillOneShot(id);
      StartLastCallFade();
      DebugLog(u"WM_ResetLastCall");
      SetScreenTimer(0);
      break;
    case TIMER_VOLUME_CLOSE:
      KillOneShot(id);
      VolumeControl2Normal();
      break;
    case TIMER_ANSWER:
      KillOneShot(id);
      // Releases the latch set by ResetKnob before the key is posted to the service.
      KnobLatched = 0;
      PostToService(WM_PhoneKey, VK_F1, 0);
      break;
    case TIMER_END_KEY:
      KillOneShot(id);
      EndKey(VK_F2);
      break;
    case WM_StartingNoFade:
      KillOneShot(id);
      DebugLog(u"WM_StartingNoFade");
      FadeInStart(0);
      break;
    case TIMER_BUSY_SMS_APP:
      KillOneShot(id);
      if (!IsCallUp()) ShowBusySmsOverApp();
      break;
    case TIMER_BUSY_SMS_CLOSE: OnBusySmsCloseTick(); break;
    case TIMER_REMINDER_PROMPT: OnReminderPromptTick(); break;
    case TIMER_REMINDER_CLOSE:
      KillOneShot(id);
      // Another screen may have replaced the reminder since the timer was set; its state must not
      // be overwritten.
      if (ScreenState == SCREEN_REMINDER) {
        SetOffLCD(OffLCD, ACOffLCD);
        ScreenState = SCREEN_LOCK;
      }
      break;
    case WM_StartMessage: OnMessagePromptTick(); break;
    case WM_StartRepeatLock: OnRepeatLockTick(); break;
    case WM_StartRepeatCallerLock: OnRepeatCallerLockTick(); break;
    case TIMER_DIAL_PAD: DialPadTick(); break;
    case TIMER_SHUTDOWN_CLOSE:
      KillOneShot(id);
      ShutDown2Normal(0);
      break;
    case TIMER_WEATHER:
      KillOneShot(id);
      WakeWeather();
      break;
    case TIMER_IN_CALL: UpdateElapsedTime(); break;
    case TIMER_END_GUARD: OnEndGuardTick(); break;
    default: break;
  }
}

// Whole seconds since 1601, from a FILETIME that counts 100 ns units. The time is local, so a
// change of time zone or daylight saving shifts it, even backwards.
uint64_t LocalTimeSeconds() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file;
  SystemTimeToFileTime(&now, &file);
  return ((uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime) / FileTimeTicksPerSecond;
}

void SaveLastLockTime(uint64_t seconds) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, &disposition) != ERROR_SUCCESS)
    return;
  RegSetValueEx(key, u"LastLockTime", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&seconds),
                sizeof(seconds));
  // Writes the key out now, so that the value is not lost if the device stops before the
  // registry's own delayed write.
  RegFlushKey(key);
  RegCloseKey(key);
  DebugLog(u"SaveLastLockTime %0X", unsigned(seconds & 0xFFFFFFFFu));
}

// Returns 0 when the key or value is missing or the value is not exactly 8 bytes. A shorter value
// would have filled only part of `seconds`, so it is reset.
uint64_t GetLastLockTime() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return 0;
  uint64_t seconds = 0;
  DWORD size = sizeof(seconds);
  if (RegQueryValueEx(key, u"LastLockTime", nullptr, nullptr, reinterpret_cast<BYTE*>(&seconds),
                      &size) != ERROR_SUCCESS ||
      size != sizeof(seconds))
    seconds = 0;
  RegCloseKey(key);
  return seconds;
}
