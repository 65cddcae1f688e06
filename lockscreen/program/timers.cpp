/*
 * Arms and kills the lock window's timers and turns their ticks into actions. The window procedure
 * passes ticks to OnTimer, which picks the handler by id; SetTimer repeats, so a one-shot handler
 * kills its own id. Frames come from the Render timer: SetScreenTimer and SetAllTimer start it,
 * UpdateRenderTimer decides whether anything still needs it, and RenderTimerOn tells the draw tick
 * whether to draw. SetOffLCD notes the last activity and arms both display-off timers, whose ticks
 * check that time again. The last lock time is kept in the registry as seconds of local time.
 */
#include "lockscreen/program/timers.h"

#include <cmath>

#include "common/log.h"
#include "lockscreen/screens/call_screens.h"
#include "lockscreen/screens/dial_pad.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/screens/pin_keypad.h"
#include "lockscreen/screens/power_off.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/screens/volume_control.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/weather.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/startup.h"

TimerState Timers;

// Arming an id that is already pending replaces it, so its period starts over. Without a callback
// the tick arrives as WM_TIMER in the window procedure.
void SetLockTimer(LockTimer id, UINT ms) {
  SetTimer(Program.LockWindow, UINT_PTR(id), ms, nullptr);
}
void KillLockTimer(LockTimer id) { KillTimer(Program.LockWindow, UINT_PTR(id)); }

namespace {

constexpr int SweepEnd = 3248;
// Waking the screen sets LabelSweepCount to 1, so the label is swept five times (counts 1 to 5)
// before the sweep stops at 6.
constexpr int SweepRuns = 6;        // LabelSweepCount below this: the sweep runs
constexpr BYTE RepeatLockLast = 8;  // timer 1048 re-shows at most 9 times
// Compared with > where RepeatLockLast uses >=: from 0, ten ticks raise the counter to 10 and the
// eleventh kills the timer.
constexpr BYTE RepeatCallerLast = 9;
// A FILETIME counts steps of 100 ns.
constexpr uint64_t FileTimeTicksPerSecond = 10000000;

bool IsForeground() { return GetForegroundWindow() == Program.LockWindow; }

// The display stays at 105 once a draw met it suspended, until something else fails: what
// blocks the render timer is the suspension itself, or any other error.
bool DisplayBlocked() {
  return Display.suspended || (Display.lastError != 0 && Display.lastError != SCREEN_ERR_SUSPENDED);
}

void ArmRender() {
  Timers.RenderTimerOn = 1;
  SetLockTimer(LockTimer::Render, RenderPeriodMs);
  DebugLog(u"Set Screen Timer");
}

// Serves both display-off timers. The timer is killed first, so a tick that decides against
// switching off does not come again until SetOffLCD arms it anew.
void OnDisplayOffTick(LockTimer id) {
  KillLockTimer(id);
  if (!IsForeground()) return;
  bool battery = id == LockTimer::OffLcd;
  if (battery) DebugLog(u"OFF_LCD_TIMER State=%d AC=%d", State.ScreenState, StatusBar.PowerSource);
  switch (State.ScreenState) {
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
  DWORD seconds = battery ? Settings.OffLCD : Settings.ACOffLCD;
  // The unsigned difference stays right when GetTickCount wraps to 0. With a limit of 30 seconds,
  // activity 12000 ms ago ends the tick here.
  if (GetTickCount() - Timers.LastActivityTick < seconds * 1000) return;
  // Both timers run side by side, and the one for the other power source must do nothing. Battery
  // timer on external power: true == true, return. External timer on battery: false == false,
  // return.
  if (battery == OnExternalPower()) return;
  TurnScreenOff(battery ? Settings.BlankScreen : Settings.ACBlankScreen);
}

// Takes whatever window lies at the centre of the screen as the one to return to, and brings it
// forward before the lock window is hidden. If the lock window itself or nothing is found there,
// it is just hidden.
void OnForegroundBackTick() {
  KillLockTimer(LockTimer::ForegroundBack);
  POINT centre{Layout.ScreenWidth / 2, Layout.ScreenHeight / 2};
  HWND front = WindowFromPoint(centre);
  if (front && front != Program.LockWindow) {
    ShowWindow(front, SW_SHOW);
    SetActiveWindow(front);
    SetForegroundWindow(front);
  }
  DebugLog(u"ADL: Foreground 0x%0X(0x%0X)", unsigned(uintptr_t(front)),
           unsigned(uintptr_t(Program.LockWindow)));
  ShowWindow(Program.LockWindow, SW_HIDE);
}

// The knob is moved before the frame is drawn, so the frame shows its new place. The inertia step
// comes after the draw and shows in the next frame.
void OnRenderTick() {
  StepKnob();
  if (Timers.RenderTimerOn) {
    // An incoming call that is not yet up takes the foreground back at every frame, unless the
    // busy SMS flag is set.
    if (State.ScreenState == SCREEN_INCOMING_CALL && !State.BusySmsFlag && IsCallUp())
      SetForegroundWindow(Program.LockWindow);
    DrawScreen(32, 32);
  }
  // While a seek repeats, the tick ends here and the inertia neither moves nor decays.
  if (PlayerSeekRepeat()) return;
  if (!Input.KnobGrabbed) InertiaStep();
  bool penUp = Input.PenDownX < 0;
  if (penUp && Input.InertiaDy != 0 && Input.InertiaTy != 0) {
    // The run-out ends once dy * |dy| / ty falls below 1. With ty 20, a dy of 10 gives 5 and
    // shrinks to 6, which gives 1.8 and shrinks to 3.6, which gives 0.648: both are set to 0. The
    // test above keeps ty from being a zero divisor.
    if (std::trunc(std::fabs(Input.InertiaDy) * Input.InertiaDy / Input.InertiaTy) != 0) {
      Input.InertiaDy *= 0.6;
    } else {
      Input.InertiaDy = 0;
      Input.InertiaTy = 0;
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
  if (State.ScreenState == SCREEN_PIN || (State.ScreenState == SCREEN_DIAL_PAD && DialPadIdle()))
    SlideOutPasswordPad(0);
}

// Shared by the repeating show timers: each tick fades the lock screen in again without the
// fly-in, and the first tick after LockScreenUp is cleared ends the timer.
void BringBackOrStop(LockTimer id) {
  if (State.LockScreenUp)
    FadeInStart(0);
  else
    KillLockTimer(id);
}

// Only the tick with counter 0 loads the prompt; later ones just bring the lock screen back. From
// 0 the timer runs six ticks, 0 to 5. The counter still moves on to 6, so arming the timer again
// without a reset loads nothing and runs up to 25.
void OnReminderPromptTick() {
  BYTE n = Timers.PromptTickCounter;
  if (n == 0 && State.LockScreenUp) {
    SlideOutPadForPrompt();
    CloseOtherPrompts();
    LoadReminderPrompt();
    SetNotifyMode(State.LockMode, true);
    ResetNotifyIcons();
    Frame.NoticeFade[NOTIFY_REMINDER] = 32;
  }
  BringBackOrStop(LockTimer::ReminderPrompt);
  if (n == 5 || n == 25) KillLockTimer(LockTimer::ReminderPrompt);
  Timers.PromptTickCounter = BYTE(n + 1);
}

LPCWSTR MessageCacheKey(BYTE kind) {
  switch (kind) {
    case 0:
      return SmsCacheSubkey;
    case 1:
      return MmsCacheSubkey;
    default:
      return MessageCacheSubkey;
  }
}

// Works like the reminder tick, with a single stop at 5. If LoadMessagePrompt fails, mode and icon
// stay as they are, but the lock screen is still brought back.
void OnMessagePromptTick() {
  BYTE n = Timers.MessageTickCounter;
  DebugLog(u"WM_StartMessage %d", n);
  if (n == 0 && State.LockScreenUp) {
    ResetNotifyIcons();
    SlideOutPadForPrompt();
    CloseOtherPrompts();
    DebugLog(u"%s\\%s", SettingsKeyPath, MessageCacheKey(State.MessageKind));
    if (LoadMessagePrompt(State.MessageKind)) {
      SetNotifyMode(SCREEN_MESSAGE, true);
      static constexpr int kinds[3] = {NOTIFY_SMS, NOTIFY_MMS, NOTIFY_EMAIL};
      // Kinds above 2 share the last entry, so kind 7 lights NOTIFY_EMAIL, matching the default
      // case of MessageCacheKey.
      Frame.NoticeFade[kinds[State.MessageKind < 3 ? State.MessageKind : 2]] = 32;
    }
  }
  BringBackOrStop(LockTimer::WM_StartMessage);
  if (n == 5) KillLockTimer(LockTimer::WM_StartMessage);
  Timers.MessageTickCounter = BYTE(n + 1);
}

// From 0, eight ticks raise the counter to 8, and the ninth kills the timer after its own fade-in.
// RepeatCounter is shared with timer 1049, so whoever arms either one affects the count of both.
void OnRepeatLockTick() {
  DebugLog(u"WM_StartRepeatLock %d(%d) S=%d", State.LockScreenUp, Timers.RepeatCounter,
           State.ScreenState);
  BringBackOrStop(LockTimer::WM_StartRepeatLock);
  // Answering or ending a call sets the counter to 10: that, too, is the last tick.
  if (Timers.RepeatCounter >= RepeatLockLast)
    KillLockTimer(LockTimer::WM_StartRepeatLock);
  else
    ++Timers.RepeatCounter;
  SetScreenTimer(0);
}

// Keeps a call or the shutdown screen in front. As soon as another screen is showing, the timer
// ends at once and the counter is left alone.
void OnRepeatCallerLockTick() {
  DebugLog(u"WM_StartRepeatCallerLock %d(%d) S=%d", State.LockScreenUp, Timers.RepeatCounter,
           State.ScreenState);
  if (State.ScreenState == SCREEN_INCOMING_CALL) {
    HideForeignWindows();
  } else if (State.ScreenState == SCREEN_OUTGOING_CALL || State.ScreenState == SCREEN_SHUTDOWN) {
    SetSlideForeground();
  } else {
    KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
    return;
  }
  if (Timers.RepeatCounter > RepeatCallerLast)
    KillLockTimer(LockTimer::WM_StartRepeatCallerLock);
  else
    ++Timers.RepeatCounter;
}

// Closes the busy SMS prompt in one of two ways. Over an application, that window gets the
// foreground back, if it is still visible, and the lock window is hidden with its timers stopped
// and the display suspended. Over the lock screen only the display-off timeouts are armed again,
// because OnSetFocus switches them off for that screen.
void OnBusySmsCloseTick() {
  KillLockTimer(LockTimer::BusySmsClose);
  if (State.ScreenState == SCREEN_BUSY_SMS_APP) {
    if (Prompts.BusySmsForeground && IsWindowVisible(Prompts.BusySmsForeground)) {
      ShowWindow(Prompts.BusySmsForeground, SW_SHOW);
      SetForegroundWindow(Prompts.BusySmsForeground);
    }
    ReleasePromptPictures();
    ReloadBackground();
    KillAllTimer(1);
    ShowWindow(Program.LockWindow, SW_HIDE);
    State.ScreenState = SCREEN_LOCK;
  } else if (State.ScreenState == SCREEN_BUSY_SMS_LOCK) {
    SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
    State.ScreenState = SCREEN_LOCK;
  }
}

// Clearing the guard removes one reason for UpdateRenderTimer to keep drawing, but a LabelFade of
// 0 is below 32 and supplies another, so frames go on while the label fades in.
void OnEndGuardTick() {
  KillLockTimer(LockTimer::EndGuard);
  Timers.EndActionGuard = 0;
  Slider.KnobX = KnobRest();
  Slider.LabelFade = 0;
}

}  // namespace

// Zero seconds switches that timeout off; the activity time restarts either way. The product is a
// 32-bit number of milliseconds, so a limit must stay at or below 4294967 seconds.
void SetOffLCD(DWORD seconds, DWORD acSeconds) {
  DebugLog(u"SetOffLCD %d(AC=%d)", seconds, acSeconds);
  Timers.LastActivityTick = GetTickCount();
  if (seconds)
    SetLockTimer(LockTimer::OffLcd, seconds * 1000);
  else
    KillLockTimer(LockTimer::OffLcd);
  if (acSeconds)
    SetLockTimer(LockTimer::AcOffLcd, acSeconds * 1000);
  else
    KillLockTimer(LockTimer::AcOffLcd);
}

void SetScreenTimer(BYTE displayOff) {
  // A running timer is left alone: arming it again would restart its 66 ms, and frequent calls
  // could hold back the next frame.
  if (DisplayBlocked() || displayOff != 0 || Timers.RenderTimerOn) return;
  ArmRender();
}

// KillTimer does not remove a WM_TIMER already in the queue; with RenderTimerOn at 0 such a late
// tick draws nothing.
void KillScreenTimer() {
  KillLockTimer(LockTimer::Render);
  DebugLog(u"Kill Screen Timer");
  Timers.RenderTimerOn = 0;
}

void SetAllTimer() {
  // Armed even while the display is blocked. If RenderTimerOn is 0 then, the ticks still step the
  // knob and the inertia but do not draw.
  SetLockTimer(LockTimer::Render, RenderPeriodMs);
  DebugLog(u"Set Screen Timer");
  if (!DisplayBlocked() && !Timers.RenderTimerOn) ArmRender();
  SetLockTimer(LockTimer::Clock, 1000);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  DebugLog(u"SetAllTimer");
}

void ResetAnimLCD() {
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  State.LabelSweepCount = 1;
  DebugLog(u"ResetAnimLCD");
  SetScreenTimer(0);
}

// Stops the display-off, repeat-lock, render and clock timers. The others, such as those of the
// prompts, the call clock and the weather, keep running. The display is suspended only for a value
// of exactly 1, after the frames have stopped.
void KillAllTimer(BYTE suspend) {
  SetOffLCD(0, 0);
  KillLockTimer(LockTimer::WM_StartRepeatLock);
  KillScreenTimer();
  if (suspend == 1) Display.Suspend();
  KillLockTimer(LockTimer::Clock);
  DebugLog(u"KillAllTimer s=%d", suspend);
}

// Presses and releases the power key without a key sound. The two sleeps block the window's thread
// for about 120 ms.
void PowerOff() {
  KillAllTimer(0);
  DebugLog(u"Powering OFF");
  Sleep(60);
  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  Sleep(60);
}

// Advances the label sweep and the frame animations, then starts or stops the render timer to
// suit. The sweep pauses while the knob is held or away from rest. `sweeping` is taken before the
// count rises, so the step that ends the last pass still keeps the timer for one more frame.
void UpdateRenderTimer() {
  bool knobAtRest = Slider.KnobX == KnobRest();
  bool sweeping = State.LabelSweepCount < SweepRuns && !Input.KnobGrabbed && knobAtRest;
  if (sweeping) {
    Slider.LabelSweepPos += kSweepStep;
    if (Slider.LabelSweepPos > SweepEnd) {
      Slider.LabelSweepPos = 0;
      ++State.LabelSweepCount;
    }
  }
  AdvanceFrameAnimations();
  bool keep = sweeping || State.CallBlockMode != 0 || OnExternalPower() || EndlessGifPlaying() ||
              FrameAnimating() || !knobAtRest || Timers.EndActionGuard || Slider.LabelFade < 32 ||
              State.ScreenState != SCREEN_LOCK;
  if (!keep) {
    // The music panel can keep a running timer alive, but it does not start a stopped one.
    if (MusicPanelHoldsRender()) return;
    DebugLog(u" StopRender");
    KillScreenTimer();
    return;
  }
  if (!Timers.RenderTimerOn && !DisplayBlocked()) ArmRender();
}

void OnTimer(UINT_PTR tick) {
  const LockTimer id = LockTimer(tick);
  // Cases that kill their id before acting are one-shots; in this order the action may arm the
  // same id again.
  switch (id) {
    case LockTimer::OffLcd:
    case LockTimer::AcOffLcd:
      OnDisplayOffTick(id);
      break;
    case LockTimer::Render:
      OnRenderTick();
      break;
    case LockTimer::ForegroundBack:
      OnForegroundBackTick();
      break;
    case LockTimer::Clock:
      UpdateTime(false);
      break;
    case LockTimer::WM_Starting:
      KillLockTimer(id);
      DebugLog(u"WM_Starting");
      FadeInStart(1);
      break;
    case LockTimer::CallClock:
      UpdateTime2();
      break;
    case LockTimer::WM_ResetLastCall:
      KillLockTimer(id);
      StartLastCallFade();
      DebugLog(u"WM_ResetLastCall");
      SetScreenTimer(0);
      break;
    case LockTimer::VolumeClose:
      KillLockTimer(id);
      VolumeControl2Normal();
      break;
    case LockTimer::Answer:
      KillLockTimer(id);
      Input.KnobLatched = 0;
      PostToService(WM_PhoneKey, VK_F1, 0);
      break;
    case LockTimer::EndKey:
      KillLockTimer(id);
      EndKey(VK_F2);
      break;
    case LockTimer::WM_StartingNoFade:
      KillLockTimer(id);
      DebugLog(u"WM_StartingNoFade");
      FadeInStart(0);
      break;
    case LockTimer::BusySmsOverApp:
      KillLockTimer(id);
      if (!IsCallUp()) LoadBusySmsPrompt(SCREEN_BUSY_SMS_APP);
      break;
    case LockTimer::BusySmsClose:
      OnBusySmsCloseTick();
      break;
    case LockTimer::ReminderPrompt:
      OnReminderPromptTick();
      break;
    case LockTimer::ReminderClose:
      KillLockTimer(id);
      if (State.ScreenState == SCREEN_REMINDER) {
        SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
        State.ScreenState = SCREEN_LOCK;
      }
      break;
    case LockTimer::WM_StartMessage:
      OnMessagePromptTick();
      break;
    case LockTimer::WM_StartRepeatLock:
      OnRepeatLockTick();
      break;
    case LockTimer::WM_StartRepeatCallerLock:
      OnRepeatCallerLockTick();
      break;
    case LockTimer::DialPad:
      DialPadTick();
      break;
    case LockTimer::ShutdownClose:
      KillLockTimer(id);
      ShutDown2Normal(0);
      break;
    case LockTimer::Weather:
      KillLockTimer(id);
      WakeWeather();
      break;
    case LockTimer::InCall:
      UpdateElapsedTime();
      break;
    case LockTimer::EndGuard:
      OnEndGuardTick();
      break;
    default:
      break;
  }
}

// Whole seconds since 1601, rounded down, on the local clock: a change of time zone or daylight
// saving shifts the result, so differences across one are off by that much.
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
  // Forces the value to storage now, so that it outlasts a sudden reset.
  RegFlushKey(key);
  RegCloseKey(key);
  DebugLog(u"SaveLastLockTime %0X", unsigned(seconds & 0xFFFFFFFFu));
}

// A missing key, a missing value and a value that is not exactly eight bytes long all give 0,
// which callers read as not locked.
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
