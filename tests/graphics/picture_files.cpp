/*
 * Builds PNG and GIF files in memory by running libpng and giflib with a byte vector as the
 * output. MakePng and MakeGif each pass the address of their local vector to the library, which
 * hands it back to AppendPng or AppendGif with every piece it writes. The vector is complete only
 * once the library's closing call has run, so that call comes before the return. Errors of the
 * libraries are not reported to the caller.
 */
#include "tests/graphics/picture_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>

namespace common_test {

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
  // UserData is the vector's address given to EGifOpen.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  // giflib compares the returned count with the length it asked for and takes a smaller one as a
  // failed write.
  return length;
}

}  // namespace

std::vector<uint8_t> MakePng(int w, int h, bool alpha,
                             const std::function<uint32_t(int x, int y)>& argb) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, AppendPng, nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = alpha ? 4 : 3;
  // One row buffer serves the whole picture; libpng has finished with it when png_write_row
  // returns.
  std::vector<png_byte> row(size_t(w) * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = argb(x, y);
      png_byte* p = &row[size_t(x) * channels];
      // PNG stores red, green, blue, alpha in that order, so 0xFF804020 becomes 80 40 20 FF, or 80
      // 40 20 without alpha.
      p[0] = png_byte(c >> 16);
      p[1] = png_byte(c >> 8);
      p[2] = png_byte(c);
      if (alpha) p[3] = png_byte(c >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Needs at least as many delays as colours, and at most 256 colours, since a frame's number is
// also its palette index.
std::vector<uint8_t> MakeGif(int w, int h, const std::vector<uint32_t>& colours,
                             const std::vector<int>& delays) {
  std::vector<uint8_t> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, AppendGif, &error);
  GifColorType palette[256] = {};
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    palette[i] = {GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8),
                  GifByteType(colours[i])};
  }
  ColorMapObject* map = GifMakeMapObject(256, palette);
  // True selects GIF89a, the version that has the graphics control extension used for the delays.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  std::vector<GifByteType> line(static_cast<size_t>(w));
  for (size_t i = 0; i < colours.size(); ++i) {
    // The control block applies to the image that follows it, so it is written before each frame's
    // descriptor.
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, delays[i], NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    // With no colour map of its own, the frame uses the palette from the screen descriptor.
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::memset(line.data(), int(i), line.size());
    for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
  }
  EGifCloseFile(gif, &error);
  // giflib keeps its own copy of the map in the file object, so this one is still ours to free.
  GifFreeMapObject(map);
  return file;
}

}  // namespace common_test
