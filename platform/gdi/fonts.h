// Fonts for GDI text: LOGFONTs resolved to installed faces through fontconfig, rasterised by
// FreeType, with every face, size and glyph cached for the life of the process.
// Internal to the platform.
#pragma once

#include <mutex>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {

struct Glyph {
  int advance = 0;  // pixels to the next character
  int left = 0;     // of the coverage, from the pen position
  int top = 0;      // rows of the coverage above the baseline
  int width = 0;
  int height = 0;
  std::vector<BYTE> coverage;  // width x height, 0 (none) to 255 (full)
};

struct FontInstance;

// Every use of a FontInstance and its glyphs holds this lock (FreeType faces are not shared
// between threads).
std::mutex& FontLock();

// The instance for a LOGFONT: one per size and style, shared by every HFONT that asks for it.
// Null when no font file can be opened.
FontInstance* ResolveFont(const LOGFONTW& font);

int FontAscent(const FontInstance* font);
int FontHeight(const FontInstance* font);  // the cell: ascent plus descent
// The glyph for a character: from the Latin face, else the CJK face, else any installed face
// that has it, else the Latin face's missing-glyph box. Control characters have no glyph.
const Glyph& GlyphFor(FontInstance* font, char32_t c);

}  // namespace gdi
