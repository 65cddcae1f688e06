// Until the prompts are built: no box and no buttons.
#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/screen_state.h"

PromptState Prompts;

Surface& PromptBoxPicture() {
  static Surface box;
  return box;
}

RECT BusySmsButtonRect(int) { return RECT{}; }
void BusySmsPenUp(int, int) {}
void ReleasePromptPictures() {}

void BuildReminderPrompt() { State.ScreenState = SCREEN_REMINDER; }
bool LoadMessagePrompt(BYTE) { return false; }
void ReleasePromptBox() {}
void UnloadMissedCallPrompt() {}
void UnloadAppointmentPrompt() {}

void ShowBusySmsOverApp() {
  Prompts.BusySmsForeground = GetForegroundWindow();
  State.ScreenState = SCREEN_BUSY_SMS_APP;
}

void ShowBusySmsOverLock() { State.ScreenState = SCREEN_BUSY_SMS_LOCK; }
