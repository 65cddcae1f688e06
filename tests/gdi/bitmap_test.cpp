/*
 * Exercises a GDI implementation through its public calls: blits, fills, bitmap creation, and the
 * handles of DCs, bitmaps, brushes and pens. Tests mostly prepare a small Canvas, or raw handles
 * where lifetime is the point, run one call, and compare pixels or raw memory with values worked
 * out by hand or by ExpectedBlit. Source pixels are written straight to memory, so a wrong result
 * points at the call under test and not at the setup. GDI objects are selected out of a DC before
 * being deleted, except in the test about deleting a selected bitmap. Display capabilities are
 * shared by the process, so the test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/gdi/gdi_fixture.h"

using gdi_test::Canvas;
using gdi_test::DibHeader;
using gdi_test::Kind;
using gdi_test::MakeDibHeader;

namespace {

// The cast works because DibHeader puts its masks directly after the header, where BITMAPINFO has
// its colour table. A caller that passes no `bits` still gives the call somewhere to store the
// address. The caller owns the returned bitmap and must delete it.
HBITMAP MakeDib(const DibHeader& h, void** bits = nullptr) {
  void* ignored = nullptr;
  return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS,
                          bits ? bits : &ignored, nullptr, 0);
}

// Every 565 value survives 565 -> 24-bit -> 565, and every 555 value 555 -> 24-bit -> 555.
TEST(GdiBlit, SixteenBitValuesRoundTripThroughTwentyFourBits) {
  for (Kind kind : {Kind::Ddb565, Kind::Dib555}) {
    // One pixel per value: 565 fills 256 x 256, while 555 leaves the top bit unused and needs only
    // 256 x 128.
    LONG count = kind == Kind::Ddb565 ? 65536 : 32768;
    Canvas narrow(kind, 256, count / 256), wide(Kind::Dib24, 256, count / 256),
        back(kind, 256, count / 256);
    for (LONG v = 0; v < count; ++v) narrow.SetRaw16(v % 256, v / 256, uint16_t(v));
    ASSERT_TRUE(BitBlt(wide.dc(), 0, 0, 256, count / 256, narrow.dc(), 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 256, count / 256, wide.dc(), 0, 0, SRCCOPY));
    // ASSERT stops at the first wrong value, which is printed, instead of reporting up to 65536
    // failures.
    for (LONG v = 0; v < count; ++v) ASSERT_EQ(back.Raw16(v % 256, v / 256), v) << v;
  }
}

TEST(GdiBlit, ChannelsWidenAndNarrowExactly) {
  struct Case {
    uint16_t rgb565;
    uint32_t rgb888;
    uint16_t rgb555;
  };
  // Widening repeats the high bits in the low ones, so 0x1F becomes 0xFF and not 0xF8, while 1
  // becomes 0x08. Six-bit green 1 widens to 0x04. Going to 555 drops green's lowest bit: 0x0841
  // has green 2, which becomes 1, and 0x0020 has green 1, which becomes 0.
  const Case cases[] = {
      {0xF800, 0xFF0000, 0x7C00}, {0x07E0, 0x00FF00, 0x03E0}, {0x001F, 0x0000FF, 0x001F},
      {0x0841, 0x080808, 0x0421}, {0x0020, 0x000400, 0x0000}, {0xFFFF, 0xFFFFFF, 0x7FFF},
  };
  for (const Case& c : cases) {
    Canvas src(Kind::Ddb565, 1, 1), wide(Kind::Dib24, 1, 1), narrow(Kind::Dib555, 1, 1);
    src.SetRaw16(0, 0, c.rgb565);
    BitBlt(wide.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCCOPY);
    BitBlt(narrow.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(wide.Pixel(0, 0), c.rgb888) << std::hex << c.rgb565;
    EXPECT_EQ(narrow.Raw16(0, 0), c.rgb555) << std::hex << c.rgb565;
  }
}

// Rows of a bottom-up DIB lie bottom row first, each padded to 4 bytes; the padding stays zero.
TEST(GdiBitmap, DibSectionsKeepTheirMemoryLayout) {
  struct Case {
    Kind kind;
    // Three pixels take 9 bytes at 24 bits and 6 at 16 bits, rounded up to 12 and 8.
    LONG row_bytes;
    BYTE top_left[3];
  };
  // The 16-bit values are stored low byte first, so 0x0886 reads 0x86, 0x08. Their third array
  // element is zero and is not compared.
  const Case cases[] = {
      {Kind::Dib24, 12, {0x30, 0x20, 0x10}},  // blue, green, red
      {Kind::Dib555, 8, {0x86, 0x08}},        // 0x0886: r 2, g 4, b 6
      {Kind::Dib565, 8, {0x06, 0x11}},        // 0x1106: r 2, g 8, b 6
  };
  for (const Case& c : cases) {
    Canvas canvas(c.kind, 3, 2);
    canvas.Fill(RGB(0x10, 0x20, 0x30));
    // Blackening only the lower row makes the two rows differ, so the memory shows which comes
    // first.
    RECT bottom{0, 1, 3, 2};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(canvas.dc(), &bottom, black);
    const BYTE* memory = canvas.bits();
    int bpp = c.kind == Kind::Dib24 ? 3 : 2;
    for (int i = 0; i < 3 * bpp; ++i) EXPECT_EQ(memory[i], 0) << "bottom row first";
    for (int i = 0; i < bpp; ++i) EXPECT_EQ(memory[c.row_bytes + i], c.top_left[i]);
    // Padding of the top row, which is second in memory: bytes 9 to 11 of the row for 24-bit and 6
    // to 7 for 16-bit.
    for (int i = 3 * bpp; i < c.row_bytes; ++i) EXPECT_EQ(memory[c.row_bytes + i], 0) << "padding";
  }
}

TEST(GdiBitmap, TopDownDibStartsWithTheTopRow) {
  void* bits = nullptr;
  // A negative height asks for top-down row order.
  HBITMAP dib = MakeDib(MakeDibHeader(2, -2, 24), &bits);
  ASSERT_NE(dib, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  RECT top{0, 0, 2, 1};
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(static_cast<BYTE*>(bits)[0], 0xFF);
  // Two 24-bit pixels take 6 bytes, padded to 8, so byte 8 is the first of the lower row, which
  // the fill must leave alone.
  EXPECT_EQ(static_cast<BYTE*>(bits)[8], 0x00);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST(GdiBitmap, CreationRefusesWhatItCannotHold) {
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateBitmap(0, 4, 1, 16, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(-4, 4, 1, 16, nullptr), nullptr);
  // 2^20 x 2^20 pixels of 2 bytes are 2^41 bytes, so a size computed in 32 bits would wrap; the
  // request must be refused and not shrunk.
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 16, nullptr), nullptr);
  EXPECT_EQ(MakeDib(MakeDibHeader(4, 4, 32)), nullptr);
  // These masks split the pixel 4-8-4, which is neither 565 nor 555.
  EXPECT_EQ(MakeDib(MakeDibHeader(4, 4, 16, BI_BITFIELDS, 0xF000, 0x0FF0, 0x000F)), nullptr);
  EXPECT_EQ(MakeDib(MakeDibHeader(4, 0, 24)), nullptr);
  // The row is 16384 * 3 = 49152 bytes and the whole 805306368, which still fits in 32 bits, so
  // the refusal does not depend on overflow.
  EXPECT_EQ(MakeDib(MakeDibHeader(16384, -16384, 24)), nullptr);  // beyond the byte cap
  // Starts as a non-null pointer, its own address, so that finding null afterwards proves the
  // failed call cleared it.
  void* bits = &bits;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST(GdiBitmap, GetObjectDescribesBitmaps) {
  HBITMAP ddb = CreateBitmap(5, 3, 1, 16, nullptr);
  void* bits = nullptr;
  HBITMAP dib = MakeDib(MakeDibHeader(5, 3, 24), &bits);
  BITMAP info{};
  ASSERT_EQ(GetObject(ddb, sizeof(info), &info), int(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  // Rows of this bitmap take 5 * 2 = 10 bytes and are not padded to 4 as DIB rows are; the 24-bit
  // DIB below goes from 15 to 16.
  EXPECT_EQ(info.bmWidthBytes, 10);
  EXPECT_EQ(info.bmBitsPixel, 16);
  EXPECT_EQ(info.bmBits, nullptr);
  ASSERT_EQ(GetObject(dib, sizeof(info), &info), int(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidthBytes, 16);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(info.bmBits, bits);
  // A null buffer asks for the size needed, while a buffer too small for a BITMAP gets nothing and
  // returns 0.
  EXPECT_EQ(GetObject(ddb, 0, nullptr), int(sizeof(BITMAP)));
  EXPECT_EQ(GetObject(ddb, 4, &info), 0);
  DeleteObject(ddb);
  DeleteObject(dib);
  // The handle is stale by now, and must fail as invalid instead of describing freed memory.
  EXPECT_EQ(GetObject(ddb, sizeof(info), &info), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(GdiBitmap, SetBitmapBitsCopiesAtMostTheBitmap) {
  Canvas canvas(Kind::Ddb565, 2, 2);
  const uint16_t pixels[5] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
  // Offers 10 bytes to a bitmap that holds 2 * 2 * 2 = 8; the return value is what was copied, so
  // the fifth pixel is left out.
  EXPECT_EQ(SetBitmapBits(canvas.bitmap(), sizeof(pixels), pixels), 8);
  EXPECT_EQ(canvas.Raw16(0, 0), 0x1111);
  EXPECT_EQ(canvas.Raw16(1, 1), 0x4444);
  // A short write replaces just the first pixel; its neighbour keeps the value from the first
  // call.
  EXPECT_EQ(SetBitmapBits(canvas.bitmap(), 2, &pixels[4]), 2);
  EXPECT_EQ(canvas.Raw16(0, 0), 0x5555);
  EXPECT_EQ(canvas.Raw16(1, 0), 0x2222);
  EXPECT_EQ(SetBitmapBits(nullptr, 2, pixels), 0);
}

TEST(GdiObjects, SelectObjectHandsBackWhatWasSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateBitmap(1, 1, 1, 16, nullptr), b = CreateBitmap(1, 1, 1, 16, nullptr);
  HGDIOBJ original = SelectObject(dc, a);
  // A new memory DC already holds a placeholder bitmap, so there is a handle to select back later.
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(SelectObject(dc, original), b);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ stock_brush = SelectObject(dc, brush);
  EXPECT_EQ(stock_brush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, stock_brush), brush);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(uintptr_t(0x7777))), nullptr);
  EXPECT_EQ(SelectObject(nullptr, a), nullptr);
  // All three were selected out above, so each delete succeeds once; repeating it for `a` must
  // fail.
  for (HGDIOBJ object : {HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(brush)}) EXPECT_TRUE(DeleteObject(object));
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  // A deleted DC handle is refused by both DeleteDC and DeleteObject.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(DeleteObject(dc));
}

// Deleting a bitmap still selected takes its handle; the DC draws on into live memory.
TEST(GdiObjects, DeletingASelectedBitmapKeepsTheDcSafe) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 16, nullptr);
  HGDIOBJ original = SelectObject(dc, bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  RECT all{0, 0, 4, 4};
  EXPECT_TRUE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  // The DC still reports the old handle when the bitmap is selected out, but that handle can no
  // longer be selected.
  EXPECT_EQ(SelectObject(dc, original), bitmap);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  DeleteDC(dc);
}

TEST(GdiObjects, BrushesAndPensDescribeThemselves) {
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  LOGBRUSH lb{};
  ASSERT_EQ(GetObject(brush, sizeof(lb), &lb), int(sizeof(LOGBRUSH)));
  EXPECT_EQ(lb.lbStyle, BS_SOLID);
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObject(pen, sizeof(lp), &lp), int(sizeof(LOGPEN)));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  // 42 is no pen style, so no pen is made, and an unknown stock index likewise yields null.
  EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
  ASSERT_EQ(GetObject(GetStockObject(NULL_BRUSH), sizeof(lb), &lb), int(sizeof(LOGBRUSH)));
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  EXPECT_EQ(GetStockObject(1234), nullptr);
  DeleteObject(brush);
  DeleteObject(pen);
}

TEST(GdiObjects, DeviceCapsComeFromTheDisplayOrTheSurface) {
  // Only EXPECTs stand between here and the restore: a failing ASSERT would return early and leave
  // the changed caps to later tests.
  gdi::DisplayCaps saved = gdi::GetDisplayCaps();
  gdi::SetDisplayCaps({240, 320, 96, gdi::PixelFormat::Rgb555});
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(memory, HORZRES), 240);
  EXPECT_EQ(GetDeviceCaps(memory, VERTRES), 320);
  // Rgb555 uses 15 bits but a pixel is stored in 16, and the storage size is what is reported.
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 16);
  gdi::SetDisplayCaps(saved);

  std::vector<BYTE> pixels(10 * 3 * 4);
  // The rows are 10 pixels of 3 bytes with no padding, hence the stride of 30.
  gdi::Surface s{pixels.data(), 30, 10, 4, gdi::PixelFormat::Bgr24};
  HDC surface_dc = gdi::CreateSurfaceDC(s, 192);
  EXPECT_EQ(GetDeviceCaps(surface_dc, LOGPIXELSY), 192);
  EXPECT_EQ(GetDeviceCaps(surface_dc, HORZRES), 10);
  EXPECT_EQ(GetDeviceCaps(surface_dc, BITSPIXEL), 24);
  // No bitmap is selected into `like`, so its 24 bits come from the DC it was made from and not
  // from the 16-bit display.
  HDC like = CreateCompatibleDC(surface_dc);
  EXPECT_EQ(GetDeviceCaps(like, BITSPIXEL), 24);
  HBITMAP compatible = CreateCompatibleBitmap(surface_dc, 3, 3);
  BITMAP info{};
  GetObject(compatible, sizeof(info), &info);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
  for (HDC dc : {memory, surface_dc, like}) DeleteDC(dc);
  DeleteObject(compatible);
}

// A surface DC draws into the caller's memory at its stride and nowhere else.
TEST(GdiBlit, SurfaceDcDrawsIntoCallerMemory) {
  std::vector<uint16_t> memory(4 * 3, 0xAAAA);  // 3 x 3 pixels, stride of 4
  gdi::Surface s{reinterpret_cast<BYTE*>(memory.data()), 8, 3, 3, gdi::PixelFormat::Rgb565};
  HDC dc = gdi::CreateSurfaceDC(s, 192);
  // The rectangle overhangs the surface on all sides and must be clipped to 3 x 3.
  ASSERT_TRUE(PatBlt(dc, -1, -1, 10, 10, BLACKNESS));
  // Every fourth value lies in the stride beyond the row's end and must keep its 0xAAAA.
  for (size_t i = 0; i < memory.size(); ++i) EXPECT_EQ(memory[i], i % 4 == 3 ? 0xAAAA : 0) << i;
  std::vector<uint16_t> other(2 * 2, 0);
  gdi::Surface t{reinterpret_cast<BYTE*>(other.data()), 4, 2, 2, gdi::PixelFormat::Rgb565};
  // The same DC now draws into `other`; `memory[0]` staying black shows that the old target is no
  // longer written.
  EXPECT_TRUE(gdi::RetargetSurfaceDC(dc, t));
  PatBlt(dc, 0, 0, 2, 2, WHITENESS);
  EXPECT_EQ(other[3], 0xFFFF);
  EXPECT_EQ(memory[0], 0);
  HDC memory_dc = CreateCompatibleDC(nullptr);
  // A memory DC draws into its selected bitmap, so it cannot be pointed at a surface.
  EXPECT_FALSE(gdi::RetargetSurfaceDC(memory_dc, t));
  DeleteDC(memory_dc);
  DeleteDC(dc);
}

// What a blit of `w` x `h` from (sx, sy) to (x, y) leaves, pixel by pixel: copied where both
// pixels exist, untouched elsewhere.
std::vector<uint32_t> ExpectedBlit(const std::vector<uint32_t>& before,
                                   const std::vector<uint32_t>& src, LONG size, int x, int y, int w,
                                   int h, int sx, int sy) {
  // The result is built in a copy, so `before` and `src` may be the same vector, as for a move
  // within one bitmap.
  std::vector<uint32_t> out = before;
  for (int dy = 0; dy < size; ++dy)
    for (int dx = 0; dx < size; ++dx) {
      // Maps a destination pixel back to its source. With x = -2 and sx = 0, destination column 0
      // reads source column 2.
      int u = sx + dx - x, v = sy + dy - y;
      // A zero or negative width or height makes this range empty, so such blits are expected to
      // change nothing.
      bool inside = dx >= x && dx < x + w && dy >= y && dy < y + h;
      if (inside && u >= 0 && u < size && v >= 0 && v < size)
        out[dy * size + dx] = src[v * size + u];
    }
  return out;
}

TEST(GdiBlit, BitBltClipsToBothBitmaps) {
  struct Case {
    int x, y, w, h, sx, sy;
  };
  // Offsets hang over the destination, the source or both. {0, 0, 4, 4, 2, 3} copies only source
  // pixels (2, 3) and (3, 3). {3, 3, 9, 9, -5, -5} copies none: source column 0 would land on
  // column 8.
  const Case cases[] = {
      {0, 0, 4, 4, 0, 0},   {1, 1, 4, 4, 0, 0},   {-2, -1, 4, 4, 0, 0}, {0, 0, 4, 4, 2, 3},
      {0, 0, 4, 4, -1, -2}, {3, 3, 9, 9, -5, -5}, {0, 0, 0, 4, 0, 0},   {0, 0, -3, 4, 0, 0},
      {5, 0, 2, 2, 0, 0},   {1, 0, 2, 3, 1, 1},
  };
  const LONG size = 4;
  for (Kind kind : {Kind::Ddb565, Kind::Dib555, Kind::Dib24}) {
    for (const Case& c : cases) {
      Canvas src(kind, size, size), dst(kind, size, size);
      for (LONG i = 0; i < size * size; ++i) {
        // Steps of 8 are one step of a 5-bit channel, so the 16 greys stay distinct in every
        // format, and differ from the 0xF8 background.
        src.SetPixel(i % size, i / size, 0x080808u * uint32_t(i + 1));
        dst.SetPixel(i % size, i / size, 0xF8F8F8u);
      }
      // Both inputs are read back from the canvases, so rounding by the pixel format is already
      // part of the expectation.
      auto expected =
          ExpectedBlit(dst.Pixels(), src.Pixels(), size, c.x, c.y, c.w, c.h, c.sx, c.sy);
      ASSERT_TRUE(BitBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, SRCCOPY));
      EXPECT_EQ(dst.Pixels(), expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
  }
}

TEST(GdiBlit, BitBltWithinOneBitmapMovesOverlappingAreas) {
  const LONG size = 4;
  // Each direction needs its own copying order. Moving down by one from the top row first would
  // overwrite row 1 before it is read and smear row 0 over the bitmap.
  for (auto [dx, dy] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}}) {
    Canvas canvas(Kind::Ddb565, size, size);
    for (LONG i = 0; i < size * size; ++i)
      canvas.SetPixel(i % size, i / size, 0x080808u * uint32_t(i + 1));
    auto before = canvas.Pixels();
    auto expected = ExpectedBlit(before, before, size, dx, dy, size, size, 0, 0);
    BitBlt(canvas.dc(), dx, dy, size, size, canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Pixels(), expected) << dx << "," << dy;
  }
}

TEST(GdiBlit, BitBltRefusesUnknownRopsAndHandles) {
  Canvas a(Kind::Ddb565, 2, 2), b(Kind::Ddb565, 2, 2);
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, b.dc(), 0, 0, 0x00660046u));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // WHITENESS takes no source pixels, so here the null source DC is no error.
  EXPECT_TRUE(BitBlt(a.dc(), 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(a.Raw16(1, 1), 0xFFFF);
}

// A memory DC without a bitmap of its own draws nothing and reads as nothing.
TEST(GdiBlit, EmptyMemoryDcIsHarmless) {
  HDC empty = CreateCompatibleDC(nullptr);
  Canvas canvas(Kind::Dib24, 2, 2);
  canvas.Fill(RGB(1, 2, 3));
  EXPECT_TRUE(BitBlt(canvas.dc(), 0, 0, 2, 2, empty, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(empty, 0, 0, 2, 2, canvas.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(PatBlt(empty, 0, 0, 2, 2, BLACKNESS));
  // The blit from the empty DC succeeded yet left the canvas as it was.
  EXPECT_EQ(canvas.Pixel(1, 1), 0x010203u);
  DeleteDC(empty);
}

TEST(GdiBlit, StretchBltSamplesNearestPixels) {
  struct Case {
    const char* name;
    int x, y, w, h, sx, sy, sw, sh;
    std::vector<uint32_t> expected;  // 4 x 4 destination, 0 untouched; source pixel i is i + 1
  };
  // The source pixel under the centre of each destination pixel is taken. Halving puts the centres
  // at 4 / 2 * 0.5 = 1 and 3, so row 1 gives 6 and 8. A negative extent runs back from the start:
  // "mirror" covers columns 3 to 0. In "clipped" the two visible rows are the lower half, source
  // row 1. In "outside source" columns 2 and 3 would read source column 4, which does not exist,
  // and stay untouched.
  const Case cases[] = {
      {"double", 0, 0, 4, 4, 0, 0, 2, 2, {1, 1, 2, 2, 1, 1, 2, 2, 5, 5, 6, 6, 5, 5, 6, 6}},
      {"halve", 0, 0, 2, 2, 0, 0, 4, 4, {6, 8, 0, 0, 14, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"mirror", 4, 0, -4, 1, 0, 0, 4, 1, {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"flip", 0, 2, 1, -2, 0, 0, 1, 2, {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"clipped", 2, -2, 4, 4, 0, 0, 2, 2, {0, 0, 5, 5, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"outside source", 0, 0, 4, 1, 3, 0, 2, 1, {4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (Kind kind : {Kind::Ddb565, Kind::Dib24}) {
    for (const Case& c : cases) {
      Canvas src(kind, 4, 4), dst(kind, 4, 4);
      for (LONG i = 0; i < 16; ++i) src.SetPixel(i % 4, i / 4, 0x080808u * uint32_t(i + 1));
      ASSERT_TRUE(
          StretchBlt(dst.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY));
      std::vector<uint32_t> got;
      // Undoes the multiplication by 8 from the blue byte. Pixel 16 is stored as 0x80 and may
      // widen to 0x84, but both give 16.
      for (uint32_t p : dst.Pixels()) got.push_back((p & 0xFF) >> 3);
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST(GdiBlit, StretchBltWithinOneBitmapReadsTheOriginal) {
  Canvas canvas(Kind::Dib24, 4, 1);
  for (LONG x = 0; x < 4; ++x) canvas.SetPixel(x, 0, 0x101010u * uint32_t(x + 1));
  // Source and destination overlap. Stretching in place from the left would overwrite pixel 1 with
  // 0x10 before columns 2 and 3 sample it.
  StretchBlt(canvas.dc(), 0, 0, 4, 1, canvas.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{0x101010, 0x101010, 0x202020, 0x202020}));
}

TEST(GdiFill, FillsCoverHalfOpenRectanglesInTheBitmapsFormat) {
  struct Case {
    Kind kind;
    uint32_t stored;  // RGB(200, 100, 50) as the format keeps it
  };
  // Red 200 keeps 25 in five bits and widens to 0xCE. Green 100 keeps 25 of six bits, giving 0x65,
  // or 12 of five, giving 0x63. Blue 50 keeps 6, giving 0x31.
  const Case cases[] = {
      {Kind::Ddb565, 0xCE6531}, {Kind::Dib555, 0xCE6331}, {Kind::Dib24, 0xC86432}};
  for (const Case& c : cases) {
    Canvas canvas(c.kind, 4, 3);
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    // Right and bottom are exclusive, and bottom 5 is cut to the height of 3. That leaves columns
    // 1 and 2 of rows 1 and 2: indices 5, 6, 9 and 10.
    RECT r{1, 1, 3, 5};
    EXPECT_TRUE(FillRect(canvas.dc(), &r, brush));
    std::vector<uint32_t> expected(12, 0);
    for (int i : {5, 6, 9, 10}) expected[size_t(i)] = c.stored;
    EXPECT_EQ(canvas.Pixels(), expected);
    SelectObject(canvas.dc(), brush);
    // PatBlt accepts a negative width: from x = 4 going left by 4 it covers columns 0 to 3.
    EXPECT_TRUE(PatBlt(canvas.dc(), 4, 0, -4, 1, PATCOPY));
    EXPECT_EQ(canvas.Pixel(0, 0), c.stored);
    EXPECT_EQ(canvas.Pixel(3, 0), c.stored);
    // Selects the brush out first, so that it is no longer in use when deleted.
    SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

TEST(GdiFill, NullBrushAndBadArgumentsDrawNothing) {
  Canvas canvas(Kind::Dib24, 2, 2);
  RECT all{0, 0, 2, 2};
  EXPECT_TRUE(FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))));
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 2, 2, PATCOPY));
  EXPECT_FALSE(FillRect(canvas.dc(), nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_FALSE(FillRect(canvas.dc(), &all, nullptr));
  // PatBlt has no source, so a raster operation that needs one is refused.
  EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 2, 2, SRCCOPY));
  // FillRect does not swap inverted edges; the rectangle counts as empty and the call still
  // succeeds.
  RECT inverted{2, 2, 0, 0};
  EXPECT_TRUE(FillRect(canvas.dc(), &inverted, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(4, 0));
}

}  // namespace
