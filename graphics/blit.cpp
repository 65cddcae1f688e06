// The blits. Each clips its source window against the source and the view (or destination)
// first, then runs one loop specialised for its combination of alpha plane, raster operation and
// opacity, so the per-pixel work holds no tests that are the same for every pixel.
//
// The per-pixel rules skip a pixel when its weight is 0 and copy it when the weight is 32. The
// spread blend gives exactly the destination at weight 0 and exactly the source at weight 32, so
// the loops blend every pixel without branching, eight at a time where the memory is in order.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/blit.h"
#include "graphics/surface.h"

namespace {

// A blit after clipping: the first drawn pixel and the steps to the next column and row.
struct Window {
  const WORD* src = nullptr;
  const BYTE* alpha = nullptr;
  ptrdiff_t srcColumnStep = 0;  // source elements per drawn column
  ptrdiff_t srcRowStep = 0;     // source elements per drawn row
  BYTE* dst = nullptr;
  ptrdiff_t dstColumnStep = 0;  // bytes
  ptrdiff_t dstRowStep = 0;
  int64_t columns = 0;
  int64_t rows = 0;
};

// The part [first, first + count) of [pos, pos + length) that lies inside [0, limit).
struct Span {
  int64_t first = 0;
  int64_t count = 0;
};

Span Clip(int64_t pos, int64_t length, int64_t limit) {
  int64_t first = std::max<int64_t>(pos, 0);
  int64_t end = std::min<int64_t>(pos + length, limit);
  if (end <= first) return {};
  return {first, end - first};
}

#if defined(__SSE2__)
// Eight pixels at a time, one 16-bit lane each. For a weight k of at most 32 the spread blend
// equals d + floor((s - d) x k / 32) in each field on its own: every field's scaled difference
// stays inside its own run of bits of the spread word (blue 0..4, red with its fraction up to
// bit 15, green with its fraction from bit 16), so no borrow or carry crosses fields. Three
// narrow multiplications replace the wide one. Larger weights (outside the 0..32 scale) take the
// one-pixel path.
struct Spread8 {
  __m128i low5 = _mm_set1_epi16(0x1F);
  __m128i greenMax;
  __m128i redShift;
  __m128i limit = _mm_set1_epi16(32);

  explicit Spread8(const Spread& spread)
      : greenMax(_mm_set1_epi16(short(spread.mask >> (spread.shift + 5)))),
        redShift(_mm_cvtsi32_si128(spread.shift - 5)) {}

  __m128i Blue(__m128i p) const { return _mm_and_si128(p, low5); }
  __m128i Green(__m128i p) const { return _mm_and_si128(_mm_srli_epi16(p, 5), greenMax); }
  __m128i Red(__m128i p) const { return _mm_and_si128(_mm_srl_epi16(p, redShift), low5); }
  __m128i Join(__m128i red, __m128i green, __m128i blue) const {
    return _mm_or_si128(_mm_or_si128(_mm_sll_epi16(red, redShift), _mm_slli_epi16(green, 5)), blue);
  }

  // d + floor((s - d) x k / 32), one field.
  static __m128i Mix(__m128i d, __m128i s, __m128i k) {
    return _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), k), 5));
  }

  // p x k / 32, one field.
  static __m128i Part(__m128i p, __m128i k) { return _mm_srli_epi16(_mm_mullo_epi16(p, k), 5); }

  __m128i Blend(__m128i d, __m128i s, __m128i k) const {
    return Join(Mix(Red(d), Red(s), k), Mix(Green(d), Green(s), k), Mix(Blue(d), Blue(s), k));
  }

  // The spread form's scaling by k/32, by the same argument as Blend.
  __m128i Scale(__m128i p, __m128i k) const {
    return Join(Part(Red(p), k), Part(Green(p), k), Part(Blue(p), k));
  }

  // True when every weight of the eight is on the 0..32 scale.
  bool InScale(__m128i k) const { return _mm_movemask_epi8(_mm_cmpgt_epi16(k, limit)) == 0; }
};

__m128i Select(__m128i useFirst, __m128i first, __m128i second) {
  return _mm_or_si128(_mm_and_si128(useFirst, first), _mm_andnot_si128(useFirst, second));
}
#endif

// Per-pixel operations: (destination, source, source alpha) -> new destination, for one pixel
// and, where the processor has them, for eight in one register (false: leave these eight to the
// one-pixel form).
struct CopyOp {
  static constexpr bool kCopy = true;
  static constexpr bool kAlpha = false;
  WORD operator()(WORD, WORD s, BYTE) const { return s; }
#if defined(__SSE2__)
  bool operator()(__m128i, __m128i s, __m128i, __m128i& out) const {
    out = s;
    return true;
  }
#endif
};

struct KeyCopyOp {
  static constexpr bool kCopy = false;
  static constexpr bool kAlpha = false;
  explicit KeyCopyOp(WORD k) : key(k) {}
  WORD key;
  WORD operator()(WORD d, WORD s, BYTE) const { return s == key ? d : s; }
#if defined(__SSE2__)
  bool operator()(__m128i d, __m128i s, __m128i, __m128i& out) const {
    out = Select(_mm_cmpeq_epi16(s, wideKey), d, s);
    return true;
  }
  __m128i wideKey = _mm_set1_epi16(short(key));
#endif
};

template <bool kKey>
struct BlendOp {
  static constexpr bool kCopy = false;
  static constexpr bool kAlpha = false;
  BlendOp(Spread s, DWORD w, WORD k) : spread(s), weight(w), key(k) {}
  Spread spread;
  DWORD weight;
  WORD key;
  WORD operator()(WORD d, WORD s, BYTE) const {
    if (kKey && s == key) return d;
    return spread.Blend(d, s, weight);
  }
#if defined(__SSE2__)
  bool operator()(__m128i d, __m128i s, __m128i, __m128i& out) const {
    if (weight > OPACITY_FULL) return false;
    out = wide.Blend(d, s, wideWeight);
    if constexpr (kKey) out = Select(_mm_cmpeq_epi16(s, wideKey), d, out);
    return true;
  }
  Spread8 wide{spread};
  __m128i wideWeight = _mm_set1_epi16(short(weight));
  __m128i wideKey = _mm_set1_epi16(short(key));
#endif
};

// Weight (a x opacity) >> 5; at opacity 32 that is the alpha itself.
template <bool kKey, bool kFullOpacity>
struct AlphaOp {
  static constexpr bool kCopy = false;
  static constexpr bool kAlpha = true;
  AlphaOp(Spread s, DWORD o, WORD k) : spread(s), opacity(o), key(k) {}
  Spread spread;
  DWORD opacity;
  WORD key;
  WORD operator()(WORD d, WORD s, BYTE a) const {
    if (kKey && s == key) return d;
    return spread.Blend(d, s, kFullOpacity ? a : (a * opacity) >> 5);
  }
#if defined(__SSE2__)
  bool operator()(__m128i d, __m128i s, __m128i a, __m128i& out) const {
    __m128i weight = a;
    if constexpr (!kFullOpacity) weight = _mm_srli_epi16(_mm_mullo_epi16(a, wideOpacity), 5);
    if (!wide.InScale(weight)) return false;
    out = wide.Blend(d, s, weight);
    if constexpr (kKey) out = Select(_mm_cmpeq_epi16(s, wideKey), d, out);
    return true;
  }
  Spread8 wide{spread};
  __m128i wideOpacity = _mm_set1_epi16(short(opacity));
  __m128i wideKey = _mm_set1_epi16(short(key));
#endif
};

// A line whose destination runs in order, eight pixels at a time where the processor can. The
// source runs alongside (kOneSource false), or is one pixel and its alpha for the whole line (a
// column stretched across).
template <bool kOneSource, typename Op>
void RunContiguous(WORD* d, const WORD* s, const BYTE* a, int64_t count, const Op& op) {
  auto source = [&](int64_t i) { return kOneSource ? s[0] : s[i]; };
  auto alpha = [&](int64_t i) -> BYTE {
    if constexpr (Op::kAlpha) return kOneSource ? a[0] : a[i];
    return 0;
  };
  int64_t i = 0;
#if defined(__SSE2__)
  __m128i oneSource = _mm_setzero_si128(), oneAlpha = _mm_setzero_si128();
  if constexpr (kOneSource) oneSource = _mm_set1_epi16(short(s[0]));
  if constexpr (kOneSource && Op::kAlpha) oneAlpha = _mm_set1_epi16(short(a[0]));
  for (; i + 8 <= count; i += 8) {
    __m128i wideAlpha = oneAlpha, wideSource = oneSource;
    if constexpr (Op::kAlpha && !kOneSource) {
      wideAlpha = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)),
                                    _mm_setzero_si128());
    }
    if constexpr (!kOneSource) {
      wideSource = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    }
    __m128i* at = reinterpret_cast<__m128i*>(d + i);
    __m128i out;
    if (op(_mm_loadu_si128(at), wideSource, wideAlpha, out)) {
      _mm_storeu_si128(at, out);
      continue;
    }
    for (int64_t j = i; j < i + 8; ++j) d[j] = op(d[j], source(j), alpha(j));
  }
#endif
  for (; i < count; ++i) d[i] = op(d[i], source(i), alpha(i));
}

template <typename Op>
void RunLine(BYTE* dst, ptrdiff_t dstStep, const WORD* src, const BYTE* alpha, ptrdiff_t srcStep,
             int64_t count, const Op& op) {
  if (dstStep == 2 && srcStep == 1) {
    if constexpr (Op::kCopy) {
      memcpy(dst, src, size_t(count) * 2);
    } else {
      RunContiguous<false>(reinterpret_cast<WORD*>(dst), src, alpha, count, op);
    }
    return;
  }
  if (dstStep == 2 && srcStep == 0) {
    RunContiguous<true>(reinterpret_cast<WORD*>(dst), src, alpha, count, op);
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    WORD* d = reinterpret_cast<WORD*>(dst + i * dstStep);
    ptrdiff_t at = i * srcStep;
    *d = op(*d, src[at], Op::kAlpha ? alpha[at] : BYTE(0));
  }
}

// Rows in the outer loop, or columns when the view walks columns (its memory runs down them).
template <typename Op>
void Run(const Window& w, bool columnWalk, const Op& op) {
  int64_t outer = columnWalk ? w.columns : w.rows;
  int64_t inner = columnWalk ? w.rows : w.columns;
  ptrdiff_t srcOuter = columnWalk ? w.srcColumnStep : w.srcRowStep;
  ptrdiff_t srcInner = columnWalk ? w.srcRowStep : w.srcColumnStep;
  ptrdiff_t dstOuter = columnWalk ? w.dstColumnStep : w.dstRowStep;
  ptrdiff_t dstInner = columnWalk ? w.dstRowStep : w.dstColumnStep;
  for (int64_t o = 0; o < outer; ++o) {
    const WORD* src = w.src + o * srcOuter;
    const BYTE* alpha = Op::kAlpha ? w.alpha + o * srcOuter : nullptr;
    RunLine(w.dst + o * dstOuter, dstInner, src, alpha, srcInner, inner, op);
  }
}

template <typename Op>
void RunOnView(const Window& w, const Screen& screen, const Op& op) {
  Run(w, screen.columnWalk, op);
}

// The per-pixel rules of the screen blits; `key` is the source's top-left pixel.
void DrawWindow(const Window& w, const Screen& screen, const Surface& source, DWORD rop,
                BYTE opacity) {
  if (w.columns <= 0 || w.rows <= 0) return;
  Spread spread(screen);
  WORD key = source.pixels[0];
  if (source.HasAlpha()) {
    bool keyed = rop == DRAW_ALPHAKEY;
    if (opacity == 0) return;
    if (opacity == OPACITY_FULL) {
      if (keyed) return RunOnView(w, screen, AlphaOp<true, true>{spread, opacity, key});
      return RunOnView(w, screen, AlphaOp<false, true>{spread, opacity, key});
    }
    if (keyed) return RunOnView(w, screen, AlphaOp<true, false>{spread, opacity, key});
    return RunOnView(w, screen, AlphaOp<false, false>{spread, opacity, key});
  }
  switch (rop) {
    case DRAW_OPACITY:
      if (opacity == OPACITY_FULL) return RunOnView(w, screen, CopyOp{});
      if (opacity == 0) return;
      return RunOnView(w, screen, BlendOp<false>{spread, opacity, key});
    case DRAW_COLORKEY:
      if (opacity == OPACITY_FULL) return RunOnView(w, screen, KeyCopyOp{key});
      if (opacity == 0) return;
      return RunOnView(w, screen, BlendOp<true>{spread, opacity, key});
    case SRCCOPY:
      return RunOnView(w, screen, CopyOp{});
    default:
      return;  // DRAW_ALPHAKEY without an alpha plane, or an unknown code: nothing
  }
}

// The destination side of a window on the Screen's view.
void PlaceOnView(Window& w, const Screen& screen, Span columns, Span rows) {
  w.dst = screen.viewOrigin + columns.first * screen.viewXStep + rows.first * screen.viewYStep;
  w.dstColumnStep = screen.viewXStep;
  w.dstRowStep = screen.viewYStep;
  w.columns = columns.count;
  w.rows = rows.count;
}

void PlaceSource(Window& w, const Surface& source, int64_t offset) {
  w.src = source.pixels + offset;
  w.alpha = source.HasAlpha() ? source.alpha + offset : nullptr;
}

}  // namespace

void ScalePixels(const Spread& spread, WORD* out, const WORD* in, int64_t count, DWORD level) {
  int64_t i = 0;
#if defined(__SSE2__)
  if (level <= OPACITY_FULL) {
    const Spread8 wide(spread);
    const __m128i k = _mm_set1_epi16(short(level));
    for (; i + 8 <= count; i += 8) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), wide.Scale(p, k));
    }
  }
#endif
  for (; i < count; ++i) out[i] = spread.Scale(in[i], level);
}

BOOL Surface::DrawPart(Screen& screen, int x, int y, int w, int h, int srcX, int srcY, DWORD rop,
                       BYTE opacity) {
  if (!pixels) return 0;
  int64_t left = x, top = y, sx = srcX, sy = srcY;
  int64_t columns = w == 0 ? width : w;
  int64_t rows = h == 0 ? height : h;
  // The part of the window left of or above the source is not there to draw.
  if (sx < 0) {
    left -= sx;
    columns += sx;
    sx = 0;
  }
  if (sy < 0) {
    top -= sy;
    rows += sy;
    sy = 0;
  }
  Span across = Clip(left, std::min<int64_t>(columns, width - sx), screen.viewWidth);
  Span down = Clip(top, std::min<int64_t>(rows, height - sy), screen.viewHeight);
  if (across.count == 0 || down.count == 0) return 1;
  Window win;
  PlaceSource(win, *this, (sy + down.first - top) * width + sx + across.first - left);
  win.srcColumnStep = 1;
  win.srcRowStep = width;
  PlaceOnView(win, screen, across, down);
  DrawWindow(win, screen, *this, rop, opacity);
  return 1;
}

namespace {

// DrawNative's rules: DRAW_OPACITY always blends (a copy at 32), and with an alpha plane every rop
// follows the alpha without a key test.
void DrawNativeWindow(const Window& w, const Screen& screen, const Surface& source, WORD key,
                      DWORD rop, BYTE opacity) {
  Spread spread(screen);
  if (source.HasAlpha()) {
    if (opacity == 0) return;
    if (opacity == OPACITY_FULL) return Run(w, false, AlphaOp<false, true>{spread, opacity, key});
    return Run(w, false, AlphaOp<false, false>{spread, opacity, key});
  }
  switch (rop) {
    case DRAW_OPACITY:
      return Run(w, false, BlendOp<false>{spread, opacity, key});
    case DRAW_COLORKEY:
      if (opacity == OPACITY_FULL) return Run(w, false, KeyCopyOp{key});
      return Run(w, false, BlendOp<true>{spread, opacity, key});
    case SRCCOPY:
      return Run(w, false, CopyOp{});
    default:
      return;
  }
}

}  // namespace

BOOL Surface::DrawNative(Screen& screen, int x, int y, int w, int h, int srcX, int srcY, DWORD rop,
                         BYTE opacity) const {
  if (!pixels || !screen.backBuffer) return 0;
  int64_t left = x, top = y, sx = srcX, sy = srcY;
  int64_t columns = w == 0 ? width : w;
  int64_t rows = h == 0 ? height : h;
  if (sx < 0) {
    left -= sx;
    columns += sx;
    sx = 0;
  }
  if (sy < 0) {
    top -= sy;
    rows += sy;
    sy = 0;
  }
  Span across = Clip(left, std::min<int64_t>(columns, width - sx), screen.screenWidth);
  Span down = Clip(top, std::min<int64_t>(rows, height - sy), screen.screenHeight);
  if (across.count == 0 || down.count == 0) return 1;
  Window win;
  PlaceSource(win, *this, (sy + down.first - top) * width + sx + across.first - left);
  win.srcColumnStep = 1;
  win.srcRowStep = width;
  win.dst = reinterpret_cast<BYTE*>(screen.backBuffer) + across.first * screen.nativeXStep +
            down.first * screen.nativeYStep;
  win.dstColumnStep = screen.nativeXStep;
  win.dstRowStep = screen.nativeYStep;
  win.columns = across.count;
  win.rows = down.count;
  // The key is the source pixel where the window starts once it is inside the picture.
  DrawNativeWindow(win, screen, *this, pixels[sy * width + sx], rop, opacity);
  return 1;
}

BOOL Surface::Draw(Screen& screen, int x, int y, int srcColumn, int drawWidth, int drawHeight,
                   DWORD rop, BYTE opacity) {
  if (!pixels) return 0;
  if (srcColumn < 0 || srcColumn >= width) return 1;
  int64_t rows = drawHeight == 0 ? height : std::min<int64_t>(drawHeight, height);
  Span across = Clip(x, drawWidth, screen.viewWidth);
  Span down = Clip(y, rows, screen.viewHeight);
  if (across.count == 0 || down.count == 0) return 1;
  Window win;
  PlaceSource(win, *this, (down.first - y) * width + srcColumn);
  win.srcColumnStep = 0;
  win.srcRowStep = width;
  PlaceOnView(win, screen, across, down);
  DrawWindow(win, screen, *this, rop, opacity);
  return 1;
}

BOOL Surface::DrawRowStretch(Screen& screen, int x, int y, int srcRow, int drawHeight,
                             int drawWidth, DWORD rop, BYTE opacity) {
  if (!pixels) return 0;
  if (srcRow < 0 || srcRow >= height) return 1;
  int64_t columns = drawWidth == 0 ? width : std::min<int64_t>(drawWidth, width);
  Span across = Clip(x, columns, screen.viewWidth);
  Span down = Clip(y, drawHeight, screen.viewHeight);
  if (across.count == 0 || down.count == 0) return 1;
  Window win;
  PlaceSource(win, *this, int64_t(srcRow) * width + across.first - x);
  win.srcColumnStep = 1;
  win.srcRowStep = 0;
  PlaceOnView(win, screen, across, down);
  DrawWindow(win, screen, *this, rop, opacity);
  return 1;
}

namespace {

// Source and destination windows of a compose, after clipping.
struct ComposeWindow {
  int64_t destX = 0, destY = 0, srcX = 0, srcY = 0, columns = 0, rows = 0;
};

// Runs op(d, da, s, sa) over the window; da and sa are dummies where a side has no alpha plane.
template <bool kDestAlpha, bool kSrcAlpha, typename Op>
void ComposeRows(Surface& dest, const Surface& src, const ComposeWindow& w, const Op& op) {
  for (int64_t r = 0; r < w.rows; ++r) {
    int64_t destAt = (w.destY + r) * dest.width + w.destX;
    int64_t srcAt = (w.srcY + r) * src.width + w.srcX;
    WORD* __restrict d = dest.pixels + destAt;
    const WORD* __restrict s = src.pixels + srcAt;
    BYTE dummy = 0;
    for (int64_t i = 0; i < w.columns; ++i) {
      BYTE& da = kDestAlpha ? dest.alpha[destAt + i] : dummy;
      BYTE sa = kSrcAlpha ? src.alpha[srcAt + i] : BYTE(0);
      op(d[i], da, s[i], sa);
    }
  }
}

void ComposeWithDestAlpha(Surface& dest, const Surface& src, const ComposeWindow& w,
                          const Spread& spread, WORD key, DWORD rop, DWORD opacity) {
  if (src.HasAlpha()) {
    // The destination takes the source's weight, so it keeps the source's shape.
    ComposeRows<true, true>(dest, src, w, [&](WORD& d, BYTE& da, WORD s, BYTE sa) {
      DWORD weight = opacity == OPACITY_FULL ? sa : (sa * opacity) >> 5;
      d = spread.Blend(d, s, weight);
      if (weight != 0) da = BYTE(weight);
    });
    return;
  }
  if (rop == SRCCOPY) {
    ComposeRows<true, false>(dest, src, w, [&](WORD& d, BYTE& da, WORD s, BYTE) {
      d = s;
      da = BYTE(opacity);
    });
    return;
  }
  if (opacity == 0) return;
  ComposeRows<true, false>(dest, src, w, [&](WORD& d, BYTE& da, WORD s, BYTE) {
    if (s == key) return;
    d = spread.Blend(d, s, opacity);
    da = BYTE(opacity);
  });
}

void ComposeOpaque(Surface& dest, const Surface& src, const ComposeWindow& w, const Spread& spread,
                   WORD key, DWORD rop, DWORD opacity) {
  if (src.HasAlpha()) {
    ComposeRows<false, true>(dest, src, w, [&](WORD& d, BYTE&, WORD s, BYTE sa) {
      d = spread.Blend(d, s, (sa * opacity) >> 5);
    });
    return;
  }
  switch (rop) {
    case DRAW_OPACITY:
      ComposeRows<false, false>(
          dest, src, w, [&](WORD& d, BYTE&, WORD s, BYTE) { d = spread.Blend(d, s, opacity); });
      return;
    case DRAW_COLORKEY:
      ComposeRows<false, false>(dest, src, w, [&](WORD& d, BYTE&, WORD s, BYTE) {
        if (s != key) d = spread.Blend(d, s, opacity);
      });
      return;
    case SRCCOPY:
      ComposeRows<false, false>(dest, src, w, [](WORD& d, BYTE&, WORD s, BYTE) { d = s; });
      return;
    default:
      return;
  }
}

}  // namespace

BOOL Surface::Compose(Surface& dest, Screen& screen, const Surface& src, int x, int y, int w, int h,
                      int srcX, int srcY, DWORD rop, BYTE opacity) {
  if (!dest.pixels || !src.pixels) return 0;
  int64_t dx = x, dy = y, sx = srcX, sy = srcY;
  int64_t columns = w == 0 ? src.width : w;
  int64_t rows = h == 0 ? src.height : h;
  if (sx < 0) {
    dx -= sx;
    columns += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    rows += sy;
    sy = 0;
  }
  columns = std::min<int64_t>(columns, src.width - sx);
  rows = std::min<int64_t>(rows, src.height - sy);
  if (dy < 0) {
    sy -= dy;
    rows += dy;
    dy = 0;
  }
  // The key is taken before a negative x moves the source window.
  const int64_t keyX = sx;
  if (dx < 0) {
    sx -= dx;
    columns += dx;
    dx = 0;
  }
  columns = std::min<int64_t>(columns, dest.width - dx);
  rows = std::min<int64_t>(rows, dest.height - dy);
  if (columns <= 0 || rows <= 0) return 1;
  WORD key = src.pixels[sy * src.width + keyX];
  ComposeWindow window{dx, dy, sx, sy, columns, rows};
  Spread spread(screen);
  if (dest.HasAlpha()) {
    ComposeWithDestAlpha(dest, src, window, spread, key, rop, opacity);
  } else {
    ComposeOpaque(dest, src, window, spread, key, rop, opacity);
  }
  return 1;
}
