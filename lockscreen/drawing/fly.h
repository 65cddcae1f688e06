// The fly-in and fly-out of the lock screen's elements: the top group comes down from above the
// screen and the bottom group up from its bottom edge, or both leave, while the frame fades.
// Both block the UI thread, each frame paced to at least 50 ms of device time.
#pragma once

#include "platform/base/types.h"

void FlyIn(BYTE fadeBackground);
// 4 frames when `shortRun`, else 6; the layout is restored but not drawn (the window hides next).
void FlyOut(BYTE fadeBackground, BYTE shortRun);
