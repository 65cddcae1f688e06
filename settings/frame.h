// One frame of the settings program: the layers in order, the title bar with the status icons,
// the bottom bar and the confirm box, the main menu, each row kind's look, the fading scroll bar
// and the credit line; and the two timers that keep the screen alive.
#pragma once

#include "platform/platform.h"

struct FrameState {
  double creditPosition;  // x of the credit line; it moves left until its last word shows
  DWORD lastFrameTick;
  double creditStop;  // the position at which the credit line's last word has come in
};

extern FrameState Frame;

void RenderFrame();
void DrawContent(int x, BYTE opacity);
void DrawMainMenu(int x, BYTE opacity);
void DrawPage(int x, BYTE opacity);
// The menu and the current page at a scroll offset of their own (the transitions).
void DrawMenuAt(int x, int offset, BYTE opacity);
void DrawPageAt(int x, int offset, BYTE opacity);
void DrawTitleBar();
void DrawButtonBar(int x, BYTE opacity);
void FadeScrollBar();
void DrawScrollIndicator(BYTE opacity);
void DrawCreditLine();
// The row drawers, each at the row's top y.
void DrawSwitchRow(int page, int r, int x, int y, BYTE opacity);
void DrawThreeWayRow(int page, int r, int x, int y, BYTE opacity);
void DrawFourWayRow(int page, int r, int x, int y, BYTE opacity);
void DrawListRow(int page, int r, int x, int y, BYTE opacity);
void DrawPressHighlight(int page, int r, int x, int y);
void DrawRowHighlight(int index, int x, int y, BYTE opacity);
void DrawPinRow(int page, int r, int x, int y, BYTE opacity);
void DrawPathRow(int page, int r, int x, int y, BYTE opacity);

void SetAllTimer();
void KillAllTimer();
