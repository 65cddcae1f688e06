/*
 * Lets GDI draw into a 24-bit bitmap and then hands the pixels over in a Screen's 16-bit colours.
 * CopyTo reads the bitmap's memory directly, so ok() must hold before it is called.
 */
#include "graphics/dib.h"

#include "graphics/screen.h"
#include "platform/gdi/gdi.h"

DibCanvas::DibCanvas(LONG width, LONG height) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (dib_) previous_ = SelectObject(dc_, dib_);
}

DibCanvas::~DibCanvas() {
  if (dib_) {
    // A bitmap cannot be deleted while a DC holds it, so the DC's first bitmap goes back in.
    SelectObject(dc_, previous_);
    DeleteObject(dib_);
  }
  if (dc_) DeleteDC(dc_);
}

void DibCanvas::CopyTo(const Screen& screen, WORD* out, int64_t outStride) const {
  // Width 5: 15 bytes, padded to 16.
  const ptrdiff_t stride = (ptrdiff_t(width_) * 3 + 3) & ~ptrdiff_t(3);
  const BYTE* bits = static_cast<const BYTE*>(bits_);
  for (LONG y = 0; y < height_; ++y) {
    const BYTE* in = bits + (height_ - 1 - y) * stride;  // bottom row first
    WORD* row = out + y * outStride;
    for (LONG x = 0; x < width_; ++x, in += 3) row[x] = screen.MakeColor(in[2], in[1], in[0]);
  }
}
