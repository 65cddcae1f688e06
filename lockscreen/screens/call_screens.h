// The call screens (incoming, outgoing, waiting) and their buttons.
#pragma once

#include "lockscreen/program/globals.h"

// The call is answered by the slider rather than by buttons.
bool IsAnswerSlider();
// The end key's action: hang up or ignore, by the call's state.
void EndKey(UINT key);
void MuteRing();
// The call buttons' rectangles on the incoming-call screen (empty while no screen is loaded).
RECT AnswerButtonRect();
RECT EndButtonRect();
RECT ThirdCallButtonRect();

// ---- The call screens' entry and end, and the call block (until they are built a call screen is
// its state with no pictures; its end returns to the locked screen or hides it).
extern BYTE CallerNameKnown;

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
