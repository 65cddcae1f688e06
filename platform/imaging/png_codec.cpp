// PNG through libpng. libpng reports errors by longjmp back to RunPng, so the functions it can
// jump out of (ReadPng and the callbacks) hold no C++ objects of their own.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/imaging/codecs.h"

namespace imaging {
namespace {

// Invariant: offset never passes size, so size - offset is the count of unread bytes and cannot
// wrap.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// libpng requires an error handler that does not return; the jump lands at the setjmp in RunPng,
// which frees both structs.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with what is left, not with offset + length, keeps a huge length from overflowing a
  // sum.
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// Pixels come from libpng as bytes R, G, B, A and are packed into ARGB words in place.
void PackRgbaRows(Pixels* out) {
  for (uint32_t& word : out->argb) {
    // Copied out first because the word is overwritten in place: bytes 10 20 30 FF (hex) become
    // 0xFF102030.
    uint8_t rgba[4];
    std::memcpy(rgba, &word, 4);
    word = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
  }
}

bool ReadPng(png_structp png, png_infop info, PngSource* source, Header* header, Pixels* out,
             std::vector<png_bytep>* rows) {
  png_set_read_fn(png, source, ReadFromMemory);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
  if (!SizeAllowed(width, height)) return false;
  // A picture without an alpha channel can still be see-through by its tRNS chunk.
  const bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  *header = {Codec::Png, width, height, alpha};
  if (!out) return true;

  // The transforms up to png_read_update_info bring the pixels to 8-bit RGBA: expand turns
  // palettes into RGB and tRNS into alpha, and the 0xFF filler goes only to pictures still without
  // alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // png_read_image writes this many bytes through each row pointer, so a longer row would overrun
  // the buffer of one word a pixel.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;

  out->width = width;
  out->height = height;
  out->argb.assign(size_t{width} * height, 0);
  rows->resize(height);
  for (uint32_t y = 0; y < height; ++y) {
    (*rows)[y] = reinterpret_cast<png_bytep>(out->argb.data() + size_t{y} * width);
  }
  png_read_image(png, rows->data());
  PackRgbaRows(out);
  return true;
}

// Header only when `out` is null.
bool RunPng(std::span<const uint8_t> data, Header* header, Pixels* out) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource source{data.data(), data.size(), 0};
  // Lives here, not in ReadPng, where a longjmp would skip its destructor.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const bool ok = ReadPng(png, info, &source, header, out, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

bool ReadPngHeader(std::span<const uint8_t> data, Header* header) {
  return RunPng(data, header, nullptr);
}

bool DecodePng(std::span<const uint8_t> data, Pixels* out) {
  Header header;
  // A local, so that a failure halfway leaves *out as it was.
  Pixels decoded;
  if (!RunPng(data, &header, &decoded)) return false;
  *out = std::move(decoded);
  return true;
}

}  // namespace imaging
