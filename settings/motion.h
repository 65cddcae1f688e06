// Pen and key input that is not about a single row: the pen-down and pen-up dispatch, dragging
// with velocity, kinetic scrolling and the bounce back at the ends, and the arrow keys; the
// scroll state of the screen shown.
#pragma once

#include "platform/platform.h"

struct MotionState {
  bool penHeld;
  int downX, downY;
  int lastX, lastY;
  DWORD downTick;  // pen-down tick, also the repeat clock of the held arrows
  DWORD lastMoveTick;
  double velocity;              // pixels accumulated in the current direction
  double accumulatedTime;       // ms
  double speed, previousSpeed;  // pixels a second
  bool keyScroll;
};

extern MotionState Motion;

struct ScrollState {
  int offset;    // of the current screen's content: 0 the top, negative scrolled down
  int lowest;    // lowest offset; 0: the screen does not scroll
  int barRange;  // the scroll bar's range (lowest - H/4); 0: no bar
  int barLength;
  int menuOffset;  // the menu's offset kept while a page, the theme screen or a list is open
  int pageOffset;  // the page's offset kept while the exceptions list is open
  int pullLimit;   // how far a fling may carry the content beyond an end
  bool beyondEnd;
  BYTE barOpacity;  // 0..20
};

extern ScrollState Scroll;

// The scroll range of a screen whose content is `contentHeight` tall: it scrolls only when the
// content is at least `fitHeight`; `margin` is kept below the content at the lowest offset.
void SetScrollRange(int contentHeight, int fitHeight, int margin);

void OnPenDown(LPARAM point);
void OnPenMove(LPARAM point);
void OnPenUp(LPARAM point);
void OnKeyDown(WPARAM key);
void OnKeyUp(WPARAM key);
// Timer 1029 after the frame: the held arrows, the bounce back, the fling and the wheels.
void MotionTick();
// Moves the current screen's content by dy (the pen's motion and the fling).
void ScrollPage(int dy);
// The bounce step back towards an end `distance` pixels away.
int BounceStep(int distance);
