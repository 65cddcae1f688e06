// Drawing helpers of the theme generator. Every length is in base units (the 240-wide layout);
// the generator scales the context by 1 << shift, so a picture drawn once serves both resolutions.
#pragma once

#include <cairo.h>

#include <functional>
#include <numbers>

namespace theme {

struct Rgb {
  double r, g, b;
};

// One palette for the whole theme.
inline constexpr Rgb kWhite{1.0, 1.0, 1.0};
inline constexpr Rgb kInk{0.04, 0.05, 0.09};     // the dark of bars, boxes and shadows
inline constexpr Rgb kPanel{0.09, 0.11, 0.17};   // raised dark surfaces (keys, buttons)
inline constexpr Rgb kAccent{0.32, 0.44, 0.96};  // (82, 112, 246), the settings program's accent
inline constexpr Rgb kGreen{0.20, 0.74, 0.40};
inline constexpr Rgb kRed{0.90, 0.24, 0.22};
inline constexpr Rgb kLight{0.94, 0.94, 0.95};      // light buttons with dark labels
inline constexpr Rgb kGlyphDark{0.22, 0.24, 0.28};  // icons on the light status bands
inline constexpr Rgb kBadge{0.91, 0.20, 0.20};

inline constexpr double kPi = std::numbers::pi;

// One corner radius for every box, button and key.
inline constexpr double kRadius = 6.0;

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c,
                   double alpha);
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, double topAlpha, Rgb bottom,
                      double bottomAlpha);

// A soft shadow of the path that `shape` builds, blurred by `blur` base units and moved down by dy.
void SoftShadow(cairo_t* cr, const std::function<void(cairo_t*)>& shape, double blur, double dy,
                double alpha);

// A raised rounded button face: soft shadow, fill with a gentle top light, a thin rim.
void ButtonFace(cairo_t* cr, double x, double y, double w, double h, Rgb c, double alpha,
                bool pressed);

// Text in DejaVu Sans, centred on (cx, cy) by its ink box horizontally and by the
// capital height vertically, so that lines of different letters share a baseline.
void CentredText(cairo_t* cr, const char* utf8, double size, bool bold, double cx, double cy);

}  // namespace theme
