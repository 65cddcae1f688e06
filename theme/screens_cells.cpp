// Pictures of the lock screen's own screens: PIN keypad, dial pad, call screens, volume control
// and the power-off slider.
#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

namespace {

// Two-cell buttons: cell 0 normal, cell 1 pressed. Labels are drawn over them by the programs.
void TwoStateButton(cairo_t* cr, const Cell& c, Rgb face, double alpha) {
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, face, alpha, c.frame == 1);
}

}  // namespace

void DrawEntryBox(cairo_t* cr, const Cell& c) {
  RoundRect(cr, 1, 1, c.w - 2, c.h - 2, kRadius);
  SetColour(cr, kInk, 0.55);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kWhite, 0.55);
  cairo_stroke(cr);
}

void DrawKey(cairo_t* cr, const Cell& c) {
  // Drawn at 20/32 over the pad panel; a thin gap keeps neighbouring keys apart.
  RoundRect(cr, 1.5, 1.5, c.w - 3, c.h - 3, kRadius);
  VerticalGradient(cr, 0, c.h, {0.30, 0.33, 0.42}, 0.95, kPanel, 0.95);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  SetColour(cr, kWhite, 0.30);
  cairo_stroke(cr);
}

void DrawHighlight(cairo_t* cr, const Cell& c) {
  // Scaled from single columns over keys and rows: a vertical accent gradient.
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, {0.45, 0.56, 1.0}, 0.95, kAccent, 0.80);
  cairo_fill(cr);
}

void DrawEntryDot(cairo_t* cr, const Cell& c) {
  double r = c.w / 2 - 1.5;
  SoftShadow(
      cr, [&](cairo_t* m) { cairo_arc(m, c.w / 2, c.h / 2, r, 0, 2 * kPi); }, 1.0, 0.5, 0.6);
  cairo_arc(cr, c.w / 2, c.h / 2, r, 0, 2 * kPi);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

void DrawEraseLabel(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  BackspaceIcon(cr, c.w / 2, c.h / 2, c.w * 0.9);
}

void DrawStarLabel(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  AsteriskIcon(cr, c.w / 2, c.h / 2, c.w * 0.85);
}

void DrawCallButtons(cairo_t* cr, const Cell& c) {
  // Answer, answer pressed, end, end pressed.
  bool answer = c.frame < 2;
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, answer ? kGreen : kRed, 1.0, c.frame % 2 == 1);
  SetColour(cr, kWhite);
  HandsetIcon(cr, c.w / 2, (c.h - 3) / 2, 22, answer ? -0.75 : 0.0);
}

void DrawGreyButton(cairo_t* cr, const Cell& c) { TwoStateButton(cr, c, {0.30, 0.33, 0.40}, 0.95); }
void DrawRedButton(cairo_t* cr, const Cell& c) { TwoStateButton(cr, c, kRed, 1.0); }
void DrawGreenButton(cairo_t* cr, const Cell& c) { TwoStateButton(cr, c, kGreen, 1.0); }
void DrawLightButton(cairo_t* cr, const Cell& c) { TwoStateButton(cr, c, kLight, 1.0); }

void DrawCallerPicture(cairo_t* cr, const Cell& c) {
  RoundRect(cr, 0, 0, c.w, c.h, kRadius);
  VerticalGradient(cr, 0, c.h, {0.42, 0.50, 0.78}, 1.0, {0.18, 0.22, 0.42}, 1.0);
  cairo_fill(cr);
  cairo_save(cr);
  RoundRect(cr, 0, 0, c.w, c.h, kRadius);
  cairo_clip(cr);
  SetColour(cr, kWhite, 0.85);
  PersonIcon(cr, c.w / 2, c.h * 0.56, c.w * 0.78);
  cairo_restore(cr);
}

void DrawUnknownCaller(cairo_t* cr, const Cell& c) {
  RoundRect(cr, 0, 0, c.w, c.h, kRadius);
  VerticalGradient(cr, 0, c.h, {0.40, 0.42, 0.48}, 1.0, {0.16, 0.17, 0.22}, 1.0);
  cairo_fill(cr);
  cairo_save(cr);
  RoundRect(cr, 0, 0, c.w, c.h, kRadius);
  cairo_clip(cr);
  SetColour(cr, kWhite, 0.30);
  PersonIcon(cr, c.w / 2, c.h * 0.56, c.w * 0.78);
  cairo_restore(cr);
  SetColour(cr, kWhite, 0.92);
  CentredText(cr, "?", c.h * 0.42, true, c.w / 2, c.h * 0.46);
}

void DrawToggleButton(cairo_t* cr, const Cell& c) {
  // Cell 0 off, cell 1 on.
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, c.frame == 0 ? kPanel : kAccent, 0.95, false);
}

namespace {

// Four segments of one bar row: empty, the two halves of the end cap, filled.
void VolumeSegments(cairo_t* cr, const Cell& c, Rgb fill) {
  double s = c.h / 4;
  for (int i = 0; i < 4; ++i) {
    bool filled = i >= 2;
    RoundRect(cr, 2, i * s + 1, c.w - 4, s - 2, 2);
    SetColour(cr, filled ? fill : kWhite, filled ? 0.95 : 0.20);
    cairo_fill(cr);
  }
  // The cap's lower half carries a bright top edge where the filled part begins.
  cairo_rectangle(cr, 3, 2 * s + 1, c.w - 6, 1.2);
  SetColour(cr, kWhite, 0.8);
  cairo_fill(cr);
}

}  // namespace

void DrawVolumeBar(cairo_t* cr, const Cell& c) { VolumeSegments(cr, c, kAccent); }
void DrawInCallVolumeBar(cairo_t* cr, const Cell& c) { VolumeSegments(cr, c, kGreen); }

void DrawDarkBackground(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, {0.08, 0.10, 0.18}, 1.0, {0.02, 0.03, 0.06}, 1.0);
  cairo_fill(cr);
  cairo_pattern_t* p =
      cairo_pattern_create_radial(c.w / 2, c.h * 0.35, 0, c.w / 2, c.h * 0.35, c.h * 0.6);
  cairo_pattern_add_color_stop_rgba(p, 0, kAccent.r, kAccent.g, kAccent.b, 0.20);
  cairo_pattern_add_color_stop_rgba(p, 1, kAccent.r, kAccent.g, kAccent.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

}  // namespace theme
