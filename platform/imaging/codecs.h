// The imaging service's decoders: PNG, JPEG, GIF and BMP from bytes in memory, told apart by their
// magic bytes. Nothing here knows about files or the device; every size taken from a header is
// checked in 64-bit arithmetic against the limits below before anything is allocated.
// Internal to the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

constexpr uint32_t kMaxSide = 8192;                   // pixels, either side of a picture or bitmap
constexpr uint64_t kMaxPixels = 32ull << 20;          // one picture or bitmap (128 MB as ARGB)
constexpr uint64_t kMaxGifFramePixels = 64ull << 20;  // all frames of a GIF together, 1 byte each
constexpr uint32_t kMaxGifFrames = 4096;

// True when a picture of that size may be made.
bool SizeAllowed(uint64_t width, uint64_t height);

enum class Codec { Png, Jpeg, Gif, Bmp };

struct Header {
  Codec codec;
  uint32_t width;
  uint32_t height;
  bool has_alpha;  // the picture can be see-through (alpha channel, tRNS, GIF transparency)
};

// Decoded pixels: one uint32_t a pixel, 0xAARRGGBB, not premultiplied; rows top down, no padding.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;
};

// Reads only as much as the header needs. False for unknown, damaged or too large pictures.
bool ReadHeader(std::span<const uint8_t> data, Header* header);

// Decodes the picture (a GIF's first frame, composited) into `out`. A codec that can scale while
// decoding (JPEG) decodes at the smallest size it offers that is still at least
// min_width x min_height; the others decode at their own size. 0 x 0 asks for the own size.
bool DecodePicture(std::span<const uint8_t> data, uint32_t min_width, uint32_t min_height,
                   Pixels* out);

// Resamples `src` to exactly width x height: area average where a side shrinks, bilinear where it
// grows, alpha-weighted so that see-through pixels do not darken their neighbours. An equal size is
// an exact copy.
bool Resample(const Pixels& src, uint32_t width, uint32_t height, Pixels* out);

// The codecs behind ReadHeader and DecodePicture, each given its own format's bytes.
bool ReadPngHeader(std::span<const uint8_t> data, Header* header);
bool DecodePng(std::span<const uint8_t> data, Pixels* out);
bool ReadJpegHeader(std::span<const uint8_t> data, Header* header);
bool DecodeJpeg(std::span<const uint8_t> data, uint32_t min_width, uint32_t min_height,
                Pixels* out);
bool ReadBmpHeader(std::span<const uint8_t> data, Header* header);
bool DecodeBmp(std::span<const uint8_t> data, Pixels* out);

// A GIF as stored: the logical screen and each frame's indexed pixels, clipped to the screen.
struct GifFrame {
  uint32_t left = 0, top = 0, width = 0, height = 0;  // inside the logical screen
  std::vector<uint8_t> indices;                       // width x height, rows top down
  std::array<uint32_t, 256> palette{};                // ARGB; the transparent index has alpha 0
  int transparent = -1;                               // palette index, or -1
  int disposal = 0;    // 0, 1: leave; 2: clear to transparent; 3: restore the previous picture
  uint32_t delay = 0;  // hundredths of a second, as stored
};

struct GifFile {
  uint32_t width = 0, height = 0;
  bool has_alpha = false;
  std::vector<GifFrame> frames;
};

// Parses up to max_frames frames (at least one must be there).
bool ParseGif(std::span<const uint8_t> data, uint32_t max_frames, GifFile* gif);

// Composes the frames of a GIF one after the other, as a viewer shows them. Frames are asked for in
// order; asking for an earlier frame starts again from the first.
class GifComposer {
 public:
  explicit GifComposer(const GifFile& gif) : gif_(gif) {}
  // The picture shown while frame `index` is up (width x height of the logical screen).
  bool Compose(uint32_t index, Pixels* out);

 private:
  void Restart();
  void DisposeShown();
  void Paint(const GifFrame& frame);

  const GifFile& gif_;
  std::vector<uint32_t> canvas_;
  std::vector<uint32_t> saved_;  // the canvas before the shown frame, for disposal 3
  int shown_ = -1;               // frame last painted, -1 before the first
};

}  // namespace imaging
