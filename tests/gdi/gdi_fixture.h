// Small bitmaps on memory DCs for the GDI tests, and reading their pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace gdi_test {

// A BITMAPINFO with room for the three BI_BITFIELDS masks.
struct DibHeader {
  BITMAPINFOHEADER header;
  // Must stay directly after the header, where a BI_BITFIELDS bitmap has its masks.
  DWORD masks[3];
};

// A negative height means top-down rows. The masks matter only with BI_BITFIELDS; the remaining
// header fields stay zero.
inline DibHeader MakeDibHeader(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB,
                               DWORD red = 0, DWORD green = 0, DWORD blue = 0) {
  DibHeader h{};
  h.header.biSize = sizeof(BITMAPINFOHEADER);
  h.header.biWidth = width;
  h.header.biHeight = height;
  h.header.biPlanes = 1;
  h.header.biBitCount = bits;
  h.header.biCompression = compression;
  h.masks[0] = red;
  h.masks[1] = green;
  h.masks[2] = blue;
  return h;
}

// Ddb565 comes from CreateBitmap; the others are DIB sections, with Dib555 being the 16-bit layout
// used when no masks are given.
enum class Kind { Ddb565, Dib565, Dib555, Dib24 };

// A memory DC with a bitmap of one kind selected; everything is released at the end.
class Canvas {
 public:
  Canvas(Kind kind, LONG width, LONG height) {
    dc_ = CreateCompatibleDC(nullptr);
    if (kind == Kind::Ddb565) {
      bitmap_ = CreateBitmap(width, height, 1, 16, nullptr);
    } else {
      DibHeader h = kind == Kind::Dib565
                        ? MakeDibHeader(width, height, 16, BI_BITFIELDS, 0xF800, 0x07E0, 0x1F)
                    : kind == Kind::Dib555 ? MakeDibHeader(width, height, 16)
                                           : MakeDibHeader(width, height, 24);
      bitmap_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits_,
                                 nullptr, 0);
    }
    // ASSERT cannot be used in a constructor, so a failure is recorded here and construction goes
    // on.
    EXPECT_NE(bitmap_, nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  // The order matters: the bitmap leaves the DC before it is deleted, and the DC goes last.
  ~Canvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  // Null for Ddb565, which has no memory shared with the caller.
  BYTE* bits() const { return static_cast<BYTE*>(bits_); }

  // Asked of the DC on each call, so it describes the bitmap selected at that moment.
  gdi::Surface surface() const {
    gdi::Surface s;
    EXPECT_TRUE(gdi::GetDCSurface(dc_, &s));
    return s;
  }
  // 0xRRGGBB as the pixel's format widens it.
  uint32_t Pixel(LONG x, LONG y) const {
    gdi::Surface s = surface();
    return gdi::ReadRgb(s.format, s.Row(y) + x * gdi::BytesPerPixel(s.format));
  }
  // Writes to memory without a GDI drawing call; the value is rounded to what the format can hold.
  void SetPixel(LONG x, LONG y, uint32_t rgb) const {
    gdi::Surface s = surface();
    gdi::WriteRgb(s.format, s.Row(y) + x * gdi::BytesPerPixel(s.format), rgb);
  }
  // Valid only for the 16-bit kinds, since x is scaled by 2 bytes; memcpy avoids reading bytes
  // through a uint16_t pointer.
  uint16_t Raw16(LONG x, LONG y) const {
    gdi::Surface s = surface();
    uint16_t v;
    std::memcpy(&v, s.Row(y) + x * 2, 2);
    return v;
  }
  void SetRaw16(LONG x, LONG y, uint16_t v) const {
    gdi::Surface s = surface();
    std::memcpy(s.Row(y) + x * 2, &v, 2);
  }
  // Unlike SetPixel, this draws through FillRect, so it relies on the fill code working.
  void Fill(COLORREF colour) const {
    gdi::Surface s = surface();
    RECT all{0, 0, s.width, s.height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  // Top row first, so pixel (x, y) is at y * width + x whichever way the rows lie in memory.
  std::vector<uint32_t> Pixels() const {
    gdi::Surface s = surface();
    std::vector<uint32_t> out;
    for (LONG y = 0; y < s.height; ++y)
      for (LONG x = 0; x < s.width; ++x) out.push_back(Pixel(x, y));
    return out;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

}  // namespace gdi_test
