#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/screen_state.h"

PromptState Prompts;

// Stand-in: an empty prompt box until the prompts are built.
Surface& PromptBoxPicture() {
  static Surface box;
  return box;
}

// Stand-in: no buttons until the prompts are built.
RECT BusySmsButtonRect(int) { return RECT{}; }

// Stand-in: no buttons until the prompts are built.
void BusySmsPenUp(int, int) {}

// Stand-in: no pictures to release until the prompts are built.
void ReleasePromptPictures() {}

// Stand-in: the reminder prompt is its state only until the prompts are built.
void BuildReminderPrompt() { State.ScreenState = SCREEN_REMINDER; }

// Stand-in: no message is ever found until the prompts are built.
bool LoadMessagePrompt(BYTE) { return false; }

// Stand-in: no box to release until the prompts are built.
void ReleasePromptBox() {}

// Stand-in: nothing to unload until the prompts are built.
void UnloadMissedCallPrompt() {}

// Stand-in: nothing to unload until the prompts are built.
void UnloadAppointmentPrompt() {}

// Stand-in: the prompt over an application is its state and the window it covers only.
void ShowBusySmsOverApp() {
  Prompts.BusySmsForeground = GetForegroundWindow();
  State.ScreenState = SCREEN_BUSY_SMS_APP;
}

// Stand-in: the prompt over the lock screen is its state only until the prompts are built.
void ShowBusySmsOverLock() { State.ScreenState = SCREEN_BUSY_SMS_LOCK; }
