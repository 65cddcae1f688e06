// The analogue clock folder "clockA\": the face (cc.png), the AM and PM marks (ca.png, cp.png)
// and 15 pictures of each hand for the first quarter of the dial (cs0..cs14, cm0..cm14,
// ch0..ch14: the hand at 0, 6, ..., 84 degrees from twelve); the lock screen turns them by
// quarter turns for the rest of the dial. Every picture is the face's size, the hands' pivot in
// its middle, so that a turned picture stays centred.
#include "theme/analogue_clock.h"

#include <cmath>
#include <string>
#include <vector>

#include "theme/cells.h"
#include "theme/paint.h"

namespace theme {

namespace {

constexpr int kFace = 120;  // base units, square
constexpr double kCentre = kFace / 2.0;

enum class Hand { Second, Minute, Hour };

void Tick(cairo_t* cr, int i) {
  const double angle = i * kPi / 30;
  const bool hour = i % 5 == 0;
  const double outer = kCentre - 5, inner = outer - (hour ? 8 : 3.5);
  cairo_move_to(cr, kCentre + std::sin(angle) * inner, kCentre - std::cos(angle) * inner);
  cairo_line_to(cr, kCentre + std::sin(angle) * outer, kCentre - std::cos(angle) * outer);
  cairo_set_line_width(cr, hour ? 2.4 : 1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kWhite, hour ? 0.95 : 0.55);
  cairo_stroke(cr);
}

void DrawFace(cairo_t* cr, const Cell&) {
  const double r = kCentre - 2;
  SoftShadow(
      cr, [&](cairo_t* m) { cairo_arc(m, kCentre, kCentre, r, 0, 2 * kPi); }, 3.0, 1.5, 0.5);
  cairo_arc(cr, kCentre, kCentre, r, 0, 2 * kPi);
  cairo_pattern_t* glass =
      cairo_pattern_create_radial(kCentre, kCentre * 0.7, 0, kCentre, kCentre, r);
  cairo_pattern_add_color_stop_rgba(glass, 0, kPanel.r, kPanel.g, kPanel.b, 0.55);
  cairo_pattern_add_color_stop_rgba(glass, 1, kInk.r, kInk.g, kInk.b, 0.70);
  cairo_set_source(cr, glass);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(glass);
  cairo_set_line_width(cr, 1.2);
  SetColour(cr, kWhite, 0.35);
  cairo_stroke(cr);
  for (int i = 0; i < 60; ++i) Tick(cr, i);
}

void DrawMark(cairo_t* cr, const Cell& c) {
  SetColour(cr, kWhite, 0.7);
  CentredText(cr, c.label, 9, true, kCentre, kCentre + 24);
}

// One hand at `step` x 6 degrees, with a short tail past the pivot.
void DrawHand(cairo_t* cr, Hand hand, int step) {
  const double angle = step * kPi / 30;
  const double length = hand == Hand::Hour ? 30 : hand == Hand::Minute ? 44 : 48;
  const double width = hand == Hand::Hour ? 4.2 : hand == Hand::Minute ? 3.0 : 1.2;
  const double tail = hand == Hand::Second ? 12 : 6;
  cairo_save(cr);
  cairo_translate(cr, kCentre, kCentre);
  cairo_rotate(cr, angle);
  auto shape = [&](cairo_t* t) {
    cairo_move_to(t, 0, tail);
    cairo_line_to(t, 0, -length);
  };
  const Rgb colour = hand == Hand::Second ? kAccent : kWhite;
  shape(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width + 1.6);
  SetColour(cr, kInk, 0.35);
  cairo_stroke(cr);
  shape(cr);
  cairo_set_line_width(cr, width);
  SetColour(cr, colour);
  cairo_stroke(cr);
  cairo_arc(cr, 0, 0, hand == Hand::Second ? 2.6 : 3.4, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The hand's step (0..14) is the picture's label.
void DrawSecondHand(cairo_t* cr, const Cell& c) { DrawHand(cr, Hand::Second, std::stoi(c.label)); }
void DrawMinuteHand(cairo_t* cr, const Cell& c) { DrawHand(cr, Hand::Minute, std::stoi(c.label)); }
void DrawHourHand(cairo_t* cr, const Cell& c) { DrawHand(cr, Hand::Hour, std::stoi(c.label)); }

}  // namespace

std::span<const Picture> AnalogueClockPictures() {
  struct HandKind {
    const char* prefix;
    DrawCell draw;
  };
  static constexpr HandKind kHands[] = {
      {"cs", DrawSecondHand}, {"cm", DrawMinuteHand}, {"ch", DrawHourHand}};
  // The paths and labels the table points into.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const HandKind& hand : kHands)
      for (int step = 0; step < 15; ++step)
        list.push_back(std::string("gfx/clockA/") + hand.prefix + std::to_string(step) + ".png");
    return list;
  }();
  static const std::vector<std::string> steps = [] {
    std::vector<std::string> list;
    for (int step = 0; step < 15; ++step) list.push_back(std::to_string(step));
    return list;
  }();
  static const std::vector<Picture> pictures = [] {
    std::vector<Picture> list = {
        {"gfx/clockA/cc.png", kFace, kFace, 1, DrawFace},
        {"gfx/clockA/ca.png", kFace, kFace, 1, DrawMark, FileKind::Png, "AM"},
        {"gfx/clockA/cp.png", kFace, kFace, 1, DrawMark, FileKind::Png, "PM"}};
    for (size_t i = 0; i < names.size(); ++i)
      list.push_back({names[i].c_str(), kFace, kFace, 1, kHands[i / 15].draw, FileKind::Png,
                      steps[i % 15].c_str()});
    return list;
  }();
  return pictures;
}

}  // namespace theme
