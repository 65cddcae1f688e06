/*
 * Turns pen movement into scrolling through the shared Scroll state. StartPenTrack sets the
 * starting point, TrackPen gathers each axis's fling distance and time, and ScrollTick then spends
 * the vertical fling or pulls an over-scrolled list back. Both of its paths move the offset
 * through ScrollBy, which keeps Overscrolled current.
 */
#include "browser/scrolling.h"

#include <cmath>
#include <cstdlib>

ScrollState Scroll;

namespace {

constexpr DWORD kStillMs = 55;  // a pen resting longer than this has no speed
constexpr double kFlingDecay = 0.9;

void TrackAxis(FlingAxis& axis, double movement, DWORD dt, BYTE shift) {
  if (dt == 0 || movement == 0) {
    if (dt > kStillMs) axis.LastSpeed = 0;
    return;
  }
  const double speed = std::fabs(movement * 1000 / dt);
  axis.LastSpeed = speed;
  // A slow movement restarts the fling with itself alone; a faster one adds to it only while the
  // speed rises and the direction holds.
  if (speed < (15 << shift)) {
    axis.Distance = movement;
    axis.Time = dt;
  } else if (speed <= axis.PreviousSpeed) {
    return;
  } else if ((movement < 0) != (axis.Distance < 0)) {
    axis.Distance = movement;
    axis.Time = dt;
  } else {
    axis.Distance += movement;
    axis.Time += dt;
  }
}

}  // namespace

void ClearFling(FlingAxis& axis) { axis = FlingAxis{}; }

void ScrollBy(int delta) {
  if (Scroll.MinScroll == 0) return;
  Scroll.ScrollOffset -= delta;
  Scroll.Overscrolled = Scroll.ScrollOffset < Scroll.MinScroll || Scroll.ScrollOffset > 0;
}

int BounceStep(int distance, BYTE shift) {
  if (distance > (40 << shift)) return distance / 4;
  if (distance > (20 << shift)) return 20 << shift;
  if (distance > (10 << shift)) return 10 << shift;
  // At 10 << shift or less the whole distance is taken, so the bounce lands exactly on the limit
  // and ScrollBy clears Overscrolled.
  return distance;
}

void ScrollTick(BYTE shift) {
  if (Scroll.Overscrolled) {
    ClearFling(Scroll.Vertical);
    if (Scroll.ScrollOffset < Scroll.MinScroll) {
      ScrollBy(-BounceStep(Scroll.MinScroll - Scroll.ScrollOffset, shift));
    } else {
      ScrollBy(BounceStep(Scroll.ScrollOffset, shift));
    }
    return;
  }
  FlingAxis& v = Scroll.Vertical;
  if (v.Distance == 0) return;
  const double whole = std::trunc(v.Distance);
  // Distance 60 over 120 ms gives 60 * 60 / 120 = 30 pixels; the next tick uses 54 and gives 24.
  const int step = v.Time == 0 ? 0 : int(std::fabs(whole) * v.Distance / v.Time);
  if (step == 0) {
    ClearFling(v);
    return;
  }
  ScrollBy(step);
  v.Distance *= kFlingDecay;
}

void TrackPen(int x, int y, DWORD now, BYTE shift, double* dx, double* dy) {
  const DWORD dt = now - Scroll.LastTick;
  *dy = double(Scroll.LastY) - y;
  *dx = double(Scroll.LastX) - x;
  // Saved before TrackAxis overwrites LastSpeed, because it compares the new speed with this one.
  Scroll.Vertical.PreviousSpeed = Scroll.Vertical.LastSpeed;
  Scroll.Horizontal.PreviousSpeed = Scroll.Horizontal.LastSpeed;
  Scroll.LastX = x;
  Scroll.LastY = y;
  Scroll.LastTick = now;
  TrackAxis(Scroll.Vertical, *dy, dt, shift);
  TrackAxis(Scroll.Horizontal, *dx, dt, shift);
}

void StartPenTrack(int x, int y, DWORD now) {
  ClearFling(Scroll.Vertical);
  ClearFling(Scroll.Horizontal);
  Scroll.DownX = Scroll.LastX = x;
  Scroll.DownY = Scroll.LastY = y;
  Scroll.DownTick = Scroll.LastTick = now;
}

bool NearPenDown(int x, int y, int reach) {
  return std::abs(x - Scroll.DownX) <= reach && std::abs(y - Scroll.DownY) <= reach;
}
