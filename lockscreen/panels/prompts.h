// The prompts over the lock screen: the busy-SMS question, the reminder, the message, the missed
// calls, the tasks and the appointment. Each is rendered once into one box picture (ptbox.png,
// grown to its content); the frame draws the box, its corner icon and the busy-SMS buttons.
#pragma once

#include "graphics/surface.h"
#include "lockscreen/program/screen_state.h"
#include "platform/database/database.h"
#include "platform/platform.h"

constexpr int kReminderNameChars = 21;

struct PromptState {
  Surface BoxPicture;     // ptbox.png while a prompt is up (kept for the zoom-out)
  Surface ButtonPicture;  // ptbutton.png: the two busy-SMS buttons side by side
  int IconSourceX = -1;   // the corner icon's frame in notice.png; -1 none
  int ButtonGap;          // (box width - button-picture width) / 3
  BYTE ButtonPressed[2];  // Send, Cancel
  BYTE SendOnUnlock;      // Send was pressed: the composer opens at the unlock
  WCHAR ShownReminder[kReminderNameChars];  // the active reminder the prompt was built for
  HWND BusySmsForeground;                   // the window in front when the question over it opened
  CEGUID CallLogVolume;                     // pim.vol, mounted once
  BYTE CallLogMounted;
};
extern PromptState Prompts;

// The prompt box picture while a prompt is up.
Surface& PromptBoxPicture();
// The corner icon and the busy-SMS buttons, over the box at full size.
void DrawPromptDecorations(BYTE opacity);
// The busy-SMS question's buttons: 0 Send, 1 Cancel.
RECT BusySmsButtonRect(int button);
void BusySmsPenUp(int x, int y);
// Releases the box and button pictures.
void ReleasePromptPictures();

// ---- Building the prompts; each sets its screen state and LockMode.
// State 9 over the lock screen, 10 over the program in front.
void LoadBusySmsPrompt(ScreenStateValue state);
void LoadReminderPrompt();
// The message prompt of `kind` (0 SMS, 1 MMS, 2 e-mail) from the service's cache; false when the
// cache holds no message.
bool LoadMessagePrompt(BYTE kind);
void LoadMissedCallPrompt(DWORD count);
// False when the task cache holds no task.
bool LoadTaskPrompt();
void LoadAppPrompt(int index);
// The unload of the prompt of `state` that is being left (its log line); the pictures stay for the
// zoom-out, which releases them.
void UnloadPrompt(BYTE state);

// The box picture grown to `height`: its upper half, its middle row repeated, its lower half.
void BuildPromptBox(int height);
// The characters after the first "<" up to the next ">" (or the end); `out` untouched without "<".
void ExtractAngleAddress(LPCWSTR text, LPWSTR out, int chars);

// A contact's picture into `surface`: mode 0 by key through the contacts (then by phone number),
// mode 5 by the contact id, other modes by number (1), e-mail address (2) or file-as name (4) into
// a size x size box; failing that, the picture of \Windows\FBContacts the lookup's text names.
bool LoadCallerPicture(Surface& surface, LPCWSTR key, int size, int mode, LONG id);
