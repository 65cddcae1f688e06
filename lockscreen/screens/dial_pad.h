// The emergency dial pad.
#pragma once

#include "platform/platform.h"

// Labels of the dial pad's star and hash keys.
constexpr int kDialLabelStar = 10;
constexpr int kDialLabelHash = 11;

bool DialPadIdle();
void DialPadKey(int label);
void DialPadErase(bool all);
void DialPadCallKey(UINT key);
void StopStatusBlink();

// ---- The pad's call and its release (until it is built the pad is never opened).
bool DialPadCallPlaced();
void HangUpDialPad();
void ReleaseDialPad();
// WM_CallConnected, WM_CallDialing, WM_CallDisconnected, WM_CallBusy in state 8.
void OnDialPadEvent(UINT message);
void DialPadTick();
