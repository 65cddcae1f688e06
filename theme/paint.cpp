/*
 * Shared drawing helpers for the theme's pictures: colours, rounded boxes, gradients, blurred
 * shadows, button faces and centred text. RoundRect only adds to the path and VerticalGradient
 * only sets the source, so callers combine them with their own fill or stroke. ButtonFace shows
 * the usual order: shadow first, then face, sheen and rim over one preserved path. SoftShadow
 * works on whole pixels of the target, so it needs an image surface.
 */
#include "theme/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace theme {

void SetColour(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side, so the arcs never cross: a 30 by 10 box with r = 8
  // gets r = 5 and becomes a pill.
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c,
                   double alpha) {
  RoundRect(cr, x, y, w, h, r);
  SetColour(cr, c, alpha);
  cairo_fill(cr);
}

void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, double topAlpha, Rgb bottom,
                      double bottomAlpha) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, topAlpha);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottomAlpha);
  cairo_set_source(cr, p);
  // cr holds its own reference from cairo_set_source, so only the local one is dropped.
  cairo_pattern_destroy(p);
}

namespace {

// One pass of a box blur of radius r along rows (step 1) or columns (step = stride).
void BoxBlurPass(std::vector<uint8_t>& px, int count, int length, int lineStep, int step, int r) {
  // The result overwrites the pixels in place, so the running sum needs this copy of the original
  // values.
  std::vector<int> line(length);
  for (int n = 0; n < count; ++n) {
    uint8_t* base = px.data() + static_cast<size_t>(n) * lineStep;
    for (int i = 0; i < length; ++i) line[i] = base[static_cast<size_t>(i) * step];
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
    for (int i = 0; i < length; ++i) {
      base[static_cast<size_t>(i) * step] = static_cast<uint8_t>(sum / (2 * r + 1));
      int out = i - r, in = i + r + 1;
      if (out >= 0) sum -= line[out];
      if (in < length) sum += line[in];
    }
  }
}

}  // namespace

// shape must only build a path; the fill happens here, on a separate mask, leaving cr's own path
// alone.
void SoftShadow(cairo_t* cr, const std::function<void(cairo_t*)>& shape, double blur, double dy,
                double alpha) {
  cairo_surface_t* target = cairo_get_target(cr);
  int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* m = cairo_create(mask);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // Gives shape the same coordinates as cr; dy is then an offset in those units.
  cairo_set_matrix(m, &matrix);
  cairo_translate(m, 0, dy);
  shape(m);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_fill(m);
  cairo_destroy(m);

  // Cairo needs the flush before its pixels are touched directly and the dirty mark after they
  // change.
  cairo_surface_flush(mask);
  int stride = cairo_image_surface_get_stride(mask);
  uint8_t* data = cairo_image_surface_get_data(mask);
  std::vector<uint8_t> px(data, data + static_cast<size_t>(stride) * h);
  // Three box passes come close to a Gaussian, each with a third of the blur in pixels. At scale
  // 2, blur 2.5 gives 5 / 3, rounded to 2; the minimum of 1 keeps some blur.
  int r = std::max(1, static_cast<int>(std::lround(blur * matrix.xx / 3)));
  for (int pass = 0; pass < 3; ++pass) {
    BoxBlurPass(px, h, w, stride, 1, r);
    BoxBlurPass(px, w, h, 1, stride, r);
  }
  std::copy(px.begin(), px.end(), data);
  cairo_surface_mark_dirty(mask);

  cairo_save(cr);
  // The mask is already in device pixels, so the scale must not apply twice.
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, kInk.r, kInk.g, kInk.b, alpha);
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

// A pressed button loses its shadow, darkens to 72 percent and nearly loses its sheen, so it looks
// sunk.
void ButtonFace(cairo_t* cr, double x, double y, double w, double h, Rgb c, double alpha,
                bool pressed) {
  if (!pressed)
    SoftShadow(
        cr, [&](cairo_t* m) { RoundRect(m, x, y, w, h, kRadius); }, 2.5, 1.0, 0.45);
  double shade = pressed ? 0.72 : 1.0;
  Rgb face{c.r * shade, c.g * shade, c.b * shade};
  RoundRect(cr, x, y, w, h, kRadius);
  SetColour(cr, face, alpha);
  cairo_fill_preserve(cr);
  // Light from above: a soft sheen over the upper half.
  VerticalGradient(cr, y, y + h, kWhite, pressed ? 0.02 : 0.22, kWhite, 0.0);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.8);
  SetColour(cr, kWhite, pressed ? 0.12 : 0.25);
  cairo_stroke(cr);
}

void CentredText(cairo_t* cr, const char* utf8, double size, bool bold, double cx, double cy) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ink, cap;
  cairo_text_extents(cr, utf8, &ink);
  cairo_text_extents(cr, "H", &cap);
  // Centres the visible ink, not the advance: with x_bearing 1, width 10 and cx 50 the origin is
  // 44 and the ink spans 45 to 55. The height comes from H, so labels with and without descenders
  // share a baseline.
  cairo_move_to(cr, cx - ink.x_bearing - ink.width / 2, cy + cap.height / 2);
  cairo_show_text(cr, utf8);
}

}  // namespace theme
