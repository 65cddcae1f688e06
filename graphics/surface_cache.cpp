/*
 * Writes a picture's pixels to disk behind a fixed header and reads them back without decoding.
 * Loading distrusts the file: the header must agree with itself and with the bytes that follow
 * before memory is reserved. A file cut short by a failed write is therefore refused.
 */
#include "graphics/surface_cache.h"

#include <cstdio>

#include "graphics/surface.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/time.h"

namespace {

// The side limit also bounds byteCount: 8192 x 8192 x 2 is 134217728, which fits the long that
// LoadCache casts it to.
bool HeaderUsable(const SurfaceCacheHeader& header) {
  return header.width > 0 && header.height > 0 && header.width <= kSurfaceCacheMaxSide &&
         header.height <= kSurfaceCacheMaxSide &&
         header.byteCount == uint64_t(header.width) * uint64_t(header.height) * 2;
}

// Bytes from the current position to the end of the file; -1 when it cannot be told.
long BytesLeft(FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  // Returns to the old position, because LoadCache goes on to read the pixels from there.
  if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end - here;
}

bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

}  // namespace

BOOL Surface::SaveCache(LPCWSTR path) const {
  const int64_t bytes = PixelCount() * 2;
  // Refuses a size that claims more bytes than the pixel buffer is recorded to hold.
  if (!pixels || pixelBytes == 0 || bytes <= 0 || bytes > pixelBytes) return 0;
  SYSTEMTIME now = {};
  FILETIME stamp = {};
  GetLocalTime(&now);
  SystemTimeToFileTime(&now, &stamp);
  const SurfaceCacheHeader header = {width, height, DWORD(bytes), stamp.dwLowDateTime,
                                     stamp.dwHighDateTime};
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const bool written =
      WriteAll(file, &header, sizeof(header)) && WriteAll(file, pixels, header.byteCount);
  if (written) FlushFileBuffers(file);
  CloseHandle(file);
  return written;
}

BOOL Surface::LoadCache(LPCWSTR path, FILETIME* timeOut) {
  FILE* file = _wfopen(path, u"rb");
  if (!file) return 0;
  SurfaceCacheHeader header = {};
  BOOL result = 0;
  alphaBytes = 0;
  // The size is checked against the file before anything is allocated for it.
  if (std::fread(&header, sizeof(header), 1, file) == 1 && HeaderUsable(header) &&
      BytesLeft(file) >= long(header.byteCount) &&
      GrowPixels(int64_t(header.width) * header.height)) {
    result = std::fread(pixels, 1, header.byteCount, file) == header.byteCount;
  }
  std::fclose(file);
  // GrowPixels or a short read may have overwritten the old picture, so its size must not survive.
  if (!result) {
    width = 0;
    height = 0;
    return 0;
  }
  width = header.width;
  height = header.height;
  if (timeOut) *timeOut = {header.timeLow, header.timeHigh};
  return 1;
}
