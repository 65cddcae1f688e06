// What a pen-down at (PenX, PenY) hits on the current screen.
#pragma once

#include "platform/platform.h"

// The keys of the PIN keypad's and the dial pad's 3 x 4 grid.
constexpr int kPadKeys = 12;
// The label of each grid index, unshuffled: the bottom row emergency (10), 0, cancel (11), then
// 1..9 upward.
constexpr int kDefaultPadLabels[kPadKeys] = {10, 0, 11, 7, 8, 9, 4, 5, 6, 1, 2, 3};

// The per-state tests; true when something was hit.
bool HitTestPenDown();

// The knob's grab area: its picture widened by half a knob on each side.
RECT KnobGrabRect();
// The key of the 3 x 4 grid under (x, y), as 9 - 3 x row + column; -1 outside the grid.
int KeyGridIndex(int x, int y);
// The notification kind whose icon lies under (x, y); -1 none.
int NoticeIconAt(int x, int y);
// The last kind of the icon row: tasks when ShowTask is on, else reminders.
int LastNoticeKind();
