/*
 * Holds a picture's pixels, alpha plane and imaging objects, and fills them from the screen, from
 * colour planes or with one colour. Operations that set a size grow the buffer first and store
 * width and height afterwards, so a failed allocation leaves no size without pixels behind it.
 * alphaBytes doubles as the flag for the alpha plane: at zero the picture counts as opaque, even
 * while the alpha block is still allocated. The mask operations build that plane for a picture
 * that already has its pixels.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/screen.h"
#include "platform/imaging/imaging.h"

namespace {

// Far above any picture of the device (a GIF's frames side by side included), and small enough
// that every byte count fits the 32-bit size fields.
constexpr int64_t kMaxPixelCount = int64_t(1) << 28;

// Grows `buffer` to `bytes` when its recorded size is smaller. On failure the buffer is freed.
template <typename T>
bool Grow(T*& buffer, DWORD& recorded, int64_t bytes) {
  if (bytes <= 0) return false;
  if (recorded < bytes) {
    void* grown = realloc(buffer, size_t(bytes));
    if (!grown) {
      // A failed realloc leaves the old block alive, so it has to be freed here before the pointer
      // is dropped.
      free(buffer);
      buffer = nullptr;
      recorded = 0;
      return false;
    }
    buffer = static_cast<T*>(grown);
  }
  // Stored even when it is smaller than before: this is the size in use, not the capacity, so
  // growing back calls realloc again.
  recorded = DWORD(bytes);
  return true;
}

}  // namespace

void Surface::ReleaseImagingObjects() {
  if (bitmap) bitmap->Release();
  bitmap = nullptr;
  if (decoder) decoder->Release();
  decoder = nullptr;
  free(frameDelays);  // the property item is one malloc block, its value inside it
  frameDelays = nullptr;
}

Surface::~Surface() {
  ReleaseImagingObjects();
  free(pixels);
  free(alpha);
}

// At the limit of 1 << 28 pixels the buffer takes 1 << 29 bytes, which a DWORD still holds.
// Failure zeroes the size, so PixelCount reports no pixels.
bool Surface::GrowPixels(int64_t count) {
  if (count <= kMaxPixelCount && Grow(pixels, pixelBytes, count * 2)) return true;
  width = 0;
  height = 0;
  return false;
}

bool Surface::GrowAlpha(int64_t count) {
  if (count <= kMaxPixelCount && Grow(alpha, alphaBytes, count)) return true;
  alphaBytes = 0;
  return false;
}

BOOL Surface::Release(bool freeBuffers) {
  width = 0;
  height = 0;
  pixelBytes = 0;
  alphaBytes = 0;
  ReleaseImagingObjects();
  // Without this the blocks stay allocated with recorded sizes of zero, and the next Grow hands
  // them to realloc.
  if (freeBuffers) {
    free(pixels);
    pixels = nullptr;
    free(alpha);
    alpha = nullptr;
  }
  return 1;
}

BOOL Surface::Load(Screen& screen, LPCWSTR path, int fitMode, int boxWidth, int boxHeight,
                   bool keepDecoder) {
  if (path) {
    width = 0;
    height = 0;
    alphaBytes = 0;
    if (!keepDecoder) return LoadFile(screen, path, fitMode, boxWidth, boxHeight);
    if (decoder) decoder->Release();
    decoder = nullptr;
    return LoadFileKeep(screen, path, fitMode, boxWidth, boxHeight);
  }
  if (!screen.backBuffer || !GrowPixels(screen.pixelCount)) return 0;
  width = screen.screenWidth;
  height = screen.screenHeight;
  // Needs backBufferBytes to be no more than two bytes for each of the pixelCount pixels just
  // reserved.
  memcpy(pixels, screen.backBuffer, screen.backBufferBytes);
  // The back buffer is opaque: an alpha plane left from an earlier picture would no longer fit it.
  alphaBytes = 0;
  return 1;
}

BOOL Surface::CopyToBackBuffer(Screen& screen, DWORD level) {
  if (!screen.backBuffer) return 0;
  if (!pixels) {
    memset(screen.backBuffer, 0, screen.backBufferBytes);
    return 0;
  }
  // The pixels are copied as one run, not row by row, so rows line up when the picture is as wide
  // as the back buffer. A smaller picture leaves the rest of the buffer as it was.
  int64_t count = std::min<int64_t>(PixelCount(), screen.pixelCount);
  if (level == OPACITY_FULL) {
    memcpy(screen.backBuffer, pixels, size_t(count) * 2);
    return 1;
  }
  ScalePixels(Spread(screen), screen.backBuffer, pixels, count, level);
  return 1;
}

BOOL Surface::FromPlanes(Screen& screen, const BYTE* red, const BYTE* green, const BYTE* blue,
                         const BYTE* alphaIn, int planeWidth, int planeHeight) {
  if (!red || !green || !blue || !alphaIn || planeWidth <= 0 || planeHeight <= 0) return 0;
  int64_t count = int64_t(planeWidth) * planeHeight;
  if (!GrowPixels(count) || !GrowAlpha(count)) return 0;
  width = planeWidth;
  height = planeHeight;
  for (int64_t i = 0; i < count; ++i) {
    pixels[i] = screen.MakeColor(red[i], green[i], blue[i]);
    alpha[i] = alphaIn[i] >> 3;
  }
  return 1;
}

BOOL Surface::Fill(Screen& screen, int fillWidth, int fillHeight, WORD colour, bool withAlpha,
                   BYTE alphaValue) {
  if (fillWidth == 0) fillWidth = screen.screenWidth;
  if (fillHeight == 0) fillHeight = screen.screenHeight;
  if (fillWidth < 0 || fillHeight < 0) return 0;
  int64_t count = int64_t(fillWidth) * fillHeight;
  if (!GrowPixels(count)) return 0;
  width = fillWidth;
  height = fillHeight;
  std::fill_n(pixels, count, colour);
  if (!withAlpha) {
    alphaBytes = 0;
    return 1;
  }
  if (!GrowAlpha(count)) return 0;
  memset(alpha, alphaValue, size_t(count));
  return 1;
}

BOOL Surface::MaskColorKey(BYTE value) {
  if (!pixels) return 0;
  int64_t count = PixelCount();
  if (!GrowAlpha(count)) return 0;
  // Grow refuses zero bytes, so an empty picture has already returned and a first pixel exists to
  // serve as the key.
  WORD key = pixels[0];
  for (int64_t i = 0; i < count; ++i) alpha[i] = pixels[i] == key ? 0 : value;
  return 1;
}

BOOL Surface::MaskFade(int start, int bandWidth) {
  // A band narrower than 3 columns has no ramp to divide into.
  if (!pixels || width < start || bandWidth < 3) return 0;
  if (!GrowAlpha(PixelCount())) return 0;
  // The band is a rising ramp, a plateau and a falling ramp of s columns each. With bandWidth 12,
  // s is 4 and d is 8: 8, 16, 24, 32, then four times 32, then 24, 16, 8, 0.
  const int64_t s = bandWidth / 3;
  const int64_t d = 32 / s;
  BYTE* row = alpha;
  for (int64_t x = 0; x < width; ++x) {
    int64_t offset = x - start;  // column within the band
    BYTE value = 0;
    if (offset >= 0 && offset < s) {
      value = BYTE(d * (offset + 1));
    } else if (offset >= s && offset < 2 * s) {
      value = 32;
    } else if (offset >= 2 * s && offset < 3 * s) {
      value = BYTE(32 - d * (offset - 2 * s + 1));
    }
    row[x] = value;
  }
  for (LONG y = 1; y < height; ++y) memcpy(alpha + int64_t(y) * width, row, size_t(width));
  return 1;
}

DWORD Surface::FrameDelay(int n) const {
  if (!frameDelays || !frameDelays->value || n < 1) return 0;
  // Checks the end of the entry in 64 bits, so a large n cannot wrap. A length of 12 holds frames
  // 1 to 3; frame 4 would need 16 bytes and yields 0.
  if (uint64_t(n) * sizeof(DWORD) > frameDelays->length) return 0;
  DWORD delay = 0;
  memcpy(&delay, static_cast<const BYTE*>(frameDelays->value) + (n - 1) * sizeof(DWORD),
         sizeof(DWORD));
  return delay;
}
