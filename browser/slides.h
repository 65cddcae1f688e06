// The blocking transitions between screens: two pictures sliding sideways, the snapshots they are
// made of, and the opening and closing slides over the settings program's screen.
#pragma once

#include "graphics/surface.h"

// Slide directions.
enum SlideDirection : int {
  SLIDE_FROM_RIGHT = 1,  // b comes in from the right, a leaves to the left
  SLIDE_FROM_LEFT = 2,   // a comes in from the left, b leaves to the right
};

struct SlideState {
  Surface Start;        // the screen as it was before a transition
  Surface Next;         // the screen as it will be
  RECT Highlight = {};  // moved with the pictures when a slide has a box
};

extern SlideState Slides;

// The sideways slide: a and b at their positions (0: centred; the outgoing one a
// screen and a gap away), 4 frames when fast, else 8, `frameDelayMs` apart.
void SlideSurfaces(Surface& a, Surface& b, int ax, int ay, int bx, int by, int direction,
                   bool withBox, DWORD frameDelayMs, bool fast);
// The back buffer as it is now into `picture`.
void TakeSnapshot(Surface& picture);
// Draws the current content (DrawContent) and slides to it from Slides.Start; the new content's
// picture starts at `contentY` of its snapshot (0 for lists).
void SlideToContent(int direction);
// The opening slide: the screen as shown captured, the content drawn under it as it slides out.
void OpeningSlide();
// The closing slide: the opening picture slides back in from the left.
void ClosingSlide();
