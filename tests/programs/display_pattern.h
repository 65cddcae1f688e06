// The picture the display tests fill the screen with: a colour for each logical pixel that tells
// neighbours, rows and columns apart after 5-bit quantisation.
#pragma once

#include <cstdint>

namespace pattern {

// `variant` tells the pictures of successive fills apart.
inline uint32_t Colour(int32_t x, int32_t y, int variant = 0) {
  uint32_t r = uint32_t(x * 9) & 0xFF, g = uint32_t(y * 9) & 0xFF;
  uint32_t b = uint32_t((x + 2 * y) * 5 + variant * 64) & 0xFF;
  return r << 16 | g << 8 | b;
}

}  // namespace pattern
