// Pictures of the lock screen's status bar and its large battery: the status strip, the
// data-connection icons, the forwarding, music and flight-mode marks, and the charging screen's
// battery in five pieces.
#include "theme/cells.h"
#include "theme/icons.h"
#include "theme/paint.h"

namespace theme {

namespace {

// Status-strip glyphs are 16 units high; a glyph is centred in its column of the strip.
constexpr double kStripHeight = 16;
constexpr double kMid = kStripHeight / 2;

// The charging screen's battery: a rim of 4 units; the fill lies 10 units inside the top and
// bottom.
constexpr double kBatteryRim = 4;
constexpr double kBatteryInset = 10;
constexpr double kBatteryRadius = kRadius * 2;

void RimFill(cairo_t* cr) {
  SetColour(cr, kWhite, 0.92);
  cairo_fill(cr);
}

// A headset with a small Bluetooth rune beside it, for the two Bluetooth headset icons; the
// hands-free one (icon 9) carries a microphone boom.
void BluetoothHeadset(cairo_t* cr, double x, bool handsFree) {
  HeadsetIcon(cr, x + 7, kMid + 1, 11);
  BluetoothIcon(cr, x + 14, kMid - 3.5, 6);
  if (!handsFree) return;
  cairo_move_to(cr, x + 3.2, kMid + 4.5);
  cairo_curve_to(cr, x + 3.2, kMid + 7.5, x + 6, kMid + 7.5, x + 8, kMid + 7.5);
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

}  // namespace

void DrawStatusStrip(cairo_t* cr, const Cell&) {
  SetColour(cr, kWhite);
  // 0: battery frame; the gauge fills x 3..17, y 5..11.
  RoundRect(cr, 2.5, 4.5, 15, 7, 1.5);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, 18, 6.5, 2, 3, 0.8);
  cairo_fill(cr);
  SpeakerIcon(cr, 23 + 9, kMid, 12, true);   // 1: silent
  SpeakerIcon(cr, 45 + 9, kMid, 12, false);  // 2: normal
  VibrateIcon(cr, 66 + 9, kMid, 12);         // 3: vibrate
  BluetoothIcon(cr, 89 + 6.5, kMid, 12);     // 4: Bluetooth on
  WifiIcon(cr, 110 + 10.5, kMid, 13);        // 5: Wi-Fi
  // The small top-centre mark (x 132, 8 wide) and the reminder bell (x 140, 11 wide).
  RoundRect(cr, 133, 2, 6, 2.5, 1.25);
  cairo_fill(cr);
  BellIcon(cr, 140 + 5.5, kMid, 10);
  HeadsetIcon(cr, 152 + 8.5, kMid, 12);   // 6: wired headset
  DataArrowsIcon(cr, 170 + 9, kMid, 11);  // 7: data connections
  BluetoothHeadset(cr, 188, false);       // 8: Bluetooth headset
  BluetoothHeadset(cr, 206, true);        // 9: Bluetooth hands-free
}

void DrawConnectionIcon(cairo_t* cr, const Cell& c) {
  // Frame t - 1 for the data-connection type t: GPRS, 1xRTT, EV-DO, EDGE, UMTS, EV-DV, HSDPA.
  static const char* const kLabels[] = {"G", "1X", "EV", "E", "3G", "DV", "H"};
  SetColour(cr, kWhite);
  CentredText(cr, kLabels[c.frame], 9, true, c.w / 2, c.h / 2);
}

void DrawForwarding(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  DivertIcon(cr, c.w / 2, c.h / 2, 12);
}

void DrawMusicRunning(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  NoteIcon(cr, c.w / 2, c.h / 2, 12);
}

void DrawFlight(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite);
  AirplaneIcon(cr, c.w / 2, c.h / 2, 13);
}

void DrawBatteryLeft(cairo_t* cr, const Cell& c) {
  // The left end: a rounded rim that the middle piece continues.
  const double r = kBatteryRadius;
  SoftShadow(
      cr, [&](cairo_t* m) { RoundRect(m, 0, 0, c.w + r, c.h, r); }, 2.0, 1.0, 0.4);
  RoundRect(cr, kBatteryRim, kBatteryRim, c.w + r, c.h - 2 * kBatteryRim, r - kBatteryRim);
  SetColour(cr, kInk, 0.45);
  cairo_fill(cr);
  RoundRect(cr, 0, 0, c.w + r, c.h, r);
  RoundRect(cr, kBatteryRim, kBatteryRim, c.w + r, c.h - 2 * kBatteryRim, r - kBatteryRim);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  RimFill(cr);
}

void DrawBatteryMiddle(cairo_t* cr, const Cell& c) {
  cairo_rectangle(cr, 0, 0, c.w, kBatteryRim);
  cairo_rectangle(cr, 0, c.h - kBatteryRim, c.w, kBatteryRim);
  RimFill(cr);
  cairo_rectangle(cr, 0, kBatteryRim, c.w, c.h - 2 * kBatteryRim);
  SetColour(cr, kInk, 0.45);
  cairo_fill(cr);
}

void DrawBatteryRight(cairo_t* cr, const Cell& c) {
  const double r = kBatteryRadius, body = c.w - 8;
  RoundRect(cr, -r, kBatteryRim, body + r - kBatteryRim, c.h - 2 * kBatteryRim, r - kBatteryRim);
  SetColour(cr, kInk, 0.45);
  cairo_fill(cr);
  RoundRect(cr, -r, 0, body + r, c.h, r);
  RoundRect(cr, -r, kBatteryRim, body + r - kBatteryRim, c.h - 2 * kBatteryRim, r - kBatteryRim);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  RimFill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  RoundRect(cr, body + 1, c.h * 0.32, 7, c.h * 0.36, 3);
  RimFill(cr);
}

void DrawBatteryFill(cairo_t* cr, const Cell& c) {
  // Cell 0 the normal fill, cell 1 the low one; both lie inside the middle piece's rim, with a
  // light band along the top like glass.
  const Rgb colour = c.frame == 0 ? kGreen : kRed;
  const double top = kBatteryInset, height = c.h - 2 * kBatteryInset;
  cairo_rectangle(cr, 0, top, c.w, height);
  VerticalGradient(cr, top, top + height, {colour.r + 0.12, colour.g + 0.12, colour.b + 0.12}, 1.0,
                   colour, 1.0);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, top + 2, c.w, height * 0.28);
  VerticalGradient(cr, top + 2, top + 2 + height * 0.28, kWhite, 0.35, kWhite, 0.0);
  cairo_fill(cr);
}

void DrawBatteryCharging(cairo_t* cr, const Cell& c) {
  SoftShadow(
      cr, [&](cairo_t* m) { BoltIcon(m, c.w / 2, c.h / 2, c.w); }, 2.0, 1.0, 0.6);
  SetColour(cr, {1.0, 0.85, 0.25});
  BoltIcon(cr, c.w / 2, c.h / 2, c.w);
}

}  // namespace theme
