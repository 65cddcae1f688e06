// The fly-in and fly-out of the lock screen's elements: the top group comes down from above the
// screen and the bottom group up from its bottom edge, or both leave, while the frame fades.
// Both block the UI thread, each frame paced to at least 50 ms of device time.
#pragma once

#include "lockscreen/drawing/layout.h"
#include "platform/base/types.h"

void FlyIn(BYTE fadeBackground);
// 4 frames when `shortRun`, else 6; the layout is restored but not drawn (the window hides next).
void FlyOut(BYTE fadeBackground, BYTE shortRun);

// ---- The motion the transitions share (the PIN keypad's slides too).

// Sleeps for what is left of a transition frame that began at `start` (device ticks).
void PaceTransitionFrame(DWORD start, DWORD frameMs);
// The groups' start off the screen (the first of the top group at minus the curtain height, the
// others at minus 30 shifted, the bottom group at the bottom edge) and their steps back to `place`.
void GroupStepsIn(const GroupPositions& place, int frames, GroupPositions& start,
                  GroupPositions& step);
// The steps of the groups leaving from `now`: the top group up by the curtain's share (at least 30
// shifted), the bottom group down past the bottom edge.
void GroupStepsOut(const GroupPositions& now, int frames, GroupPositions& step);
// One frame's step, written to the layout.
void MoveGroups(GroupPositions& now, const GroupPositions& step);
