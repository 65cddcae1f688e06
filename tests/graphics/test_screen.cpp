/*
 * Gives tests a screen over ordinary memory, with guard words around the pixels and an origin for
 * each rotation. Constructing a TestScreen also resets the shared g_fake, so a test must set up
 * the fake after its screen.
 */
#include "tests/graphics/test_screen.h"

#include <cstring>

TestScreen::TestScreen(LONG width, LONG height, DWORD format, BYTE mode) {
  g_fake = FakeBackend{};
  memory.assign(kGuardPixels + size_t(width) * height + kGuardPixels, kGuard);
  Screen& s = screen;
  s.backBuffer = memory.data() + kGuardPixels;
  s.screenWidth = width;
  s.screenHeight = height;
  s.pixelCount = DWORD(width * height);
  s.backBufferBytes = s.pixelCount * 2;
  s.mode = mode;
  s.UsePixelFormat(format);
  s.hwXStep = 2;
  s.hwYStep = 2 * width;
  s.nativeXStep = s.hwXStep;
  s.nativeYStep = s.hwYStep;
  BYTE* b = reinterpret_cast<BYTE*>(s.backBuffer);
  const LONG x = s.nativeXStep, y = s.nativeYStep;
  s.viewOrigin0 = b;
  // GDI mode packs quarter-turned views in rows of `height` pixels, while the other layout keeps
  // the screen's rows. For 48 x 80, the 90 degree origin is 2 x 79 = 158 bytes in, against 96 x 79
  // = 7584.
  if (mode == DISPLAY_GDI) {
    s.viewOrigin90 = b + x * (height - 1);
    s.viewOrigin270 = b + x * (width - 1) * height;
  } else {
    s.viewOrigin90 = b + y * (height - 1);
    s.viewOrigin270 = b + x * (width - 1);
  }
  s.viewOrigin180 = b + height * y - x;
  s.Clear(0);
  s.SetView(ROTATION_0);
}

bool TestScreen::GuardsIntact() const {
  size_t tail = kGuardPixels + screen.pixelCount;
  for (size_t i = 0; i < kGuardPixels; ++i) {
    if (memory[i] != kGuard || memory[tail + i] != kGuard) return false;
  }
  return true;
}

// Indexes by rows of screenWidth, so quarter turns match the raw layout and not the GDI one.
WORD& TestScreen::View(LONG x, LONG y) {
  const LONG w = screen.screenWidth, h = screen.screenHeight;
  WORD* b = screen.backBuffer;
  switch (screen.rotation) {
    case ROTATION_90:
      return b[(h - 1 - x) * w + y];
    case ROTATION_180:
      return b[(h - 1 - y) * w + (w - 1 - x)];
    case ROTATION_270:
      return b[x * w + (w - 1 - y)];
    default:
      return b[y * w + x];
  }
}

void MakePicture(Surface& s, LONG w, LONG h, WORD first, int alphaValue) {
  s.GrowPixels(int64_t(w) * h);
  s.width = w;
  s.height = h;
  for (LONG i = 0; i < w * h; ++i) s.pixels[i] = WORD(first + i);
  // A count of 0 means no alpha, even if the surface still has a buffer from earlier.
  s.alphaBytes = 0;
  if (alphaValue < 0) return;
  s.GrowAlpha(int64_t(w) * h);
  memset(s.alpha, alphaValue, size_t(w * h));
}
