// The drawing side of the Screen: pixel format, views, and the primitives drawn straight into
// the back buffer.
#include <algorithm>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/screen.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/time.h"

namespace {

// FadeOut sleeps off what is left of this time after drawing a step: 30 ms when the drawing took
// 20.
constexpr DWORD kFadeFrameMs = 50;

// Undoes AngleToRotation, so that SetRotation can subtract two codes as degrees; an unknown code
// counts as no turn.
int RotationAngle(BYTE code) {
  switch (code) {
    case ROTATION_90:
      return 90;
    case ROTATION_180:
      return 180;
    case ROTATION_270:
      return 270;
    default:
      return 0;
  }
}

}  // namespace

// Takes angles outside one turn too: -90 becomes 270, and 450 becomes (450 - 1) % 360 + 1 = 90. A
// full 360, like any angle that is no quarter turn, ends as ROTATION_0.
BYTE AngleToRotation(int degrees) {
  if (degrees < 0) degrees = (degrees % 360 + 360) % 360;
  if (degrees > 360) degrees = (degrees - 1) % 360 + 1;
  switch (degrees) {
    case 90:
      return ROTATION_90;
    case 180:
      return ROTATION_180;
    case 270:
      return ROTATION_270;
    default:
      return ROTATION_0;
  }
}

// These fields describe one layout and must change together. greenLoss is the number of low bits
// an 8-bit green drops. spreadMask is greenMask shifted left by spreadShift, joined with the red
// and blue bits: in the second layout 0x07E0 << 16 | 0xF81F = 0x07E0F81F. Every format but
// SCREEN_FORMAT_RGB555 gets that second layout.
void Screen::UsePixelFormat(DWORD format) {
  pixelFormat = format;
  if (format == SCREEN_FORMAT_RGB555) {
    spreadShift = 15;
    redShift = 10;
    greenLoss = 3;
    spreadMask = 0x01F07C1F;
    greenMask = 0x03E0;
    return;
  }
  spreadShift = 16;
  redShift = 11;
  greenLoss = 2;
  spreadMask = 0x07E0F81F;
  greenMask = 0x07E0;
}

// A refusal leaves its reason in lastError; a success does not clear an older one.
BOOL Screen::CanDraw() {
  if (!suspended) return 1;
  lastError = SCREEN_ERR_SUSPENDED;
  return 0;
}

// The steps are counted in bytes and may be negative, since the row loops add viewXStep to a byte
// pointer.
void Screen::SelectView(BYTE* origin, LONG width, LONG height, LONG xStep, LONG yStep) {
  viewOrigin = origin;
  viewWidth = width;
  viewHeight = height;
  viewXStep = xStep;
  viewYStep = yStep;
}

// Turns the view by choosing an origin and two steps, without moving a pixel. At ROTATION_90 a
// move right in the view subtracts the native y step and a move down adds the native x step, hence
// the swapped width and height. GDI mode ignores the code and selects the unturned view.
BOOL Screen::SetView(BYTE code) {
  const LONG x = nativeXStep, y = nativeYStep;
  if (mode == DISPLAY_GDI) {
    InitGdi();
    nativeXStep = hwXStep;
    nativeYStep = hwYStep;
    SelectView(viewOrigin0, screenWidth, screenHeight, nativeXStep, nativeYStep);
    return 1;
  }
  if (mode == DISPLAY_DDRAW && directDraw) directDraw->RestoreAllSurfaces();
  switch (code) {
    case ROTATION_90:
      SelectView(viewOrigin90, screenHeight, screenWidth, -y, x);
      break;
    case ROTATION_180:
      SelectView(viewOrigin180, screenWidth, screenHeight, -x, -y);
      break;
    case ROTATION_270:
      SelectView(viewOrigin270, screenHeight, screenWidth, y, -x);
      break;
    default:
      // An unknown code is stored as ROTATION_0, so that rotation agrees with the view selected
      // for it.
      code = ROTATION_0;
      SelectView(viewOrigin0, screenWidth, screenHeight, x, y);
      break;
  }
  rotation = code;
  columnWalk = code == ROTATION_90 || code == ROTATION_270;
  return 1;
}

BOOL Screen::SetOrientation(BYTE code) { return SetView(mode == DISPLAY_GDI ? ROTATION_0 : code); }

BOOL Screen::SetRotation(BYTE code) {
  if (mode == DISPLAY_DDRAW) {
    if (directDraw) directDraw->RestoreAllSurfaces();
  } else if (mode == DISPLAY_GDI) {
    InitGdi();
    nativeXStep = hwXStep;
    nativeYStep = hwYStep;
    const LONG x = nativeXStep, y = nativeYStep;
    // The turn is relative to orientation: code 90 with orientation 180 gives -90, which becomes
    // ROTATION_270.
    BYTE relative = AngleToRotation(RotationAngle(code) - RotationAngle(orientation));
    switch (relative) {
      case ROTATION_90:
        SelectView(viewOrigin90, screenHeight, screenWidth, y, -x);
        break;
      case ROTATION_180:
        SelectView(viewOrigin180, screenWidth, screenHeight, -x, -y);
        break;
      case ROTATION_270:
        SelectView(viewOrigin270, screenHeight, screenWidth, -y, x);
        break;
      default:
        SelectView(viewOrigin0, screenWidth, screenHeight, x, y);
        break;
    }
    rotation = relative;
  } else {
    rotation = code;
  }
  columnWalk = rotation == ROTATION_90 || rotation == ROTATION_270;
  return 1;
}

// Drops the low bits of each channel. With RGB565 settings, 255, 128, 0 gives 31 << 11 | 32 << 5 |
// 0 = 0xFC00.
WORD Screen::MakeColor(BYTE r, BYTE g, BYTE b) const {
  return WORD((r >> 3) << redShift | (g >> greenLoss) << 5 | (b >> 3));
}

BOOL Screen::Clear(WORD colour) {
  if (!backBuffer || pixelCount == 0) return 1;
  if ((colour & 0xFF) == colour >> 8) {  // black, white: the same byte twice
    std::memset(backBuffer, colour & 0xFF, size_t(pixelCount) * 2);
    return 1;
  }
  // A run filled pixel by pixel, small enough to stay in the first-level cache, then copied
  // along the buffer: the copies run at memcpy's speed, the 16-bit stores would not.
  constexpr DWORD kRun = 2048;
  const DWORD run = std::min(pixelCount, kRun);
  std::fill_n(backBuffer, run, colour);
  // For 5000 pixels this copies 2048 to position 2048 and the last 904 to 4096. The source is the
  // first run, which no target overlaps, as memcpy requires.
  for (DWORD at = run; at < pixelCount; at += run)
    std::memcpy(backBuffer + at, backBuffer, size_t(std::min(run, pixelCount - at)) * 2);
  return 1;
}

// Fills from left up to, but not including, right. The callers order the two ends; a reversed or
// empty span draws nothing.
void Screen::FillViewRow(LONG y, LONG left, LONG right, WORD colour, BYTE opacity) {
  if (y < 0 || y >= viewHeight) return;
  // The left end is clipped before ViewPixel is called, so the walk does not begin left of the
  // view.
  left = std::max<LONG>(left, 0);
  right = std::min(right, viewWidth);
  BYTE* p = ViewPixel(left, y);
  if (opacity == OPACITY_FULL) {
    for (LONG x = left; x < right; ++x, p += viewXStep) *reinterpret_cast<WORD*>(p) = colour;
    return;
  }
  Spread spread(*this);
  for (LONG x = left; x < right; ++x, p += viewXStep) {
    WORD* pixel = reinterpret_cast<WORD*>(p);
    *pixel = spread.Blend(*pixel, colour, opacity);
  }
}

// A sloped line, or one with a negative x1, draws nothing and still returns 1. The larger x is not
// drawn.
BOOL Screen::DrawHLine(int x1, int y1, int x2, int y2, WORD colour, BYTE opacity) {
  if (y1 != y2 || x1 < 0 || y1 < 0 || y1 >= viewHeight) return 1;
  FillViewRow(y1, std::min(x1, x2), std::max(x1, x2), colour, opacity);
  return 1;
}

BOOL Screen::FillRect(int x1, int y1, int x2, int y2, BYTE opacity, bool rounded) {
  if (!brush) {
    lastError = SCREEN_ERR_NULLOBJ;
    return 0;
  }
  const LONG left = std::min(x1, x2), right = std::max(x1, x2);
  const LONG top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Rows outside the view are dropped one by one, so a rounded rectangle keeps its shape
  // where it is cut.
  for (LONG y = std::max<LONG>(top, 0); y < std::min(bottom, viewHeight); ++y) {
    LONG inset = 0;
    if (rounded) {
      // Two rows round each end; a rectangle under four rows takes the smaller of the two.
      LONG fromTop = y - top, fromBottom = bottom - 1 - y;
      // Rows 0, 1 and 2 from the nearer end are inset by 2, 1 and 0 pixels on both sides.
      inset = std::max<LONG>(2 - std::min(fromTop, fromBottom), 0);
    }
    FillViewRow(y, left + inset, right - inset, brush->colour, opacity);
  }
  return 1;
}

// Darkens the back buffer in place, so each frame scales what the frame before left and the levels
// compound. With step 10 the levels are 31, 21 and 11, then the screen is cleared. Step 0 counts
// as 1, as the level would otherwise never fall.
BOOL Screen::FadeOut(BYTE step) {
  const DWORD levelStep = step == 0 ? 1 : step;
  Spread spread(*this);
  DWORD level = 31;
  for (DWORD frames = 1;; ++frames) {
    DWORD started = GetTickCount();
    ScalePixels(spread, backBuffer, backBuffer, pixelCount, level);
    Present();
    // Stops before the unsigned level could wrap below zero: with step 40 the first frame already
    // meets 31 < 45.
    if (31 < levelStep * frames + 5) break;
    // Unsigned subtraction gives the right time even when the tick counter wraps between the two
    // readings.
    DWORD elapsed = GetTickCount() - started;
    if (elapsed < kFadeFrameMs) Sleep(kFadeFrameMs - elapsed);
    level -= levelStep;
    if (level <= 5) break;
  }
  Clear(0);
  Present();
  return CanDraw();
}

// Averages the channels at five bits each and writes the mean to all three. In RGB565, red 31,
// green 63 and blue 0 give (31 + 31 + 0) / 3 = 20, stored as 0xA514. Green's sixth bit stays zero,
// so white becomes 0xFFDF.
BOOL Screen::ToGrey() {
  const DWORD greenTopShift = 3 - greenLoss;  // green's top five bits
  for (DWORD i = 0; i < pixelCount; ++i) {
    DWORD p = backBuffer[i];
    DWORD red = (p >> redShift) & 0x1F;
    DWORD green = ((p & greenMask) >> 5) >> greenTopShift;
    DWORD blue = p & 0x1F;
    DWORD grey = (red + green + blue) / 3;
    backBuffer[i] = WORD(grey << redShift | grey << (5 + greenTopShift) | grey);
  }
  return 1;
}

BOOL Screen::Dim(BYTE level, int x1, int y1, int x2, int y2) {
  if (!backBuffer) return 0;
  const Spread spread(*this);
  // Four zeros stand for the whole buffer, not for an empty rectangle.
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    ScalePixels(spread, backBuffer, backBuffer, pixelCount, level);
    return 1;
  }
  const LONG left = std::max<LONG>(std::min(x1, x2), 0);
  const LONG right = std::min<LONG>(std::max(x1, x2), viewWidth);
  const LONG top = std::max<LONG>(std::min(y1, y2), 0);
  const LONG bottom = std::min<LONG>(std::max(y1, y2), viewHeight);
  for (LONG y = top; y < bottom; ++y) {
    BYTE* p = ViewPixel(left, y);
    for (LONG x = left; x < right; ++x, p += viewXStep) {
      WORD* pixel = reinterpret_cast<WORD*>(p);
      *pixel = spread.Scale(*pixel, level);
    }
  }
  return 1;
}

// Swaps in a pen or brush and returns the one it replaces. The Screen keeps just the pointer, so
// the object must outlive its selection. A null result can also mean an empty slot or an unknown
// kind; lastError is set here for a null argument alone.
Brush* Screen::Select(Brush* newBrush) {
  if (!newBrush) {
    lastError = SCREEN_ERR_NULLOBJ;
    return nullptr;
  }
  Brush** slot = nullptr;
  if (newBrush->kind == OBJ_PEN) slot = &pen;
  if (newBrush->kind == OBJ_BRUSH) slot = &brush;
  if (!slot) return nullptr;
  Brush* previous = *slot;
  *slot = newBrush;
  return previous;
}
