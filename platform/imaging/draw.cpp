// Drawing images and bitmaps into device contexts: the picture is scaled to the destination
// rectangle and laid over the DC's pixels, see-through pixels blending with what is there.
#include "platform/gdi/surface.h"
#include "platform/imaging/imaging.h"

namespace {

// Scales the picture to the full destination rectangle first and clips afterwards, so a partly
// hidden image keeps its scale. Both Draw methods have DestinationSize check the rectangle, make a
// picture of exactly that size and pass it to DrawPixels, which skips, overwrites or blends each
// visible pixel. Blend mixes the three colour channels and rounds to nearest: 200 over 100 at
// alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
uint32_t Blend(uint32_t over, uint32_t under, uint32_t alpha) {
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t o = over >> shift & 0xFF, u = under >> shift & 0xFF;
    result |= ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

// `picture` has exactly the destination's size; the part outside the DC's pixels is left out.
HRESULT DrawPixels(HDC dc, const RECT& destination, const imaging::Pixels& picture) {
  gdi::Surface surface;
  if (!gdi::GetDCSurface(dc, &surface)) return E_INVALIDARG;
  RECT visible;
  // A surface without pixels, or a rectangle wholly outside it, is a success that draws nothing.
  if (!surface.origin || !gdi::Intersect(destination, gdi::Bounds(surface), &visible)) return S_OK;
  const int pixel_bytes = gdi::BytesPerPixel(surface.format);
  for (LONG y = visible.top; y < visible.bottom; ++y) {
    // Picture rows count from the destination's top: with a top of -10, surface row 0 reads
    // picture row 10.
    const uint32_t* source = picture.argb.data() + size_t(y - destination.top) * picture.width;
    BYTE* row = surface.Row(y);
    for (LONG x = visible.left; x < visible.right; ++x) {
      const uint32_t argb = source[x - destination.left];
      const uint32_t alpha = argb >> 24;
      if (alpha == 0) continue;
      BYTE* target = row + ptrdiff_t(x) * pixel_bytes;
      const uint32_t rgb = argb & 0xFFFFFF;
      // The target is read back only for partly see-through pixels; opaque ones replace it.
      gdi::WriteRgb(surface.format, target,
                    alpha == 255 ? rgb : Blend(rgb, gdi::ReadRgb(surface.format, target), alpha));
    }
  }
  gdi::NoteDrawn(dc, visible);
  return S_OK;
}

bool DestinationSize(const RECT* destination, uint32_t* width, uint32_t* height) {
  if (!destination) return false;
  // Widened before subtracting, since the distance between two extreme LONG coordinates does not
  // fit in 32 bits.
  const int64_t w = int64_t{destination->right} - destination->left;
  const int64_t h = int64_t{destination->bottom} - destination->top;
  // Negative sizes become 0, which SizeAllowed refuses; converted to unsigned as they are, they
  // would turn into huge numbers.
  if (!imaging::SizeAllowed(w > 0 ? w : 0, h > 0 ? h : 0)) return false;
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

}  // namespace

HRESULT IImage::Draw(HDC dc, const RECT* destination) {
  uint32_t width = 0, height = 0;
  if (!DestinationSize(destination, &width, &height)) return E_INVALIDARG;
  imaging::Pixels picture;
  if (!Render(width, height, &picture)) return E_FAIL;
  return DrawPixels(dc, *destination, picture);
}

HRESULT IBitmapImage::Draw(HDC dc, const RECT* destination) {
  uint32_t width = 0, height = 0;
  if (!DestinationSize(destination, &width, &height)) return E_INVALIDARG;
  imaging::Pixels picture;
  if (!imaging::Resample(pixels_, width, height, &picture)) return E_FAIL;
  return DrawPixels(dc, *destination, picture);
}
