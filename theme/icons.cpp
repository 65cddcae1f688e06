/*
 * Draws the theme's glyphs as cairo paths whose measures are fractions of s, so one shape serves
 * both small badges and large buttons. A glyph builds subpaths, then consumes them with a fill or
 * stroke, mostly through StrokeRound and Dot, so the next glyph starts with an empty path. Only
 * HandsetIcon clears the path itself; before the others the caller must leave no pending path, or
 * it would be painted along. The source colour is never set here, which lets a caller change
 * colour between two glyphs of one picture. Angles follow cairo: y grows downwards and rising
 * angles turn clockwise.
 */
#include "theme/icons.h"

#include <cmath>

#include "theme/paint.h"

namespace theme {

namespace {

// Strokes and clears the pending path. Width, cap and join stay set in cr afterwards, so each
// caller passes its own width.
void StrokeRound(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// The new subpath keeps a line from being drawn from an earlier current point to the arc. The fill
// takes the whole pending path, so stroke or fill other parts first.
void Dot(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
}

}  // namespace

// Origin and rotation move to the centre, so the grip and both end pieces turn as one; the outer
// save and restore keep that from the caller.
void HandsetIcon(cairo_t* cr, double cx, double cy, double s, double turn) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, turn);
  // A handset lying on its back: the grip is an arc, ear and mouth pieces hang at its ends.
  double r = s * 0.42;
  cairo_new_path(cr);
  // Passes through 1.5 pi, the top of the circle, so the grip arches upwards: its crown lies at
  // 0.30s - 0.42s = -0.12s.
  cairo_arc(cr, 0, s * 0.30, r, kPi * 1.18, kPi * 1.82);
  StrokeRound(cr, s * 0.17);
  // The same two angles as the arc's ends; change them together or the pieces come off the grip.
  // At s = 20 they sit about 7.1 either side of the middle.
  for (double a : {kPi * 1.18, kPi * 1.82}) {
    double x = std::cos(a) * r, y = s * 0.30 + std::sin(a) * r;
    cairo_save(cr);
    cairo_translate(cr, x, y + s * 0.06);
    RoundRect(cr, -s * 0.15, -s * 0.08, s * 0.30, s * 0.20, s * 0.07);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

void EnvelopeIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.86, h = s * 0.60, x = cx - w / 2, y = cy - h / 2;
  RoundRect(cr, x, y, w, h, s * 0.08);
  StrokeRound(cr, s * 0.09);
  cairo_move_to(cr, x + s * 0.06, y + s * 0.07);
  cairo_line_to(cr, cx, cy + s * 0.06);
  cairo_line_to(cr, x + w - s * 0.06, y + s * 0.07);
  StrokeRound(cr, s * 0.09);
}

// The body is raised by 0.06s to make room for the tail: it spans cy - 0.36s to cy + 0.24s, and
// the tail reaches cy + 0.44s.
void BubbleIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.86, h = s * 0.60, x = cx - w / 2, y = cy - h / 2 - s * 0.06;
  RoundRect(cr, x, y, w, h, s * 0.18);
  cairo_fill(cr);
  // The tail starts a hair inside the body, so the two separate fills meet without a seam.
  cairo_move_to(cr, x + w * 0.25, y + h - 1e-3);
  cairo_line_to(cr, x + w * 0.18, y + h + s * 0.20);
  cairo_line_to(cr, x + w * 0.48, y + h - 1e-3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The frame is stroked first, then a filled ridge with peaks at 0.40 and 0.74 of the width, and a
// dot above the lower peak.
void PictureIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.86, h = s * 0.66, x = cx - w / 2, y = cy - h / 2;
  RoundRect(cr, x, y, w, h, s * 0.08);
  StrokeRound(cr, s * 0.08);
  cairo_move_to(cr, x + s * 0.10, y + h - s * 0.10);
  cairo_line_to(cr, x + w * 0.40, y + h * 0.42);
  cairo_line_to(cr, x + w * 0.62, y + h * 0.68);
  cairo_line_to(cr, x + w * 0.74, y + h * 0.55);
  cairo_line_to(cr, x + w - s * 0.10, y + h - s * 0.10);
  cairo_close_path(cr);
  cairo_fill(cr);
  Dot(cr, x + w * 0.72, y + h * 0.30, s * 0.07);
}

// Centres 0.48s apart less two radii of 0.19s leave 0.10s, just the stroke width, so the rings
// touch without overlapping. The line joins their lowest points.
void VoicemailIcon(cairo_t* cr, double cx, double cy, double s) {
  double r = s * 0.19, dx = s * 0.24;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - dx, cy, r, 0, 2 * kPi);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + dx, cy, r, 0, 2 * kPi);
  cairo_move_to(cr, cx - dx, cy + r);
  cairo_line_to(cr, cx + dx, cy + r);
  StrokeRound(cr, s * 0.10);
}

// Two mirrored curves meet at the top, and closing the path makes the flat rim. The lower dot
// starts 0.01s below the rim, so it reads as a separate clapper.
void BellIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.70, top = cy - s * 0.38, bottom = cy + s * 0.22;
  cairo_move_to(cr, cx - w / 2, bottom);
  cairo_curve_to(cr, cx - w * 0.36, bottom - s * 0.10, cx - w * 0.38, top + s * 0.05, cx, top);
  cairo_curve_to(cr, cx + w * 0.38, top + s * 0.05, cx + w * 0.36, bottom - s * 0.10, cx + w / 2,
                 bottom);
  cairo_close_path(cr);
  cairo_fill(cr);
  Dot(cr, cx, bottom + s * 0.10, s * 0.09);
  Dot(cr, cx, top, s * 0.06);
}

// The tick's long arm ends at 0.46 of the box width from the centre, on the frame itself, and has
// a heavier stroke to stand out from it.
void CheckboxIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.70;
  RoundRect(cr, cx - w / 2, cy - w / 2, w, w, s * 0.12);
  StrokeRound(cr, s * 0.09);
  cairo_move_to(cr, cx - w * 0.26, cy + w * 0.02);
  cairo_line_to(cr, cx - w * 0.06, cy + w * 0.22);
  cairo_line_to(cr, cx + w * 0.46, cy - w * 0.40);
  StrokeRound(cr, s * 0.11);
}

// The head ends at cy + 0.03s and the half-circle shoulders begin at cy + 0.08s; that 0.05s gap
// keeps the two apart at small sizes.
void PersonIcon(cairo_t* cr, double cx, double cy, double s) {
  Dot(cr, cx, cy - s * 0.16, s * 0.19);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy + s * 0.42, s * 0.34, kPi, 2 * kPi);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Two figures made like PersonIcon's: a larger one at lower left and a smaller one at upper right.
void ChatIcon(cairo_t* cr, double cx, double cy, double s) {
  Dot(cr, cx - s * 0.14, cy - s * 0.14, s * 0.14);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - s * 0.14, cy + s * 0.30, s * 0.26, kPi, 2 * kPi);
  cairo_close_path(cr);
  cairo_fill(cr);
  Dot(cr, cx + s * 0.20, cy - s * 0.20, s * 0.11);
  cairo_new_sub_path(cr);
  // Starting at 1.1 pi instead of pi trims the left corner to about (cx + 0.03s, cy + 0.10s), just
  // clear of the larger figure's shoulder, which a half circle would overlap.
  cairo_arc(cr, cx + s * 0.22, cy + s * 0.16, s * 0.20, kPi * 1.1, 2 * kPi);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The outline is drawn nose up around the origin, right side down and left side back up; the turn
// of pi / 4 then points it to the upper right. Points come in mirrored pairs of x, so change both
// sides together.
void AirplaneIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, kPi / 4);
  double u = s / 2;
  cairo_move_to(cr, 0, -u * 0.95);
  cairo_curve_to(cr, u * 0.12, -u * 0.95, u * 0.12, -u * 0.8, u * 0.12, -u * 0.6);
  cairo_line_to(cr, u * 0.12, -u * 0.2);
  cairo_line_to(cr, u * 0.85, u * 0.2);
  cairo_line_to(cr, u * 0.85, u * 0.36);
  cairo_line_to(cr, u * 0.12, u * 0.14);
  cairo_line_to(cr, u * 0.12, u * 0.62);
  cairo_line_to(cr, u * 0.36, u * 0.82);
  cairo_line_to(cr, u * 0.36, u * 0.95);
  cairo_line_to(cr, 0, u * 0.84);
  cairo_line_to(cr, -u * 0.36, u * 0.95);
  cairo_line_to(cr, -u * 0.36, u * 0.82);
  cairo_line_to(cr, -u * 0.12, u * 0.62);
  cairo_line_to(cr, -u * 0.12, u * 0.14);
  cairo_line_to(cr, -u * 0.85, u * 0.36);
  cairo_line_to(cr, -u * 0.85, u * 0.2);
  cairo_line_to(cr, -u * 0.12, -u * 0.2);
  cairo_line_to(cr, -u * 0.12, -u * 0.6);
  cairo_curve_to(cr, -u * 0.12, -u * 0.8, -u * 0.12, -u * 0.95, 0, -u * 0.95);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The scale is undone right after the head, which makes it an ellipse 0.175s by 0.14s without
// distorting stem or flag.
void NoteIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_save(cr);
  cairo_translate(cr, cx - s * 0.12, cy + s * 0.26);
  cairo_scale(cr, 1.25, 1.0);
  Dot(cr, 0, 0, s * 0.14);
  cairo_restore(cr);
  // The stem spans cx - 0.02s to cx + 0.07s and ends at the height of the head's centre, so it
  // overlaps the head's right edge and leaves no gap.
  double stemX = cx - s * 0.12 + s * 0.15;
  cairo_rectangle(cr, stemX - s * 0.05, cy - s * 0.42, s * 0.09, s * 0.68);
  cairo_fill(cr);
  cairo_move_to(cr, stemX, cy - s * 0.42);
  cairo_curve_to(cr, stemX + s * 0.12, cy - s * 0.30, stemX + s * 0.30, cy - s * 0.22,
                 stemX + s * 0.22, cy);
  StrokeRound(cr, s * 0.09);
}

// One unbroken line draws the whole rune: a diagonal, the lower point, up the spine, the upper
// point and the other diagonal. The diagonals cross the spine at the centre.
void BluetoothIcon(cairo_t* cr, double cx, double cy, double s) {
  double h = s * 0.42, w = s * 0.22;
  cairo_move_to(cr, cx - w, cy - h * 0.5);
  cairo_line_to(cr, cx + w, cy + h * 0.5);
  cairo_line_to(cr, cx, cy + h);
  cairo_line_to(cr, cx, cy - h);
  cairo_line_to(cr, cx + w, cy - h * 0.5);
  cairo_line_to(cr, cx - w, cy + h * 0.5);
  StrokeRound(cr, s * 0.10);
}

void WifiIcon(cairo_t* cr, double cx, double cy, double s) {
  double base = cy + s * 0.32;
  for (double r : {s * 0.28, s * 0.50, s * 0.72}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, base, r, kPi * 1.25, kPi * 1.75);
  }
  StrokeRound(cr, s * 0.10);
  Dot(cr, cx, base - s * 0.02, s * 0.08);
}

// The band is the upper half of a circle; its ends at cx - 0.34s and cx + 0.34s fall on the middle
// line of the ear pieces, which cover them.
void HeadsetIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy + s * 0.05, s * 0.34, kPi, 2 * kPi);
  StrokeRound(cr, s * 0.09);
  for (double side : {-1.0, 1.0}) {
    RoundRect(cr, cx + side * s * 0.34 - s * 0.11, cy - s * 0.02, s * 0.22, s * 0.36, s * 0.08);
    cairo_fill(cr);
  }
}

// The cone's mouth lies at x + 0.26s, that is cx - 0.04s, and the sound waves are centred there.
// When muted, a cross takes the place of the waves and the early return skips them.
void SpeakerIcon(cairo_t* cr, double cx, double cy, double s, bool muted) {
  double x = cx - s * 0.30;
  cairo_move_to(cr, x - s * 0.10, cy - s * 0.14);
  cairo_line_to(cr, x + s * 0.06, cy - s * 0.14);
  cairo_line_to(cr, x + s * 0.26, cy - s * 0.34);
  cairo_line_to(cr, x + s * 0.26, cy + s * 0.34);
  cairo_line_to(cr, x + s * 0.06, cy + s * 0.14);
  cairo_line_to(cr, x - s * 0.10, cy + s * 0.14);
  cairo_close_path(cr);
  cairo_fill(cr);
  if (muted) {
    double mx = cx + s * 0.22, d = s * 0.14;
    cairo_move_to(cr, mx - d, cy - d);
    cairo_line_to(cr, mx + d, cy + d);
    cairo_move_to(cr, mx + d, cy - d);
    cairo_line_to(cr, mx - d, cy + d);
    StrokeRound(cr, s * 0.08);
    return;
  }
  for (double r : {s * 0.20, s * 0.36}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + s * 0.26, cy, r, -kPi / 3.2, kPi / 3.2);
  }
  StrokeRound(cr, s * 0.08);
}

// The side factor mirrors the zigzags. They gather in one path and get a single, slightly thinner
// stroke than the body.
void VibrateIcon(cairo_t* cr, double cx, double cy, double s) {
  RoundRect(cr, cx - s * 0.15, cy - s * 0.34, s * 0.30, s * 0.68, s * 0.06);
  StrokeRound(cr, s * 0.08);
  for (double side : {-1.0, 1.0}) {
    double x = cx + side * s * 0.30;
    cairo_move_to(cr, x, cy - s * 0.22);
    cairo_line_to(cr, x + side * s * 0.08, cy - s * 0.11);
    cairo_line_to(cr, x, cy);
    cairo_line_to(cr, x + side * s * 0.08, cy + s * 0.11);
    cairo_line_to(cr, x, cy + s * 0.22);
  }
  StrokeRound(cr, s * 0.07);
}

// The side factor sets both place and direction: -1 gives the left arrow pointing down, +1 the
// right one pointing up. Head barbs go back from the tip by side * 0.14s, towards the tail.
void DataArrowsIcon(cairo_t* cr, double cx, double cy, double s) {
  for (double side : {-1.0, 1.0}) {
    double x = cx + side * s * 0.16, tip = cy - side * s * 0.36, tail = cy + side * s * 0.36;
    cairo_move_to(cr, x, tail);
    cairo_line_to(cr, x, tip);
    cairo_move_to(cr, x - s * 0.13, tip + side * s * 0.14);
    cairo_line_to(cr, x, tip);
    cairo_line_to(cr, x + s * 0.13, tip + side * s * 0.14);
  }
  StrokeRound(cr, s * 0.09);
}

void PowerIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_sub_path(cr);
  // Runs clockwise through the bottom from -0.30 pi to 1.30 pi, leaving a gap of 0.4 pi (72
  // degrees) centred on the top, where the bar stands.
  cairo_arc(cr, cx, cy + s * 0.04, s * 0.32, -kPi * 0.30, kPi * 1.30);
  cairo_move_to(cr, cx, cy - s * 0.40);
  cairo_line_to(cr, cx, cy - s * 0.02);
  StrokeRound(cr, s * 0.11);
}

// The path is kept after the fill so that the stroke can round the corners; it also grows the
// triangle by 0.04s on each side.
void PlayIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - s * 0.24, cy - s * 0.34);
  cairo_line_to(cr, cx + s * 0.34, cy);
  cairo_line_to(cr, cx - s * 0.24, cy + s * 0.34);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, s * 0.08);
  cairo_fill_preserve(cr);
  cairo_stroke(cr);
}

// Bars 0.18s wide centred 0.15s off the middle leave 0.12s between them.
void PauseIcon(cairo_t* cr, double cx, double cy, double s) {
  for (double side : {-1.0, 1.0}) {
    RoundRect(cr, cx + side * s * 0.15 - s * 0.09, cy - s * 0.32, s * 0.18, s * 0.64, s * 0.05);
    cairo_fill(cr);
  }
}

// Drawn pointing right, then mirrored for backward.
void SkipIcon(cairo_t* cr, double cx, double cy, double s, bool forward) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Must follow the translation, so that the mirror axis is the glyph's own centre; the other way
  // round cx itself would be negated.
  if (!forward) cairo_scale(cr, -1, 1);
  for (double x0 : {-s * 0.36, -s * 0.06}) {
    cairo_move_to(cr, x0, -s * 0.26);
    cairo_line_to(cr, x0 + s * 0.30, 0);
    cairo_line_to(cr, x0, s * 0.26);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  cairo_rectangle(cr, s * 0.25, -s * 0.26, s * 0.09, s * 0.52);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The tab takes the left 36 percent of the top edge and slopes down to the body at 46 percent.
// Fill and stroke share the path, as in PlayIcon, to round the corners.
void FolderIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.90, h = s * 0.66, x = cx - w / 2, y = cy - h / 2;
  cairo_move_to(cr, x, y + h * 0.12);
  cairo_line_to(cr, x + w * 0.36, y + h * 0.12);
  cairo_line_to(cr, x + w * 0.46, y + h * 0.26);
  cairo_line_to(cr, x + w, y + h * 0.26);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, s * 0.06);
  cairo_fill_preserve(cr);
  cairo_stroke(cr);
}

// The tip takes the left 30 percent of the key, so the cross sits at 0.62 of the width, near the
// middle of the remaining body.
void BackspaceIcon(cairo_t* cr, double cx, double cy, double s) {
  double w = s * 0.90, h = s * 0.56, x = cx - w / 2 + s * 0.04, y = cy - h / 2;
  cairo_move_to(cr, x, cy);
  cairo_line_to(cr, x + w * 0.30, y);
  cairo_line_to(cr, x + w, y);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x + w * 0.30, y + h);
  cairo_close_path(cr);
  StrokeRound(cr, s * 0.08);
  double mx = x + w * 0.62, d = s * 0.12;
  cairo_move_to(cr, mx - d, cy - d);
  cairo_line_to(cr, mx + d, cy + d);
  cairo_move_to(cr, mx + d, cy - d);
  cairo_line_to(cr, mx - d, cy + d);
  StrokeRound(cr, s * 0.08);
}

// Three full diameters 60 degrees apart, the first vertical, give six arms.
void AsteriskIcon(cairo_t* cr, double cx, double cy, double s) {
  for (int i = 0; i < 3; ++i) {
    double a = kPi / 2 + i * kPi / 3, dx = std::cos(a) * s * 0.36, dy = std::sin(a) * s * 0.36;
    cairo_move_to(cr, cx - dx, cy - dy);
    cairo_line_to(cr, cx + dx, cy + dy);
  }
  StrokeRound(cr, s * 0.13);
}

// The outline maps onto itself under a half turn: (0.10, -0.46) answers (-0.10, 0.46), and so on.
// Move a point together with its opposite to keep the balance.
void BoltIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx + s * 0.10, cy - s * 0.46);
  cairo_line_to(cr, cx - s * 0.26, cy + s * 0.06);
  cairo_line_to(cr, cx - s * 0.02, cy + s * 0.06);
  cairo_line_to(cr, cx - s * 0.10, cy + s * 0.46);
  cairo_line_to(cr, cx + s * 0.26, cy - s * 0.06);
  cairo_line_to(cr, cx + s * 0.02, cy - s * 0.06);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Two arcs of 0.75 pi leave gaps of 0.25 pi for the arrowheads. The arcs are stroked first because
// the heads are filled one by one.
void RepeatIcon(cairo_t* cr, double cx, double cy, double s) {
  double r = s * 0.32;
  for (double start : {kPi * 0.15, kPi * 1.15}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, start, start + kPi * 0.75);
  }
  StrokeRound(cr, s * 0.11);
  // These are the arc starts plus 0.75 pi; change both lists together or the heads leave their
  // arcs.
  for (double end : {kPi * 0.90, kPi * 1.90}) {
    double x = cx + std::cos(end) * r, y = cy + std::sin(end) * r;
    double tx = -std::sin(end), ty = std::cos(end);  // direction of travel
    double nx = std::cos(end), ny = std::sin(end);
    // The tip lies 0.16s ahead along the tangent, and the base spans 0.14s either side of the arc
    // along the radius.
    cairo_move_to(cr, x + tx * s * 0.16, y + ty * s * 0.16);
    cairo_line_to(cr, x + nx * s * 0.14, y + ny * s * 0.14);
    cairo_line_to(cr, x - nx * s * 0.14, y - ny * s * 0.14);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// One stroke for three bars spaced 0.26s, leaving 0.15s clear between them.
void MenuIcon(cairo_t* cr, double cx, double cy, double s) {
  for (double dy : {-s * 0.26, 0.0, s * 0.26}) {
    cairo_move_to(cr, cx - s * 0.34, cy + dy);
    cairo_line_to(cr, cx + s * 0.34, cy + dy);
  }
  StrokeRound(cr, s * 0.11);
}

// The lens sits 0.08s up and left to leave room for the handle. The horizontal bar is drawn in
// both cases; plus only adds the upright.
void MagnifierIcon(cairo_t* cr, double cx, double cy, double s, bool plus) {
  double r = s * 0.28, gx = cx - s * 0.08, gy = cy - s * 0.08;
  cairo_new_sub_path(cr);
  cairo_arc(cr, gx, gy, r, 0, 2 * kPi);
  StrokeRound(cr, s * 0.09);
  // On the diagonal, 0.72r in x and y is about 1.02r from the lens centre, so the handle begins on
  // the ring and not inside the glass.
  cairo_move_to(cr, gx + r * 0.72, gy + r * 0.72);
  cairo_line_to(cr, cx + s * 0.40, cy + s * 0.40);
  StrokeRound(cr, s * 0.13);
  cairo_move_to(cr, gx - r * 0.5, gy);
  cairo_line_to(cr, gx + r * 0.5, gy);
  if (plus) {
    cairo_move_to(cr, gx, gy - r * 0.5);
    cairo_line_to(cr, gx, gy + r * 0.5);
  }
  StrokeRound(cr, s * 0.08);
}

// Points to the lower left, with both barbs starting at the tip. The heavy stroke suits small use:
// DrawNoticeIcon passes half its glyph size, so 0.18s becomes 0.09 of the full glyph, the weight
// of EnvelopeIcon's lines.
void MissedArrowIcon(cairo_t* cr, double cx, double cy, double s) {
  double d = s * 0.36;
  cairo_move_to(cr, cx + d, cy - d);
  cairo_line_to(cr, cx - d, cy + d);
  cairo_move_to(cr, cx - d, cy + d - s * 0.50);
  cairo_line_to(cr, cx - d, cy + d);
  cairo_line_to(cr, cx - d + s * 0.50, cy + d);
  StrokeRound(cr, s * 0.18);
}

// The last control point is level with the curve's end, so the shaft arrives horizontally. The
// head's base lies 0.06s before that end and hides the joint.
void DivertIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - s * 0.36, cy + s * 0.30);
  cairo_curve_to(cr, cx - s * 0.36, cy - s * 0.16, cx - s * 0.10, cy - s * 0.20, cx + s * 0.20,
                 cy - s * 0.20);
  StrokeRound(cr, s * 0.10);
  cairo_move_to(cr, cx + s * 0.40, cy - s * 0.20);
  cairo_line_to(cr, cx + s * 0.14, cy - s * 0.40);
  cairo_line_to(cr, cx + s * 0.14, cy);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The sign of direction swaps the apex and the open side. With s = 14 and direction 1, the ends
// lie 2.52 left of cx and the apex 2.52 right.
void ChevronIcon(cairo_t* cr, double cx, double cy, double s, double direction) {
  double d = s * 0.18 * direction;
  cairo_move_to(cr, cx - d, cy - s * 0.34);
  cairo_line_to(cr, cx + d, cy);
  cairo_line_to(cr, cx - d, cy + s * 0.34);
  StrokeRound(cr, s * 0.13);
}

// The horizontal bar and stroke equal MinusIcon's, so the two match as a pair.
void PlusIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - s * 0.30, cy);
  cairo_line_to(cr, cx + s * 0.30, cy);
  cairo_move_to(cr, cx, cy - s * 0.30);
  cairo_line_to(cr, cx, cy + s * 0.30);
  StrokeRound(cr, s * 0.12);
}

void MinusIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx - s * 0.30, cy);
  cairo_line_to(cr, cx + s * 0.30, cy);
  StrokeRound(cr, s * 0.12);
}

// Each arm reaches 0.26s in x and y, about 0.37s along the diagonal, a little longer than
// PlusIcon's 0.30s.
void CrossIcon(cairo_t* cr, double cx, double cy, double s) {
  double d = s * 0.26;
  cairo_move_to(cr, cx - d, cy - d);
  cairo_line_to(cr, cx + d, cy + d);
  cairo_move_to(cr, cx + d, cy - d);
  cairo_line_to(cr, cx - d, cy + d);
  StrokeRound(cr, s * 0.12);
}

// The shaft stops 0.02s short of the tip, inside the head's stroke, so its round cap does not
// stick out in front.
void BackArrowIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_move_to(cr, cx + s * 0.34, cy);
  cairo_line_to(cr, cx - s * 0.30, cy);
  cairo_move_to(cr, cx - s * 0.06, cy - s * 0.26);
  cairo_line_to(cr, cx - s * 0.32, cy);
  cairo_line_to(cr, cx - s * 0.06, cy + s * 0.26);
  StrokeRound(cr, s * 0.12);
}

}  // namespace theme
