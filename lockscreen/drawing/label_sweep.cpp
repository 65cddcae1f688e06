/*
 * Prepares a label's light sweep as a set of pictures and draws single frames of it. Render does
 * the slow work once: the plain text, the fully lit text, and copies of the latter faded around
 * successive band positions. Draw then blits the plain text and at most one lit picture. Init must
 * come first, since Render and Draw do nothing without a screen.
 */
#include "lockscreen/drawing/label_sweep.h"

#include <algorithm>

#include "graphics/blit.h"
#include "graphics/screen.h"
#include "graphics/text.h"
#include "platform/gdi/gdi.h"

namespace {
// The key colour the texts are rendered on: the colour-key blits skip it.
constexpr COLORREF kLabelBackground = 0x000000;
}  // namespace

void TextReveal::Init(Screen& target, int band) {
  screen = &target;
  bandWidth = band;
}

void TextReveal::ReleaseAll() {
  base.Release(false);
  for (Surface& picture : sweep) picture.Release(false);
}

bool TextReveal::RenderPicture(Surface& out, HFONT font, COLORREF colour, LPCWSTR text,
                               bool mirrored) {
  if (!mirrored) {
    return DrawPlainTextFont(out, *screen, font, colour, text, 0, 0, 0, 0, kLabelBackground);
  }
  // Mirroring needs a source apart from its target, so the text is first drawn to a temporary
  // surface.
  Surface scratch;
  return DrawPlainTextFont(scratch, *screen, font, colour, text, 0, 0, 0, 0, kLabelBackground) &&
         Surface::Mirror(out, scratch);
}

void TextReveal::Render(LPCWSTR text, int height, int weight, COLORREF labelColour,
                        COLORREF highlightColour, bool rightward, bool mirrored) {
  ReleaseAll();
  if (!screen || !text || text[0] == 0) return;
  HFONT font = CreateTahomaFont(height, weight, 0);
  if (!font) return;
  const bool rendered = RenderPicture(base, font, labelColour, text, mirrored) &&
                        RenderPicture(sweep[0], font, highlightColour, text, mirrored);
  DeleteObject(font);
  // The lit picture is drawn with its alpha plane: all of the text at full weight.
  if (!rendered || !sweep[0].MaskColorKey(32)) {
    ReleaseAll();
    return;
  }
  const int textWidth = base.width;
  // At most half the text is lit, however short the label.
  const int band = std::min(bandWidth, textWidth / 2);
  for (int c = 0; c < kSweepPictures - 1; ++c) {
    Surface& picture = sweep[c + 1];
    // With a text width of 150 and a band of 20, rightward positions run -20, -10, 0 and so on;
    // from c = 17 the position is 150, past the text, and the picture stays empty. Leftward ones
    // start at 150 and fall by 10.
    const int x = rightward ? c * textWidth / 15 - band : textWidth - c * textWidth / 15;
    // A band too narrow for a ramp (a label under 6 pixels) shows no moving light at all.
    const bool lit = x < textWidth && Surface::Crop(picture, sweep[0], 0, 0, 0, 0, 0) &&
                     picture.MaskFade(x, band);
    if (!lit) picture.Release(false);
  }
}

void TextReveal::SetCentre(int x, int y) {
  left = x - int(base.width) / 2;
  top = y - int(base.height) / 2;
}

void TextReveal::Draw(int dx, int dy, int sweepIndex, bool held, BYTE opacity) {
  if (!screen || IsEmpty()) return;
  const int x = left + dx, y = top + dy;
  // The plain text is capped at 20 while the light takes the full opacity, so the band stands out.
  base.DrawPart(*screen, x, y, 0, 0, 0, 0, DRAW_COLORKEY, std::min<BYTE>(opacity, 20));
  if (held || sweepIndex < 0 || sweepIndex >= kSweepPictures) return;
  Surface& light = sweep[sweepIndex];
  if (light.width == 0) return;
  light.DrawPart(*screen, x, y, 0, 0, 0, 0, DRAW_ALPHAKEY, opacity);
}
