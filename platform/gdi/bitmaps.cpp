/*
 * Creates bitmap objects in 16-bit or 24-bit formats and copies raw pixels into them. The three
 * creators share one path: check the arguments, choose a pixel format, compute the row size, then
 * let MakeBitmap build the object and InsertObject turn it into a handle. InsertObject comes last,
 * so a refused request leaves no handle behind and returns null.
 */
#include <algorithm>
#include <cstring>

#include "platform/gdi/objects.h"

using namespace gdi;

namespace {

// Device-dependent bitmaps keep rows on 2-byte boundaries, DIB sections on 4-byte boundaries.
LONG DdbRowBytes(PixelFormat format, LONG width) {
  // Three 24-bit pixels take 9 bytes, rounded up to 10.
  return LONG((int64_t(width) * BytesPerPixel(format) + 1) & ~int64_t(1));
}

LONG DibRowBytes(int bits_per_pixel, LONG width) {
  // Three 24-bit pixels are 72 bits: (72 + 31) / 32 = 3 units of 4 bytes, so 12 bytes.
  return LONG((int64_t(width) * bits_per_pixel + 31) / 32 * 4);
}

bool SideInRange(int side) { return side > 0 && side <= kMaxBitmapSide; }

// The 16-bit layout a DIB header asks for: BI_RGB is 555; BI_BITFIELDS names 565 or 555.
bool DibFormat16(const BITMAPINFO* info, PixelFormat* format) {
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biCompression == BI_RGB) {
    *format = PixelFormat::Rgb555;
    return true;
  }
  if (header.biCompression != BI_BITFIELDS) return false;
  DWORD masks[3];
  // The masks follow the header at biSize, so the caller's block must run 12 bytes past it. Only
  // the two exact sets below are accepted.
  std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + header.biSize, sizeof(masks));
  if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) {
    *format = PixelFormat::Rgb565;
    return true;
  }
  if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) {
    *format = PixelFormat::Rgb555;
    return true;
  }
  return false;
}

bool DibFormat(const BITMAPINFO* info, PixelFormat* format) {
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biPlanes != 1) return false;
  if (header.biBitCount == 16) return DibFormat16(info, format);
  if (header.biBitCount == 24 && header.biCompression == BI_RGB) {
    *format = PixelFormat::Bgr24;
    return true;
  }
  return false;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, LPCVOID bits) {
  if (planes != 1 || bits_per_pixel != 16 || !SideInRange(width) || !SideInRange(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // 565 whatever the display's format; CreateCompatibleBitmap is the one that follows the DC.
  PixelFormat format = PixelFormat::Rgb565;
  auto bitmap = MakeBitmap(format, width, height, DdbRowBytes(format, width), false, false);
  if (!bitmap) return nullptr;
  if (bits) std::memcpy(bitmap->bits.get(), bits, bitmap->byte_count);
  return InsertObject(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  auto dc = LookupDC(handle);
  if (!dc) return nullptr;
  if (!SideInRange(width) || !SideInRange(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A memory DC whose bitmap has pixels passes on that bitmap's format, so a 24-bit DIB section
  // selected there gives another 24-bit bitmap; otherwise the device's format is used.
  bool has_bitmap = dc->memory && dc->bitmap->bits;
  PixelFormat format = has_bitmap ? dc->bitmap->format : dc->device_format;
  auto bitmap = MakeBitmap(format, width, height, DdbRowBytes(format, width), false, false);
  return bitmap ? InsertObject(std::move(bitmap)) : nullptr;
}

HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset) {
  (void)offset;
  // Cleared first, so that every failure below leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (handle && !LookupDC(handle)) return nullptr;
  if (section) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  PixelFormat format;
  if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      !DibFormat(info, &format)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LONG width = info->bmiHeader.biWidth;
  // Widened because negating the lowest 32-bit value would overflow.
  int64_t signed_height = info->bmiHeader.biHeight;
  LONG height = LONG(signed_height < 0 ? -signed_height : signed_height);
  if (!SideInRange(width) || !SideInRange(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A positive biHeight means rows stored bottom-up, a negative one top-down.
  auto bitmap = MakeBitmap(format, width, height, DibRowBytes(BitsPerPixel(format), width), true,
                           signed_height > 0);
  if (!bitmap) return nullptr;
  if (bits) *bits = bitmap->bits.get();
  return InsertObject(std::move(bitmap));
}

LONG SetBitmapBits(HBITMAP handle, DWORD byte_count, LPCVOID bits) {
  auto bitmap = LookupBitmap(handle);
  if (!bitmap || !bitmap->bits || !bits) {
    SetLastError(bitmap ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  // A short count changes only the start of the bitmap and a long one is cut to its size; the
  // return value is the bytes copied.
  size_t count = std::min<size_t>(byte_count, bitmap->byte_count);
  std::memcpy(bitmap->bits.get(), bits, count);
  return LONG(count);
}
