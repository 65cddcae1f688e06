/*
 * Turns, mirrors, crops, blurs, scales and reflects 16-bit pictures that may carry a separate
 * plane of one alpha byte per pixel. The Surface methods share one path: refuse a source without
 * pixels, size the destination, write its colours, then build or drop its alpha. They read the
 * source while writing the destination, so the two must be different surfaces. A 0 result can come
 * after the colours were written, when the alpha plane cannot grow, so a failed destination must
 * not be used.
 */
#include "graphics/transform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/screen.h"
#include "graphics/surface.h"

namespace {

// Blur caps alpha at 32, so on that scale a reflection is five eighths opaque throughout.
constexpr BYTE kReflectionAlpha = 20;

// a x b / c rounded half away from zero; -1 when c is 0 or the result does not fit an int.
int MulDivRounded(int a, int b, int c) {
  if (c == 0) return -1;
  // The 64-bit product of two ints cannot overflow, so the range check can wait until the end.
  int64_t product = int64_t(a) * b;
  bool negative = (product < 0) != (c < 0);
  // Adding half the divisor to the magnitude rounds both signs alike: 5 x 1 / 2 gives (5 + 1) / 2
  // = 3, and -5 gives -3.
  int64_t magnitude = (std::llabs(product) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
  int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return int(result);
}

// The three channels of a native pixel, as the Screen's format lays them out.
struct Channels {
  BYTE redShift;
  // Shifting out the five blue bits turns the mask into green's largest value: 0x07E0 gives 63,
  // 0x03E0 gives 31.
  DWORD greenMax;

  explicit Channels(const Screen& screen)
      : redShift(screen.redShift), greenMax(screen.greenMask >> 5) {}

  DWORD Red(WORD p) const { return DWORD(p) >> redShift; }
  DWORD Green(WORD p) const { return (DWORD(p) >> 5) & greenMax; }
  static DWORD Blue(WORD p) { return p & 0x1Fu; }
  // Nothing is masked here, so each value must already fit its field; a blue of 32 would spill
  // into green.
  WORD Join(DWORD red, DWORD green, DWORD blue) const {
    return WORD(red << redShift | green << 5 | blue);
  }
};

// Takes over the source's alpha plane (or the lack of one) for a destination of the same shape.
bool CopyAlpha(Surface& dest, const Surface& src, int64_t count) {
  if (!src.HasAlpha()) {
    dest.alphaBytes = 0;
    return true;
  }
  if (!dest.GrowAlpha(count)) return false;
  memcpy(dest.alpha, src.alpha, size_t(count));
  return true;
}

// The size is stored only after the buffer has grown, so a failure leaves the old width and
// height. The pixels are left for the caller to fill.
bool Resize(Surface& dest, int64_t w, int64_t h) {
  if (w <= 0 || h <= 0 || !dest.GrowPixels(w * h)) return false;
  dest.width = LONG(w);
  dest.height = LONG(h);
  return true;
}

}  // namespace

void RotateGeometry(int& w, int& h, ptrdiff_t& xStep, ptrdiff_t& yStep, ptrdiff_t& origin,
                    int code) {
  switch (code) {
    case 1:
      // Uses the old height, so it must come before the swap. For a 3 x 2 picture with element
      // size 1, origin becomes 1, yStep -1 and xStep 2: pixel (0, 0) lands at index 1, the top
      // right of the 2 x 3 result.
      origin += xStep * (h - 1);
      std::swap(w, h);
      // Has to read xStep before the next line multiplies it by the new width.
      yStep = -xStep;
      xStep = xStep * w;
      return;
    case 2:
      // One element before the end of the picture: 2 x 3 - 1 = 5 for 3 x 2, where the first source
      // pixel goes.
      origin += h * yStep - xStep;
      xStep = -xStep;
      yStep = -yStep;
      return;
    case 4:
      // Start of the last row of the turned picture: 2 x 2 = 4 for 3 x 2. Both factors are the
      // sizes before the swap.
      origin += ptrdiff_t(h) * (w - 1) * xStep;
      std::swap(w, h);
      yStep = xStep;
      xStep = -(xStep * w);
      return;
    default:
      return;
  }
}

// Fits the height first and falls back to the width when the result is too wide or cannot be
// computed. A 400 x 300 picture in a 200 x 200 box would be 267 wide, so it becomes 200 x 150.
void FitSize(int boxWidth, int boxHeight, int& w, int& h) {
  int fittedWidth = MulDivRounded(w, boxHeight, h);
  if (fittedWidth < 0 || fittedWidth > boxWidth) {
    // Needs the old w, so the height is worked out before w is overwritten.
    h = MulDivRounded(h, boxWidth, w);
    w = boxWidth;
  } else {
    w = fittedWidth;
    h = boxHeight;
  }
  // Closes a gap of one pixel left by rounding: 199 x 201 in a 100 x 100 box gives a width of 99,
  // which becomes 100.
  if (std::abs(w - boxWidth) == 1) w = boxWidth;
  if (std::abs(h - boxHeight) == 1) h = boxHeight;
}

BOOL Surface::Rotate(Surface& dest, const Surface& src, int code) {
  if (!src.pixels) return 0;
  int w = src.width, h = src.height;
  ptrdiff_t xStep = 1, yStep = w, origin = 0;
  // Steps count elements, not bytes, so this one pattern serves the 16-bit pixels and the alpha
  // bytes below.
  RotateGeometry(w, h, xStep, yStep, origin, code);
  if (!Resize(dest, w, h)) return 0;
  const WORD* in = src.pixels;
  for (LONG y = 0; y < src.height; ++y) {
    WORD* out = dest.pixels + origin + y * yStep;
    for (LONG x = 0; x < src.width; ++x) out[x * xStep] = *in++;
  }
  if (!src.HasAlpha()) {
    dest.alphaBytes = 0;
    return 1;
  }
  if (!dest.GrowAlpha(src.PixelCount())) return 0;
  const BYTE* alphaIn = src.alpha;
  for (LONG y = 0; y < src.height; ++y) {
    BYTE* out = dest.alpha + origin + y * yStep;
    for (LONG x = 0; x < src.width; ++x) out[x * xStep] = *alphaIn++;
  }
  return 1;
}

// Reverses each row and keeps the row order, so left and right change places; the alpha rows are
// reversed too and stay with their pixels.
BOOL Surface::Mirror(Surface& dest, const Surface& src) {
  if (!src.pixels || !Resize(dest, src.width, src.height)) return 0;
  for (LONG y = 0; y < src.height; ++y) {
    const WORD* in = src.pixels + int64_t(y) * src.width;
    std::reverse_copy(in, in + src.width, dest.pixels + int64_t(y) * src.width);
  }
  if (!src.HasAlpha()) {
    free(dest.alpha);
    dest.alpha = nullptr;
    dest.alphaBytes = 0;
    return 1;
  }
  if (!dest.GrowAlpha(src.PixelCount())) return 0;
  for (LONG y = 0; y < src.height; ++y) {
    const BYTE* in = src.alpha + int64_t(y) * src.width;
    std::reverse_copy(in, in + src.width, dest.alpha + int64_t(y) * src.width);
  }
  return 1;
}

// Copies a w x h window whose top left corner is (x, y) on the source. The corner may be negative
// and the window may overhang; all four zero means the whole picture.
BOOL Surface::Crop(Surface& dest, const Surface& src, int w, int h, int x, int y, BYTE fill) {
  if (!src.pixels) return 0;
  if (w == 0 && h == 0 && x == 0 && y == 0) {
    if (!Resize(dest, src.width, src.height)) return 0;
    memcpy(dest.pixels, src.pixels, size_t(src.PixelCount()) * 2);
    if (src.HasAlpha()) return CopyAlpha(dest, src, src.PixelCount());
    free(dest.alpha);
    dest.alpha = nullptr;
    dest.alphaBytes = 0;
    return 1;
  }
  // The window never exceeds the source's size, and a single zero side makes Resize fail.
  if (!Resize(dest, std::min(w, int(src.width)), std::min(h, int(src.height)))) return 0;
  // The part of the window that lies on the source; the rest keeps the fill.
  int64_t firstColumn = std::max(x, 0),
          endColumn = std::min<int64_t>(int64_t(x) + dest.width, src.width);
  int64_t firstRow = std::max(y, 0),
          endRow = std::min<int64_t>(int64_t(y) + dest.height, src.height);
  // A window wholly beside the source gives a negative span, which must not reach memcpy as a huge
  // size.
  int64_t columns = std::max<int64_t>(endColumn - firstColumn, 0);
  int64_t rows = std::max<int64_t>(endRow - firstRow, 0);
  bool covered = columns == dest.width && rows == dest.height;
  int64_t count = dest.PixelCount();
  // The fill byte goes into both halves of each pixel, so 0xFF gives 0xFFFF. A covered window with
  // fill 0 skips this because the copy overwrites every pixel.
  if (fill != 0 || !covered) memset(dest.pixels, fill, size_t(count) * 2);
  for (int64_t r = 0; r < rows; ++r) {
    // With x = -10 and w = 50 on a source 100 wide, source columns 0 to 39 land in columns 10 to
    // 49.
    int64_t destAt = (firstRow - y + r) * dest.width + (firstColumn - x);
    int64_t srcAt = (firstRow + r) * src.width + firstColumn;
    memcpy(dest.pixels + destAt, src.pixels + srcAt, size_t(columns) * 2);
  }
  if (!src.HasAlpha()) {
    dest.alphaBytes = 0;
    return 1;
  }
  if (!dest.GrowAlpha(count)) return 0;
  // Alpha outside the source becomes 0 whatever the colour fill is.
  if (!covered) memset(dest.alpha, 0, size_t(count));
  for (int64_t r = 0; r < rows; ++r) {
    int64_t destAt = (firstRow - y + r) * dest.width + (firstColumn - x);
    int64_t srcAt = (firstRow + r) * src.width + firstColumn;
    memcpy(dest.alpha + destAt, src.alpha + srcAt, size_t(columns));
  }
  return 1;
}

BOOL Surface::Blur(Surface& dest, Screen& screen, const Surface& src, int radius) {
  if (!src.pixels || !Resize(dest, src.width, src.height)) return 0;
  // A radius below 1 (small text) gives a window of one pixel: a copy, not a division by zero.
  radius = std::max(radius, 1);
  const LONG w = src.width, h = src.height;
  const int half = radius >> 1;
  // The window is 2 x half + 1 pixels wide, while the divisor is radius squared. Radius 5 averages
  // 25 pixels over 25; radius 4 also sums 25 but divides by 16, so a channel of 16 becomes 25.
  const DWORD divisor = DWORD(radius) * DWORD(radius);
  const Channels channels(screen);
  // Pixels nearer than half the window to an edge keep the source's colour.
  memcpy(dest.pixels, src.pixels, size_t(src.PixelCount()) * 2);
  // These bounds keep the whole window inside the picture; one smaller than the window gets no
  // blurred pixels.
  for (LONG y = half; y < h - half; ++y) {
    for (LONG x = half; x < w - half; ++x) {
      DWORD red = 0, green = 0, blue = 0;
      for (LONG wy = y - half; wy <= y + half; ++wy) {
        const WORD* row = src.pixels + int64_t(wy) * w;
        for (LONG wx = x - half; wx <= x + half; ++wx) {
          red += channels.Red(row[wx]);
          green += channels.Green(row[wx]);
          blue += Channels::Blue(row[wx]);
        }
      }
      // An even radius brightens; each channel stops at its largest value.
      dest.pixels[int64_t(y) * w + x] = channels.Join(
          std::min<DWORD>(red / divisor, 0x1F), std::min<DWORD>(green / divisor, channels.greenMax),
          std::min<DWORD>(blue / divisor, 0x1F));
    }
  }
  if (!src.HasAlpha()) {
    dest.alphaBytes = 0;
    return 1;
  }
  if (!dest.GrowAlpha(src.PixelCount())) return 0;
  // The loop below fills only part of the plane, so the rest needs a defined value.
  memset(dest.alpha, 0, size_t(src.PixelCount()));
  // The blurred alpha lies half a window right of and below the blurred colour.
  for (LONG y = half; y < h - half; ++y) {
    for (LONG x = half; x < w - half; ++x) {
      DWORD sum = 0;
      for (LONG wy = y - half; wy <= y + half; ++wy) {
        const BYTE* row = src.alpha + int64_t(wy) * w;
        for (LONG wx = x - half; wx <= x + half; ++wx) sum += row[wx];
      }
      // y + half and x + half stay below h and w because the loops stop half a window early.
      dest.alpha[int64_t(y + half) * w + x + half] = BYTE(std::min<DWORD>(sum / divisor, 32));
    }
  }
  return 1;
}

// Picks the nearest lower source pixel, or blends four when smooth is set. With keepAspect, w and
// h are a box to fit into; otherwise a zero side takes the source's size.
BOOL Surface::Scale(Surface& dest, Screen& screen, const Surface& src, int w, int h, bool smooth,
                    bool keepAspect) {
  if (!src.pixels || w < 0 || h < 0) return 0;
  if (keepAspect) {
    int fitWidth = src.width, fitHeight = src.height;
    FitSize(w, h, fitWidth, fitHeight);
    // A very thin picture keeps at least one row or column.
    w = std::max(fitWidth, 1);
    h = std::max(fitHeight, 1);
  } else {
    if (w == 0) w = src.width;
    if (h == 0) h = src.height;
  }
  if (!Resize(dest, w, h)) return 0;
  // 8.8 fixed point.
  const uint64_t stepX = (uint64_t(src.width) << 8) / uint64_t(w);
  // 100 rows scaled to 40 give a step of 640, or 2.5 rows. The division rounds down, so the last
  // position stays inside the source.
  const uint64_t stepY = (uint64_t(src.height) << 8) / uint64_t(h);
  const bool withAlpha = !smooth && src.HasAlpha();
  if (withAlpha && !dest.GrowAlpha(dest.PixelCount())) return 0;
  const Channels channels(screen);
  uint64_t posY = 0;
  for (int j = 0; j < h; ++j, posY += stepY) {
    const int64_t sy = int64_t(posY >> 8);
    const DWORD fy = DWORD(posY & 0xFF);
    const WORD* row0 = src.pixels + sy * src.width;
    // The last row has no row below it and is blended with itself.
    const WORD* row1 = src.pixels + std::min<int64_t>(sy + 1, src.height - 1) * src.width;
    WORD* out = dest.pixels + int64_t(j) * w;
    uint64_t posX = 0;
    for (int i = 0; i < w; ++i, posX += stepX) {
      const int64_t sx = int64_t(posX >> 8);
      if (!smooth) {
        out[i] = row0[sx];
        if (withAlpha) dest.alpha[int64_t(j) * w + i] = src.alpha[sy * src.width + sx];
        continue;
      }
      const DWORD fx = DWORD(posX & 0xFF);
      const int64_t sx1 = std::min<int64_t>(sx + 1, src.width - 1);
      // Channels are blended one at a time so that no carry crosses fields. The weights add up to
      // 256: 10 and 20 with fx 64 give 3200 >> 8 = 12.
      auto mix = [&](auto channel) {
        DWORD top = (channel(row0[sx]) * (256 - fx) + channel(row0[sx1]) * fx) >> 8;
        DWORD bottom = (channel(row1[sx]) * (256 - fx) + channel(row1[sx1]) * fx) >> 8;
        return (bottom * fy + top * (256 - fy)) >> 8;
      };
      out[i] = channels.Join(mix([&](WORD p) { return channels.Red(p); }),
                             mix([&](WORD p) { return channels.Green(p); }),
                             mix([](WORD p) { return Channels::Blue(p); }));
    }
  }
  // A smooth result carries no alpha, even when the source has it.
  if (!withAlpha) dest.alphaBytes = 0;
  return 1;
}

BOOL Surface::Reflection(Surface& dest, const Surface& src, int rows) {
  if (!src.pixels) return 0;
  // A picture one row high gives 0 rows here, and Resize then fails.
  if (rows == 0) rows = src.height / 2;
  rows = std::min(rows, int(src.height));
  if (!Resize(dest, src.width, rows)) return 0;
  for (int k = 0; k < rows; ++k) {
    memcpy(dest.pixels + int64_t(k) * src.width,
           src.pixels + int64_t(src.height - 1 - k) * src.width, size_t(src.width) * 2);
  }
  if (!dest.GrowAlpha(dest.PixelCount())) return 0;
  // The source's own alpha is ignored; the whole reflection gets one value.
  memset(dest.alpha, kReflectionAlpha, size_t(dest.PixelCount()));
  return 1;
}
