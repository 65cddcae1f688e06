// Every fixed position of the lock screen, from the screen size, the orientation, the resolution
// shift, the theme's picture sizes and a few settings (the values are in globals.h).
#pragma once

#include "platform/base/types.h"

// The base lengths for a resolution shift; done at start, and by tests for another shift.
void SetLayoutShift(BYTE shift);
BYTE LayoutShift();

void CalcLayout();
void LayoutTopBar();
void SetTopBarHeight(int height);
void LayoutDateX();
void LayoutAlarmX();
// The knob's middle rest for the current knob picture.
void PlaceKnobMiddle();
// Places the two slider labels at their anchors (the last step of CalcLayout).
void PlaceSliderLabels();

// The notification icons stand right to left from FirstIconX, this far apart.
int NoticeIconStep();

// The positions the fly-in and fly-out move. The top group is what is laid out from the top: the
// curtain (the clock block hangs from it), the music panel, the date line and the appointment
// block's top and end. The bottom group is what is laid out from the bottom: the slider band, the
// slider row, the knob, the notification row, the weather block, the current-weather line and the
// two slider labels' tops.
constexpr int kTopGroupSize = 5;
// The first ones of the top group start a fly-in at minus the curtain height, the others (the date
// line and the appointment block's two edges) at minus 30 shifted.
constexpr int kTopGroupFromCurtain = 2;
constexpr int kBottomGroupSize = 8;
struct GroupPositions {
  int top[kTopGroupSize];
  int bottom[kBottomGroupSize];
};
void ReadGroupPositions(GroupPositions& positions);
void WriteGroupPositions(const GroupPositions& positions);
// The curtain back at its top, and CalcLayout and LayoutTopBar put every position back.
void RestoreGroupPositions();
