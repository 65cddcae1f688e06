/*
 * Moves the lock screen between its states and keeps the slider label, the notice icons and the
 * service in step with them. State is shared by the whole program. Each prompt exit acts only in
 * its own state, so it can be called at any time; most go through LeavePrompt, which unloads the
 * prompt, returns to SCREEN_LOCK and clears the lock mode. The rest keeps the lock window in front
 * and keypad input out of the trace.
 */
#include "lockscreen/program/screen_state.h"

#include "common/langfile.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/screens/pin_keypad.h"
#include "common/protocol.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/program/startup.h"

// A global, so the fields without an initial value start at 0.
LockState State;

namespace {

// What every prompt exit does once its state is left; `resetIcons` and `reloadArrows` vary.
void LeavePrompt(bool resetIcons, bool reloadArrows) {
  // Must come before the state is reset, since ScreenState still names the prompt to unload.
  UnloadPrompt(State.ScreenState);
  State.ScreenState = SCREEN_LOCK;
  SetSliderTextByMode();
  if (reloadArrows) LoadSliderArrows();
  if (resetIcons) ResetNotifyIcons();
  SetLockMode(LOCKMODE_NONE);
}

// The two busy SMS states are left out; BusySms2Normal handles them.
bool IsPromptState(BYTE state) {
  return state == SCREEN_REMINDER || state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL ||
         state == SCREEN_TASK || state == SCREEN_APPOINTMENT;
}

void HideTopmost(LPCWSTR windowClass, LPCWSTR title, LPCWSTR logFormat) {
  HWND window = FindWindow(windowClass, title);
  // A window that is not topmost is left alone.
  if (!window || !(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
  DebugLog(logFormat, unsigned(uintptr_t(window)));
  ShowWindow(window, SW_HIDE);
}

}  // namespace

// The service is told of every mode set here, LOCKMODE_NONE included.
void SetLockMode(BYTE mode) {
  State.LockMode = mode;
  PostToService(WM_ShowNotification, mode, 0);
}

// With labels, a reminder gets snooze and dismiss. A message prompt of kind 1 gets view and
// cancel; kinds 0 and 2, and a missed call of whatever kind, get view and dismiss.
void SetNotifyMode(BYTE mode, bool withLabels) {
  if (!withLabels)
    SetSliderTextByMode();
  else if (mode == SCREEN_REMINDER)
    SetTwoWayText(s_S2DSnooze, s_S2DDismiss);
  else if (State.MessageKind != 0 && State.MessageKind != 2 && mode != SCREEN_MISSED_CALL)
    SetTwoWayText(s_S2DView, s_S2DCancel);
  else
    SetTwoWayText(s_S2DView, s_S2DDismiss);
  SetLockMode(mode);
  State.LabelSweepCount = 1;
}

void ResetLockMode() {
  SetSliderTextByMode();
  SetLockMode(LOCKMODE_NONE);
  State.LabelSweepCount = 1;
  ResetNotifyIcons();
  LoadSliderArrows();
}

void BusySms2Normal() {
  if (State.ScreenState != SCREEN_BUSY_SMS_LOCK && State.ScreenState != SCREEN_BUSY_SMS_APP) return;
  // Read before ScreenState is overwritten; it decides whether the background is reloaded at the
  // end.
  bool overApplication = State.ScreenState == SCREEN_BUSY_SMS_APP;
  KillLockTimer(LockTimer::BusySmsClose);
  UnloadPrompt(State.ScreenState);
  State.ScreenState = SCREEN_LOCK;
  ReleasePromptPictures();
  if (overApplication) ReloadBackground();
}

void Notify2Normal() {
  if (State.ScreenState != SCREEN_REMINDER) return;
  DebugLog(u"Notify2Normal %d", State.LockMode);
  KillLockTimer(LockTimer::ReminderPrompt);
  KillLockTimer(LockTimer::ReminderClose);
  LeavePrompt(true, true);
}

void Msg2Normal() {
  if (State.ScreenState != SCREEN_MESSAGE) return;
  DebugLog(u"Msg2Normal %d", State.LockMode);
  KillLockTimer(LockTimer::WM_StartMessage);
  LeavePrompt(true, true);
}

void Task2Normal() {
  if (State.ScreenState != SCREEN_TASK) return;
  LeavePrompt(true, false);
}

void MissedCall2Normal() {
  if (State.ScreenState != SCREEN_MISSED_CALL) return;
  LeavePrompt(true, true);
}

void AppPrompt2Normal() {
  if (State.ScreenState != SCREEN_APPOINTMENT) return;
  LeavePrompt(false, true);
}

// After one exit has acted the state is SCREEN_LOCK, so the ones after it return at once.
void CloseAllPrompts() {
  BusySms2Normal();
  Notify2Normal();
  Msg2Normal();
  Task2Normal();
  MissedCall2Normal();
  AppPrompt2Normal();
}

// Unlike LeavePrompt, this keeps LockMode and the slider label, so the chosen notification can
// still run at unlock.
void ClosePromptState() {
  if (!IsPromptState(State.ScreenState)) return;
  if (State.ScreenState == SCREEN_REMINDER) KillLockTimer(LockTimer::ReminderClose);
  UnloadPrompt(State.ScreenState);
  State.ScreenState = SCREEN_LOCK;
  ResetNotifyIcons();
}

void BringLockToFront() {
  HWND front = GetForegroundWindow();
  if (front != Program.LockWindow) {
    DebugLog(u"FG is 0%X", unsigned(uintptr_t(front)));
    SetForegroundWindow(Program.LockWindow);
  }
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
  Display.Resume();
}

void KeepPadInputOutOfTrace() {
  // From the moment the keypad's pictures load: taps during its slide-in already belong to it.
  const BYTE padUp =
      PinPad.Loaded || State.ScreenState == SCREEN_PIN || State.ScreenState == SCREEN_DIAL_PAD;
  // Runs after every message, so the trace is switched only when the answer changes.
  if (padUp == State.PadInputHidden) return;
  SetInputTraceHidden(padUp);
  State.PadInputHidden = padUp;
}

void SetSlideForeground() {
  DebugLog(u"SetSlideForeground");
  BringLockToFront();
}

void HideForeignWindows() {
  HideTopmost(u"menu_worker", u"", u"Hide menu_worker %0X");
  HideTopmost(u"Dialog", u"", u"Hide Dialog %0X");
  HideTopmost(u"MS_SIPBUTTON", nullptr, u"Hide MS_SIPBUTTON %0X");
  SHFullScreen(Program.LockWindow, FULLSCREEN_HIDE);
}
