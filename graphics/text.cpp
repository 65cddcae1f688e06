// Text into Surfaces through GDI, and the two soft shadows built from copies of the text.
#include "graphics/text.h"

#include <algorithm>

#include "graphics/blit.h"
#include "graphics/dib.h"
#include "graphics/resolution.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/base/strings.h"
#include "platform/gdi/gdi.h"

namespace {

// A bitmap created without initial bits has undefined contents, so RenderInto paints all of it
// before any text.
bool FillBitmap(HDC dc, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return false;
  RECT all = {0, 0, w, h};
  bool filled = FillRect(dc, &all, brush) != 0;
  DeleteObject(brush);
  return filled;
}

// The picture's height: the bitmap holds no more than its own rows.
int DrawLayers(HDC dc, LPCWSTR text, UINT flags, int w, int h, COLORREF colour, bool shadow,
               int offset) {
  if (shadow) {
    SetTextColor(dc, TEXT_NEAR_BLACK);
    // The same box as the coloured text, moved right and down by offset. Both begin one column in
    // from the left.
    RECT under = {offset + 1, offset, w + offset, h + offset};
    if (!DrawTextW(dc, text, -1, &under, flags)) return 0;
  }
  SetTextColor(dc, colour);
  RECT over = {1, 0, w, h};
  int drawn = DrawTextW(dc, text, -1, &over, flags);
  if (drawn <= 0) return 0;
  // DrawTextW may report more height than the box has. With h 20 and offset 2, drawn 18 gives 20
  // rows, while drawn 30 is held to the bitmap's 22.
  return std::min(offset + drawn, h + offset);
}

// The text drawn on a 16-bit bitmap in `dc` (its font selected), then through a 24-bit DIB into
// the Surface.
BOOL RenderInto(Surface& s, Screen& screen, HDC dc, COLORREF colour, LPCWSTR text, UINT dtFlags,
                int boxWidth, int boxHeight, int extraWidth, COLORREF background, bool shadow,
                int shadowOffset) {
  int w = boxWidth + extraWidth, h = boxHeight;
  // A zero boxWidth means the box is measured from the text, and boxHeight and extraWidth are then
  // ignored. The two added columns leave room for the one-column start in DrawLayers.
  if (boxWidth == 0) {
    SIZE size = {};
    if (!GetTextExtentExPointW(dc, text, int(wcslen(text)), 0, nullptr, nullptr, &size)) return 0;
    w = size.cx + 2;
    h = size.cy + 1;
  }
  // A negative shadow offset counts as 0; it would otherwise make the bitmap smaller than the text
  // box.
  const int offset = shadow ? std::max(shadowOffset, 0) : 0;
  const int bitmapWidth = w + offset, bitmapHeight = h + offset;
  if (w <= 0 || h <= 0) return 0;
  HBITMAP bitmap = CreateBitmap(bitmapWidth, bitmapHeight, 1, 16, nullptr);
  if (!bitmap) return 0;
  HGDIOBJ previous = SelectObject(dc, bitmap);
  BOOL result = 0;
  int pictureHeight = 0;
  // With a hard shadow the caller's background is replaced by TEXT_SHADOW_BACKGROUND.
  if (FillBitmap(dc, bitmapWidth, bitmapHeight, shadow ? TEXT_SHADOW_BACKGROUND : background)) {
    // DT_NOPREFIX makes an ampersand print as itself instead of underlining the next character.
    pictureHeight = DrawLayers(dc, text, dtFlags | DT_NOPREFIX, w, h, colour, shadow, offset);
  }
  if (pictureHeight > 0) {
    DibCanvas canvas(bitmapWidth, pictureHeight);
    // The Surface is not touched until the text is drawn and copied, so an earlier failure leaves
    // its old picture. GrowPixels must come before CopyTo, which receives the pixel pointer.
    if (canvas.ok() && BitBlt(canvas.dc(), 0, 0, bitmapWidth, pictureHeight, dc, 0, 0, SRCCOPY) &&
        s.GrowPixels(int64_t(bitmapWidth) * pictureHeight)) {
      canvas.CopyTo(screen, s.pixels, bitmapWidth);
      s.width = bitmapWidth;
      s.height = pictureHeight;
      s.alphaBytes = 0;
      result = 1;
    }
  }
  // The bitmap must leave the DC before it can be deleted.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  return result;
}

// Where the copies of the text lie on the shadow's canvas, and what of it is kept.
struct ShadowGeometry {
  int extraWidth, extraHeight;  // canvas beyond the text picture
  // Positions are offsets on the canvas; entries from greyCount on are not drawn.
  POINT grey[3];
  int greyCount;
  POINT dark;
  // Alpha that MaskColorKey gives every canvas pixel differing from the key; pixels equal to it
  // get 0.
  BYTE maskValue;
  int radius;
  POINT text;    // the coloured text
  POINT cropAt;  // the kept window, as large as the canvas less `cropLess`
  SIZE cropLess;
};

// One grey copy lies a pixel left of the dark one. With s 4 the canvas is 6 wider and 8 taller
// than the text picture, and the crop takes 2 and 4 off again. The result is 4 larger each way,
// with the text at (4 - 2, 4 - 2) = (2, 2).
ShadowGeometry NormalShadow(int s) {
  return {s / 2 + s, 2 * s, {{s - 1, s}}, 1, {s, s}, 14, s, {s, s}, {s / 2, s / 2}, {s / 2, s}};
}

// Three grey copies lie up and left of the dark one. With q 2, t is 4: the canvas grows by 16 each
// way, the text lies at (8, 8), and the crop starts at (4, 4) and takes off 8, so the result is 8
// larger each way with the text at (4, 4).
ShadowGeometry GlowShadow(int q) {
  const int t = 2 * q;
  return {8 * q,
          8 * q,
          {{t, t}, {t, 2 * t}, {2 * t, t}},
          3,
          {2 * t, 2 * t},
          16,
          t,
          {2 * t, 2 * t},
          {t, t},
          {2 * t, 2 * t}};
}

BOOL DrawShadowed(Surface& out, Screen& screen, HFONT font, COLORREF nearBlack,
                  const ShadowGeometry& g, COLORREF colour, LPCWSTR text, UINT dtFlags,
                  int boxWidth, int boxHeight, int extraWidth, COLORREF background) {
  // `copy` is rendered anew for each colour with the same font and box, while `canvas` collects
  // the shadow and `blurred` receives its softened form.
  Surface copy, canvas, blurred;
  const auto render = [&](COLORREF c) {
    return copy.RenderTextWithFont(screen, font, c, text, dtFlags, boxWidth, boxHeight, extraWidth,
                                   background, false, 0);
  };
  const auto compose = [&](Surface& dest, POINT at) {
    Surface::Compose(dest, screen, copy, at.x, at.y, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL);
  };
  // This first render has to succeed because the canvas takes its size from it. If a later one
  // fails, just that layer is left out.
  if (!render(TEXT_SHADOW_GREY)) return 0;
  const WORD fill =
      screen.MakeColor(GetRValue(background), GetGValue(background), GetBValue(background));
  if (!canvas.Fill(screen, copy.width + g.extraWidth, copy.height + g.extraHeight, fill, false, 0))
    return 0;
  for (int i = 0; i < g.greyCount; ++i) compose(canvas, g.grey[i]);
  if (render(nearBlack)) compose(canvas, g.dark);
  // The key is the canvas's top-left pixel, so that corner must still hold the fill for the
  // background to become transparent.
  canvas.MaskColorKey(g.maskValue);
  if (!Surface::Blur(blurred, screen, canvas, g.radius)) return 0;
  // The coloured text goes on after the blur, which keeps its edges sharp.
  if (render(colour)) compose(blurred, g.text);
  return Surface::Crop(out, blurred, canvas.width - g.cropLess.cx, canvas.height - g.cropLess.cy,
                       g.cropAt.x, g.cropAt.y, 0);
}

}  // namespace

// The caller owns the returned font and must delete it; null means that GDI could not create it.
HFONT CreateTahomaFont(int height, int weight, BYTE italic) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_RASTER_PRECIS;
  wcscpy_s(font.lfFaceName, LF_FACESIZE, u"Tahoma");
  return CreateFontIndirectW(&font);
}

BOOL Surface::RenderTextWithFont(Screen& screen, HFONT font, COLORREF colour, LPCWSTR text,
                                 UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                                 COLORREF background, bool shadow, int shadowOffset) {
  if (!text || !font) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  // Without this, each text draw would paint a solid box behind its letters and cover the shadow
  // below.
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previous = SelectObject(dc, font);
  BOOL result = previous && RenderInto(*this, screen, dc, colour, text, dtFlags, boxWidth,
                                       boxHeight, extraWidth, background, shadow, shadowOffset);
  // Takes the font out of the DC, so the caller, who still owns it, can delete it.
  if (previous) SelectObject(dc, previous);
  DeleteDC(dc);
  return result;
}

BOOL Surface::RenderText(Screen& screen, int fontHeight, int weight, COLORREF colour, LPCWSTR text,
                         UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                         COLORREF background, bool shadow, int shadowOffset) {
  HFONT font = CreateTahomaFont(fontHeight, weight, 0);
  if (!font) return 0;
  BOOL result = RenderTextWithFont(screen, font, colour, text, dtFlags, boxWidth, boxHeight,
                                   extraWidth, background, shadow, shadowOffset);
  DeleteObject(font);
  return result;
}

BOOL DrawPlainText(Surface& out, Screen& screen, int height, int weight, COLORREF colour,
                   LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                   COLORREF background) {
  return out.RenderText(screen, height, weight, colour, text, dtFlags, boxWidth, boxHeight,
                        extraWidth, background, false, 0);
}

BOOL DrawPlainTextFont(Surface& out, Screen& screen, HFONT font, COLORREF colour, LPCWSTR text,
                       UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                       COLORREF background) {
  return out.RenderTextWithFont(screen, font, colour, text, dtFlags, boxWidth, boxHeight,
                                extraWidth, background, false, 0);
}

BOOL DrawShadowText(Surface& out, Screen& screen, BYTE textShadow, int height, int weight,
                    COLORREF colour, LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight,
                    int extraWidth, COLORREF background) {
  // The font must last until DrawShadowed returns, since each of its renders selects it.
  HFONT font = CreateTahomaFont(height, weight, 0);
  if (!font) return 0;
  // The shadow grows with the font: height 24 gives s 4 or q 2. Any textShadow other than 1
  // selects the glow.
  const ShadowGeometry g = textShadow == 1 ? NormalShadow(height / 6) : GlowShadow(height / 12);
  BOOL result = DrawShadowed(out, screen, font, TEXT_NEAR_BLACK, g, colour, text, dtFlags, boxWidth,
                             boxHeight, extraWidth, background);
  DeleteObject(font);
  return result;
}

BOOL DrawShadowTextFont(Surface& out, Screen& screen, BYTE textShadow, HFONT font, COLORREF colour,
                        LPCWSTR text, UINT dtFlags, int boxWidth, int boxHeight, int extraWidth,
                        COLORREF background) {
  // A ready-made font brings no height here, so the shadow scales with ResolutionShift instead: s
  // is 2 at shift 0 and 4 at shift 1, and q is half of that.
  const ShadowGeometry g =
      textShadow == 1 ? NormalShadow(2 << ResolutionShift) : GlowShadow(1 << ResolutionShift);
  return DrawShadowed(out, screen, font, TEXT_NEAR_BLACK_FONT, g, colour, text, dtFlags, boxWidth,
                      boxHeight, extraWidth, background);
}
