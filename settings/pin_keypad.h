// The PIN keypad of the settings program (State_Password): switching PasswordLock on asks for a
// new four-digit PIN twice, switching it off asks for the stored PIN.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

enum PinStepKind : BYTE { Pin_CheckStored = 0, Pin_EnterNew = 1, Pin_RepeatNew = 2 };

constexpr int kPinKeys = 12;
constexpr int kPinKeyCancel = 10;
constexpr int kPinKeyBackspace = 11;

struct PinKeypadState {
  BYTE step;      // PinStepKind
  char entry[4];  // ASCII digits; 0 an empty slot
  char firstEntry[4];
  bool wrongBand;
  bool keyPressed[kPinKeys];
  DWORD keyDownTick;
  int boxOffset;  // x of the entry boxes during the step animation
  // Layout: the gap u, the boxes' gap c, the keypad block.
  int gapU, gapC;
  int keyWidth, keyHeight, blockLeft, blockTop;
  int titleHeight;
};

extern PinKeypadState Keypad;

struct PinKeypadGfx {
  Surface box, key, mark, back, background, title, cancel;
  Surface digits[10];
};

extern PinKeypadGfx KeypadGfx;

bool LoadPasswordGfx();
void UnloadPasswordGfx();
void DrawPinPage(int x);
// The key of a point on the keypad, by row from the top: -1 outside it.
int PinKeyAt(int x, int y);
// The key code of the key at `index` (the keys listed from the bottom row up).
int PinKeyCode(int index);
void PinPenDown(int x, int y);
void PinPenUp(int x, int y);
void PinKeyPressed(int key);
void PinStep();
void PinKeyReleased(WPARAM key);
void PinKeyDown();
