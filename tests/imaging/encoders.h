// Test pictures made with the libraries' own encoders, and BMP files made by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

typedef std::vector<uint8_t> Bytes;

// `rgba`: width x height pixels as bytes R, G, B, A.
Bytes Png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, bool with_alpha);
// A palette PNG; entries of `palette` are R, G, B, A (alpha < 255 gives a tRNS chunk).
Bytes PalettePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                 const std::vector<uint8_t>& palette);
Bytes Jpeg(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b);

struct GifFrame {
  uint32_t left, top, width, height;
  std::vector<uint8_t> indices;
  int disposal;
  int delay;
  int transparent;  // -1: none
};
// A GIF with a 4-colour global palette (black, red, green, blue).
Bytes Gif(uint32_t width, uint32_t height, const std::vector<GifFrame>& frames);

// A BMP with a 40-byte info header; `pixels` are the stored rows as the file holds them.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& masks_or_palette, const std::vector<uint8_t>& pixels);

}  // namespace fixtures
