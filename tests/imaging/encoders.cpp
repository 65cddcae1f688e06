/*
 * Encodes small pictures in memory and returns each as a byte vector. PNG, JPEG and GIF go through
 * libpng, libjpeg and giflib, while BMP headers are written field by field so that a test can
 * choose depth, compression and row order freely. The two PNG builders differ in the pixel format
 * they describe and share WritePng. No state outlives a call.
 */
#include "tests/imaging/encoders.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace fixtures {

namespace {

// Encodes twice: with no buffer the first call only reports the size needed, and the second writes
// into a buffer of that size. Either failure gives an empty vector. The row stride of 0 means
// tightly packed rows.
Bytes WritePng(png_image* image, const void* pixels, const void* colormap) {
  size_t size = 0;
  if (!png_image_write_to_memory(image, nullptr, &size, 0, pixels, 0, colormap)) return {};
  Bytes bytes(size);
  if (!png_image_write_to_memory(image, bytes.data(), &size, 0, pixels, 0, colormap)) return {};
  bytes.resize(size);
  return bytes;
}

// giflib hands back the vector given to EGifOpen as UserData. Returning less than `length` would
// count as a write error.
int WriteGifBytes(GifFileType* file, const GifByteType* data, int length) {
  auto* bytes = static_cast<Bytes*>(file->UserData);
  bytes->insert(bytes->end(), data, data + length);
  return length;
}

// Low byte first, as BMP stores numbers: 0x1234 becomes 34 12.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(v & 0xFF);
  b->push_back(v >> 8 & 0xFF);
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

Bytes Png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, bool with_alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (with_alpha) return WritePng(&image, rgba.data(), nullptr);
  std::vector<uint8_t> rgb;
  // Copies three bytes out of each four: 1 2 3 4 5 6 7 8 becomes 1 2 3 5 6 7. The format is
  // switched below to match the shorter pixels.
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  image.format = PNG_FORMAT_RGB;
  return WritePng(&image, rgb.data(), nullptr);
}

Bytes PalettePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                 const std::vector<uint8_t>& palette) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  // Four bytes make one entry, so a palette of 8 bytes has 2.
  image.colormap_entries = static_cast<png_uint_32>(palette.size() / 4);
  return WritePng(&image, indices.data(), palette.data());
}

Bytes Jpeg(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  // The standard handler ends the process on an error, so the calls below have no failure to
  // check.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer; it and its size are final only after jpeg_finish_compress,
  // and the caller frees it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row;
  for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  // jpeg_write_scanlines advances next_scanline; the same row serves the whole solid-colour
  // picture.
  while (cinfo.next_scanline < height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

Bytes Gif(uint32_t width, uint32_t height, const std::vector<GifFrame>& frames) {
  Bytes bytes;
  int error = 0;
  GifFileType* file = EGifOpen(&bytes, WriteGifBytes, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects GIF89a, the version that defines the graphics control extension written for each
  // frame.
  EGifSetGifVersion(file, true);
  EGifPutScreenDesc(file, width, height, 2, 0, map);
  for (const GifFrame& f : frames) {
    // Carries disposal, delay and transparent index, and must precede the image descriptor it
    // applies to.
    GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(file, f.left, f.top, f.width, f.height, false, nullptr);
    std::vector<GifPixelType> line(f.width);
    for (uint32_t y = 0; y < f.height; ++y) {
      // EGifPutLine wants a writable row, while the frame is const. `indices` must hold width *
      // height entries.
      std::memcpy(line.data(), f.indices.data() + y * f.width, f.width);
      EGifPutLine(file, line.data(), static_cast<int>(f.width));
    }
  }
  // Closing writes the trailer byte, so the vector is complete only after this.
  EGifCloseFile(file, &error);
  GifFreeMapObject(map);
  return bytes;
}

Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& masks_or_palette, const std::vector<uint8_t>& pixels) {
  Bytes b = {'B', 'M'};
  const uint32_t extra = static_cast<uint32_t>(masks_or_palette.size() * 4);
  Put32(&b, 0);  // bfSize 0, as the browser writes it
  Put32(&b, 0);
  // The pixel offset: 14 bytes of file header, 40 of info header, then 4 per mask or palette
  // entry. Three entries give 66.
  Put32(&b, 54 + extra);
  Put32(&b, 40);
  Put32(&b, static_cast<uint32_t>(width));
  // A negative height means top-down rows and is stored as two's complement: -2 becomes
  // 0xFFFFFFFE.
  Put32(&b, static_cast<uint32_t>(height));
  Put16(&b, 1);
  Put16(&b, bits);
  Put32(&b, compression);
  for (int i = 0; i < 3; ++i) Put32(&b, 0);
  // The colour count applies to palettes; 16-bit field masks occupy the same place but are not
  // counted.
  Put32(&b, bits <= 8 ? static_cast<uint32_t>(masks_or_palette.size()) : 0);
  Put32(&b, 0);
  for (uint32_t v : masks_or_palette) Put32(&b, v);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

}  // namespace fixtures
