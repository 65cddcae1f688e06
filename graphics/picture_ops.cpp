// The browser's picture operations: the wallpaper BMP writer, turning by any angle and by quarter
// turns in place, bitmaps made from a kept decoder, and the re-decoded window of a zoomed picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/decode.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "graphics/transform.h"
#include "platform/imaging/imaging.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"

namespace {

// 14 bytes of file header and 40 of info header.
constexpr DWORD kBmpHeaderBytes = 54;

// Writes the low byte first, one byte at a time, because the header's fields are not all aligned:
// 0x4D42 comes out as 0x42, 0x4D, the letters BM.
void PutWord(BYTE* at, WORD value) {
  at[0] = BYTE(value);
  at[1] = BYTE(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = BYTE(value >> (8 * i));
}

// The file header and the info header: bfSize stays 0, rows bottom first.
void FillBmpHeader(BYTE* header, LONG width, LONG height) {
  memset(header, 0, kBmpHeaderBytes);
  PutWord(header, 0x4D42);
  PutDword(header + 10, kBmpHeaderBytes);
  PutDword(header + 14, 40);
  PutDword(header + 18, DWORD(width));
  // A positive height declares the rows bottom first, which is the order SaveBmp writes them in.
  PutDword(header + 22, DWORD(height));
  PutWord(header + 26, 1);
  PutWord(header + 28, 24);
}

// A short write counts as a failure even when WriteFile itself reports success.
bool WriteAll(HANDLE file, const BYTE* data, DWORD bytes) {
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

// Corner (x, y) of the source turned by (c, s), truncated as the device does.
struct Corner {
  int x, y;
};

Corner TurnCorner(float c, float s, float x, float y) {
  return {int(x * c - y * s), int(x * s + y * c)};
}

// The window of CutWindow in the unturned picture, and the size it is decoded at.
struct CutGeometry {
  int x0, y0, w, h;
  int decodeW, decodeH;
};

// Offsets place the shown picture in the window, negative when it is scrolled. A positive offset
// means the whole side is visible, so the window shrinks to the picture. With shownW 1000, offX
// -300 and winW 480, vw is 480, x0 is 300 and rx, the part hidden on the right, is 220. For
// quarter turns the axes swap, and a side that runs backwards in the unturned picture starts from
// rx or ry instead. A picture scrolled wholly out gives a size of zero or less, which CutWindow
// rejects.
CutGeometry CutGeometryFor(int shownW, int shownH, int offX, int offY, int winW, int winH,
                           BYTE rotation) {
  if (offX > 0) {
    winW = shownW;
    offX = 0;
  }
  if (offY > 0) {
    winH = shownH;
    offY = 0;
  }
  const int vw = shownW < winW - offX ? shownW + offX : winW;
  const int vh = shownH < winH - offY ? shownH + offY : winH;
  const int rx = offX + shownW - vw, ry = offY + shownH - vh;
  switch (rotation) {
    case ROTATION_90:
      return {-offY, rx, vh, vw, shownH, shownW};
    case ROTATION_180:
      return {rx, ry, vw, vh, shownW, shownH};
    case ROTATION_270:
      return {ry, -offX, vh, vw, shownH, shownW};
    default:
      return {-offX, -offY, vw, vh, shownW, shownH};
  }
}

}  // namespace

BOOL Surface::SaveBmp(LPCWSTR path) const {
  if (!pixels || width <= 0 || height <= 0) return 0;
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BYTE header[kBmpHeaderBytes];
  FillBmpHeader(header, width, height);
  bool ok = WriteAll(file, header, kBmpHeaderBytes);
  // Rows are padded to 4 bytes: width 5 needs 15 and takes 16. The padding bytes stay 0 from the
  // vector's initial fill.
  const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
  std::vector<BYTE> row(rowBytes, 0);
  for (LONG y = height - 1; ok && y >= 0; --y) {
    const WORD* in = pixels + int64_t(y) * width;
    for (LONG x = 0; x < width; ++x) {
      const WORD p = in[x];
      // Splits a 5-6-5 pixel into blue, green, red, leaving the low bits 0: 0xFFFF becomes F8, FC,
      // F8.
      row[size_t(x) * 3] = BYTE(p << 3);
      row[size_t(x) * 3 + 1] = BYTE((p >> 3) & 0xFC);
      row[size_t(x) * 3 + 2] = BYTE((p >> 8) & 0xF8);
    }
    ok = WriteAll(file, row.data(), DWORD(rowBytes));
  }
  // The flush comes first in the expression so that it runs even after a failed write, and its own
  // failure also fails the save.
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  return ok ? 1 : 0;
}

// Works backwards: it sizes dest to the box around the turned corners, then finds the source pixel
// for each dest pixel, so the turned picture gets no holes. With y pointing down, positive degrees
// turn clockwise.
BOOL Surface::RotateAngle(Surface& dest, const Surface& src, int degrees, BYTE fillByte) {
  if (!src.pixels || src.width <= 0 || src.height <= 0) return 0;
  const float radians = float(double(degrees) * 3.14159265358979 * (1.0 / 180.0));
  const float c = std::cos(radians), s = std::sin(radians);
  // Cosine and sine in 1/256 steps, so the pixel loop needs only integers: 45 degrees gives 181
  // for both.
  const int64_t C = int64_t(c * 256), S = int64_t(s * 256);
  const float W = float(src.width), H = float(src.height);
  const Corner corners[4] = {TurnCorner(c, s, 0, 0), TurnCorner(c, s, W, 0), TurnCorner(c, s, 0, H),
                             TurnCorner(c, s, W, H)};
  int minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Corner& k : corners) {
    minX = std::min(minX, k.x);
    maxX = std::max(maxX, k.x);
    minY = std::min(minY, k.y);
    maxY = std::max(maxY, k.y);
  }
  // A 100 x 50 source turned by 90 degrees has corners from x -50 to 0 and y 0 to 100, giving 50 x
  // 100.
  const int64_t w = maxX - minX, h = maxY - minY;
  if (w <= 0 || h <= 0 || !dest.GrowPixels(w * h)) return 0;
  const bool withAlpha = src.HasAlpha();
  if (withAlpha && !dest.GrowAlpha(w * h)) return 0;
  if (!withAlpha) dest.alphaBytes = 0;
  dest.width = LONG(w);
  dest.height = LONG(h);
  // The byte fills both halves of a pixel, so 0xFF gives 0xFFFF. Pixels outside the turned source
  // keep this fill, and alpha 0 where there is alpha.
  memset(dest.pixels, fillByte, size_t(w * h) * 2);
  if (withAlpha) memset(dest.alpha, 0, size_t(w * h));
  WORD* out = dest.pixels;
  for (int64_t y = minY; y < maxY; ++y) {
    for (int64_t x = minX; x < maxX; ++x, ++out) {
      // The inverse turn, still scaled by 256; the shift by 8 below gives the source column and
      // row.
      const int64_t u = C * x + S * y, v = C * y - S * x;
      if (u < 0 || v < 0 || (u >> 8) >= src.width || (v >> 8) >= src.height) continue;
      const int64_t at = (v >> 8) * src.width + (u >> 8);
      *out = src.pixels[at];
      if (withAlpha) dest.alpha[out - dest.pixels] = src.alpha[at];
    }
  }
  return 1;
}

// Code 0 and unknown codes succeed without a change. The turn goes through a temporary surface, so
// a failed one leaves this picture as it was. Quarter turns keep the pixel count, so the result
// fits the existing buffers.
BOOL Surface::RotateInPlace(int code) {
  if (!pixels || width <= 0 || height <= 0) return 0;
  if (code != ROTATION_90 && code != ROTATION_180 && code != ROTATION_270) return 1;
  Surface turned;
  if (!Rotate(turned, *this, code)) return 0;
  const int64_t count = PixelCount();
  memcpy(pixels, turned.pixels, size_t(count) * 2);
  if (HasAlpha()) memcpy(alpha, turned.alpha, size_t(count));
  width = turned.width;
  height = turned.height;
  return 1;
}

BOOL Surface::CreateBitmapFrom(Screen& screen, const Surface& src, int w, int h) {
  // The old bitmap goes first, so after a failure the surface holds none.
  if (bitmap) bitmap->Release();
  bitmap = nullptr;
  IImagingFactory* factory = GetImagingFactory();
  if (!src.decoder || !factory || w <= 0 || h <= 0) return 0;
  return SUCCEEDED(factory->CreateBitmapFromImage(src.decoder, UINT(w), UINT(h), screen.pixelFormat,
                                                  InterpolationHintSmooth, &bitmap));
}

BOOL Surface::CopyFromBitmap(const RECT& rect) {
  // The size stays 0 until the copy is complete, so a failure leaves an empty surface.
  width = 0;
  height = 0;
  alphaBytes = 0;
  const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
  if (!bitmap || w <= 0 || h <= 0 || !GrowPixels(w * h)) return 0;
  BitmapData data = {};
  if (FAILED(bitmap->LockBits(&rect, ImageLockModeRead, PixelFormat16bppRGB565, &data))) return 0;
  for (int64_t y = 0; y < h; ++y) {
    // Copied row by row because the locked bitmap's stride may differ from the packed w * 2 bytes
    // used here.
    memcpy(pixels + y * w, static_cast<const BYTE*>(data.Scan0) + y * data.Stride, size_t(w) * 2);
  }
  bitmap->UnlockBits(&data);
  width = LONG(w);
  height = LONG(h);
  return 1;
}

// Makes room for as many pixels as the other surface has but leaves this one empty, with width and
// height 0. An empty other surface changes nothing.
BOOL Surface::ReserveLike(const Surface& other) {
  if (!other.pixels || other.PixelCount() <= 0) return 0;
  const bool grown = GrowPixels(other.PixelCount());
  width = 0;
  height = 0;
  pixelBytes = 0;
  return grown ? 1 : 0;
}

// Decodes just the visible part of a zoomed picture from its kept decoder, at the zoomed size. The
// result stays unturned: for ROTATION_90 and ROTATION_270 its width is the visible height.
BOOL Surface::CutWindow(Screen& screen, const Surface& picture, int shownW, int shownH, int offX,
                        int offY, int winW, int winH, BYTE rotation) {
  width = 0;
  height = 0;
  alphaBytes = 0;
  const CutGeometry g = CutGeometryFor(shownW, shownH, offX, offY, winW, winH, rotation);
  if (!picture.decoder || g.w <= 0 || g.h <= 0) return 0;
  const int64_t count = int64_t(g.w) * g.h;
  const bool withAlpha = picture.HasAlpha();
  if (!GrowPixels(count) || (withAlpha && !GrowAlpha(count))) return 0;
  const int x1 = g.x0 + g.w, y1 = g.y0 + g.h;
  const BOOL decoded =
      withAlpha ? DecodeArgb(screen, picture.decoder, g.decodeW, g.decodeH, g.x0, g.y0, x1, y1)
                : DecodeNative(screen, picture.decoder, g.decodeW, g.decodeH, g.x0, g.y0, x1, y1);
  if (!decoded) {
    alphaBytes = 0;
    return 0;
  }
  width = g.w;
  height = g.h;
  return 1;
}
