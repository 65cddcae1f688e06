/*
 * Checks the pictures that text is drawn into: plain, with a hard shadow and with a blurred one.
 * Expected sizes come from GDI's own measurement, or from a plain picture of the same text and
 * font, so they hold whatever the font's real metrics are. The tests draw for one 240 x 320
 * screen, whose pixel format decides the colour values they compare.
 */
#include <gtest/gtest.h>

#include "graphics/blit.h"
#include "graphics/resolution.h"
#include "graphics/surface.h"
#include "graphics/text.h"
#include "platform/base/strings.h"
#include "platform/gdi/gdi.h"
#include "tests/graphics/common_fixture.h"

using namespace common_test;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlue = 0xFF0000;  // 0x00BBGGRR

// The text's extent as GDI measures it in the font the picture is drawn in.
SIZE Extent(int height, int weight, LPCWSTR text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateTahomaFont(height, weight, 0);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentExPointW(dc, text, int(wcslen(text)), 0, nullptr, nullptr, &size);
  // GDI does not delete a font that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

bool AnyPixelNot(const Surface& s, WORD value) {
  for (int64_t i = 0; i < s.PixelCount(); ++i) {
    if (s.pixels[i] != value) return true;
  }
  return false;
}

class TextTest : public ::testing::Test {
 protected:
  TestScreen display{240, 320};
};

TEST_F(TextTest, APictureIsAsWideAsItsTextAndOpaque) {
  // The measurement counts the ampersand as an ordinary character, so a picture that treated it as
  // a prefix mark would come out too narrow.
  const SIZE extent = Extent(20, 400, u"Hello & you");
  Surface s;
  ASSERT_TRUE(
      s.RenderText(display.screen, 20, 400, kWhite, u"Hello & you", 0, 0, 0, 0, kBlue, false, 0));
  EXPECT_EQ(s.width, extent.cx + 2);
  EXPECT_GT(s.height, 0);
  EXPECT_LE(s.height, extent.cy + 1);
  EXPECT_FALSE(s.HasAlpha());
  EXPECT_EQ(s.pixels[0], 0x001F);  // the background, blue
  EXPECT_TRUE(AnyPixelNot(s, 0x001F));
}

TEST_F(TextTest, AGivenWidthFixesThePictureWidth) {
  Surface s;
  for (LPCWSTR text : {u"a", u"a text far too long for the box it is given"}) {
    ASSERT_TRUE(
        s.RenderText(display.screen, 16, 400, kWhite, text, DT_SINGLELINE, 60, 30, 4, 0, false, 0));
    // The box width of 60 plus the 4 passed after the box height, for the short text and the long
    // one alike.
    EXPECT_EQ(s.width, 64);
    EXPECT_LE(s.height, 30);
  }
}

TEST_F(TextTest, AHardShadowWidensThePictureOnItsOwnGrey) {
  const SIZE extent = Extent(20, 700, u"Owner");
  Surface s;
  ASSERT_TRUE(s.RenderText(display.screen, 20, 700, kWhite, u"Owner", 0, 0, 0, 0, 0, true, 2));
  EXPECT_EQ(s.width, extent.cx + 2 + 2);
  EXPECT_LE(s.height, extent.cy + 1 + 2);
  // The background passed in is 0, but a hard shadow uses this grey instead.
  EXPECT_EQ(s.pixels[0], display.screen.MakeColor(0x5A, 0x5A, 0x5A));
}

TEST_F(TextTest, TheBackgroundOfAPlainPictureIsItsColourKey) {
  Surface s;
  ASSERT_TRUE(DrawPlainText(s, display.screen, 20, 400, kWhite, u"key", 0, 0, 0, 0, 0));
  // This colour differs from the picture's background, so any background pixel that gets drawn
  // would replace it in the corner.
  display.screen.Clear(0x1234);
  ASSERT_TRUE(s.DrawPart(display.screen, 0, 0, 0, 0, 0, 0, DRAW_COLORKEY, OPACITY_FULL));
  EXPECT_EQ(display.memory[0], 0x1234);
  bool drawn = false;
  for (LONG y = 0; y < s.height; ++y) {
    for (LONG x = 0; x < s.width; ++x) drawn |= display.memory[y * 240 + x] != 0x1234;
  }
  EXPECT_TRUE(drawn);
}

TEST_F(TextTest, ShadowCanvasesGrowByTheirGeometry) {
  struct Case {
    BYTE textShadow;
    int height;
    int extraWidth, extraHeight;  // the result beyond the plain picture
  };
  // Shadow 2 widens the picture by a third of the text height, and 0 does the same: 24 gives 8 and
  // 36 gives 12. Shadow 1 adds a sixth, so 24 gives 4. Heights of 5 and 11 are too small and add
  // nothing, yet the result must still have an alpha plane.
  const Case cases[] = {
      {1, 24, 4, 4},                  // s 4: canvas +6 +8, cut 2 and 4 from it
      {2, 24, 8, 8},                  // q 2, t 4: canvas +16 each way, cut 8
      {0, 36, 12, 12}, {1, 5, 0, 0},  // s 0: no blur to speak of, no division by zero
      {2, 11, 0, 0},                  // q 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadow " << int(c.textShadow) << " height " << c.height);
    Surface plain, shadowed;
    ASSERT_TRUE(
        DrawPlainText(plain, display.screen, c.height, 400, kWhite, u"12:45", 0, 0, 0, 0, 0));
    ASSERT_TRUE(DrawShadowText(shadowed, display.screen, c.textShadow, c.height, 400, kWhite,
                               u"12:45", 0, 0, 0, 0, 0));
    EXPECT_EQ(shadowed.width, plain.width + c.extraWidth);
    EXPECT_EQ(shadowed.height, plain.height + c.extraHeight);
    ASSERT_TRUE(shadowed.HasAlpha());
  }
}

TEST_F(TextTest, TheShadowFadesOutwardsAndTheTextIsOpaque) {
  Surface s;
  ASSERT_TRUE(DrawShadowText(s, display.screen, 1, 36, 700, kWhite, u"88", 0, 0, 0, 0, 0));
  const WORD white = 0xFFFF;
  int opaqueWhite = 0, maxShadow = 0;
  for (int64_t i = 0; i < s.PixelCount(); ++i) {
    // Pure white tells the text from its shadow. Only some white pixels have to be fully opaque,
    // while other pixels may have any alpha up to 32.
    if (s.pixels[i] == white) {
      opaqueWhite += s.alpha[i] == 32;
    } else {
      maxShadow = std::max<int>(maxShadow, s.alpha[i]);
    }
  }
  EXPECT_GT(opaqueWhite, 0);
  EXPECT_LE(maxShadow, 32);
  EXPECT_EQ(s.alpha[0], 0);  // the corner lies outside the blurred shadow
}

TEST_F(TextTest, FontShadowsFollowTheResolutionShift) {
  HFONT font = CreateTahomaFont(24, 400, 0);
  Surface plain, normal, glow;
  ASSERT_TRUE(DrawPlainTextFont(plain, display.screen, font, kWhite, u"font", 0, 0, 0, 0, 0));
  ASSERT_TRUE(DrawShadowTextFont(normal, display.screen, 1, font, kWhite, u"font", 0, 0, 0, 0, 0));
  ASSERT_TRUE(DrawShadowTextFont(glow, display.screen, 2, font, kWhite, u"font", 0, 0, 0, 0, 0));
  // The pictures do not need the font once they are drawn, and the caller still owns it.
  DeleteObject(font);
  // With a ready font there is no height argument to derive the shadow from, so the resolution
  // shift sets it. At shift 1 both values are 4: the normal shadow adds 2 + 4 - 2 = 4 columns and
  // the glow 16 - 8 = 8.
  const int s = 2 << ResolutionShift, t = 2 << ResolutionShift;
  EXPECT_EQ(normal.width, plain.width + s / 2 + s - s / 2);
  EXPECT_EQ(normal.height, plain.height + 2 * s - s);
  EXPECT_EQ(glow.width, plain.width + 4 * t - 2 * t);
  EXPECT_EQ(glow.height, plain.height + 4 * t - 2 * t);
}

TEST_F(TextTest, BadArgumentsFailWithoutDrawing) {
  Surface s;
  EXPECT_FALSE(s.RenderText(display.screen, 20, 400, kWhite, nullptr, 0, 0, 0, 0, 0, false, 0));
  EXPECT_FALSE(
      s.RenderTextWithFont(display.screen, nullptr, kWhite, u"x", 0, 0, 0, 0, 0, false, 0));
  EXPECT_FALSE(s.RenderText(display.screen, 20, 400, kWhite, u"x", 0, -50, 10, 0, 0, false, 0));
  // The surface was never used before, so a null pointer shows that no call got as far as
  // allocating pixels.
  EXPECT_EQ(s.pixels, nullptr);
}

}  // namespace
