/*
 * Slides the lock screen's two groups of elements in or out while the frame's opacity changes.
 * Each transition reads the layout's positions, derives a constant step per frame, then repeatedly
 * moves the groups, draws and sleeps out the rest of the frame. The moving positions are written
 * into the shared layout, so both runs end with RestoreGroupPositions. A suspended display is
 * resumed for the run and suspended again afterwards.
 */
#include "lockscreen/drawing/fly.h"

#include <algorithm>

#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/slider.h"

namespace {

constexpr DWORD FrameMs = 50;
constexpr int FlyInFrames = 7;
constexpr DWORD FlyOutPauseMs = 180;

int Shifted(int base) { return base << LayoutShift(); }

// Draws one transition frame and keeps it up for the rest of its 50 ms.
void DrawPacedFrame(DWORD start, BYTE body, BYTE background) {
  DrawScreen(body, background);
  PaceTransitionFrame(start, FrameMs);
}

}  // namespace

void PaceTransitionFrame(DWORD start, DWORD frameMs) {
  const DWORD spent = GetTickCount() - start;
  // The unsigned difference stays right when the tick counter wraps. The test guards the
  // subtraction: 60 ms spent of 50 would otherwise wrap to a sleep of weeks.
  if (spent < frameMs) Sleep(frameMs - spent);
}

void GroupStepsIn(const GroupPositions& place, int frames, GroupPositions& start,
                  GroupPositions& step) {
  for (int i = 0; i < kTopGroupSize; ++i) {
    start.top[i] = i < kTopGroupFromCurtain ? -Layout.CurtainHeight : -Shifted(30);
    step.top[i] = (place.top[i] - start.top[i]) / frames;
  }
  for (int i = 0; i < kBottomGroupSize; ++i) {
    start.bottom[i] = Layout.ScreenHeight;
    step.bottom[i] = (place.bottom[i] - start.bottom[i]) / frames;
  }
}

void GroupStepsOut(const GroupPositions& now, int frames, GroupPositions& step) {
  const int up = std::max(Layout.CurtainHeight / frames, Shifted(30));
  for (int i = 0; i < kTopGroupSize; ++i) step.top[i] = -up;
  // The added pixel makes up for the truncated division: 100 pixels in 6 frames gives 17 each, 102
  // in all.
  for (int i = 0; i < kBottomGroupSize; ++i)
    step.bottom[i] = (Layout.ScreenHeight - now.bottom[i]) / frames + 1;
}

void MoveGroups(GroupPositions& now, const GroupPositions& step) {
  for (int i = 0; i < kTopGroupSize; ++i) now.top[i] += step.top[i];
  for (int i = 0; i < kBottomGroupSize; ++i) now.bottom[i] += step.bottom[i];
  WriteGroupPositions(now);
}

void FlyIn(BYTE fadeBackground) {
  const bool suspended = Display.suspended;
  if (suspended) Display.Resume();
  GroupPositions place, now, step;
  ReadGroupPositions(place);
  GroupStepsIn(place, FlyInFrames, now, step);
  for (int k = 1; k <= FlyInFrames; ++k) {
    const DWORD start = GetTickCount();
    MoveGroups(now, step);
    const BYTE body = BYTE(4 * k);
    DrawPacedFrame(start, body, fadeBackground ? body : 32);
  }
  // Truncated steps can stop short of the place, so the exact positions are put back before the
  // last, full-opacity frame.
  RestoreGroupPositions();
  DrawScreen(32, 32);
  if (suspended) Display.Suspend();
}

void FlyOut(BYTE fadeBackground, BYTE shortRun) {
  const bool suspended = Display.suspended;
  if (suspended) Display.Resume();
  Sleep(FlyOutPauseMs);
  const int frames = shortRun ? 4 : 6;
  const int fade = 32 / frames;
  Slider.LabelSweepPos = kSweepPastEnd;
  GroupPositions now, step;
  ReadGroupPositions(now);
  GroupStepsOut(now, frames, step);
  for (int k = 1; k <= frames; ++k) {
    const DWORD start = GetTickCount();
    MoveGroups(now, step);
    // Six frames give 25, 20 and so on down to 0; four give 24, 16, 8, 0.
    const BYTE body = BYTE((frames - k) * fade);
    DrawPacedFrame(start, body, fadeBackground ? body : 32);
  }
  RestoreGroupPositions();
  if (suspended) Display.Suspend();
}
