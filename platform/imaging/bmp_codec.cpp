// BMP: the browser's own 24-bit bottom-up files (bfSize 0) and what users pick: 1, 4 and 8-bit
// palettes, 16 and 32-bit with or without bit fields, 24-bit, bottom-up or top-down. Compressed
// (RLE) files are refused. BMPs are opaque: the fourth byte of 32-bit pixels is not alpha.
#include <algorithm>
#include <array>
#include <bit>

#include "platform/imaging/codecs.h"

namespace imaging {
namespace {

// Parses a BMP's headers into one BmpLayout and turns its stored pixels into top-down rows of
// opaque 0xAARRGGBB. Both entry points go through ReadLayout, which does all the bounds checking:
// sizes, palette or masks, then the extent of the pixel rows. PixelAt relies on that and indexes
// rows unchecked, so it may run only on a layout that ReadLayout accepted.
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// Little-endian and unchecked: the caller must know that the bytes up to at + 1, or at + 3 for
// Read32, exist.
uint32_t Read16(std::span<const uint8_t> data, size_t at) { return data[at] | data[at + 1] << 8; }
uint32_t Read32(std::span<const uint8_t> data, size_t at) {
  return Read16(data, at) | Read16(data, at + 2) << 16;
}

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Channel MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  // A zero mask keeps shift and bits at 0; countr_zero would give 32, too far to shift a 32-bit
  // value.
  if (!mask) return c;
  c.shift = std::countr_zero(mask);
  c.bits = std::popcount(mask);
  return c;
}

// Scales a channel to 0..255. Ten bits drop the low two, so 1023 gives 255; five bits scale by
// 255/31, so 16 gives 131. An absent channel returns 0 early, which also avoids dividing by zero.
uint32_t Expand(const Channel& c, uint32_t pixel) {
  if (!c.mask) return 0;
  const uint32_t value = (pixel & c.mask) >> c.shift;
  if (c.bits >= 8) return std::min(value >> (c.bits - 8), 255u);  // gaps in a mask overshoot
  return std::min(value * 255 / ((1u << c.bits) - 1), 255u);
}

struct BmpLayout {
  uint32_t width = 0, height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint64_t stride = 0;
  uint64_t pixels_at = 0;
  std::array<uint32_t, 256> palette{};
  Channel red, green, blue;
};

bool ReadPalette(std::span<const uint8_t> data, uint64_t at, uint32_t entry_bytes, uint32_t used,
                 BmpLayout* layout) {
  // Pixels may index past the entries the file stores; those read as opaque black.
  layout->palette.fill(0xFF000000u);
  // A count of 0 means the full palette for the depth, 16 entries at 4 bits. The cap at 256 keeps
  // a larger count inside the array.
  const uint32_t count = std::min(used ? used : 1u << layout->bits, 256u);
  if (at + uint64_t{count} * entry_bytes > data.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = at + size_t{i} * entry_bytes;
    layout->palette[i] =
        0xFF000000u | uint32_t{data[p + 2]} << 16 | uint32_t{data[p + 1]} << 8 | data[p];
  }
  return true;
}

// Bit fields stand after the 40-byte header, inside the longer headers.
bool ReadMasks(std::span<const uint8_t> data, uint32_t compression, BmpLayout* layout) {
  uint32_t r = 0, g = 0, b = 0;
  if (compression == kBitFields) {
    const size_t at = kFileHeaderBytes + kInfoHeaderBytes;
    if (at + 12 > data.size()) return false;
    r = Read32(data, at);
    g = Read32(data, at + 4);
    b = Read32(data, at + 8);
  } else if (layout->bits == 16) {
    r = 0x7C00, g = 0x03E0, b = 0x001F;
  } else {
    r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
  }
  // A 16-bit pixel has no bits above 0xFFFF for a mask to select.
  if (layout->bits == 16 && (r | g | b) > 0xFFFF) return false;
  layout->red = MakeChannel(r);
  layout->green = MakeChannel(g);
  layout->blue = MakeChannel(b);
  return true;
}

bool ReadLayout(std::span<const uint8_t> data, BmpLayout* layout) {
  // These 26 bytes cover every read up to the end of the core header; the longer header gets its
  // own size check below.
  if (data.size() < kFileHeaderBytes + kCoreHeaderBytes || data[0] != 'B' || data[1] != 'M')
    return false;
  const uint32_t pixels_at = Read32(data, 10);
  const uint32_t header_bytes = Read32(data, kFileHeaderBytes);
  const size_t h = kFileHeaderBytes;
  int64_t width = 0, height = 0;
  uint32_t compression = kRgb, used = 0, entry_bytes = 4;
  if (header_bytes == kCoreHeaderBytes) {
    width = Read16(data, h + 4);
    height = Read16(data, h + 6);
    layout->bits = Read16(data, h + 10);
    entry_bytes = 3;
  } else if (header_bytes >= kInfoHeaderBytes && h + kInfoHeaderBytes <= data.size()) {
    width = static_cast<int32_t>(Read32(data, h + 4));
    height = static_cast<int32_t>(Read32(data, h + 8));
    layout->bits = Read16(data, h + 14);
    compression = Read32(data, h + 16);
    used = Read32(data, h + 32);
  } else {
    return false;
  }
  // A negative height marks top-down rows. The 64-bit type lets even the lowest 32-bit value be
  // negated without overflow.
  layout->top_down = height < 0;
  if (!SizeAllowed(width < 0 ? 0 : width, height < 0 ? -height : height)) return false;
  layout->width = static_cast<uint32_t>(width);
  layout->height = static_cast<uint32_t>(height < 0 ? -height : height);

  const uint32_t bits = layout->bits;
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  if (!paletted && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32)))
    return false;
  if (paletted && !ReadPalette(data, uint64_t{h} + header_bytes, entry_bytes, used, layout))
    return false;
  if (!paletted && !ReadMasks(data, compression, layout)) return false;

  // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, giving 12 bytes.
  layout->stride = (uint64_t{layout->width} * bits + 31) / 32 * 4;
  layout->pixels_at = pixels_at;
  // Pixels may not start inside the headers, and every row, padding included, must lie within the
  // data. The 64-bit stride keeps the product from wrapping.
  return pixels_at >= h + header_bytes &&
         pixels_at + layout->stride * layout->height <= data.size();
}

uint32_t PixelAt(const BmpLayout& layout, const uint8_t* row, uint32_t x) {
  switch (layout.bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 takes bit 5 of byte 1. At 4 bits the even x
      // takes the high half.
      return layout.palette[row[x / 8] >> (7 - x % 8) & 1];
    case 4:
      return layout.palette[row[x / 2] >> (x % 2 ? 0 : 4) & 0xF];
    case 8:
      return layout.palette[row[x]];
    case 24:
      return 0xFF000000u | uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 |
             row[3 * x];
    default:
      break;
  }
  const uint32_t raw = layout.bits == 16
                           ? uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8
                           : uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8 |
                                 uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 3]} << 24;
  return 0xFF000000u | Expand(layout.red, raw) << 16 | Expand(layout.green, raw) << 8 |
         Expand(layout.blue, raw);
}

}  // namespace

// Runs the same checks as DecodeBmp, so a file with a cut-off palette or pixel rows fails here
// too.
bool ReadBmpHeader(std::span<const uint8_t> data, Header* header) {
  BmpLayout layout;
  if (!ReadLayout(data, &layout)) return false;
  *header = {Codec::Bmp, layout.width, layout.height, false};
  return true;
}

bool DecodeBmp(std::span<const uint8_t> data, Pixels* out) {
  BmpLayout layout;
  if (!ReadLayout(data, &layout)) return false;
  out->width = layout.width;
  out->height = layout.height;
  out->argb.assign(size_t{layout.width} * layout.height, 0);
  for (uint32_t y = 0; y < layout.height; ++y) {
    // Bottom-up files store the last row first: with height 3, output row 0 comes from stored row
    // 2.
    const uint32_t stored = layout.top_down ? y : layout.height - 1 - y;
    const uint8_t* row = data.data() + layout.pixels_at + stored * layout.stride;
    uint32_t* target = out->argb.data() + size_t{y} * layout.width;
    for (uint32_t x = 0; x < layout.width; ++x) target[x] = PixelAt(layout, row, x);
  }
  return true;
}

}  // namespace imaging
