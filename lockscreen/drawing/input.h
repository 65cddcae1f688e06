// Pen and key input of the lock window, by screen state.
#pragma once

#include "lockscreen/program/globals.h"

void OnPenDown(LPARAM lParam);
void OnPenMove(LPARAM lParam);
void OnPenUp(LPARAM lParam);
void OnPenUpByState();
void OnKeyDown(UINT key);
void OnKeyUp(UINT key);
void CheckReleasedButton(UINT key);
void OnCallKeys(UINT key);

// A frame at full opacity, a short vibration with HapticFeedback, and the render timer.
void PressFeedback();
bool TapOlderThan200();
bool TapOlderThan(DWORD ms);

// Writes 0 to the system's "Lock" value for a moment, so the shell counts the touch as activity.
void PulseSystemLock();
