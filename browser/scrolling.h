// Drag-and-fling scrolling of the folder list, the file list and the thumbnail grid, and the pen's
// tracking that feeds it: one fling state an axis, whole pixels moved, doubles for the physics.
#pragma once

#include "platform/base/types.h"

struct FlingAxis {
  double Distance = 0;   // accumulated distance, pixels
  DWORD Time = 0;        // accumulated time, ms
  double LastSpeed = 0;  // pixels a second
  double PreviousSpeed = 0;
};

struct ScrollState {
  int ScrollOffset = 0;  // 0 the top; negative shows later rows
  int MinScroll = 0;     // the smallest regular offset; 0 when the content fits
  bool Overscrolled = false;
  FlingAxis Vertical;
  FlingAxis Horizontal;
  int LastX = 0, LastY = 0;  // the last pen point and its tick
  DWORD LastTick = 0;
  int DownX = 0, DownY = 0;  // the pen-down point and its tick
  DWORD DownTick = 0;
  BYTE ScrollBarOpacity = 0;
  int ThumbLength = 0;  // the list's or grid's scroll bar, while MinScroll is not 0
};

extern ScrollState Scroll;

void ClearFling(FlingAxis& axis);
// Nothing while MinScroll is 0; else the offset moves by -delta and Overscrolled is updated.
void ScrollBy(int delta);
// The step by which an over-scrolled list or picture springs back.
int BounceStep(int distance, BYTE shift);
// The list and grid scrolling of one animation tick while the pen is up: the bounce back, or the
// fling that decays by 0.9 a tick.
void ScrollTick(BYTE shift);
// The pen moved to (x, y) at `now`: the speeds and accumulators of both axes. The movements since
// the last point (last - new) come back in *dx and *dy.
void TrackPen(int x, int y, DWORD now, BYTE shift, double* dx, double* dy);
// The pen point and tick as the pen-down point and the last point; both axes' fling cleared.
void StartPenTrack(int x, int y, DWORD now);
// The pen is within `reach` of the pen-down point in both axes.
bool NearPenDown(int x, int y, int reach);
