// The prompts over the lock screen.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// The prompt box picture (ptbox.png) while a prompt is up.
Surface& PromptBoxPicture();
// The busy-SMS prompt's two buttons.
RECT BusySmsButtonRect(int button);
void BusySmsPenUp(int x, int y);
// Releases the pictures of the prompt that LockMode names.
void ReleasePromptPictures();

// ---- Building and closing the prompts (until they are built a prompt is its state only).

struct PromptState {
  WCHAR ShownReminder[MAX_PATH];  // the active reminder the prompt was built for
  HWND BusySmsForeground;         // the window in front when the prompt over it opened
};
extern PromptState Prompts;

void BuildReminderPrompt();
// The message prompt of `kind` (0 SMS, 1 MMS, 2 e-mail) from the service's cache; false when the
// cache holds no message.
bool LoadMessagePrompt(BYTE kind);
void ReleasePromptBox();
void UnloadMissedCallPrompt();
void UnloadAppointmentPrompt();
void ShowBusySmsOverApp();

// A contact's picture into `surface`: mode 0 by key through the contacts (then by phone number),
// mode 5 by the contact id, other modes by number (1), e-mail address (2) or file-as name (4) into
// a size x size box; failing that, the picture of \Windows\FBContacts the lookup's text names.
bool LoadCallerPicture(Surface& surface, LPCWSTR key, int size, int mode, LONG id);
void ShowBusySmsOverLock();
