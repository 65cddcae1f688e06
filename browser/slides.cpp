/*
 * Slides pictures of the whole screen sideways and blocks the calling thread until the last frame
 * is shown. Each frame is composed in the back buffer, gets the bars on top and is then presented.
 * Drawing the bars also moves the top bar's fade on by a step. ClosingSlide brings back the
 * picture that OpeningSlide captured into Browser.OpeningPicture.
 */
#include "browser/slides.h"

#include <algorithm>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/program.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/status_bar.h"
#include "graphics/blit.h"
#include "platform/platform.h"

SlideState Slides;

namespace {

constexpr DWORD kListSlideFrameMs = 15;
constexpr DWORD kOpeningFrameMs = 50;
// Tied to the fifths of the width and to the opacity 30 - 6 * i below: a sixth frame would draw at
// opacity 0.
constexpr int kOpeningFrames = 5;

void DrawBars() {
  DrawTopBar(Bars.StatusBarShown);
  DrawBottomBar();
}

void DrawSlideFrame(Surface& first, int fx, int fy, bool drawFirst, Surface& second, int sx, int sy,
                    bool withBox) {
  Screen& screen = Program.Display;
  // The pictures need not cover the screen and a gap runs between them, so pixels of the frame
  // before would stay visible there.
  screen.Clear(0);
  if (drawFirst) first.DrawPart(screen, fx, fy, 0, 0, 0, 0, SRCCOPY, 32);
  second.DrawPart(screen, sx, sy, 0, 0, 0, 0, SRCCOPY, 32);
  if (withBox) DrawHighlight(Slides.Highlight);
  DrawBars();
  screen.Present();
}

// Waits until `ms` have passed since `started`.
void PaceFrame(DWORD started, DWORD ms) {
  const DWORD elapsed = GetTickCount() - started;
  if (elapsed < ms) Sleep(ms - elapsed);
}

}  // namespace

void SlideSurfaces(Surface& a, Surface& b, int ax, int ay, int bx, int by, int direction,
                   bool withBox, DWORD frameDelayMs, bool fast) {
  KillTimer(Program.Window, TIMER_ANIMATION);
  const int W = Layout.W, H = Layout.H, gap = 2 << Layout.Shift;
  // On a 480 wide screen at Shift 1 the gap is 4, so for a slide from the right a 480 wide b
  // starts at 484 and an equally wide a at 0.
  if (ax == 0) ax = (W - a.width) / 2 - (direction == SLIDE_FROM_LEFT ? gap + W : 0);
  if (bx == 0) bx = (W - b.width) / 2 + (direction == SLIDE_FROM_RIGHT ? W + gap : 0);
  if (ay == 0) ay = (H - a.height) / 2;
  if (by == 0) by = (H - b.height) / 2;
  const int frames = fast ? 4 : 8, step = W / frames;
  for (int frame = 1; frame <= frames; ++frame) {
    Sleep(frameDelayMs);
    const bool last = frame == frames;
    if (direction == SLIDE_FROM_RIGHT) {
      const int u = (W - b.width) / 2;
      // Whole steps miss the centre: eight steps of 60 take 484 only to 4, so the last frame sets
      // the position itself.
      bx = last ? u : std::max(u, bx - step);
      ax -= step;
      Slides.Highlight.left -= step;
      Slides.Highlight.right -= step;
      DrawSlideFrame(a, ax, ay, bx != u, b, bx, by, withBox);
      if (bx == u) break;
    } else {
      const int u = (W - a.width) / 2;
      ax = last ? u : std::min(u, ax + step);
      bx += step;
      Slides.Highlight.left += step;
      Slides.Highlight.right += step;
      DrawSlideFrame(b, bx, by, ax != u, a, ax, ay, withBox);
      if (ax == u) break;
    }
  }
  SetTimer(Program.Window, TIMER_ANIMATION, AnimationMs, nullptr);
}

void TakeSnapshot(Surface& picture) { picture.Load(Program.Display, nullptr, 0, 0, 0, false); }

void SlideToContent(int direction) {
  // This paints over the back buffer, so Slides.Start must already hold the old screen.
  DrawContent();
  TakeSnapshot(Slides.Next);
  SlideSurfaces(Slides.Start, Slides.Next, 0, 0, 0, 0, direction, false, kListSlideFrameMs, false);
}

void OpeningSlide() {
  Screen& screen = Program.Display;
  Surface& shown = Browser.OpeningPicture;
  // Has to come before the first Present below, which replaces the screen being captured.
  if (!shown.CaptureScreen(screen, Program.Window)) shown.Release(false);
  Browser.PenDown = false;
  Scroll.ScrollBarOpacity = 0;
  const int fifth = Layout.W / 5;
  for (int i = 0; i < kOpeningFrames; ++i) {
    const DWORD started = GetTickCount();
    Scroll.ScrollOffset = 0;
    DrawContent();
    shown.DrawNative(screen, -(i + 1) * fifth, 0, 0, 0, 0, 0, DRAW_OPACITY, BYTE(30 - 6 * i));
    DrawBars();
    screen.Present();
    if (i + 1 < kOpeningFrames) PaceFrame(started, kOpeningFrameMs);
  }
}

void ClosingSlide() {
  Screen& screen = Program.Display;
  Browser.PenDown = false;
  Scroll.ScrollBarOpacity = 0;
  const int W = Layout.W, fifth = W / 5;
  for (int i = 0; i < kOpeningFrames; ++i) {
    const DWORD started = GetTickCount();
    Scroll.ScrollOffset = 0;
    DrawContent();
    // At a width of 480 the left edge runs through -384, -288, -192, -96 and 0.
    Browser.OpeningPicture.DrawPart(screen, (i + 1) * fifth - W, 0, 0, 0, 0, 0, SRCCOPY, 32);
    DrawTopBar(Bars.StatusBarShown);
    screen.Present();
    if (i + 1 < kOpeningFrames) PaceFrame(started, kOpeningFrameMs);
  }
}
