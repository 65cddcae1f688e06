// The imaging service's decoders on raw bytes: the header, the picture at its own size and at a
// small size, and every frame of a GIF composed.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  imaging::Header header;
  if (!imaging::ReadHeader(bytes, &header)) return 0;
  imaging::Pixels picture, scaled;
  if (imaging::DecodePicture(bytes, 0, 0, &picture)) imaging::Resample(picture, 7, 5, &scaled);
  imaging::DecodePicture(bytes, 16, 16, &picture);
  if (header.codec != imaging::Codec::Gif) return 0;
  imaging::GifFile gif;
  if (!imaging::ParseGif(bytes, 64, &gif)) return 0;
  imaging::GifComposer composer(gif);
  for (uint32_t i = 0; i < gif.frames.size(); ++i) composer.Compose(i, &picture);
  return 0;
}
