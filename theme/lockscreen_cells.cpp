// Pictures of the lock screen's frame: curtains, slider, notification row, prompts.
#include <algorithm>
#include <cmath>

#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

namespace {

// A knob: a raised rounded face with a soft shadow, inset so the shadow fits the cell.
void KnobFace(cairo_t* cr, const Cell& c, Rgb face) {
  ButtonFace(cr, 2, 2, c.w - 4, c.h - 5, face, 1.0, false);
}

}  // namespace

void DrawCurtain(cairo_t* cr, const Cell& c) {
  // Scaled to any height and cut to single columns for the bottom curtain and the pad panels,
  // so it is a plain vertical gradient, darker at the top where the status bar sits.
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, kInk, 0.82, kInk, 0.64);
  cairo_fill(cr);
}

void DrawFullCurtain(cairo_t* cr, const Cell& c) {
  // Stretched by repeating its middle row, so the gradient lives in the top half only.
  double r = kRadius * 2;
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, c.w, 0);
  cairo_arc(cr, c.w - r, c.h - r, r, 0, kPi / 2);
  cairo_arc(cr, r, c.h - r, r, kPi / 2, kPi);
  cairo_close_path(cr);
  VerticalGradient(cr, 0, c.h / 2, kInk, 0.86, kInk, 0.68);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  SetColour(cr, kWhite, 0.14);
  cairo_stroke(cr);
}

void DrawTrack(cairo_t* cr, const Cell& c) {
  // Drawn at 14/32, so it is dense; the labels sit on it.
  RoundRect(cr, 0.5, 0.5, c.w - 1, c.h - 1, kRadius);
  VerticalGradient(cr, 0, c.h, kInk, 0.95, kPanel, 0.90);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kWhite, 0.55);
  cairo_stroke(cr);
}

void DrawKnob(cairo_t* cr, const Cell& c) {
  // Image 0 the knob of the lock slider; image 1 the neutral knob of the in-call lock.
  KnobFace(cr, c, kLight);
  SetColour(cr, c.frame == 0 ? kAccent : kGlyphDark);
  double cy = (c.h - 3) / 2;
  ChevronIcon(cr, c.w / 2 - 4, cy, 14, 1);
  ChevronIcon(cr, c.w / 2 + 4, cy, 14, 1);
}

void DrawTwoWayKnob(cairo_t* cr, const Cell& c) {
  KnobFace(cr, c, kLight);
  SetColour(cr, c.frame == 0 ? kAccent : kGlyphDark);
  double cy = (c.h - 3) / 2;
  ChevronIcon(cr, c.w / 2 - 7, cy, 12, -1);
  ChevronIcon(cr, c.w / 2 + 7, cy, 12, 1);
}

void DrawCallKnob(cairo_t* cr, const Cell& c) {
  // Image 0 (end, cross-faded in right of the middle) red; image 1 (answer) green.
  bool end = c.frame == 0;
  KnobFace(cr, c, end ? kRed : kGreen);
  SetColour(cr, kWhite);
  HandsetIcon(cr, c.w / 2, (c.h - 3) / 2, 20, end ? 0.0 : -0.75);
}

void DrawCallKnobCentred(cairo_t* cr, const Cell& c) {
  // The call knob that rests in the middle of the track: small arrows to both ends.
  DrawCallKnob(cr, c);
  SetColour(cr, kWhite, 0.8);
  double cy = (c.h - 3) / 2;
  ChevronIcon(cr, 7, cy, 7, -1);
  ChevronIcon(cr, c.w - 7, cy, 7, 1);
}

void DrawPowerKnob(cairo_t* cr, const Cell& c) {
  KnobFace(cr, c, kRed);
  SetColour(cr, kWhite);
  PowerIcon(cr, c.w / 2, (c.h - 3) / 2, 20);
}

void DrawNoticeIcon(cairo_t* cr, const Cell& c) {
  // Kinds: missed calls, voicemail, SMS, MMS, e-mail, FlexMail, Windows Live, reminders, tasks.
  double x = 1, y = 1, s = c.w - 2;
  SoftShadow(
      cr, [&](cairo_t* m) { RoundRect(m, x, y, s, s, kRadius); }, 1.5, 0.5, 0.5);
  FillRoundRect(cr, x, y, s, s, kRadius, kInk, 0.55);
  SetColour(cr, kWhite);
  double cx = c.w / 2, cy = c.h / 2, g = s * 0.62;
  switch (c.frame) {
    case 0:
      HandsetIcon(cr, cx - 1, cy + 2, g, -0.75);
      SetColour(cr, kBadge);
      MissedArrowIcon(cr, cx + 5, cy - 5, g * 0.5);
      break;
    case 1:
      VoicemailIcon(cr, cx, cy, g);
      break;
    case 2:
      BubbleIcon(cr, cx, cy, g);
      break;
    case 3:
      PictureIcon(cr, cx, cy, g);
      break;
    case 4:
      EnvelopeIcon(cr, cx, cy, g);
      break;
    case 5:
      EnvelopeIcon(cr, cx - 1, cy + 1, g * 0.9);
      BoltIcon(cr, cx + 6, cy - 6, g * 0.5);
      break;
    case 6:
      ChatIcon(cr, cx, cy, g);
      break;
    case 7:
      BellIcon(cr, cx, cy, g);
      break;
    default:
      CheckboxIcon(cr, cx, cy, g);
      break;
  }
}

void DrawBadge(cairo_t* cr, const Cell& c) {
  // Half 0 a circle for counts below 10, half 1 a pill for 10 and more.
  double d = c.h - 1;
  double w = c.frame == 0 ? d : c.w - 1;
  RoundRect(cr, (c.w - w) / 2, 0.5, w, d, d / 2);
  SetColour(cr, kBadge);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kWhite, 0.9);
  cairo_stroke(cr);
}

void DrawMoreMarker(cairo_t* cr, const Cell& c) {
  cairo_move_to(cr, 1, 1);
  cairo_line_to(cr, c.w - 1, 1);
  cairo_line_to(cr, c.w / 2, c.h - 1);
  cairo_close_path(cr);
  SetColour(cr, kWhite, 0.85);
  cairo_fill(cr);
}

void DrawPressedGlow(cairo_t* cr, const Cell& c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(c.w / 2, c.h / 2, 0, c.w / 2, c.h / 2, c.w / 2);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.60);
  cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 0.25);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void DrawPromptBox(cairo_t* cr, const Cell& c) {
  // Grown by repeating its middle row: the corners live in the top and bottom halves.
  double x = 2, y = 1, w = c.w - 4, h = c.h - 4;
  SoftShadow(
      cr, [&](cairo_t* m) { RoundRect(m, x, y, w, h, kRadius); }, 2.0, 1.0, 0.55);
  RoundRect(cr, x, y, w, h, kRadius);
  SetColour(cr, kInk, 0.80);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  SetColour(cr, kWhite, 0.22);
  cairo_stroke(cr);
}

void DrawPromptButton(cairo_t* cr, const Cell& c) {
  // Two buttons side by side: send (accent) and the other answer.
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, c.frame == 0 ? kAccent : kPanel, 0.95, false);
}

void DrawRepeatMark(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  RepeatIcon(cr, c.w / 2, c.h / 2, c.w);
}

}  // namespace theme
