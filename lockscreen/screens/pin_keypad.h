// The PIN keypad (screen state 7): four entry boxes over a 4 x 3 key grid that slides in when an
// unlock request finds the PIN due. Its fifteen label pictures have slots of their own (the
// clock's digits are drawn under the sliding pad); every way out releases them and reloads the
// clock.
#pragma once

#include <cstdint>

#include "common/pin_digest.h"
#include "graphics/surface.h"
#include "lockscreen/drawing/hit_test.h"
#include "platform/platform.h"

// Label numbers: 0..9 the digits, then these.
constexpr int kPinLabelEmergency = 10;
constexpr int kPinLabelDelete = 11;  // "Cancel"
constexpr int kPinLabelDot = 12;
constexpr int kPinLabelErase = 13;
constexpr int kPinLabelDialCancel = 14;  // the dial pad's "Cancel" button
constexpr int kPadLabels = 15;
// The grid index of the bottom-right key, which reads "Cancel" or the erase picture.
constexpr int kPadEraseKey = 2;
// From the PIN check's worker to the lock window: wParam 1 when the PIN matched, lParam the check's
// number.
constexpr UINT WM_PinChecked = WM_USER + 30;

struct PinKeypadState {
  BYTE PasswordLock;
  char Entry[kPinDigits];    // '0'..'9', 0 for an empty slot
  BYTE KeyLabels[kPadKeys];  // the label of each grid index, bottom row first
  // Geometry: the key and box pictures' sizes, the label and title heights, the margin, the pad's
  // top, the gap between the boxes and the panel's height.
  int Kw, Kh, Bw, Bh;
  int L, T, M, Y, g;
  int PanelHeight;
  BYTE LabelFade;  // 0..32, +8 a drawn frame
  BYTE TintLevel;  // 0..16, +2 a drawn frame while the tint is on
  BYTE TintOn;
  BYTE UnlockWithoutAction;  // the unlock request that opened the pad runs no action
  BYTE Checking;             // the worker compares the four digits; keys wait
  DWORD CheckNumber;         // the current check, so that a late answer is known
  BYTE Loaded;               // the pad's pictures are loaded
};
extern PinKeypadState PinPad;

struct PinKeypadPictures {
  Surface Box, Key, Highlight, Title, Panel;
};
extern PinKeypadPictures PadImages;

// The label picture `label` (0..14).
Surface& PadLabel(int label);

// The label the key at grid index 0..11 shows now (shuffled with ShufflePassword).
int PadKeyLabel(int index);

// ---- Pure parts, shared with the dial pad and tested on their own.

// The geometry of the pad from the picture sizes and the screen (Kw..Bh, W, H set by the caller);
// Y at 16 shifted. Th is the title picture's height.
void ComputePadGeometry(PinKeypadState& pad, int screenWidth, int screenHeight, int shift);
int PadBoxX(const PinKeypadState& pad, int box);
int PadBoxY(const PinKeypadState& pad, int titleHeight);
// The ten digits on grid indexes 1 and 3..11, each once; 0 and 2 keep their labels. `draw` returns
// a uniform number below its argument.
void ShufflePadDigits(BYTE labels[kPadKeys], uint32_t (*draw)(uint32_t upperBound));

// ---- The pad's keys and drawing.

void PasswordKey(int label);
// A keyboard's erase key: the last digit, or the pad slides out when nothing is typed.
void PasswordEraseKey();
// Talk opens the dial pad; End presses the bottom-right key.
void PasswordPadCallKey(UINT key);
// Hands the four digits to a worker that compares them with the stored PIN (the digest takes
// about 0.1 s); the pad keeps drawing meanwhile, and WM_PinChecked brings the answer.
void CheckPin();
void OnPinChecked(WPARAM matched, LPARAM checkNumber);
void WrongPinAnimation(LPCWSTR text);
// The pad with its left edge at x.
void DrawPasswordPad(int x, int titleDx, BYTE opacity, BYTE labelOpacity);
// One frame of state 7 or 8 for the window's drawing.
void DrawPadFrame(BYTE opacity, BYTE background);
// The keypad's key grid at x: key pictures, labels and the pressed highlight.
void DrawPadKeys(int x, int bottomRowTop, BYTE opacity, BYTE labelOpacity);
// The panel behind the title, boxes or number, at (x, Y), `height` high.
void DrawPadPanel(int x, int height, BYTE opacity);
// A title-line text picture, white, at `height` and `weight`.
void RenderPadTitle(LPCWSTR text, int height, int weight);
// Background, pad (or dial pad) and top bar, presented, and the rest of a 50 ms frame waited out.
void PresentPadFrame(DWORD start, int x, int titleDx, BYTE opacity, BYTE labelOpacity, bool pace);

// ---- Opening and closing the pad.

// Re-reads PasswordLock. A fault never switches the PIN off: a damaged PasswordLock, a stored PIN
// that cannot be read or a missing pad picture keeps PasswordLock on, and is logged.
void LoadPasswordSettings();
// false when the pad cannot be shown (no usable key picture): the screen then stays locked.
bool LoadPasswordPad();
void LoadPasswordKeys();
void SlideInPasswordPad(BYTE fade);
void SlideOutPasswordPad(BYTE fade);
void ClosePasswordPad(BYTE flyOut, BYTE fast);
void UnloadPasswordPad();
