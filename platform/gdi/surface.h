// What a device context draws into: pixels given by a pointer, a stride, a size and a format.
// A memory DC targets its selected bitmap; a window or screen DC targets memory that the display
// layer owns (the panel, a window's backing store). Internal to the platform.
#pragma once

#include <cstring>
#include <functional>

#include "platform/base/types.h"

namespace gdi {

enum class PixelFormat : uint8_t { Rgb565, Rgb555, Bgr24 };

struct Surface {
  BYTE* origin = nullptr;  // the top-left pixel
  LONG stride = 0;         // bytes from one row to the one below it; negative for bottom-up memory
  LONG width = 0;
  LONG height = 0;
  PixelFormat format = PixelFormat::Rgb565;

  BYTE* Row(LONG y) const { return origin + ptrdiff_t(y) * stride; }
};

// What GetDeviceCaps answers for DCs not tied to other memory (the display's, until the display
// layer sets it from the device profile).
struct DisplayCaps {
  LONG width = 480;
  LONG height = 800;
  int dpi = 192;
  PixelFormat format = PixelFormat::Rgb565;
};
void SetDisplayCaps(const DisplayCaps& caps);
DisplayCaps GetDisplayCaps();

// A DC that draws straight into `surface` (memory the caller keeps alive until DeleteDC).
// `drawn`, when given, hears the rectangle of pixels that each drawing call wrote.
HDC CreateSurfaceDC(const Surface& surface, int dpi, std::function<void(const RECT&)> drawn = {});
// Tells a DC's `drawn` about pixels written through GetDCSurface.
void NoteDrawn(HDC dc, const RECT& area);
// Points a surface DC at other memory (after a rotation or a resize). False for another DC.
bool RetargetSurfaceDC(HDC dc, const Surface& surface);
// The pixels a DC draws into now (empty for a memory DC without a bitmap). False for a bad DC.
bool GetDCSurface(HDC dc, Surface* surface);

inline int BytesPerPixel(PixelFormat f) { return f == PixelFormat::Bgr24 ? 3 : 2; }
inline int BitsPerPixel(PixelFormat f) { return f == PixelFormat::Bgr24 ? 24 : 16; }

// 5- and 6-bit channels widen by repeating their top bits, so narrowing again (>> 3, >> 2) gives
// back the same value.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// Pixels as 0x00RRGGBB.
inline uint32_t ReadRgb(PixelFormat f, const BYTE* p) {
  if (f == PixelFormat::Bgr24) return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  uint16_t v;
  std::memcpy(&v, p, 2);
  if (f == PixelFormat::Rgb565)
    return Expand5(v >> 11) << 16 | Expand6((v >> 5) & 0x3F) << 8 | Expand5(v & 0x1F);
  return Expand5((v >> 10) & 0x1F) << 16 | Expand5((v >> 5) & 0x1F) << 8 | Expand5(v & 0x1F);
}

inline void WriteRgb(PixelFormat f, BYTE* p, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (f == PixelFormat::Bgr24) {
    p[0] = BYTE(b);
    p[1] = BYTE(g);
    p[2] = BYTE(r);
    return;
  }
  uint16_t v = f == PixelFormat::Rgb565 ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                        : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
  std::memcpy(p, &v, 2);
}

inline uint32_t ColorRefToRgb(COLORREF c) {
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

inline RECT Bounds(const Surface& s) { return RECT{0, 0, s.width, s.height}; }
// The overlap of two rectangles; false (and `out` untouched) when it is empty.
bool Intersect(const RECT& a, const RECT& b, RECT* out);
// Fills `area` (inside the surface) with one colour.
void FillPixels(const Surface& s, const RECT& area, uint32_t rgb);

}  // namespace gdi
