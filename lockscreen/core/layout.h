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
