/*
 * Fills, copies and stretches pixel rectangles on device contexts. The entry points resolve their
 * handles with LookupDC, take a Surface view of the pixels, cut the request to the surface, write,
 * and then report the written rectangle through the context's Drawn. A request that is clipped
 * away entirely still succeeds but reports nothing. Copies inside one surface need care: CopyArea
 * picks a row order, while StretchBlt reads from a temporary copy.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/objects.h"

namespace gdi {

// Edges are half-open, so rectangles that only touch don't intersect: right edge 10 against left
// edge 10 gives left == right and false. `out` is left untouched on false.
bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

// `area` must be non-empty and already cut to the surface, because nothing here checks bounds.
void FillPixels(const Surface& s, const RECT& area, uint32_t rgb) {
  int bpp = BytesPerPixel(s.format);
  // Three bytes is the widest pixel this fill can hold; a wider format would overrun the array.
  BYTE pixel[3];
  WriteRgb(s.format, pixel, rgb);
  size_t row_bytes = size_t(area.right - area.left) * size_t(bpp);
  BYTE* first = s.Row(area.top) + ptrdiff_t(area.left) * bpp;
  // Only the first row is built pixel by pixel; the rows below are copied from it whole.
  for (BYTE* p = first; p < first + row_bytes; p += bpp) std::memcpy(p, pixel, size_t(bpp));
  for (LONG y = area.top + 1; y < area.bottom; ++y)
    std::memcpy(s.Row(y) + ptrdiff_t(area.left) * bpp, first, row_bytes);
}

}  // namespace gdi

using namespace gdi;

namespace {

// Two surfaces without pixels both have a null origin, and they must not count as shared memory.
bool SameMemory(const Surface& a, const Surface& b) { return a.origin && a.origin == b.origin; }

void ConvertRow(const Surface& dst, BYTE* to, const Surface& src, const BYTE* from, LONG count) {
  if (dst.format == src.format) {
    // memmove, because a sideways copy within one row makes the two runs overlap.
    std::memmove(to, from, size_t(count) * size_t(BytesPerPixel(dst.format)));
    return;
  }
  int dst_bpp = BytesPerPixel(dst.format), src_bpp = BytesPerPixel(src.format);
  for (LONG i = 0; i < count; ++i, to += dst_bpp, from += src_bpp)
    WriteRgb(dst.format, to, ReadRgb(src.format, from));
}

// A source and a destination rectangle of one size, cut to both surfaces.
struct BlitArea {
  int64_t x, y, src_x, src_y, width, height;
};

// Moves both starts forward together so that source and destination pixels stay paired, then trims
// the end. With d = -5, s = 2, len = 20 and limits 10 and 100, shift is 5, giving d = 0, s = 7,
// and len = min(15, 10, 93) = 10. A zero or negative size comes out as false.
bool ClipBlit(const Surface& dst, const Surface& src, BlitArea* a) {
  auto clip_axis = [](int64_t& d, int64_t& s, int64_t& len, int64_t d_max, int64_t s_max) {
    int64_t shift = std::max({int64_t(0), -d, -s});
    d += shift;
    s += shift;
    len -= shift;
    len = std::min({len, d_max - d, s_max - s});
  };
  clip_axis(a->x, a->src_x, a->width, dst.width, src.width);
  clip_axis(a->y, a->src_y, a->height, dst.height, src.height);
  return a->width > 0 && a->height > 0;
}

// `a` must have passed ClipBlit, since rows and columns are used unchecked.
void CopyArea(const Surface& dst, const Surface& src, const BlitArea& a) {
  int dst_bpp = BytesPerPixel(dst.format), src_bpp = BytesPerPixel(src.format);
  // Within one surface, copy rows in the order that reads each row before it is overwritten.
  bool upward = SameMemory(dst, src) && a.y > a.src_y;
  for (int64_t i = 0; i < a.height; ++i) {
    // Moving rows 0 to 2 down by one visits them as 2, 1, 0; going forward would overwrite row 1
    // before it was read.
    int64_t row = upward ? a.height - 1 - i : i;
    BYTE* to = dst.Row(LONG(a.y + row)) + a.x * dst_bpp;
    const BYTE* from = src.Row(LONG(a.src_y + row)) + a.src_x * src_bpp;
    ConvertRow(dst, to, src, from, LONG(a.width));
  }
}

// Pixel i of a destination run of `length` samples the source run of `src_length` at its centre.
int64_t SampleIndex(int64_t i, int64_t length, int64_t src_length, bool mirrored) {
  // Shrinking 4 to 2 samples 1 and 3 (1*4/4, 3*4/4), or 2 and 0 when mirrored. `length` must not
  // be zero. For i within the run the result stays within 0 to src_length - 1.
  int64_t s = (2 * i + 1) * src_length / (2 * length);
  return mirrored ? src_length - 1 - s : s;
}

// Normalises a run with a negative length to its positive form; true when it was mirrored.
bool Normalise(int64_t& start, int64_t& length) {
  // Start 10 with length -4 becomes start 6 with length 4, covering the same pixels 6 to 9.
  if (length >= 0) return false;
  start += length;
  length = -length;
  return true;
}

// StretchArea expects the four sizes to be positive. A mirror flag is set when source and
// destination run in opposite directions on that axis.
struct Stretch {
  int64_t x, y, width, height, src_x, src_y, src_width, src_height;
  bool mirror_x, mirror_y;
};

// Returns the destination rectangle it wrote (empty when none).
RECT StretchArea(const Surface& dst, const Surface& src, const Stretch& st) {
  RECT target;
  // The 64-bit edges are clamped because a RECT can't hold start plus size for extreme arguments.
  RECT wanted{LONG(std::clamp<int64_t>(st.x, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(st.y, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(st.x + st.width, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(st.y + st.height, INT32_MIN, INT32_MAX))};
  if (!Intersect(wanted, Bounds(dst), &target)) return RECT{0, 0, 0, 0};
  std::vector<int64_t> columns;
  // The source column for each destination column is worked out once and reused for every row.
  // Measuring from st.x, not target.left, keeps the sampling unchanged when the left side is
  // clipped.
  for (int64_t x = target.left; x < target.right; ++x)
    columns.push_back(st.src_x + SampleIndex(x - st.x, st.width, st.src_width, st.mirror_x));
  int dst_bpp = BytesPerPixel(dst.format), src_bpp = BytesPerPixel(src.format);
  bool same_format = dst.format == src.format;
  for (LONG y = target.top; y < target.bottom; ++y) {
    int64_t sy = st.src_y + SampleIndex(y - st.y, st.height, st.src_height, st.mirror_y);
    // Samples outside the source leave the destination pixel as it was, though the returned
    // rectangle still includes it.
    if (sy < 0 || sy >= src.height) continue;
    const BYTE* from = src.Row(LONG(sy));
    BYTE* to = dst.Row(y) + ptrdiff_t(target.left) * dst_bpp;
    for (int64_t sx : columns) {
      if (sx < 0 || sx >= src.width) {
        to += dst_bpp;
        continue;
      }
      const BYTE* pixel = from + sx * src_bpp;
      if (same_format) {
        std::memcpy(to, pixel, size_t(dst_bpp));
      } else {
        WriteRgb(dst.format, to, ReadRgb(src.format, pixel));
      }
      to += dst_bpp;
    }
  }
  return target;
}

// A copy of a surface, for a stretch whose source and destination are the same pixels.
struct SurfaceCopy {
  // `surface.origin` points into this buffer, so the buffer must live as long as the view is used,
  // and a copied SurfaceCopy would still point at the first one's bytes.
  std::vector<BYTE> bytes;
  Surface surface;

  explicit SurfaceCopy(const Surface& s)
      : bytes(size_t(s.width) * s.height * BytesPerPixel(s.format)) {
    surface = s;
    surface.origin = bytes.data();
    // Rows are packed top-down here, whatever the stride of the original; Row(y) on each side
    // handles the difference.
    surface.stride = s.width * BytesPerPixel(s.format);
    for (LONG y = 0; y < s.height; ++y)
      std::memcpy(surface.Row(y), s.Row(y), size_t(surface.stride));
  }
};

// Negative sizes are flipped to cover the same pixels. False means only that the DC handle didn't
// resolve.
bool FillArea(HDC dc, int64_t x, int64_t y, int64_t width, int64_t height, uint32_t rgb) {
  auto context = LookupDC(dc);
  if (!context) return false;
  Normalise(x, width);
  Normalise(y, height);
  Surface target = context->Target();
  RECT wanted{LONG(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)),
              LONG(std::clamp<int64_t>(y + height, INT32_MIN, INT32_MAX))};
  RECT area;
  if (Intersect(wanted, Bounds(target), &area)) {
    FillPixels(target, area, rgb);
    context->Drawn(area);
  }
  return true;
}

}  // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  uint32_t rgb;
  if (rop == BLACKNESS) {
    rgb = 0;
  } else if (rop == WHITENESS) {
    rgb = 0xFFFFFF;
  } else if (rop == PATCOPY) {
    auto context = LookupDC(dc);
    if (!context) return FALSE;
    // A null brush paints nothing, and that counts as success.
    if (context->brush->null) return TRUE;
    rgb = ColorRefToRgb(context->brush->colour);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FillArea(dc, x, y, width, height, rgb) ? TRUE : FALSE;
}

// Unlike PatBlt, an inverted rectangle is not flipped: it has no intersection, so nothing is
// painted and the result is still 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush_handle) {
  auto brush = LookupBrush(brush_handle);
  if (!rect || !brush) {
    SetLastError(rect ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto context = LookupDC(dc);
  if (!context) return 0;
  if (brush->null) return 1;
  RECT area;
  Surface target = context->Target();
  if (Intersect(*rect, Bounds(target), &area)) {
    FillPixels(target, area, ColorRefToRgb(brush->colour));
    context->Drawn(area);
  }
  return 1;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            DWORD rop) {
  // These operations read no source, so `src` is never looked up and may be null.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
    return PatBlt(dst, x, y, width, height, rop);
  if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto to = LookupDC(dst);
  auto from = LookupDC(src);
  if (!to || !from) return FALSE;
  Surface target = to->Target(), source = from->Target();
  BlitArea area{x, y, src_x, src_y, width, height};
  // Negative sizes end here as an empty area, with success and no drawing.
  if (!ClipBlit(target, source, &area)) return TRUE;
  CopyArea(target, source, area);
  to->Drawn(
      RECT{LONG(area.x), LONG(area.y), LONG(area.x + area.width), LONG(area.y + area.height)});
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                int src_width, int src_height, DWORD rop) {
  // Equal positive sizes need no sampling, and this route also accepts the fill operations that
  // the check below rejects.
  if (width == src_width && height == src_height && width > 0 && height > 0)
    return BitBlt(dst, x, y, width, height, src, src_x, src_y, rop);
  if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto to = LookupDC(dst);
  auto from = LookupDC(src);
  if (!to || !from) return FALSE;
  Stretch st{x, y, width, height, src_x, src_y, src_width, src_height, false, false};
  // `!=` evaluates both calls, so both runs are normalised. Two negative widths cancel out and
  // give no mirroring.
  st.mirror_x = Normalise(st.x, st.width) != Normalise(st.src_x, st.src_width);
  st.mirror_y = Normalise(st.y, st.height) != Normalise(st.src_y, st.src_height);
  // Must precede StretchArea, where SampleIndex divides by the destination size.
  if (st.width == 0 || st.height == 0 || st.src_width == 0 || st.src_height == 0) return TRUE;
  Surface target = to->Target(), source = from->Target();
  RECT drawn;
  if (!SameMemory(target, source)) {
    drawn = StretchArea(target, source, st);
  } else {
    // Stretching in place could overwrite pixels that later samples still need.
    SurfaceCopy copy(source);
    drawn = StretchArea(target, copy.surface, st);
  }
  if (drawn.right > drawn.left) to->Drawn(drawn);
  return TRUE;
}
