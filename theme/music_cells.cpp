// Pictures of the music player's panel on the lock screen: previous, play, pause and next on
// round glass buttons, and the volume bar with its knob.
#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

namespace {

// A round translucent button with the glyph in white; the play and pause buttons are larger
// (their glyph fills more of the cell).
void RoundButton(cairo_t* cr, const Cell& c, double glyphShare,
                 void (*glyph)(cairo_t*, double, double, double)) {
  const double cx = c.w / 2, cy = c.h / 2, r = c.w / 2 - 2;
  SoftShadow(
      cr, [&](cairo_t* m) { cairo_arc(m, cx, cy, r, 0, 2 * kPi); }, 2.0, 1.0, 0.45);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  SetColour(cr, kInk, 0.35);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, kWhite, 0.45);
  cairo_stroke(cr);
  SetColour(cr, kWhite);
  glyph(cr, cx, cy, c.w * glyphShare);
}

void Play(cairo_t* cr, double x, double y, double s) { PlayIcon(cr, x + s * 0.06, y, s); }
void Forward(cairo_t* cr, double x, double y, double s) { SkipIcon(cr, x, y, s, true); }
void Backward(cairo_t* cr, double x, double y, double s) { SkipIcon(cr, x, y, s, false); }

}  // namespace

void DrawPlay(cairo_t* cr, const Cell& c) { RoundButton(cr, c, 0.42, Play); }
void DrawPause(cairo_t* cr, const Cell& c) { RoundButton(cr, c, 0.40, PauseIcon); }
void DrawForward(cairo_t* cr, const Cell& c) { RoundButton(cr, c, 0.42, Forward); }
void DrawBackward(cairo_t* cr, const Cell& c) { RoundButton(cr, c, 0.42, Backward); }

void DrawBarKnob(cairo_t* cr, const Cell& c) {
  const double r = c.w / 2 - 2;
  SoftShadow(
      cr, [&](cairo_t* m) { cairo_arc(m, c.w / 2, c.h / 2, r, 0, 2 * kPi); }, 1.5, 0.8, 0.6);
  cairo_arc(cr, c.w / 2, c.h / 2, r, 0, 2 * kPi);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

void DrawBarOn(cairo_t* cr, const Cell& c) {
  FillRoundRect(cr, 0, 1, c.w, c.h - 2, (c.h - 2) / 2, kWhite, 0.95);
}
void DrawBarOff(cairo_t* cr, const Cell& c) {
  FillRoundRect(cr, 0, 1, c.w, c.h - 2, (c.h - 2) / 2, kWhite, 0.30);
}

}  // namespace theme
