/*
 * Copies the panel's logical picture into RGB bytes and writes such bytes to a PNG through libpng;
 * both sides pack rows at width * 3 bytes without padding.
 */
#include "phone/viewer/picture.h"

#include <png.h>

#include <cstdio>

namespace picture {

Rgb Seen(const panel::Mapping& panel) {
  Rgb out;
  out.width = panel.LogicalWidth();
  out.height = panel.LogicalHeight();
  out.lit = panel.header()->lit.load() != 0;
  out.pixels.assign(size_t(out.width) * size_t(out.height) * 3, 0);
  const gdi::PixelFormat format = panel::GdiFormat(panel.header()->format);
  // Tests the flag read once above, so a panel going dark midway does not cut the copy short;
  // unlit, the zeros stay.
  for (LONG y = 0; out.lit && y < out.height; ++y) {
    BYTE* row = &out.pixels[size_t(y) * size_t(out.width) * 3];
    for (LONG x = 0; x < out.width; ++x, row += 3) {
      // Red sits highest: 0x123456 is stored as 0x12, 0x34, 0x56.
      uint32_t c = gdi::ReadRgb(format, panel.PixelAt(x, y));
      row[0] = BYTE(c >> 16);
      row[1] = BYTE(c >> 8);
      row[2] = BYTE(c);
    }
  }
  return out;
}

bool WritePng(const std::string& file, LONG width, LONG height, const std::vector<BYTE>& rgb) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back here with a nonzero value, making ok false and
  // leading to the cleanup.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG y = 0; y < height; ++y)
      png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing comes first so that it happens even after a failure; it also reports buffered bytes
  // that could not be written.
  return std::fclose(out) == 0 && ok;
}

}  // namespace picture
