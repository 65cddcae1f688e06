// Raster operations of the blits and the blend that every drawing operation shares.
//
// A 16-bit pixel p is "spread" to (p | p << shift) & mask: green moves into the high half and gaps
// open between the fields, so one multiplication blends all three channels at once.
#pragma once

#include <cstdint>

#include "graphics/screen.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"  // SRCCOPY

constexpr DWORD DRAW_OPACITY = 1001;   // copy at opacity 32, else blend by opacity
constexpr DWORD DRAW_COLORKEY = 1002;  // as DRAW_OPACITY, skipping the source's key colour
constexpr DWORD DRAW_ALPHAKEY = 1003;  // alpha blend that also skips the key colour

constexpr BYTE OPACITY_FULL = 32;

// The spread form of one pixel format (the Screen's spreadShift and spreadMask).
struct Spread {
  BYTE shift;
  DWORD mask;

  explicit Spread(const Screen& screen) : shift(screen.spreadShift), mask(screen.spreadMask) {}

  DWORD Out(WORD p) const { return (p | DWORD(p) << shift) & mask; }
  WORD In(DWORD r) const { return WORD(r | r >> shift); }

  // d blended towards s by k/32: k 0 gives d, k 32 gives s.
  WORD Blend(WORD d, WORD s, DWORD k) const {
    DWORD dd = Out(d);
    DWORD ss = Out(s);
    return In((dd + (((ss - dd) * k) >> 5)) & mask);
  }

  // p at brightness level/32.
  WORD Scale(WORD p, DWORD level) const { return In(mask & ((level * Out(p)) >> 5)); }
};

// out[i] = in[i] at brightness level/32, for a whole run of pixels (out may be in).
void ScalePixels(const Spread& spread, WORD* out, const WORD* in, int64_t count, DWORD level);
