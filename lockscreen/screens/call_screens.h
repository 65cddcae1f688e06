// The call screens (incoming, outgoing, waiting) and their buttons.
#pragma once

#include "platform/platform.h"

// The end key's action: hang up or ignore, by the call's state.
void EndKey(UINT key);
void MuteRing();
// The call buttons' rectangles on the incoming-call screen (empty while no screen is loaded).
RECT AnswerButtonRect();
RECT EndButtonRect();
RECT ThirdCallButtonRect();

// ---- The call screens' entry and end, and the call block (until they are built a call screen is
// its state with no pictures; its end returns to the locked screen or hides it).

struct CallScreenState {
  BYTE CallerNameKnown;  // a caller name was rendered; the number no longer replaces it
};
extern CallScreenState CallScreen;

void ShowCallerScreen(BYTE previousState);
void RunDialing(HWND phoneWindow);
void EndCaller(BYTE stayLocked);
void AwakeCallerID();
// A call is up or ringing: HKLM System\State\Phone "Status" has 0x10000.
bool IsCallUp();
// The caller's number is withheld ("unknown" or "outofarea").
bool CallerWithheld();
void UpdateIncomingProperty();
void UpdateIncomingCaller();
void RenderCallerText(LPCWSTR text);
// The last call's and the current call's details from the phone program's window.
bool ReadLastCallDetails(HWND phoneWindow);
void ReleaseLastCallPictures();
bool ReadInCallDetails(HWND phoneWindow);
void UpdateElapsedTime();
// The last-call block starts fading back (timer 1035).
void StartLastCallFade();
