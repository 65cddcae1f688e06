// A picture of what the display shows now.
#include <cstring>

#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/gdi/gdi.h"

namespace {

// The GDI capture's DIB is RGB555, rows bottom-up and padded to four bytes.
void ConvertDib555(WORD* out, const BYTE* bits, LONG w, LONG h) {
  // Rounds the row up to a multiple of four bytes: for 3 pixels, (6 + 3) & ~3 = 8.
  const ptrdiff_t stride = (ptrdiff_t(w) * 2 + 3) & ~ptrdiff_t(3);
  for (LONG y = 0; y < h; ++y) {
    const BYTE* row = bits + (h - 1 - y) * stride;
    for (LONG x = 0; x < w; ++x) {
      WORD value;
      // Blue stays in place while red and green move up one bit to their RGB565 positions, leaving
      // green's lowest bit zero: 0x7FFF becomes 0xFFDF.
      memcpy(&value, row + x * 2, 2);
      *out++ = WORD((value & 0x1F) | (value >> 5) << 6);
    }
  }
}

}  // namespace

BOOL Surface::CaptureScreen(Screen& screen, HWND window) {
  // The display is opaque: no alpha plane of an earlier picture survives.
  alphaBytes = 0;
  const LONG w = screen.screenWidth, h = screen.screenHeight;
  // Outside GDI mode the frame buffer can be copied directly; it is checked after RestoreSurface,
  // not before.
  if (screen.mode != DISPLAY_GDI) {
    screen.RestoreSurface();
    if (!screen.frameBuffer || !GrowPixels(screen.pixelCount)) return 0;
    width = w;
    height = h;
    memcpy(pixels, screen.frameBuffer, screen.backBufferBytes);
    return 1;
  }
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  if (!memory) {
    ReleaseDC(window, source);
    return 0;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A positive height makes the DIB bottom-up, the row order ConvertDib555 expects.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  BOOL result = 0;
  if (dib && bits) {
    HGDIOBJ previous = SelectObject(memory, dib);
    // The size is stored after both steps succeed, since the conversion writes w x h pixels.
    if (BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY) && GrowPixels(int64_t(w) * h)) {
      width = w;
      height = h;
      ConvertDib555(pixels, static_cast<const BYTE*>(bits), w, h);
      result = 1;
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(memory, previous);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return result;
}
