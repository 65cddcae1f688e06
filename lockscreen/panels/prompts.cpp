// Until the prompts are built: no box and no buttons.
#include "lockscreen/panels/prompts.h"

Surface& PromptBoxPicture() {
  static Surface box;
  return box;
}

RECT BusySmsButtonRect(int) { return RECT{}; }
void BusySmsPenUp(int, int) {}
void ReleasePromptPictures() {}

WCHAR ShownReminder[MAX_PATH] = {};
HWND BusySmsForeground = nullptr;

void BuildReminderPrompt() { ScreenState = 11; }
bool LoadMessagePrompt(BYTE) { return false; }
void ReleasePromptBox() {}
void UnloadMissedCallPrompt() {}
void UnloadAppointmentPrompt() {}

void ShowBusySmsOverApp() {
  BusySmsForeground = GetForegroundWindow();
  ScreenState = 10;
}

void ShowBusySmsOverLock() { ScreenState = 9; }
