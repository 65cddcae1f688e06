// The default wallpapers (portrait and landscape): soft glows of colour over a deep blue, with a
// fine grain so that the phone's 16-bit display shows the gradients without bands. What matters
// lies in the middle: a 240 x 320 screen shows the portrait picture cut at its top and bottom.
#include <algorithm>
#include <cstdint>

#include "theme/cells.h"
#include "theme/paint.h"

namespace theme {

namespace {

struct Glow {
  double x, y, r;  // as shares of the picture's width, height and longer side
  Rgb colour;
  double alpha;
};

void PaintGlow(cairo_t* cr, const Cell& c, const Glow& g) {
  const double span = std::max(c.w, c.h);
  const double x = g.x * c.w, y = g.y * c.h, r = g.r * span;
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, g.colour.r, g.colour.g, g.colour.b, g.alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.45, g.colour.r, g.colour.g, g.colour.b, g.alpha * 0.5);
  cairo_pattern_add_color_stop_rgba(p, 1, g.colour.r, g.colour.g, g.colour.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// A wide soft band of light across the picture, like a ribbon of an aurora.
void PaintRibbon(cairo_t* cr, const Cell& c, double y0, double y1, Rgb colour, double alpha) {
  cairo_move_to(cr, -0.1 * c.w, y0 * c.h);
  cairo_curve_to(cr, 0.35 * c.w, (y0 - 0.18) * c.h, 0.62 * c.w, (y1 + 0.16) * c.h, 1.1 * c.w,
                 y1 * c.h);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Wide strokes of falling alpha make the band's soft edge.
  for (int i = 6; i >= 1; --i) {
    cairo_set_line_width(cr, 0.035 * c.h * i);
    SetColour(cr, colour, alpha / 6);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

// Grain of +-3 levels a channel, the same on every build (a fixed sequence).
void AddGrain(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  const int stride = cairo_image_surface_get_stride(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  uint32_t seed = 0x2545F491u;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int d = static_cast<int>(seed >> 29) - 3;  // -3 .. 4
      uint32_t p = row[x], out = p & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int v = std::clamp(static_cast<int>(p >> shift & 0xFF) + d, 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
      }
      row[x] = out;
    }
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace

void DrawWallpaper(cairo_t* cr, const Cell& c) {
  cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, c.w * 0.3, c.h);
  cairo_pattern_add_color_stop_rgb(base, 0, 0.03, 0.04, 0.13);
  cairo_pattern_add_color_stop_rgb(base, 0.5, 0.07, 0.08, 0.27);
  cairo_pattern_add_color_stop_rgb(base, 1, 0.02, 0.17, 0.25);
  cairo_set_source(cr, base);
  cairo_paint(cr);
  cairo_pattern_destroy(base);
  const Glow glows[] = {{0.88, 0.22, 0.60, {0.55, 0.20, 0.68}, 0.55},
                        {0.08, 0.78, 0.55, {0.05, 0.58, 0.70}, 0.45},
                        {0.45, 0.50, 0.35, {0.30, 0.38, 0.98}, 0.30},
                        {0.20, 0.15, 0.30, {0.16, 0.22, 0.70}, 0.30}};
  for (const Glow& g : glows) PaintGlow(cr, c, g);
  PaintRibbon(cr, c, 0.62, 0.42, {0.45, 0.85, 0.95}, 0.22);
  PaintRibbon(cr, c, 0.70, 0.52, {0.75, 0.45, 0.95}, 0.16);
  // A gentle darkening at the top and bottom, where the clock and the slider stand.
  cairo_rectangle(cr, 0, 0, c.w, c.h);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, c.h);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.30);
  cairo_pattern_add_color_stop_rgba(shade, 0.3, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 0.8, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.35);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  AddGrain(cr);
}

}  // namespace theme
