// The emergency dial pad (screen state 8), slid in from the PIN keypad: a number line over the
// keypad's key grid raised to make room for a call and a cancel button. Only numbers of the
// phone's emergency list are dialled, by the service; a call it placed is followed to its end and
// never torn down by the lock screen.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// Labels of the dial pad's star and hash keys.
constexpr int kDialLabelStar = 10;
constexpr int kDialLabelHash = 11;
constexpr int kDialNumberChars = 50;
// The tone codes of star and hash.
constexpr WCHAR kToneStar = 119;
constexpr WCHAR kToneHash = 120;

enum DialPadSubState : BYTE {
  DIAL_DIALING = 2,
  DIAL_CONNECTED = 6,
  DIAL_IDLE = 8,
};

struct DialPadState {
  DialPadSubState SubState = DIAL_IDLE;
  WCHAR Number[kDialNumberChars + 1];
  int NumberLength;
  int NumberFontHeight;
  BYTE CallPlaced;  // the service was asked to dial; cleared when dialing begins
  BYTE HangUpRequested;
  BYTE StatusShown;  // the status line goes at the next pen-down
  BYTE StatusTicks;  // timer 1050's ticks without a connected call
  DWORD CallSeconds;
  int TitleRowHeight;  // the title picture's height at its full size
  int EraseX;          // the erase arrow's left edge
  BYTE EraseFade, ButtonFade;
  BYTE CallPressed, CancelPressed, ErasePressed, EndPressed;
  HWND PhoneWindow;  // the phone program's dial window, cached while it is a window
};
extern DialPadState DialPad;

struct DialPadPictures {
  Surface CallButtons;  // buttons.png: four cells, 0 the call button, 1 pressed
  Surface RightButton;  // buttonB.png (cancel) or, in a call, buttonR.png (end): normal, pressed
  Surface EndCallLabel;
  Surface NumberText, StatusText;
};
extern DialPadPictures DialImages;

bool DialPadIdle();
bool DialPadCallPlaced();

// ---- Pure parts, tested on their own.

// `number` is an entry of the emergency list `list` (strings ended by an empty one), looking at
// no more than `listChars` characters.
bool NumberInList(LPCWSTR list, int listChars, LPCWSTR number);
// The call's running time: "%02d:%02d" below an hour, else "%02d:%02d:%02d".
void FormatCallTime(DWORD seconds, LPWSTR text, int chars);
// The font height at which `width(height)` fits `room`, from `start` down to `smallest`.
int FitFontHeight(int start, int smallest, int room, int (*width)(int height, LPCWSTR text),
                  LPCWSTR text);

// ---- The pad.

void OpenDialPad();
void InitDialPad();
void CloseDialPad();
void ReleaseDialPad();
void DialPadKey(int label);
void DialPadTone(WCHAR character);
void DialPadErase(bool all);
void RenderDialNumber();
bool IsEmergencyNumber(LPCWSTR number);
void DialEmergencyNumber();
void HangUpDialPad();
void RenderStatusText(LPCWSTR text);
void LoadCallButton(LPCWSTR name);
void DrawDialPad(int x, int titleDx, BYTE opacity);
// The buttons and the number's erase arrow under the pen.
bool DialPadPenDown(int x, int y);
void DialPadPenUp(int x, int y, bool tapOlderThan200);
// Talk dials and End goes back while idle; End hangs up during a call.
void DialPadCallKey(UINT key);
// A pen-down on the pad takes an "invalid" status away.
void StopStatusBlink();

// WM_CallConnected, WM_CallDialing, WM_CallDisconnected, WM_CallBusy in state 8.
void OnDialPadEvent(UINT message);
// Timer 1050: the call's seconds, and the status's end after the call.
void DialPadTick();
