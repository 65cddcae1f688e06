#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/objects.h"

using namespace gdi;

namespace {

constexpr char32_t kEllipsis[] = U"...";

// The character at text[i] and how many UTF-16 units it takes; a lone surrogate reads as U+FFFD.
char32_t DecodeAt(LPCWSTR text, size_t count, size_t i, int* units) {
  char32_t c = text[i];
  *units = 1;
  bool high = c >= 0xD800 && c < 0xDC00;
  if (high && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    *units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c >= 0xD800 && c < 0xE000 ? U'\uFFFD' : c;
}

std::u32string Decode(LPCWSTR text, size_t count) {
  std::u32string out;
  out.reserve(count);
  int units = 1;
  for (size_t i = 0; i < count; i += size_t(units)) out.push_back(DecodeAt(text, count, i, &units));
  return out;
}

// "&&" draws one "&"; a single "&" marks the next character and is not drawn.
std::u32string StripPrefixes(const std::u32string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != U'&') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size()) {
      out.push_back(text[++i]);
    }
  }
  return out;
}

FontInstance* DCFont(DeviceContext& dc) {
  Font& font = *dc.font;
  if (!font.instance) font.instance = ResolveFont(font.logfont);
  if (!font.instance) SetLastError(ERROR_NOT_SUPPORTED);
  return font.instance;
}

int Measure(FontInstance* font, std::u32string_view text) {
  int width = 0;
  for (char32_t c : text) width += GlyphFor(font, c).advance;
  return width;
}

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// A line may end before position k: at a space, after one, or next to an ideograph (CJK text has
// no spaces between words).
bool BreakBefore(std::u32string_view text, size_t k) {
  return text[k] == U' ' || text[k - 1] == U' ' || IsCjk(text[k]) || IsCjk(text[k - 1]);
}

std::u32string TrimTrailingSpaces(std::u32string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == U' ') --end;
  return std::u32string(text.substr(0, end));
}

// Lines of a paragraph broken between words to fit `max_width`; a word longer than the line
// keeps a line of its own.
void WrapParagraph(FontInstance* font, std::u32string_view para, int max_width,
                   std::vector<std::u32string>* lines) {
  size_t n = para.size();
  if (n == 0) lines->emplace_back();
  size_t pos = 0;
  while (pos < n) {
    int width = 0;
    size_t k = pos, cut = 0;
    bool ink = false;
    for (; k < n; ++k) {
      char32_t c = para[k];
      if (k > pos && ink && BreakBefore(para, k)) cut = k;
      int advance = GlyphFor(font, c).advance;
      if (c != U' ' && k > pos && width + advance > max_width) break;
      width += advance;
      ink = ink || c != U' ';
    }
    size_t end = k;
    if (k < n && cut > pos) {
      end = cut;
    } else if (k < n) {
      while (end < n && !BreakBefore(para, end)) ++end;
    }
    lines->push_back(TrimTrailingSpaces(para.substr(pos, end - pos)));
    pos = end;
    while (pos < n && para[pos] == U' ') ++pos;
  }
}

// CR LF, CR and LF each end a line; a break at the very end starts no further line.
std::vector<std::u32string_view> SplitParagraphs(std::u32string_view text) {
  std::vector<std::u32string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != U'\r' && text[i] != U'\n') continue;
    out.push_back(text.substr(start, i - start));
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  if (start < text.size() || out.empty()) out.push_back(text.substr(start));
  return out;
}

// The line cut to fit `max_width` with "..." at its end; `always` adds the dots even when the
// line fits (it stands for lines that were left out).
std::u32string Ellipsised(FontInstance* font, const std::u32string& line, int max_width,
                          bool always) {
  if (!always && Measure(font, line) <= max_width) return line;
  int room = max_width - Measure(font, kEllipsis);
  size_t keep = 0;
  for (int width = 0; keep < line.size(); ++keep) {
    width += GlyphFor(font, line[keep]).advance;
    if (width > room) break;
  }
  return TrimTrailingSpaces(std::u32string_view(line).substr(0, keep)) + kEllipsis;
}

struct Layout {
  std::vector<std::u32string> lines;
  std::vector<int> widths;
  int line_height = 0;
  int Height() const { return int(lines.size()) * line_height; }
};

Layout LayOut(FontInstance* font, const std::u32string& text, const RECT& rect, UINT format) {
  Layout layout;
  layout.line_height = FontHeight(font);
  int max_width = int(std::clamp<int64_t>(int64_t(rect.right) - rect.left, 0, INT32_MAX));
  bool single = (format & DT_SINGLELINE) != 0;
  bool wrap = (format & DT_WORDBREAK) && !single;
  bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  std::vector<std::u32string_view> paragraphs{text};
  if (!single) paragraphs = SplitParagraphs(text);
  for (std::u32string_view para : paragraphs) {
    if (wrap) {
      WrapParagraph(font, para, max_width, &layout.lines);
    } else {
      layout.lines.emplace_back(para);
    }
  }
  if (ellipsis) {
    for (std::u32string& line : layout.lines) line = Ellipsised(font, line, max_width, false);
  }
  // With an ellipsis, lines that would fall below the rectangle are left out and the last one
  // shown ends in "..." (a long message is cut to the lines its box holds).
  int64_t box_height = int64_t(rect.bottom) - rect.top;
  size_t room = size_t(std::max<int64_t>(1, box_height / std::max(1, layout.line_height)));
  if (ellipsis && !single && !(format & DT_CALCRECT) && layout.lines.size() > room) {
    layout.lines.resize(room);
    layout.lines.back() = Ellipsised(font, layout.lines.back(), max_width, true);
  }
  for (const std::u32string& line : layout.lines) layout.widths.push_back(Measure(font, line));
  return layout;
}

// Grows *into (empty while its right is not past its left) to cover `area`.
void AddTo(RECT* into, const RECT& area) {
  if (into->right <= into->left) {
    *into = area;
    return;
  }
  *into = RECT{std::min(into->left, area.left), std::min(into->top, area.top),
               std::max(into->right, area.right), std::max(into->bottom, area.bottom)};
}

uint32_t Blend(uint32_t dst, uint32_t src, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    uint32_t c = (d * (255 - alpha) + s * alpha + 127) / 255;
    out |= c << shift;
  }
  return out;
}

// Coverage blended toward whatever the bitmap holds, so anti-aliased edges fade into its
// background. Adds the pixels it may have written to *drawn.
void DrawGlyph(const Surface& s, const RECT& clip, const Glyph& glyph, int x, int baseline,
               uint32_t rgb, RECT* drawn) {
  int bpp = BytesPerPixel(s.format);
  int left = x + glyph.left, top = baseline - glyph.top;
  RECT box{left, top, left + glyph.width, top + glyph.height}, area;
  if (!Intersect(box, clip, &area)) return;
  AddTo(drawn, area);
  for (LONG y = area.top; y < area.bottom; ++y) {
    const BYTE* coverage = glyph.coverage.data() + ptrdiff_t(y - top) * glyph.width;
    BYTE* row = s.Row(y);
    for (LONG px = area.left; px < area.right; ++px) {
      uint32_t alpha = coverage[px - left];
      if (alpha == 0) continue;
      BYTE* p = row + ptrdiff_t(px) * bpp;
      WriteRgb(s.format, p, alpha == 255 ? rgb : Blend(ReadRgb(s.format, p), rgb, alpha));
    }
  }
}

// One line with its cell's top left at (x, y); `advances` (optional) replaces the font's.
// `fill_cell` paints the line's cell in the background colour first.
void DrawLine(const DeviceContext& dc, FontInstance* font, const RECT& clip, int x, int y,
              std::u32string_view line, const int* advances, int width, bool fill_cell) {
  Surface s = dc.Target();
  RECT drawn{0, 0, 0, 0};
  if (fill_cell) {
    RECT cell{x, y, x + width, y + FontHeight(font)}, area;
    if (Intersect(cell, clip, &area)) {
      FillPixels(s, area, ColorRefToRgb(dc.bk_colour));
      AddTo(&drawn, area);
    }
  }
  uint32_t rgb = ColorRefToRgb(dc.text_colour);
  int baseline = y + FontAscent(font);
  for (size_t i = 0; i < line.size(); ++i) {
    const Glyph& glyph = GlyphFor(font, line[i]);
    DrawGlyph(s, clip, glyph, x, baseline, rgb, &drawn);
    x += advances ? advances[i] : glyph.advance;
  }
  if (drawn.right > drawn.left) dc.Drawn(drawn);
}

// The clip of a drawing call: the surface, cut to `rect` when one applies.
RECT ClipFor(const DeviceContext& dc, const RECT* rect) {
  RECT bounds = Bounds(dc.Target()), clip{0, 0, 0, 0};
  if (!rect) return bounds;
  Intersect(bounds, *rect, &clip);
  return clip;
}

int LineX(const RECT& rect, int width, UINT format) {
  if (format & DT_CENTER) return rect.left + (rect.right - rect.left - width) / 2;
  if (format & DT_RIGHT) return rect.right - width;
  return rect.left;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logfont) {
  if (!logfont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  font->logfont = *logfont;
  return InsertObject(std::move(font));
}

int DrawTextW(HDC handle, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dc = LookupDC(handle);
  if (!dc) return 0;
  std::lock_guard<std::mutex> guard(FontLock());
  FontInstance* font = DCFont(*dc);
  if (!font) return 0;
  size_t length = count < 0 ? std::char_traits<char16_t>::length(text) : size_t(count);
  std::u32string chars = Decode(text, length);
  if (!(format & DT_NOPREFIX)) chars = StripPrefixes(chars);
  Layout layout = LayOut(font, chars, *rect, format);
  int height = layout.Height();
  if (format & DT_CALCRECT) {
    int width = *std::max_element(layout.widths.begin(), layout.widths.end());
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  if (format & DT_VCENTER) y += (rect->bottom - rect->top - height) / 2;
  if (format & DT_BOTTOM) y = rect->bottom - height;
  RECT clip = ClipFor(*dc, (format & DT_NOCLIP) ? nullptr : rect);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    int x = LineX(*rect, layout.widths[i], format);
    DrawLine(*dc, font, clip, x, y + int(i) * layout.line_height, layout.lines[i], nullptr,
             layout.widths[i], dc->bk_mode == OPAQUE);
  }
  return (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top + height : height;
}

BOOL GetTextExtentExPointW(HDC handle, LPCWSTR text, int count, int max_extent, int* fit,
                           int* extents, SIZE* size) {
  if (count < 0 || (count > 0 && !text) || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto dc = LookupDC(handle);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> guard(FontLock());
  FontInstance* font = DCFont(*dc);
  if (!font) return FALSE;
  int width = 0, fitting = 0, units = 1;
  for (size_t i = 0; i < size_t(count); i += size_t(units)) {
    width += GlyphFor(font, DecodeAt(text, size_t(count), i, &units)).advance;
    for (size_t u = i; u < i + size_t(units); ++u) {
      if (extents) extents[u] = width;
      if (width <= max_extent) ++fitting;
    }
  }
  if (fit) *fit = fitting;
  size->cx = width;
  size->cy = FontHeight(font);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* advances) {
  if (count > 0 && !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto dc = LookupDC(handle);
  if (!dc) return FALSE;
  if ((options & ETO_OPAQUE) && rect) {
    RECT area;
    Surface s = dc->Target();
    if (Intersect(*rect, Bounds(s), &area)) {
      FillPixels(s, area, ColorRefToRgb(dc->bk_colour));
      dc->Drawn(area);
    }
  }
  if (count == 0) return TRUE;
  std::lock_guard<std::mutex> guard(FontLock());
  FontInstance* font = DCFont(*dc);
  if (!font) return FALSE;
  std::u32string chars = Decode(text, count);
  // Caller advances are per UTF-16 unit; a surrogate pair moves by the sum of its two.
  std::vector<int> steps;
  for (size_t unit = 0, i = 0; advances && i < chars.size(); ++i) {
    int units = chars[i] >= 0x10000 ? 2 : 1;
    steps.push_back(advances[unit] + (units == 2 ? advances[unit + 1] : 0));
    unit += size_t(units);
  }
  int width = 0;
  for (size_t i = 0; i < chars.size(); ++i)
    width += advances ? steps[i] : GlyphFor(font, chars[i]).advance;
  RECT clip = ClipFor(*dc, (options & ETO_CLIPPED) ? rect : nullptr);
  bool fill_cell = dc->bk_mode == OPAQUE && !(options & ETO_OPAQUE);  // else already filled
  DrawLine(*dc, font, clip, x, y, chars, advances ? steps.data() : nullptr, width, fill_cell);
  return TRUE;
}
