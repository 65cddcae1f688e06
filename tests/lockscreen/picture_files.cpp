/*
 * Builds small pictures of flat colour straight from their format's fields, so tests know each
 * pixel in advance. The BMP is assembled in memory and handed to WriteBytes, which creates the
 * folder; the GIF is streamed through giflib, so its folder must already exist.
 */
#include "tests/lockscreen/picture_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace lockscreen_test {

namespace fs = std::filesystem;

void WriteBmp(const fs::path& file, int w, int h, COLORREF colour) {
  // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and become (9 + 3) / 4 * 4
  // = 12.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  // Pixel data starts at 54, after the 14 byte file header and the 40 byte info header.
  const uint32_t dataBytes = uint32_t(rowBytes) * h, fileBytes = 54 + dataBytes;
  std::string bmp(54, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bmp[at], &v, 2); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, fileBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  // A positive height stores rows bottom up, which makes no difference here because all rows are
  // equal.
  put32(22, uint32_t(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataBytes);
  std::string row(size_t(rowBytes), '\0');
  for (int x = 0; x < w; ++x) {
    // 24-bit BMP pixels are stored blue, green, red.
    row[size_t(x) * 3] = char(GetBValue(colour));
    row[size_t(x) * 3 + 1] = char(GetGValue(colour));
    row[size_t(x) * 3 + 2] = char(GetRValue(colour));
  }
  for (int y = 0; y < h; ++y) bmp += row;
  WriteBytes(file, bmp);
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A GIF of one colour a frame, each `delay` hundredths of a second.
bool WriteGif(const fs::path& file, int w, int h, const std::vector<COLORREF>& frames, int delay) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
  if (!gif) return false;
  // Frame i uses palette entry i; unused entries stay black. From frame 256 on the index wraps, so
  // frame 256 shows the colour of frame 0.
  GifColorType colours[256] = {};
  for (size_t i = 0; i < frames.size() && i < 256; ++i)
    colours[i] = {GifByteType(GetRValue(frames[i])), GifByteType(GetGValue(frames[i])),
                  GifByteType(GetBValue(frames[i]))};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  bool written = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(w));
  for (size_t i = 0; i < frames.size() && written; ++i) {
    // A graphics control block applies to the image that follows it, so the delay must be written
    // before each image descriptor.
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    written = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::fill(row.begin(), row.end(), GifPixelType(i % 256));
    for (int y = 0; y < h; ++y) EGifPutLine(gif, row.data(), w);
  }
  GifFreeMapObject(map);
  // Closing comes first in the condition so that the file is closed even when an earlier write
  // failed.
  return EGifCloseFile(gif, &error) == GIF_OK && written;
}

}  // namespace lockscreen_test
