#include "lockscreen/core/screen_state.h"

#include "common/langfile.h"
#include "lockscreen/core/settings.h"
#include "lockscreen/core/slider.h"
#include "lockscreen/core/timers.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "common/protocol.h"

BYTE ScreenState = SCREEN_LOCK;
BYTE LockMode = LOCKMODE_NONE;
BYTE CallBlockMode = 0;
BYTE LockScreenUp = 0;
BYTE LabelSweepCount = 0;
BYTE CallTalking = 0;
BYTE CallDialing = 0;
BYTE LastCallKind = CALL_NONE;
BYTE BusySmsFlag = 0;
BYTE ServiceLocked = 0;
BYTE ActiveSyncFlag = 0;
BYTE MessageKind = 0;

namespace {

// What every prompt exit does once its state is left; `resetIcons` and `reloadArrows` vary.
void LeavePrompt(bool resetIcons, bool reloadArrows) {
  ScreenState = SCREEN_LOCK;
  ReleasePromptBox();
  SetSliderTextByMode();
  if (reloadArrows) LoadSliderArrows();
  if (resetIcons) ResetNotifyIcons();
  SetLockMode(LOCKMODE_NONE);
}

bool IsPromptState(BYTE state) {
  return state == SCREEN_REMINDER || state == SCREEN_MESSAGE || state == SCREEN_MISSED_CALL ||
         state == SCREEN_TASK || state == SCREEN_APPOINTMENT;
}

void HideTopmost(LPCWSTR windowClass, LPCWSTR title, LPCWSTR logFormat) {
  HWND window = FindWindow(windowClass, title);
  if (!window || !(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
  DebugLog(logFormat, unsigned(uintptr_t(window)));
  ShowWindow(window, SW_HIDE);
}

}  // namespace

void SetLockMode(BYTE mode) {
  LockMode = mode;
  PostToService(WM_ShowNotification, mode, 0);
}

void SetNotifyMode(BYTE mode, bool withLabels) {
  if (!withLabels)
    SetSliderTextByMode();
  else if (mode == SCREEN_REMINDER)
    SetTwoWayText(s_S2DSnooze, s_S2DDismiss);
  else if (MessageKind != 0 && MessageKind != 2 && mode != SCREEN_MISSED_CALL)
    SetTwoWayText(s_S2DView, s_S2DCancel);
  else
    SetTwoWayText(s_S2DView, s_S2DDismiss);
  SetLockMode(mode);
  LabelSweepCount = 1;
}

void ResetLockMode() {
  SetSliderTextByMode();
  SetLockMode(LOCKMODE_NONE);
  LabelSweepCount = 1;
  ResetNotifyIcons();
  LoadSliderArrows();
}

void BusySms2Normal() {
  if (ScreenState != SCREEN_BUSY_SMS_LOCK && ScreenState != SCREEN_BUSY_SMS_APP) return;
  bool overApplication = ScreenState == SCREEN_BUSY_SMS_APP;
  KillTimer(LockWindow, TIMER_BUSY_SMS_CLOSE);
  ScreenState = SCREEN_LOCK;
  ReleasePromptPictures();
  if (overApplication) ReloadBackground();
}

void Notify2Normal() {
  if (ScreenState != SCREEN_REMINDER) return;
  DebugLog(u"Notify2Normal %d", LockMode);
  KillTimer(LockWindow, TIMER_REMINDER_PROMPT);
  KillTimer(LockWindow, TIMER_REMINDER_CLOSE);
  LeavePrompt(true, true);
}

void Msg2Normal() {
  if (ScreenState != SCREEN_MESSAGE) return;
  DebugLog(u"Msg2Normal %d", LockMode);
  KillTimer(LockWindow, WM_StartMessage);
  LeavePrompt(true, true);
}

void Task2Normal() {
  if (ScreenState != SCREEN_TASK) return;
  LeavePrompt(true, false);
}

void MissedCall2Normal() {
  if (ScreenState != SCREEN_MISSED_CALL) return;
  UnloadMissedCallPrompt();
  LeavePrompt(true, true);
}

void AppPrompt2Normal() {
  if (ScreenState != SCREEN_APPOINTMENT) return;
  UnloadAppointmentPrompt();
  LeavePrompt(false, true);
}

void CloseAllPrompts() {
  BusySms2Normal();
  Notify2Normal();
  Msg2Normal();
  Task2Normal();
  MissedCall2Normal();
  AppPrompt2Normal();
}

void ClosePromptState() {
  if (!IsPromptState(ScreenState)) return;
  if (ScreenState == SCREEN_REMINDER) KillTimer(LockWindow, TIMER_REMINDER_CLOSE);
  if (ScreenState == SCREEN_MISSED_CALL) UnloadMissedCallPrompt();
  if (ScreenState == SCREEN_APPOINTMENT) UnloadAppointmentPrompt();
  ScreenState = SCREEN_LOCK;
  ReleasePromptBox();
  ResetNotifyIcons();
}

void BringLockToFront() {
  HWND front = GetForegroundWindow();
  if (front != LockWindow) {
    DebugLog(u"FG is 0%X", unsigned(uintptr_t(front)));
    SetForegroundWindow(LockWindow);
  }
  SHFullScreen(LockWindow, FULLSCREEN_HIDE);
  Display.Resume();
}

void SetSlideForeground() {
  DebugLog(u"SetSlideForeground");
  BringLockToFront();
}

void HideForeignWindows() {
  HideTopmost(u"menu_worker", u"", u"Hide menu_worker %0X");
  HideTopmost(u"Dialog", u"", u"Hide Dialog %0X");
  HideTopmost(u"MS_SIPBUTTON", nullptr, u"Hide MS_SIPBUTTON %0X");
  SHFullScreen(LockWindow, FULLSCREEN_HIDE);
}
