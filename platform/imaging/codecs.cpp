// Format detection by magic bytes and the entry points over the four codecs.
#include "platform/imaging/codecs.h"

#include <cstring>

namespace imaging {
namespace {

// Picks a codec by comparing the first bytes with each format's signature, then hands the whole
// span to that codec's header reader or decoder. A file with a good signature but damaged contents
// is therefore refused by the codec, not by detection. GIF is adapted here: both entry points
// parse a single frame, and decoding composes it onto the logical screen.
bool StartsWith(std::span<const uint8_t> data, const char* magic, size_t length) {
  return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

bool DetectCodec(std::span<const uint8_t> data, Codec* codec) {
  if (StartsWith(data, "\x89PNG\r\n\x1a\n", 8)) {
    *codec = Codec::Png;
  } else if (StartsWith(data, "\xFF\xD8\xFF", 3)) {
    *codec = Codec::Jpeg;
  } else if (StartsWith(data, "GIF87a", 6) || StartsWith(data, "GIF89a", 6)) {
    *codec = Codec::Gif;
  } else if (StartsWith(data, "BM", 2)) {
    *codec = Codec::Bmp;
  } else {
    return false;
  }
  return true;
}

bool ReadGifHeader(std::span<const uint8_t> data, Header* header) {
  GifFile gif;
  // One frame is enough for the screen size, so has_alpha tells about the first frame only.
  if (!ParseGif(data, 1, &gif)) return false;
  *header = {Codec::Gif, gif.width, gif.height, gif.has_alpha};
  return true;
}

bool DecodeGifFirstFrame(std::span<const uint8_t> data, Pixels* out) {
  GifFile gif;
  if (!ParseGif(data, 1, &gif)) return false;
  GifComposer composer(gif);
  return composer.Compose(0, out);
}

}  // namespace

bool SizeAllowed(uint64_t width, uint64_t height) {
  // The side limits are tested first, so the product is at most 8192 x 8192 and cannot overflow.
  // 8192 x 4096 is exactly kMaxPixels and passes; 8192 x 4097 does not.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

bool ReadHeader(std::span<const uint8_t> data, Header* header) {
  Codec codec;
  if (!DetectCodec(data, &codec)) return false;
  switch (codec) {
    case Codec::Png:
      return ReadPngHeader(data, header);
    case Codec::Jpeg:
      return ReadJpegHeader(data, header);
    case Codec::Gif:
      return ReadGifHeader(data, header);
    case Codec::Bmp:
      return ReadBmpHeader(data, header);
  }
  return false;
}

bool DecodePicture(std::span<const uint8_t> data, uint32_t min_width, uint32_t min_height,
                   Pixels* out) {
  Codec codec;
  if (!DetectCodec(data, &codec)) return false;
  switch (codec) {
    case Codec::Png:
      return DecodePng(data, out);
    case Codec::Jpeg:
      return DecodeJpeg(data, min_width, min_height, out);
    case Codec::Gif:
      return DecodeGifFirstFrame(data, out);
    case Codec::Bmp:
      return DecodeBmp(data, out);
  }
  return false;
}

}  // namespace imaging
