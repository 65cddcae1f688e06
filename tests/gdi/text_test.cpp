/*
 * Draws and measures text through the GDI calls and checks the results by reading pixels back. A
 * canvas is filled with grey, a font is selected, text is drawn in a reddish ink, and the smallest
 * rectangle around the changed pixels is compared with the place the text should occupy. Many
 * expectations rest on measured extents instead of fixed widths, so they do not depend on the
 * exact glyph shapes. Line height is the exception: a font made with a positive height of 16 must
 * give lines of exactly 16 rows, and many vertical checks count in that unit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/gdi/gdi_fixture.h"

using gdi_test::Canvas;
using gdi_test::Kind;

namespace {

constexpr COLORREF kBackground = RGB(0x5A, 0x5A, 0x5A);
constexpr COLORREF kInk = RGB(0xF0, 0x20, 0x10);

// A positive height asks for the whole cell, a negative one for the character without its internal
// leading. The caller owns the returned font and must delete it once it is no longer selected.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_RASTER_PRECIS;
  // Copies 14 bytes, six characters and the terminating zero, so the name ends properly whatever
  // follows it in the field.
  std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
  return CreateFontIndirect(&lf);
}

// A bitmap filled with the background, with a font selected and transparent text in kInk.
class TextCanvas {
 public:
  TextCanvas(LONG width, LONG height, LONG font_height, LONG weight = FW_NORMAL,
             Kind kind = Kind::Dib24)
      : canvas_(kind, width, height), font_(MakeFont(font_height, weight)) {
    canvas_.Fill(kBackground);
    // Read back instead of taken from kBackground: a 16-bit canvas cannot hold 0x5A exactly in a
    // channel, and Ink must compare against the value that Pixel really reports.
    background_ = canvas_.Pixel(0, 0);
    previous_font_ = SelectObject(dc(), font_);
    SetBkMode(dc(), TRANSPARENT);
    SetTextColor(dc(), kInk);
  }
  // The old font goes back first because GDI does not delete an object properly while it is
  // selected. The body runs before canvas_ is destroyed, so the device context still exists here.
  ~TextCanvas() {
    SelectObject(dc(), previous_font_);
    DeleteObject(font_);
  }

  HDC dc() const { return canvas_.dc(); }
  const Canvas& canvas() const { return canvas_; }
  uint32_t background() const { return background_; }

  SIZE Extent(const std::u16string& text) const {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(dc(), text.c_str(), int(text.size()), &size));
    return size;
  }
  int LineHeight() const { return Extent(u"x").cy; }

  // The smallest rectangle holding every pixel that is not the background; empty when none is.
  RECT Ink() const {
    gdi::Surface s = canvas_.surface();
    // Starts inside out, so the first ink pixel sets all four edges. Right and bottom are
    // exclusive: a single pixel at (5, 3) gives {5, 3, 6, 4}.
    RECT box{s.width, s.height, 0, 0};
    for (LONG y = 0; y < s.height; ++y)
      for (LONG x = 0; x < s.width; ++x) {
        if (canvas_.Pixel(x, y) == background_) continue;
        box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
      }
    return box;
  }
  // Any ink pixel makes right at least 1, so a right edge of 0 can mean only that none was found.
  bool Blank() const { return Ink().right == 0; }
  // Refills with the same colour as the constructor, so background_ stays valid for later calls of
  // Ink.
  void Clear() const { canvas_.Fill(kBackground); }

 private:
  Canvas canvas_;
  HFONT font_;
  HGDIOBJ previous_font_ = nullptr;
  uint32_t background_ = 0;
};

// The rectangle is taken by value, so a test can reuse its own after the call. DT_NOPREFIX keeps
// ampersands as ordinary characters.
int Draw(const TextCanvas& t, const std::u16string& text, RECT rect, UINT format) {
  return DrawText(t.dc(), text.c_str(), int(text.size()), &rect, format | DT_NOPREFIX);
}

// Passes -1, so the length comes from the terminating zero, where Draw passes an explicit count.
// The result is the rectangle as DT_CALCRECT adjusted it.
RECT CalcRect(const TextCanvas& t, const std::u16string& text, RECT rect, UINT format) {
  DrawText(t.dc(), text.c_str(), -1, &rect, format | DT_NOPREFIX | DT_CALCRECT);
  return rect;
}

const std::u16string kSentence = u"The quick brown fox jumps over the lazy dog again and again";

TEST(GdiTextMetrics, PositiveHeightIsTheCellNegativeTheCharacter) {
  for (LONG height : {11, 12, 13, 16, 24, 40}) {
    TextCanvas cell(8, 8, height), character(8, 8, -height);
    EXPECT_EQ(cell.LineHeight(), height);
    // With a negative height the internal leading comes on top of the requested size, so the line
    // is taller than the number given.
    EXPECT_GT(character.LineHeight(), height);
  }
}

TEST(GdiTextMetrics, ExtentsGrowWithTheString) {
  TextCanvas t(8, 8, 16);
  LONG previous = t.Extent(u"").cx;
  EXPECT_EQ(previous, 0);
  // "Wide " differs from "Wid" by a letter and a trailing blank, and the next string must still be
  // wider, so blanks have to count towards the extent.
  for (const char16_t* text : {u"W", u"Wi", u"Wid", u"Wide ", u"Wide r", u"Wide range"}) {
    SIZE size = t.Extent(text);
    EXPECT_GT(size.cx, previous) << std::u16string(text).size();
    EXPECT_EQ(size.cy, 16);
    previous = size.cx;
  }
}

TEST(GdiTextMetrics, ExtentExPointCountsWhatFits) {
  TextCanvas t(8, 8, 16);
  const std::u16string text = u"Battery 100%";
  int extents[12] = {};
  int fit = -1;
  SIZE size{};
  SIZE half = t.Extent(u"Batt");
  // The limit is exactly the width of "Batt", which shows that the comparison is inclusive: four
  // characters fit. Entry i of extents is the width up to and including character i, so entry 3
  // equals the limit and entry 11 the whole text.
  ASSERT_TRUE(GetTextExtentExPoint(t.dc(), text.c_str(), 12, half.cx, &fit, extents, &size));
  EXPECT_EQ(fit, 4);
  EXPECT_EQ(extents[3], half.cx);
  EXPECT_EQ(extents[11], size.cx);
  for (int i = 1; i < 12; ++i) EXPECT_GT(extents[i], extents[i - 1]);
  EXPECT_EQ(size.cx, t.Extent(text).cx);
  EXPECT_FALSE(GetTextExtentExPoint(t.dc(), text.c_str(), -1, 0, nullptr, nullptr, &size));
  EXPECT_FALSE(GetTextExtentPoint32(nullptr, text.c_str(), 3, &size));
}

TEST(GdiTextMetrics, BoldIsWiderThanRegular) {
  for (LONG weight : {FW_SEMIBOLD, FW_BOLD}) {
    // The regular side uses weight 500, so together with 600 on the other side this places the
    // change to bold above 500 and no later than 600.
    TextCanvas regular(8, 8, 20, 500), bold(8, 8, 20, weight);
    EXPECT_GT(bold.Extent(kSentence).cx, regular.Extent(kSentence).cx) << weight;
    EXPECT_EQ(bold.LineHeight(), regular.LineHeight());
  }
}

TEST(GdiTextMetrics, PrefixesAreStrippedUnlessDtNoprefix) {
  TextCanvas t(8, 8, 16);
  RECT r{0, 0, 1000, 100};
  RECT with = r, without = r;
  // A doubled ampersand shows as one and a single one vanishes, so "A&&B&C" measures like "A&BC".
  DrawText(t.dc(), u"A&&B&C", -1, &with, DT_CALCRECT | DT_SINGLELINE);
  DrawText(t.dc(), u"A&&B&C", -1, &without, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(with.right, t.Extent(u"A&BC").cx);
  EXPECT_EQ(without.right, t.Extent(u"A&&B&C").cx);
}

TEST(GdiDrawText, SingleLineReturnsItsHeightAndCalcRectMeasures) {
  TextCanvas t(200, 40, 16);
  RECT r{5, 3, 195, 40};
  RECT calc = CalcRect(t, u"Slide to unlock", r, DT_SINGLELINE);
  EXPECT_EQ(calc.left, 5);
  EXPECT_EQ(calc.top, 3);
  EXPECT_EQ(calc.right, 5 + t.Extent(u"Slide to unlock").cx);
  EXPECT_EQ(calc.bottom, 3 + 16);
  EXPECT_TRUE(t.Blank()) << "DT_CALCRECT draws nothing";
  EXPECT_EQ(Draw(t, u"Slide to unlock", r, DT_SINGLELINE), 16);
  RECT ink = t.Ink();
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 3);
  EXPECT_LE(ink.right, calc.right + 1);
  EXPECT_LE(ink.bottom, calc.bottom);
}

TEST(GdiDrawText, LineBreaksSplitLinesUnlessSingleLine) {
  TextCanvas t(8, 8, 16);
  RECT r{0, 0, 400, 400};
  struct Case {
    const char16_t* text;
    UINT format;
    int lines;
  };
  // A carriage return with its line feed is one break, and either character alone is one too. Two
  // pairs in a row leave an empty line between them, a break at the very end adds no line, and an
  // empty text still measures one line. DT_SINGLELINE wins over DT_WORDBREAK.
  const Case cases[] = {
      {u"Reminder\r\n(Office)", 0, 2},
      {u"a\nb\rc", 0, 3},
      {u"a\r\n\r\nb", 0, 3},
      {u"trailing\r\n", 0, 1},
      {u"", 0, 1},
      {u"a\r\nb", DT_SINGLELINE, 1},
      {u"a\r\nb", DT_WORDBREAK, 2},
      {u"a\r\nb", DT_SINGLELINE | DT_WORDBREAK, 1},
  };
  for (const Case& c : cases) {
    RECT calc = CalcRect(t, c.text, r, c.format);
    EXPECT_EQ(calc.bottom, 16 * c.lines) << std::u16string(c.text).size();
  }
  // On a single line the break characters take up no width.
  EXPECT_EQ(CalcRect(t, u"ab\r\ncd", r, DT_SINGLELINE).right, t.Extent(u"abcd").cx);
}

TEST(GdiDrawText, WordBreakKeepsLinesInsideTheWidth) {
  TextCanvas t(160, 300, 16);
  RECT r{10, 0, 150, 300};
  RECT calc = CalcRect(t, kSentence, r, DT_WORDBREAK);
  int height = calc.bottom - calc.top;
  // Guards the test itself: with fewer than three lines the text would hardly have been wrapped in
  // this 140 pixel wide rectangle.
  EXPECT_GE(height, 3 * 16);
  EXPECT_EQ(height % 16, 0);
  EXPECT_LE(calc.right, 150);
  EXPECT_EQ(Draw(t, kSentence, r, DT_WORDBREAK), height);
  RECT ink = t.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 150);
  EXPECT_GT(ink.bottom, height - 16) << "the last line is drawn";
  EXPECT_LE(ink.bottom, height);
}

TEST(GdiDrawText, AWordLongerThanTheLineKeepsALineOfItsOwn) {
  TextCanvas t(8, 8, 16);
  // At 40 pixels the long word cannot fit, so the lines are "a", the word and "b". The word is not
  // split.
  RECT r{0, 0, 40, 400};
  RECT calc = CalcRect(t, u"a Unbreakableword b", r, DT_WORDBREAK);
  EXPECT_EQ(calc.bottom, 3 * 16);
  EXPECT_EQ(calc.right, t.Extent(u"Unbreakableword").cx) << "CALCRECT widens to the word";
}

TEST(GdiDrawText, ChineseTextBreaksBetweenCharacters) {
  TextCanvas t(8, 8, 16);
  const std::u16string text = u"农历腊月初十农历腊月初十";
  // Twelve characters without a blank, at the width of four, must give three lines, which is
  // possible only if a break may fall between any two of them.
  int width = t.Extent(u"农历腊月").cx;
  RECT calc = CalcRect(t, text, RECT{0, 0, width, 400}, DT_WORDBREAK);
  EXPECT_EQ(calc.bottom, 3 * 16);
  EXPECT_LE(calc.right, width);
}

// A centred, word-broken label with an ellipsis in a box of two lines returns what it drew.
TEST(GdiDrawText, EllipsisCutsToTheLinesTheBoxHolds) {
  for (UINT ellipsis : {DT_END_ELLIPSIS, DT_WORD_ELLIPSIS}) {
    TextCanvas t(160, 200, 16);
    // The box is 37 rows high: two lines of 16 and five rows of a third. The partial line must not
    // be drawn or counted, so the result is 32.
    RECT box{20, 10, 140, 10 + 2 * 16 + 5};
    UINT format = DT_CENTER | DT_WORDBREAK | ellipsis;
    EXPECT_EQ(Draw(t, kSentence, box, format), 2 * 16);
    RECT ink = t.Ink();
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + 2 * 16);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 140);
    EXPECT_LE(std::abs((ink.left - 20) - (140 - ink.right)), 12) << "centred";
    t.Clear();
    EXPECT_EQ(Draw(t, u"Short", box, format), 16) << "a text that fits is not cut";
  }
}

TEST(GdiDrawText, EllipsisShortensASingleLineToTheWidth) {
  TextCanvas t(8, 8, 16);
  RECT r{0, 0, 100, 16};
  LONG full = CalcRect(t, kSentence, r, DT_SINGLELINE).right;
  LONG cut = CalcRect(t, kSentence, r, DT_SINGLELINE | DT_END_ELLIPSIS).right;
  EXPECT_GT(full, 100);
  EXPECT_LE(cut, 100);
  // Wider than the dots alone, so some of the text is kept in front of them.
  EXPECT_GT(cut, t.Extent(u"...").cx);
  EXPECT_EQ(CalcRect(t, u"Fits", r, DT_SINGLELINE | DT_END_ELLIPSIS).right, t.Extent(u"Fits").cx);
  // Two pixels cannot hold even the dots, yet they stay whole and the measured width goes past the
  // rectangle.
  RECT tiny{0, 0, 2, 16};
  EXPECT_EQ(CalcRect(t, kSentence, tiny, DT_SINGLELINE | DT_WORD_ELLIPSIS).right,
            t.Extent(u"...").cx);
}

TEST(GdiDrawText, AlignmentPlacesTheLine) {
  TextCanvas t(300, 60, 16);
  RECT r{0, 0, 300, 60};
  const std::u16string text = u"112";
  LONG width = t.Extent(text).cx;
  struct Case {
    UINT format;
    LONG left_min, right_max;
    LONG top_min, bottom_max;
  };
  // The line is 16 high in a box of 60: at the bottom it starts at 60 - 16 = 44, centred at (60 -
  // 16) / 2 = 22. Some right edges allow one more pixel than the measured width.
  const Case cases[] = {
      {DT_LEFT, 0, width + 1, 0, 16},
      {DT_RIGHT, 300 - width, 300, 0, 16},
      {DT_CENTER, (300 - width) / 2, (300 + width) / 2 + 1, 0, 16},
      {DT_BOTTOM | DT_SINGLELINE, 0, width + 1, 44, 60},
      {DT_VCENTER | DT_SINGLELINE, 0, width + 1, 22, 38},
  };
  for (const Case& c : cases) {
    t.Clear();
    int returned = Draw(t, text, r, c.format);
    RECT ink = t.Ink();
    EXPECT_GE(ink.left, c.left_min) << c.format;
    EXPECT_LE(ink.right, c.right_max) << c.format;
    EXPECT_GE(ink.top, c.top_min) << c.format;
    EXPECT_LE(ink.bottom, c.bottom_max) << c.format;
    // The return value includes the gap above the text: 22 + 16 = 38 for DT_VCENTER, not just the
    // 16 of the line.
    EXPECT_EQ(returned, c.top_min + 16) << "from the top to the text's bottom";
  }
}

TEST(GdiDrawText, TextIsClippedToItsRectangleUnlessNoClip) {
  TextCanvas t(300, 40, 24);
  // Only 12 rows high for a line of 24 and far narrower than the sentence, so the text overflows
  // to the right and at the bottom.
  RECT r{10, 8, 60, 20};
  Draw(t, kSentence, r, DT_SINGLELINE);
  RECT ink = t.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 8);
  EXPECT_LE(ink.right, 60);
  EXPECT_LE(ink.bottom, 20);
  t.Clear();
  Draw(t, kSentence, r, DT_SINGLELINE | DT_NOCLIP);
  ink = t.Ink();
  EXPECT_GT(ink.right, 60);
  EXPECT_GT(ink.bottom, 20);
}

TEST(GdiDrawText, AntialiasingBlendsTowardTheBackground) {
  for (Kind kind : {Kind::Dib24, Kind::Ddb565}) {
    TextCanvas t(120, 40, 24, FW_NORMAL, kind);
    Draw(t, u"Wave 37", RECT{0, 0, 120, 40}, DT_SINGLELINE);
    // One pixel filled with kInk in the same kind of canvas gives the ink as this format returns
    // it, so fully covered pixels can be compared exactly.
    Canvas reference(kind, 1, 1);
    reference.Fill(kInk);
    uint32_t ink = reference.Pixel(0, 0), bg = t.background();
    int full = 0, partial = 0;
    for (uint32_t p : t.canvas().Pixels()) {
      if (p == bg) continue;
      if (p == ink) {
        ++full;
        continue;
      }
      ++partial;
      // Channels are checked one by one because they move in opposite directions: red rises from
      // 0x5A towards 0xF0 while green falls from 0x5A towards 0x20.
      for (int shift : {0, 8, 16}) {
        uint32_t c = (p >> shift) & 0xFF,
                 lo = std::min((ink >> shift) & 0xFF, (bg >> shift) & 0xFF),
                 hi = std::max((ink >> shift) & 0xFF, (bg >> shift) & 0xFF);
        EXPECT_GE(c, lo);
        EXPECT_LE(c, hi);
      }
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 10);
  }
}

TEST(GdiDrawText, OpaqueModeFillsTheLinesCell) {
  TextCanvas t(200, 40, 16);
  SetBkMode(t.dc(), OPAQUE);
  SetBkColor(t.dc(), RGB(0, 0, 255));
  Draw(t, u"Ok", RECT{10, 10, 200, 40}, DT_SINGLELINE);
  LONG width = t.Extent(u"Ok").cx;
  // RGB() keeps blue in its high byte, but Pixel reports it in the low one, so RGB(0, 0, 255)
  // reads as 0x0000FF. Rows 10 to 25 are the 16 rows of the cell.
  EXPECT_EQ(t.canvas().Pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(t.canvas().Pixel(10, 25), 0x0000FFu);
  // The blue fill differs from the grey background, so here Ink measures the filled cell, not just
  // the glyphs.
  RECT ink = t.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 10);
  EXPECT_EQ(ink.right, 10 + width);
  EXPECT_EQ(ink.bottom, 26);
}

TEST(GdiDrawText, FailsOnBadArguments) {
  TextCanvas t(8, 8, 16);
  RECT r{0, 0, 8, 8};
  EXPECT_EQ(DrawText(t.dc(), nullptr, -1, &r, 0), 0);
  EXPECT_EQ(DrawText(t.dc(), u"x", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawText(nullptr, u"x", -1, &r, 0), 0);
  // Must directly follow the call with the null device context, since a later call could change
  // the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

// The lunar date's characters come from the CJK face: real glyphs, each unlike the box drawn for
// a character no face has.
TEST(GdiDrawText, ChineseTextDrawsGlyphsNotBoxes) {
  auto picture = [](const std::u16string& text) {
    TextCanvas t(40, 30, 24);
    Draw(t, text, RECT{0, 0, 40, 30}, DT_SINGLELINE);
    EXPECT_FALSE(t.Blank());
    return t.canvas().Pixels();
  };
  auto box = picture(u"\u0378");  // unassigned
  for (const char16_t* text : {u"农", u"历", u"腊", u"闰", u"廿"}) {
    EXPECT_NE(picture(text), box) << "a box for " << std::u16string(text).size();
  }
  TextCanvas t(8, 8, 24);
  EXPECT_GT(t.Extent(u"正月初一").cx, 3 * t.Extent(u"a").cx);
}

TEST(GdiText, ExtTextOutDrawsFromTheCellsTopLeft) {
  TextCanvas t(200, 60, 16);
  ASSERT_TRUE(ExtTextOut(t.dc(), 30, 20, 0, nullptr, u"Hi", 2, nullptr));
  RECT ink = t.Ink();
  EXPECT_GE(ink.left, 30);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 36);
  t.Clear();
  RECT clip{0, 0, 35, 60};
  SetBkColor(t.dc(), RGB(0, 255, 0));
  ASSERT_TRUE(ExtTextOut(t.dc(), 30, 20, ETO_OPAQUE | ETO_CLIPPED, &clip, u"Hi", 2, nullptr));
  // ETO_OPAQUE fills the whole rectangle, even at (0, 0), far from the text at (30, 20). Its right
  // edge is exclusive, so column 35 keeps the background.
  EXPECT_EQ(t.canvas().Pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(t.canvas().Pixel(35, 0), t.background());
  // The spacing array replaces the font's own advances, so the second letter starts at x = 40.
  const int spread[] = {40, 40};
  t.Clear();
  ExtTextOut(t.dc(), 0, 0, 0, nullptr, u"II", 2, spread);
  EXPECT_GE(t.Ink().right, 40);
}

// Fonts are looked up once; after that a label costs well under a millisecond.
TEST(GdiText, RepeatedDrawingIsFast) {
  TextCanvas t(240, 40, 26, FW_BOLD);
  // Drawn once before the clock starts, so the cost of the first font lookup stays out of the
  // measurement.
  Draw(t, kSentence, RECT{0, 0, 240, 40}, DT_SINGLELINE | DT_END_ELLIPSIS);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    HFONT font = MakeFont(26, FW_BOLD);  // a render pass makes its own font, as the callers do
    HGDIOBJ old = SelectObject(t.dc(), font);
    Draw(t, kSentence, RECT{0, 0, 240, 40}, DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(t.dc(), old);
    DeleteObject(font);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  // 400 ms for 200 passes allows 2 ms each on average, creation and deletion of the font included.
  EXPECT_LT(elapsed, std::chrono::milliseconds(400));
}

}  // namespace
