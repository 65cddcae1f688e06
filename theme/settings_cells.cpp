// Pictures of the settings program and the browser. Their status bands are light, so the
// status glyphs are dark; everything else is white on dark translucent surfaces as on the lock
// screen.
#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

namespace {

constexpr double kStripHeight = 16;

// A rounded pill as wide as the cell; the arrow controls and the switch are made of it.
void Pill(cairo_t* cr, double x, double w, double h, Rgb c, double alpha, double rimAlpha) {
  RoundRect(cr, x + 1, 1, w - 2, h - 2, (h - 2) / 2);
  SetColour(cr, c, alpha);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  SetColour(cr, kWhite, rimAlpha);
  cairo_stroke(cr);
}

// The arrow control, lit or not, drawn from x over a width w (cut to the cell by the clip).
void ArrowControl(cairo_t* cr, double x, double w, double h, int look) {
  // look 0 unlit, 1 lit, 2 pressed
  Rgb face = look == 0 ? kInk : kAccent;
  double alpha = look == 0 ? 0.45 : (look == 1 ? 0.70 : 1.0);
  Pill(cr, x, w, h, face, alpha, look == 0 ? 0.25 : 0.45);
  SetColour(cr, kWhite, look == 0 ? 0.45 : 1.0);
  ChevronIcon(cr, x + 12, h / 2, h * 0.5, -1);
  ChevronIcon(cr, x + w - 12, h / 2, h * 0.5, 1);
}

constexpr double kArrowControlWidth = 96;

// A grouped-box piece: rounded top corners, rounded bottom corners, or neither.
void BoxPiece(cairo_t* cr, const Cell& c, bool roundTop, bool roundBottom) {
  double r = kRadius, w = c.w, h = c.h;
  double top = roundTop ? r : 0, bottom = roundBottom ? r : 0;
  cairo_new_path(cr);
  cairo_move_to(cr, top, 0);
  cairo_line_to(cr, w - top, 0);
  if (roundTop) cairo_arc(cr, w - r, r, r, -kPi / 2, 0);
  cairo_line_to(cr, w, h - bottom);
  if (roundBottom) cairo_arc(cr, w - r, h - r, r, 0, kPi / 2);
  cairo_line_to(cr, bottom, h);
  if (roundBottom) cairo_arc(cr, r, h - r, r, kPi / 2, kPi);
  cairo_line_to(cr, 0, top);
  if (roundTop) cairo_arc(cr, r, r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
  SetColour(cr, kInk, 0.50);
  cairo_fill(cr);
  if (roundBottom) return;
  // The separator under the row; the next piece starts on this last pixel row.
  cairo_rectangle(cr, 8, h - 1, w - 16, 1);
  SetColour(cr, kWhite, 0.14);
  cairo_fill(cr);
}

void BarGlyph(cairo_t* cr, const Cell& c, void (*glyph)(cairo_t*, double, double, double)) {
  SetColour(cr, kWhite);
  glyph(cr, c.w / 2, c.h / 2, c.h * 0.62);
}

}  // namespace

void DrawSettingsStatusStrip(cairo_t* cr, const Cell&) {
  SetColour(cr, kGlyphDark);
  double mid = kStripHeight / 2;
  // 0: battery outline; the gauge fills x 2..18, y 4..12.
  RoundRect(cr, 1.5, 3.5, 17, 9, 1.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, 19, 6, 2, 4, 0.8);
  cairo_fill(cr);
  SpeakerIcon(cr, 23 + 9, mid, 12, true);
  SpeakerIcon(cr, 45 + 9, mid, 12, false);
  VibrateIcon(cr, 66 + 9, mid, 12);
  BluetoothIcon(cr, 89 + 6.5, mid, 12);
  WifiIcon(cr, 110 + 10.5, mid, 13);
  HeadsetIcon(cr, 152 + 8.5, mid, 12);
  DataArrowsIcon(cr, 170 + 9, mid, 11);
  HeadsetIcon(cr, 188 + 8.5, mid + 1, 9);
  BluetoothIcon(cr, 188 + 8.5, mid - 4, 6);
  HeadsetIcon(cr, 206 + 8.5, mid + 1, 9);
  BluetoothIcon(cr, 206 + 8.5, mid - 4, 6);
  cairo_rectangle(cr, 206 + 12, 3, 1.5, 4);
  cairo_fill(cr);
  // The battery gauge rows at x 132, 16 wide: normal from y 0, low from y 8.
  cairo_rectangle(cr, 132, 0, 16, 8);
  SetColour(cr, kGlyphDark);
  cairo_fill(cr);
  cairo_rectangle(cr, 132, 8, 16, 8);
  SetColour(cr, kRed);
  cairo_fill(cr);
}

void DrawSettingsConnectionIcon(cairo_t* cr, const Cell& c) {
  static const char* const kLabels[] = {"G", "1X", "EV", "E", "3G", "DV", "H"};
  SetColour(cr, kGlyphDark);
  CentredText(cr, kLabels[c.frame], 9, true, c.w / 2, c.h / 2);
}

void DrawChargeMark(cairo_t* cr, const Cell& c) {
  // Half 0 charging, half 1 charging and full; drawn over the dark gauge.
  BoltIcon(cr, c.w / 2, c.h / 2, c.h);
  SetColour(cr, kGlyphDark);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke_preserve(cr);
  SetColour(cr, c.frame == 0 ? kWhite : kGreen);
  cairo_fill(cr);
}

void DrawSettingsFlight(cairo_t* cr, const Cell& c) {
  SetColour(cr, kGlyphDark);
  AirplaneIcon(cr, c.w / 2, c.h / 2, c.h * 0.85);
}

void DrawSettingsBackground(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, {0.10, 0.13, 0.26}, 1.0, {0.04, 0.05, 0.10}, 1.0);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(c.w * 0.8, 0, 0, c.w * 0.8, 0, c.h * 0.7);
  cairo_pattern_add_color_stop_rgba(p, 0, kAccent.r, kAccent.g, kAccent.b, 0.25);
  cairo_pattern_add_color_stop_rgba(p, 1, kAccent.r, kAccent.g, kAccent.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void DrawRowArrow(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite, 0.7);
  ChevronIcon(cr, c.w / 2, c.h / 2, c.h * 0.7, 1);
}

void DrawButtonBar(cairo_t* cr, const Cell& c) {
  // Stretched across the screen and into the list headers: a vertical gradient with a top light.
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, {0.16, 0.18, 0.26}, 1.0, kInk, 1.0);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, c.w, 1);
  SetColour(cr, kWhite, 0.18);
  cairo_fill(cr);
}

void DrawSwitch(cairo_t* cr, const Cell& c) {
  // Face 0 on (accent, knob right), face 1 off (dark, knob left).
  bool on = c.frame == 0;
  Pill(cr, 0, c.w, c.h, on ? kAccent : kInk, on ? 1.0 : 0.55, on ? 0.35 : 0.30);
  double r = c.h / 2 - 3, cx = on ? c.w - c.h / 2 : c.h / 2;
  SoftShadow(
      cr, [&](cairo_t* m) { cairo_arc(m, cx, c.h / 2, r, 0, 2 * kPi); }, 1.5, 0.6, 0.5);
  cairo_arc(cr, cx, c.h / 2, r, 0, 2 * kPi);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  SetColour(cr, kWhite, on ? 0.95 : 0.55);
  CentredText(cr, on ? "I" : "O", c.h * 0.42, true, on ? c.h * 0.75 : c.w - c.h * 0.75, c.h / 2);
}

void DrawArrowControl(cairo_t* cr, const Cell& c) { ArrowControl(cr, 0, c.w, c.h, c.frame); }

void DrawPressedArrows(cairo_t* cr, const Cell& c) {
  // The pressed ends of the lit control: its left columns, then its right columns.
  double x = c.frame == 0 ? 0 : c.w - kArrowControlWidth;
  ArrowControl(cr, x, kArrowControlWidth, c.h, 2);
}

void DrawBarButton(cairo_t* cr, const Cell& c) {
  // Frame 0 normal, 1 pressed, 2 unavailable.
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, {0.30, 0.33, 0.40}, c.frame == 2 ? 0.40 : 0.95,
             c.frame == 1);
}

void DrawBoxMiddle(cairo_t* cr, const Cell& c) { BoxPiece(cr, c, false, false); }
void DrawBoxFirst(cairo_t* cr, const Cell& c) { BoxPiece(cr, c, true, false); }
void DrawBoxLast(cairo_t* cr, const Cell& c) { BoxPiece(cr, c, false, true); }

void DrawBackButton(cairo_t* cr, const Cell& c) { BarGlyph(cr, c, BackArrowIcon); }
void DrawExitButton(cairo_t* cr, const Cell& c) { BarGlyph(cr, c, PowerIcon); }
void DrawMenuButton(cairo_t* cr, const Cell& c) { BarGlyph(cr, c, MenuIcon); }

void DrawProgressOn(cairo_t* cr, const Cell& c) {
  RoundRect(cr, 0, 0, c.w, c.h, c.h / 2);
  VerticalGradient(cr, 0, c.h, {0.50, 0.62, 1.0}, 1.0, kAccent, 1.0);
  cairo_fill(cr);
}

void DrawProgressOff(cairo_t* cr, const Cell& c) { Pill(cr, 0, c.w, c.h, kInk, 0.55, 0.30); }

void DrawWheelWindow(cairo_t* cr, const Cell& c) {
  // A light drum, shaded towards its top and bottom edges; grey digits turn on it.
  RoundRect(cr, 0.5, 0.5, c.w - 1, c.h - 1, kRadius);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, c.h);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.57, 0.62);
  cairo_pattern_add_color_stop_rgb(p, 0.35, 0.97, 0.97, 0.98);
  cairo_pattern_add_color_stop_rgb(p, 0.65, 0.97, 0.97, 0.98);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.57, 0.62);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kInk, 0.6);
  cairo_stroke(cr);
  cairo_rectangle(cr, c.w / 2 - 0.5, 4, 1, c.h - 8);
  SetColour(cr, kInk, 0.18);
  cairo_fill(cr);
}

void DrawWheelCover(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 1, c.w, c.h - 2);
  SetColour(cr, kAccent, 0.22);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, c.w, 1.2);
  cairo_rectangle(cr, 0, c.h - 1.2, c.w, 1.2);
  SetColour(cr, kAccent, 0.85);
  cairo_fill(cr);
}

void DrawMenuItem(cairo_t* cr, const Cell& c) {
  // Frame 0 normal, frame 1 pressed; the labels on them are dark.
  ButtonFace(cr, 2, 1.5, c.w - 4, c.h - 4.5, c.frame == 0 ? kLight : Rgb{0.70, 0.76, 0.98}, 1.0,
             false);
}

void DrawFolder(cairo_t* cr, const Cell& c) {
  SetColour(cr, {0.97, 0.78, 0.32});
  FolderIcon(cr, c.w / 2, c.h / 2, c.w * 0.9);
}

void DrawZoomButtons(cairo_t* cr, const Cell& c) {
  // Frame 0 the right button (zoom in), frame 1 the left button (zoom out).
  SetColour(cr, kWhite);
  MagnifierIcon(cr, c.w / 2, c.h / 2, c.h * 0.7, c.frame == 0);
}

void DrawPictureArrows(cairo_t* cr, const Cell& c) {
  // Frame 0 previous, frame 1 next.
  SetColour(cr, kWhite);
  ChevronIcon(cr, c.w / 2, c.h / 2, c.h * 0.6, c.frame == 0 ? -1 : 1);
}

void DrawDoneButton(cairo_t* cr, const Cell& c) {
  // Widened by repeating its middle column, so its look changes only from top to bottom.
  ButtonFace(cr, 1, 1, c.w - 2, c.h - 3, kAccent, 1.0, false);
}

void DrawAddMark(cairo_t* cr, const Cell& c) {
  cairo_arc(cr, c.w / 2, c.h / 2, c.w / 2 - 1, 0, 2 * kPi);
  SetColour(cr, kGreen);
  cairo_fill(cr);
  SetColour(cr, kWhite);
  PlusIcon(cr, c.w / 2, c.h / 2, c.w * 0.75);
}

void DrawAddButton(cairo_t* cr, const Cell& c) {
  FillRoundRect(cr, 5, 5, c.w - 10, c.h - 10, kRadius, kWhite, 0.16);
  SetColour(cr, kWhite);
  PlusIcon(cr, c.w / 2, c.h / 2, c.w * 0.55);
}

void DrawDeleteMark(cairo_t* cr, const Cell& c) {
  cairo_arc(cr, c.w / 2, c.h / 2, c.w / 2 - 1, 0, 2 * kPi);
  SetColour(cr, kRed);
  cairo_fill(cr);
  SetColour(cr, kWhite);
  MinusIcon(cr, c.w / 2, c.h / 2, c.w * 0.75);
}

void DrawNoPicture(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  VerticalGradient(cr, 0, c.h, {0.12, 0.13, 0.17}, 1.0, {0.05, 0.05, 0.07}, 1.0);
  cairo_fill(cr);
  SetColour(cr, kWhite, 0.25);
  PictureIcon(cr, c.w / 2, c.h / 2, c.w * 0.35);
}

}  // namespace theme
