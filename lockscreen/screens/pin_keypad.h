// The PIN keypad.
#pragma once

#include "platform/platform.h"

// Label values of keys that are no digit.
constexpr int kPinLabelDelete = 11;

// The label the key at grid index 0..11 shows now (shuffled with ShufflePassword).
int PadKeyLabel(int index);
void PasswordKey(int label);
// The pad's own buttons outside the key grid.
bool PadButtonsPenDown(int x, int y);
void PadButtonsPenUp(int x, int y, bool tapOlderThan200);
void PasswordPadCallKey(UINT key);
void DrawPasswordPad(BYTE opacity, BYTE backgroundOpacity);

// ---- Opening and closing the pad (until it is built the pad is a screen state without
// pictures; the PIN itself is tested by IsPinDue, show_unlock.h).

struct PinKeypadState {
  BYTE PasswordLock;
};
extern PinKeypadState PinPad;

// Re-reads PasswordLock. A fault never switches the PIN off: a damaged PasswordLock or a stored
// PIN that cannot be read keeps PasswordLock on, and is logged.
void LoadPasswordSettings();
bool LoadPasswordPad();
void LoadPasswordKeys();
void SlideInPasswordPad(BYTE fade);
void SlideOutPasswordPad(BYTE fade);
void ClosePasswordPad(BYTE flyOut, BYTE fast);
void UnloadPasswordPad();
