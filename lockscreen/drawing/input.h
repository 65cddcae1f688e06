// Pen and key input of the lock window, by screen state.
#pragma once

#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/panels/notice_icons.h"
#include "platform/platform.h"

// The pen, the keys that hold the knob, and the motion they accumulate.
struct InputState {
  int PenX, PenY;                    // the last pen message, mapped to the display orientation
  int PenDownX = -1, PenDownY = -1;  // -1 when forgotten
  DWORD TapTick;
  BYTE KnobGrabbed;
  int LastKnobX, LastKnobY;
  BYTE HeldKey;
  BYTE KnobLatched;
  BYTE ListDrag;
  double InertiaD;  // pixels
  DWORD InertiaT;   // ms
  double InertiaDy;
  DWORD InertiaTy;
  DWORD LastMoveStep;  // ms between the two newest moves
  double SpeedX[2];    // newest first, pixels per second
  double SpeedY[2];
  DWORD LastMoveTick;
};
extern InputState Input;

// What a pen-down or a key pressed, until its release.
struct PressedFlags {
  BYTE NoticePressed[NOTIFY_KINDS];
  BYTE AnswerPressed, EndPressed, ThirdCallPressed, HangUpPressed;
  BYTE MusicPrevPressed, MusicPlayPressed, MusicNextPressed, MusicBarGrabbed;
  int MusicHoldCount;
  int TappedAppointmentRow = -1;  // -1 none
  BYTE KeyPressed[kPadKeys];
};
extern PressedFlags Pressed;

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
