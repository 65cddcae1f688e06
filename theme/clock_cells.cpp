// Pictures of the clock-digit folders: one character a picture, all on one baseline, white with
// a soft shadow (the clock stands on the curtain or straight on the wallpaper).
#include <cstring>

#include "theme/cells.h"
#include "theme/paint.h"

namespace theme {

namespace {

constexpr double kDigitSize = 62;   // font size of digits and the colon
constexpr double kLetterSize = 28;  // AM/PM letters after the time

void ClockChar(cairo_t* cr, const Cell& c, bool bold) {
  const char* text = c.label;
  bool letter = text[0] >= 'A' && text[0] <= 'Z';
  auto font = [&](cairo_t* t, double size) {
    cairo_select_font_face(t, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(t, size);
  };
  // The baseline comes from the digit zero, so every picture of the folder lines up.
  font(cr, kDigitSize);
  cairo_text_extents_t zero;
  cairo_text_extents(cr, "0", &zero);
  double baseline = c.h / 2 + zero.height / 2;
  double size = letter ? kLetterSize : kDigitSize;
  font(cr, size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, text, &ink);
  // Digits are centred by their advance so that narrow ones do not jump; marks by their ink.
  double x = std::strchr("0123456789", text[0]) ? (c.w - ink.x_advance) / 2
                                                : c.w / 2 - ink.x_bearing - ink.width / 2;
  auto path = [&](cairo_t* t) {
    font(t, size);
    cairo_move_to(t, x, baseline);
    cairo_text_path(t, text);
  };
  SoftShadow(cr, path, 3.0, 1.5, 0.55);
  path(cr);
  SetColour(cr, kWhite);
  cairo_fill(cr);
}

}  // namespace

void DrawClockLight(cairo_t* cr, const Cell& c) { ClockChar(cr, c, false); }
void DrawClockBold(cairo_t* cr, const Cell& c) { ClockChar(cr, c, true); }

// The blank digit and the "other character" picture: transparent, only their width counts.
void DrawBlank(cairo_t*, const Cell&) {}

}  // namespace theme
