// The surface cache file: a picture's native pixels behind a 20-byte header, so that pictures slow
// to decode (the frames of an animated wallpaper) load at the speed of a file read. Little-endian;
// no alpha plane. The Surface's SaveCache and LoadCache write and read it.
#pragma once

#include <cstdint>

struct SurfaceCacheHeader {
  int32_t width;
  int32_t height;
  uint32_t byteCount;  // width x height x 2 bytes of pixels follow the header
  uint32_t timeLow;    // FILETIME of the local time of writing
  uint32_t timeHigh;
};
static_assert(sizeof(SurfaceCacheHeader) == 20);

// Larger pictures are refused when read: no frame of the device comes near it.
constexpr int32_t kSurfaceCacheMaxSide = 8192;
