// The power-off slider (screen state 13): a slider over a dimmed grey copy of whatever was on the
// screen, opened by a second start with "-po". Sliding it asks the service to power the phone off
// (or to soft-reset it where it cannot power off); Cancel, the power button and 20 s without a
// touch close it again.
#pragma once

#include "graphics/surface.h"
#include "lockscreen/drawing/layout.h"
#include "platform/platform.h"

struct ShutDownState {
  BYTE SavedState;   // the screen state it covers
  HWND FrontWindow;  // the window in front when it opened
  LockLayout SavedLayout;
  BYTE SavedKnobWidth;
  BYTE CancelPressed;
  int PadTop;     // the top curtain strip's top: 16 shifted
  int CancelTop;  // H - 47 shifted
  int BottomCurtainTop;
};
extern ShutDownState ShutDown;

struct ShutDownPictures {
  Surface Background;    // the screen it covers, dimmed and grey
  Surface CancelButton;  // buttonG.png: normal, pressed
  Surface CancelLabel;
  Surface TopStrip;  // the top curtain strip with TopCurtain 1
};
extern ShutDownPictures ShutDownImages;

// The phone can power off (the maker's library or a ShutDownEXE that exists); else it soft-resets.
bool CanPowerOff();

void LoadShutDown();
void AnimateShutDown(BYTE fade, int direction);
void DrawShutDownScreen(BYTE opacity);
void ShutDown2Normal(BYTE noAnimation);
void ConfirmShutDown();
// The Cancel button near the screen's bottom.
bool ShutDownPenDown(int x, int y);
void ShutDownCancelRelease(int x, int y);
