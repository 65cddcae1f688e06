/*
 * Chooses installed faces and turns characters into coverage bitmaps. ResolveFont maps a LOGFONT
 * to a cached FontInstance, and GlyphFor then fills that instance's glyph cache on demand, falling
 * back from face to face. Faces and instances live in one process-wide FontSystem and are never
 * removed, so the pointers handed out stay valid. The functions here don't take FontLock
 * themselves: the caller must hold it across the calls and while reading the results.
 */
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace gdi {

namespace {

// Every Latin face the programs name ("Tahoma" and the rest) is drawn with this family; characters
// it lacks come from the CJK family, then from whatever installed face has them.
constexpr const char* kLatinFamily = "DejaVu Sans";
constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";
// Stands in for an lfHeight of zero and is read as a cell height.
constexpr int kDefaultCellHeight = 16;
// Caps lfHeight in both its readings, cell and em.
constexpr int kMaxEm = 1000;  // pixels

// The flags tell LoadGlyph which styles the file already has, so that it doesn't slant or embolden
// twice.
struct Face {
  FT_Face ft = nullptr;
  bool bold = false;    // the face itself is bold
  bool italic = false;  // the face itself slants
};

struct FontSystem {
  FT_Library library = nullptr;
  bool fontconfig = false;
  // Map nodes don't move, so a Face* stays valid as entries are added. A file that failed to open
  // stays here with a null `ft`.
  std::map<std::pair<std::string, int>, Face> faces;  // by file and index in it
  // A null value records that no face was found, which saves repeating the search.
  std::unordered_map<char32_t, Face*> any_face;       // last-resort face by character
  // Keyed by lfHeight, bold and italic; the requested face name plays no part.
  std::map<std::tuple<LONG, bool, bool>, std::unique_ptr<FontInstance>> instances;
};

FontSystem& System() {
  static FontSystem* system = [] {
    auto* s = new FontSystem;  // never destroyed: faces outlive static destruction order
    // Failures are remembered, not retried: without the library ResolveFont returns null, and
    // without fontconfig the lookups find nothing.
    if (FT_Init_FreeType(&s->library) != 0) s->library = nullptr;
    s->fontconfig = FcInit() == FcTrue;
    return s;
  }();
  return *system;
}

Face* OpenFace(const std::string& file, int index) {
  FontSystem& sys = System();
  auto key = std::make_pair(file, index);
  auto it = sys.faces.find(key);
  if (it != sys.faces.end()) return it->second.ft ? &it->second : nullptr;
  Face& face = sys.faces[key];
  if (FT_New_Face(sys.library, file.c_str(), index, &face.ft) != 0) {
    face.ft = nullptr;
    return nullptr;
  }
  face.bold = (face.ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  face.italic = (face.ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return &face;
}

// The face fontconfig matches to a pattern, or null.
Face* MatchFace(FcPattern* pattern) {
  // Takes over `pattern` and destroys it. Both substitutions must run before FcFontMatch, which
  // expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  Face* face = nullptr;
  // The file string belongs to `match`, so the face is opened before the match is destroyed.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = OpenFace(reinterpret_cast<const char*>(file), index);
  }
  FcPatternDestroy(match);
  return face;
}

// fontconfig returns its closest match, so the face may belong to another family when this one
// isn't installed.
Face* FindFamily(const char* family, bool bold, bool italic) {
  if (!System().fontconfig) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return MatchFace(pattern);
}

Face* FindFaceWith(char32_t c) {
  FontSystem& sys = System();
  auto it = sys.any_face.find(c);
  if (it != sys.any_face.end()) return it->second;
  Face* face = nullptr;
  if (sys.fontconfig) {
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    face = MatchFace(pattern);
    // The best match can still lack the character; glyph index 0 means missing.
    if (face && FT_Get_Char_Index(face->ft, c) == 0) face = nullptr;
  }
  sys.any_face.emplace(c, face);
  return face;
}

}  // namespace

// Line metrics come from the Latin face alone, so fallback glyphs don't change the height.
// References into `glyphs` survive later insertions.
struct FontInstance {
  Face* latin = nullptr;
  Face* cjk = nullptr;
  bool bold = false;
  bool italic = false;
  FT_F26Dot6 em = 0;  // 26.6 pixels
  int ascent = 0;
  int descent = 0;
  std::unordered_map<char32_t, Glyph> glyphs;
};

namespace {

// lfHeight below zero is the em; above zero the cell (ascent plus descent), as the device sizes
// its fonts.
void SetSize(FontInstance* font, LONG lf_height) {
  // With 2048 units, ascender 1900 and descender -500, height 16 gives em 16*64*2048/2400 = 873
  // (about 13.6 pixels), ascent 13 and descent 3. Height -16 gives em 1024, ascent 15 and descent
  // 4, a cell of 19.
  FT_Face face = font->latin->ft;
  int64_t units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  // At least 1, so the divisor above + below can't be zero.
  int64_t above = std::max<int64_t>(face->ascender, 1);
  int64_t below = std::max<int64_t>(-face->descender, 0);
  int64_t height = lf_height == 0 ? kDefaultCellHeight : lf_height;
  if (height > 0) {
    height = std::min<int64_t>(height, kMaxEm);
    font->em = FT_F26Dot6(std::max<int64_t>(height * 64 * units / (above + below), 64));
    font->ascent = int((height * above + (above + below) / 2) / (above + below));
    // Taken as the remainder, so that ascent and descent add up to exactly the requested cell.
    font->descent = int(height - font->ascent);
    return;
  }
  int64_t em = std::min<int64_t>(-height, kMaxEm);
  font->em = FT_F26Dot6(em * 64);
  font->ascent = int((em * above + units / 2) / units);
  font->descent = int((em * below + units / 2) / units);
}

bool LoadGlyph(const FontInstance* font, const Face* face, FT_UInt index, Glyph* glyph) {
  FT_Face ft = face->ft;
  // Instances of different sizes share one FT_Face, so the size is set before each load. At 72 dpi
  // a point is a pixel, which lets `em` pass as 26.6 pixels.
  if (FT_Set_Char_Size(ft, 0, font->em, 72, 72) != 0) return false;
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  // Slant and weight change the outline, so they must come before rendering turns it into a
  // bitmap.
  if (font->italic && !face->italic) FT_GlyphSlot_Oblique(ft->glyph);
  if (font->bold && !face->bold) FT_GlyphSlot_Embolden(ft->glyph);
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = ft->glyph->bitmap;
  // Rounds 26.6 to whole pixels: 540 (8.44 pixels) gives 572 >> 6 = 8.
  glyph->advance = int((ft->glyph->advance.x + 32) >> 6);
  glyph->left = ft->glyph->bitmap_left;
  glyph->top = ft->glyph->bitmap_top;
  glyph->width = int(bitmap.width);
  glyph->height = int(bitmap.rows);
  glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->height));
  // FreeType rows may be padded to the pitch, while `coverage` is packed at `width` bytes a row.
  int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  for (int row = 0; row < glyph->height; ++row) {
    int from = bitmap.pitch < 0 ? glyph->height - 1 - row : row;
    std::copy_n(bitmap.buffer + ptrdiff_t(from) * pitch, glyph->width,
                glyph->coverage.begin() + ptrdiff_t(row) * glyph->width);
  }
  return true;
}

}  // namespace

// The mutex is never destroyed, so it can still be locked while the process exits.
std::mutex& FontLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

FontInstance* ResolveFont(const LOGFONTW& logfont) {
  FontSystem& sys = System();
  if (!sys.library) return nullptr;
  // Weight is reduced to two levels: 600 and 700 share one instance, as do 400 and 500.
  bool bold = logfont.lfWeight >= FW_SEMIBOLD;
  bool italic = logfont.lfItalic != 0;
  auto key = std::make_tuple(logfont.lfHeight, bold, italic);
  auto it = sys.instances.find(key);
  if (it != sys.instances.end()) return it->second.get();
  Face* latin = FindFamily(kLatinFamily, bold, italic);
  // This failure isn't cached, so the next call tries again.
  if (!latin) return nullptr;
  auto font = std::make_unique<FontInstance>();
  font->latin = latin;
  // May be null. It is requested upright and regular; LoadGlyph adds any missing slant or weight.
  font->cjk = FindFamily(kCjkFamily, false, false);
  font->bold = bold;
  font->italic = italic;
  SetSize(font.get(), logfont.lfHeight);
  return sys.instances.emplace(key, std::move(font)).first->second.get();
}

int FontAscent(const FontInstance* font) { return font->ascent; }
int FontHeight(const FontInstance* font) { return font->ascent + font->descent; }

const Glyph& GlyphFor(FontInstance* font, char32_t c) {
  auto it = font->glyphs.find(c);
  if (it != font->glyphs.end()) return it->second;
  // The entry is inserted first, so control characters and failed loads are cached as empty glyphs
  // with zero advance.
  Glyph& glyph = font->glyphs[c];
  if (c < 0x20) return glyph;
  const Face* face = font->latin;
  FT_UInt index = FT_Get_Char_Index(face->ft, c);
  if (index == 0 && font->cjk && FT_Get_Char_Index(font->cjk->ft, c) != 0) face = font->cjk;
  if (index == 0 && face == font->latin) {
    // When no other face has the character, index 0 stays with the Latin face and draws its
    // missing-glyph box.
    if (const Face* any = FindFaceWith(c)) face = any;
  }
  // Glyph indices belong to one face, so a fallback face needs its own lookup.
  if (face != font->latin) index = FT_Get_Char_Index(face->ft, c);
  if (!LoadGlyph(font, face, index, &glyph)) glyph = Glyph{};
  return glyph;
}

}  // namespace gdi
