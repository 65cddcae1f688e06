// The weather icons of gfx\weather: "<code>.png" for the 48 condition codes of the common weather
// feeds, "weather.png" with the first 31 of them side by side, and "HH_WEATHER_<nn>.png" for the
// 44 icon numbers that HTC's weather programs (and Elecont's) use. Each icon is a scene of a few
// parts: the sun or the moon, a cloud, what falls from it, mist or wind.
#include <cmath>
#include <deque>
#include <string>

#include "theme/icons.h"
#include "theme/paint.h"
#include "theme/weather_cells.h"

namespace theme {
namespace {

// Builds each weather icon from a small table entry instead of stored art. AddWeatherPictures
// registers the file names, sizes and draw functions; when a picture is drawn, its draw function
// turns the cell's label or frame number into an index into one of two scene tables.
// DrawSceneInCell then fits a square into the cell, and DrawScene paints the parts from back to
// front. All measures are shares of the square's side, so the same code serves every icon size.
// The tables are indexed by position, so an entry added or moved in the middle shifts the icons
// after it.
enum class Sky { None, Sun, Moon };
// Some draws one cloud; Overcast adds a second, grey one behind it.
enum class Clouds { None, Some, Overcast };
// Sleet is drops with one flake among them. Thunder is the bolt alone, ThunderRain the bolt with
// drops beside it.
enum class Falls { None, Rain, Snow, Sleet, Hail, Thunder, ThunderRain };

// The parts are independent of each other, and a default Scene draws nothing.
struct Scene {
  Sky sky = Sky::None;
  Clouds clouds = Clouds::None;
  Falls falls = Falls::None;
  bool mist = false, wind = false;
};

constexpr Rgb kSunYellow{1.00, 0.78, 0.16};
constexpr Rgb kSunRay{1.00, 0.64, 0.10};
constexpr Rgb kMoonPale{0.93, 0.92, 0.80};
constexpr Rgb kCloudWhite{0.93, 0.95, 0.98};
constexpr Rgb kCloudGrey{0.66, 0.70, 0.77};
constexpr Rgb kRainBlue{0.36, 0.64, 1.00};
constexpr Rgb kMistGrey{0.80, 0.82, 0.86};

// Table entries may leave off trailing arguments, but to set wind an entry must also spell out
// mist before it.
constexpr Scene S(Sky sky, Clouds clouds = Clouds::None, Falls falls = Falls::None,
                  bool mist = false, bool wind = false) {
  return Scene{sky, clouds, falls, mist, wind};
}
// These short names carry their enum's type, so kNone fits only the sky; an absent cloud or fall
// has to be written Clouds::None or Falls::None.
constexpr Sky kNone = Sky::None, kSun = Sky::Sun, kMoon = Sky::Moon;
constexpr Clouds kSome = Clouds::Some, kOver = Clouds::Overcast;

// The 48 codes of the common feeds (0 tornado .. 47 isolated thundershowers).
constexpr Scene kFeedScenes[48] = {
    S(kNone, kOver, Falls::None, false, true),
    S(kNone, kOver, Falls::Rain, false, true),
    S(kNone, kOver, Falls::Rain, false, true),
    S(kNone, kOver, Falls::ThunderRain),
    S(kNone, kOver, Falls::ThunderRain),
    S(kNone, kOver, Falls::Sleet),
    S(kNone, kOver, Falls::Sleet),
    S(kNone, kOver, Falls::Sleet),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kSome, Falls::Rain),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kSome, Falls::Snow),
    S(kNone, kSome, Falls::Snow),
    S(kNone, kOver, Falls::Snow, false, true),
    S(kNone, kOver, Falls::Snow),
    S(kNone, kOver, Falls::Hail),
    S(kNone, kOver, Falls::Sleet),
    S(kNone, Clouds::None, Falls::None, true),
    S(kNone, Clouds::None, Falls::None, true),
    S(kSun, Clouds::None, Falls::None, true),
    S(kNone, Clouds::None, Falls::None, true),
    S(kNone, Clouds::None, Falls::None, false, true),
    S(kNone, Clouds::None, Falls::None, false, true),
    S(kNone, Clouds::None, Falls::Snow),
    S(kNone, kOver),
    S(kMoon, kOver),
    S(kSun, kOver),
    S(kMoon, kSome),
    S(kSun, kSome),
    S(kMoon),
    S(kSun),
    S(kMoon),
    S(kSun),
    S(kNone, kOver, Falls::Hail),
    S(kSun),
    S(kSun, kSome, Falls::Thunder),
    S(kSun, kSome, Falls::Thunder),
    S(kSun, kSome, Falls::Thunder),
    S(kSun, kSome, Falls::Rain),
    S(kNone, kOver, Falls::Snow),
    S(kSun, kSome, Falls::Snow),
    S(kNone, kOver, Falls::Snow),
    S(kSun, kSome),
    S(kNone, kOver, Falls::ThunderRain),
    S(kNone, kOver, Falls::Snow),
    S(kSun, kSome, Falls::Thunder),
};

// HTC's icon numbers 1..44 (index 0 unused; 9, 10, 27 and 28 are not in use and show clouds).
constexpr Scene kHtcScenes[45] = {
    S(kNone, kOver),
    S(kSun),
    S(kSun, kSome),
    S(kSun, kSome),
    S(kSun, kSome),
    S(kSun, Clouds::None, Falls::None, true),
    S(kSun, kOver),
    S(kNone, kOver),
    S(kNone, kOver),
    S(kNone, kOver),
    S(kNone, kOver),
    S(kNone, Clouds::None, Falls::None, true),
    S(kNone, kOver, Falls::Rain),
    S(kSun, kOver, Falls::Rain),
    S(kSun, kSome, Falls::Rain),
    S(kNone, kOver, Falls::ThunderRain),
    S(kSun, kOver, Falls::Thunder),
    S(kSun, kSome, Falls::Thunder),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kOver, Falls::Snow),
    S(kSun, kOver, Falls::Snow),
    S(kSun, kSome, Falls::Snow),
    S(kNone, kOver, Falls::Snow),
    S(kSun, kOver, Falls::Snow),
    S(kNone, kOver, Falls::Hail),
    S(kNone, kOver, Falls::Sleet),
    S(kNone, kOver, Falls::Rain),
    S(kNone, kOver),
    S(kNone, kOver),
    S(kNone, kOver, Falls::Sleet),
    S(kSun),
    S(kNone, Clouds::None, Falls::Snow),
    S(kNone, Clouds::None, Falls::None, false, true),
    S(kMoon),
    S(kMoon, kSome),
    S(kMoon, kSome),
    S(kMoon, kSome),
    S(kMoon, Clouds::None, Falls::None, true),
    S(kMoon, kOver),
    S(kMoon, kSome, Falls::Rain),
    S(kMoon, kOver, Falls::Rain),
    S(kMoon, kSome, Falls::Thunder),
    S(kMoon, kOver, Falls::Thunder),
    S(kMoon, kOver, Falls::Snow),
    S(kMoon, kOver, Falls::Snow),
};

void DrawSun(cairo_t* cr, double cx, double cy, double r) {
  SetColour(cr, kSunRay);
  cairo_set_line_width(cr, r * 0.22);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    // Rays run from 1.35 to 1.75 radii, and the round caps add 0.11 at each end. The tips
    // therefore reach 1.86 r: for a lone sun of r = 0.24 s that is about 0.45 s, inside the half
    // side of 0.5 s.
    cairo_move_to(cr, cx + std::cos(a) * r * 1.35, cy + std::sin(a) * r * 1.35);
    cairo_line_to(cr, cx + std::cos(a) * r * 1.75, cy + std::sin(a) * r * 1.75);
  }
  cairo_stroke(cr);
  // The small bright circle is shifted up and left but lies wholly inside the disc (0.42 r + 0.1 r
  // < r), so the gradient covers the disc without a gap.
  cairo_pattern_t* glow =
      cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(glow, 0, 1.0, 0.93, 0.55);
  cairo_pattern_add_color_stop_rgb(glow, 1, kSunYellow.r, kSunYellow.g, kSunYellow.b);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
}

void DrawMoon(cairo_t* cr, double cx, double cy, double r) {
  // A crescent: the disc less a disc moved up and right.
  cairo_push_group(cr);
  // The moon is built in its own group because the CLEAR step erases whatever lies beneath it;
  // drawn directly, it would punch a hole in the picture behind. The centres are about 0.65 r
  // apart, which leaves a crescent some 0.8 r thick at its widest.
  SetColour(cr, kMoonPale);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, cx + r * 0.55, cy - r * 0.35, r * 0.85, 0, 2 * kPi);
  cairo_fill(cr);
  // Popping the group also restores the state saved by the push, so the CLEAR operator does not
  // leak into the paint below or into later drawing.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// Only lays down the outline, so that the caller can use it for both the shadow and the fill.
// Cairo joins the three arcs with straight lines, and closing the path makes the nearly flat
// underside, about 0.215 w below cy.
void CloudPath(cairo_t* cr, double cx, double cy, double w) {
  const double h = w * 0.5, base = cy + h * 0.35;
  // Without a new sub-path, a current point left by earlier drawing would be joined to the first
  // arc by a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx - w * 0.26, base - h * 0.28, h * 0.36, kPi * 0.5, kPi * 1.5);
  cairo_arc(cr, cx - w * 0.04, cy - h * 0.30, h * 0.52, kPi * 1.05, kPi * 1.85);
  cairo_arc(cr, cx + w * 0.25, base - h * 0.36, h * 0.42, kPi * 1.35, kPi * 0.5);
  cairo_close_path(cr);
}

void DrawCloud(cairo_t* cr, double cx, double cy, double w, bool dark) {
  // The shadow comes first so that the cloud's body covers all but its edge.
  SoftShadow(
      cr, [&](cairo_t* m) { CloudPath(m, cx, cy, w); }, w * 0.05, w * 0.03, 0.35);
  CloudPath(cr, cx, cy, w);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, cy - w * 0.4, 0, cy + w * 0.25);
  const Rgb top = dark ? kCloudGrey : kCloudWhite;
  cairo_pattern_add_color_stop_rgb(shade, 0, top.r, top.g, top.b);
  // Blue is dimmed least, which gives the underside a cool tint: white goes from 0.93, 0.95, 0.98
  // to about 0.76, 0.80, 0.86.
  cairo_pattern_add_color_stop_rgb(shade, 1, top.r * 0.82, top.g * 0.84, top.b * 0.88);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
}

// Three drops or flakes in a row, with top as the upper end of the outer two. snow turns all three
// into flakes and takes precedence over mixed, which changes only the middle one.
void DrawDrops(cairo_t* cr, double cx, double top, double s, bool snow, bool mixed) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 3; ++i) {
    // The columns stand at -0.22 s, 0 and +0.22 s, and the middle one hangs 0.08 s lower, so the
    // row does not look ruled.
    const double x = cx + (i - 1) * s * 0.22, y = top + (i % 2) * s * 0.08;
    if (snow || (mixed && i == 1)) {
      SetColour(cr, kWhite);
      cairo_arc(cr, x, y + s * 0.08, s * 0.05, 0, 2 * kPi);
      cairo_fill(cr);
    } else {
      SetColour(cr, kRainBlue);
      cairo_set_line_width(cr, s * 0.06);
      cairo_move_to(cr, x + s * 0.04, y);
      cairo_line_to(cr, x - s * 0.03, y + s * 0.16);
      cairo_stroke(cr);
    }
  }
}

void DrawHail(cairo_t* cr, double cx, double top, double s) {
  SetColour(cr, kMistGrey);
  for (int i = 0; i < 3; ++i) {
    // Same columns as DrawDrops, so hail sits under the cloud just as rain does.
    cairo_arc(cr, cx + (i - 1) * s * 0.22, top + s * 0.08 + (i % 2) * s * 0.07, s * 0.06, 0,
              2 * kPi);
    cairo_fill(cr);
  }
}

void DrawLines(cairo_t* cr, double cx, double cy, double s, Rgb colour, bool curled) {
  SetColour(cr, colour, 0.9);
  cairo_set_line_width(cr, s * 0.06);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 3; ++i) {
    // The middle line starts 0.08 s further right than the other two, while all three end at the
    // same x.
    const double y = cy + (i - 1) * s * 0.13, x0 = cx - s * (0.36 - (i % 2) * 0.08),
                 x1 = cx + s * 0.34;
    cairo_move_to(cr, x0, y);
    if (curled)
      cairo_curve_to(cr, x0 + s * 0.2, y - s * 0.06, x1 - s * 0.2, y + s * 0.06, x1, y);
    else
      cairo_line_to(cr, x1, y);
  }
  // One stroke paints all three lines, since each move_to began a new sub-path.
  cairo_stroke(cr);
}

// The scene in a square of side s whose top-left corner is (x, y).
void DrawScene(cairo_t* cr, const Scene& scene, double x, double y, double s) {
  const double cx = x + s / 2, cy = y + s / 2;
  const bool clouded = scene.clouds != Clouds::None;
  const bool falls = scene.falls != Falls::None;
  // Beside a cloud the sun or moon is smaller and moved up and right, so that it looks out from
  // behind the cloud drawn over it.
  const double skyR = clouded ? s * 0.2 : s * 0.24;
  const double skyX = clouded ? cx + s * 0.14 : cx,
               skyY = clouded ? cy - s * 0.16 : (falls ? cy - s * 0.1 : cy);
  if (scene.sky == Sky::Sun) DrawSun(cr, skyX, skyY, skyR);
  if (scene.sky == Sky::Moon) DrawMoon(cr, skyX, skyY, skyR * 1.1);
  // The cloud moves up when something falls, to make room beneath it.
  const double cloudY = falls ? cy - s * 0.08 : cy + s * 0.04;
  if (clouded) {
    // The second cloud must be drawn before the main one, which then overlaps it.
    if (scene.clouds == Clouds::Overcast)
      DrawCloud(cr, cx + s * 0.12, cloudY - s * 0.1, s * 0.55, true);
    DrawCloud(cr, cx - s * 0.04, cloudY, s * 0.72,
              scene.falls == Falls::Thunder || scene.falls == Falls::ThunderRain);
  }
  // The main cloud's underside lies about 0.155 s below cloudY (0.215 of its 0.72 s width), so a
  // start at 0.2 s leaves a narrow gap.
  const double below = cloudY + s * 0.2;
  switch (scene.falls) {
    case Falls::Rain:
      DrawDrops(cr, cx - s * 0.04, below, s, false, false);
      break;
    case Falls::Snow:
      // Snow without a cloud is moved up to the middle of the square: its outer flakes are centred
      // exactly on cy.
      DrawDrops(cr, cx - s * 0.04, clouded ? below : cy - s * 0.08, s, true, false);
      break;
    case Falls::Sleet:
      DrawDrops(cr, cx - s * 0.04, below, s, false, true);
      break;
    case Falls::Hail:
      DrawHail(cr, cx - s * 0.04, below, s);
      break;
    case Falls::ThunderRain:
      // The drops are shrunk and shifted left, with the last one near cx - 0.02 s, to leave room
      // for the bolt that the next case adds.
      DrawDrops(cr, cx - s * 0.2, below, s * 0.8, false, false);
      [[fallthrough]];
    case Falls::Thunder:
      SetColour(cr, kSunYellow);
      BoltIcon(cr, cx + s * 0.06, below + s * 0.12, s * 0.34);
      break;
    case Falls::None:
      break;
  }
  // Mist is painted over the sun or moon. With either present the lines move down, so that they
  // veil only its lower part.
  if (scene.mist)
    DrawLines(cr, cx, scene.sky != Sky::None ? cy + s * 0.22 : cy, s, kMistGrey, false);
  // Under a cloud the lowest wind line is at cy + 0.43 s, still inside the square. Where rain or
  // snow falls too, the lines cross over it.
  if (scene.wind) DrawLines(cr, cx, clouded ? cy + s * 0.3 : cy, s, kWhite, true);
}

// The square icon centred in its cell.
void DrawSceneInCell(cairo_t* cr, const Cell& c, const Scene& scene) {
  // A 60 x 44 cell gives a 44 square with 8 units free at each side.
  const double s = std::min(c.w, c.h);
  DrawScene(cr, scene, (c.w - s) / 2, (c.h - s) / 2, s);
}

// A missing label or one without a leading number gives 0. The number is read as decimal, so "08"
// gives 8.
int LabelNumber(const Cell& c) { return c.label ? std::atoi(c.label) : 0; }

// The remainder keeps a non-negative number inside the table; a missing label shows scene 0.
void DrawFeedIcon(cairo_t* cr, const Cell& c) {
  DrawSceneInCell(cr, c, kFeedScenes[LabelNumber(c) % 48]);
}

// The strip has no label, so the frame number serves as the condition code.
void DrawFeedStrip(cairo_t* cr, const Cell& c) {
  DrawSceneInCell(cr, c, kFeedScenes[c.frame % 48]);
}

// The table has 45 entries, so icon numbers 1 to 44 index it directly and a missing label falls on
// the plain clouds of entry 0.
void DrawHtcIcon(cairo_t* cr, const Cell& c) {
  DrawSceneInCell(cr, c, kHtcScenes[LabelNumber(c) % 45]);
}

// Names and labels live as long as the picture table.
const char* Keep(const std::string& text) {
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid. A vector would move short strings, and their characters with them.
  static std::deque<std::string> kept;
  return kept.emplace_back(text).c_str();
}

}  // namespace

// Appends 93 entries (48 + 1 + 44) and does not look for existing ones, so a second call would add
// them all again.
void AddWeatherPictures(std::vector<Picture>& pictures) {
  for (int code = 0; code < 48; ++code) {
    const std::string n = std::to_string(code);
    pictures.push_back(
        {Keep("gfx/weather/" + n + ".png"), 40, 40, 1, DrawFeedIcon, FileKind::Png, Keep(n)});
  }
  // 31 frames across 992 give squares of 32. The name is a literal and needs no Keep.
  pictures.push_back({"gfx/weather/weather.png", 31 * 32, 32, 31, DrawFeedStrip});
  for (int icon = 1; icon <= 44; ++icon) {
    // Numbers below 10 get a leading zero, as in "07", for both the file name and the label.
    const std::string n = (icon < 10 ? "0" : "") + std::to_string(icon);
    pictures.push_back({Keep("gfx/weather/HH_WEATHER_" + n + ".png"), 60, 44, 1, DrawHtcIcon,
                        FileKind::Png, Keep(n)});
  }
}

}  // namespace theme
