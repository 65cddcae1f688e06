/*
 * Checks 16-bit pixel blending and the drawing of pictures onto a screen or onto each other. Small
 * cases give exact expected pixels; the larger ones compute each expected pixel in the test from
 * the plain rules (clip, key, alpha, opacity) and compare it with what the drawing loops produced.
 * Spread supplies the blend for those expectations, so its own tests come first and the later ones
 * rely on them. Weights run from 0 (keep the destination) to 32 (take the source), and an alpha
 * and an opacity combine as alpha * opacity >> 5. Many tests also check that the guard values
 * around the screen memory are unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "graphics/blit.h"
#include "tests/graphics/test_screen.h"

namespace {

constexpr WORD kKey = 0xF81F;  // magenta
constexpr WORD kWhite = 0xFFFF;

TEST(Spread, BlendAndScaleAreExact) {
  TestScreen rgb565(2, 2);
  TestScreen rgb555(2, 2, SCREEN_FORMAT_RGB555);
  Spread s565(rgb565.screen), s555(rgb555.screen);
  // White over black at 16 of 32 gives red 31 / 2 = 15, green 63 / 2 = 31 and blue 15, each
  // rounded down, which packs to 0x7BEF.
  EXPECT_EQ(s565.Blend(0x0000, 0xFFFF, 16), 0x7BEF);
  EXPECT_EQ(s555.Blend(0x0000, 0x7FFF, 16), 0x3DEF);
  EXPECT_EQ(s565.Blend(0x0000, 0xFFFF, 31), 0xF7BE);
  // Red goes from 2 to 9 (2 + 29 / 4), green from 17 to 12 (12.75 rounded down) and blue from 20
  // to 15, so the rounding is downwards for falling channels too.
  EXPECT_EQ(s565.Blend(0x1234, 0xF800, 8), 0x498F);
  EXPECT_EQ(s565.Blend(0x001F, 0xF800, 24), 0xB807);
  EXPECT_EQ(s555.Blend(0x7C00, 0x03FF, 20), 0x2E73);
  // The two ends of the scale must be exact for any pair of colours: weight 0 returns the
  // destination and weight 32 the source, with no rounding loss.
  for (WORD d : {0x0000, 0x1234, 0xFFFF, 0x8410}) {
    for (WORD s : {0x0000, 0xF81F, 0x07E0, 0xFFFF}) {
      EXPECT_EQ(s565.Blend(d, s, 0), d);
      EXPECT_EQ(s565.Blend(d, s, 32), s);
    }
  }
  // Scaling gives the same result as blending the colour over black at that level.
  EXPECT_EQ(s565.Scale(0xFFFF, 16), 0x7BEF);
  EXPECT_EQ(s565.Scale(0xFFFF, 32), 0xFFFF);
  EXPECT_EQ(s565.Scale(0xFFFF, 0), 0x0000);
}

TEST(Spread, ScalingRunsMatchThePixelRuleAtEveryLevel) {
  for (DWORD format : {SCREEN_FORMAT_RGB565, SCREEN_FORMAT_RGB555}) {
    TestScreen t(2, 2, format);
    Spread spread(t.screen);
    // 1027 is 128 * 8 + 3, so a loop that takes eight pixels at a time is left with three to
    // finish.
    std::vector<WORD> in(1027), out(1027);
    for (size_t i = 0; i < in.size(); ++i) in[i] = WORD(i * 2654435761u >> 11);
    // Goes on past 32, the top of the scale, because the run and the single-pixel form must agree
    // there as well.
    for (DWORD level = 0; level <= 40; ++level) {
      ScalePixels(spread, out.data(), in.data(), int64_t(in.size()), level);
      for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i], spread.Scale(in[i], level)) << format << " level " << level << " " << i;
      }
    }
  }
}

// One source pixel s (alpha a) drawn over view pixel d. The source is 2 x 2 with the key colour
// at the top left and s at (1, 1); only (1, 1) is drawn, so the key comes from outside the window.
struct RuleCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  int alpha;  // -1: no alpha plane
  DWORD rop;
  BYTE opacity;
  WORD s;
  WORD expected;  // over d = 0
};

// Has no state of its own; it carries the parameter, and each test builds its screen and picture
// afresh.
class DrawRule : public testing::TestWithParam<RuleCase> {};

TEST_P(DrawRule, OnePixel) {
  const RuleCase& c = GetParam();
  TestScreen t(4, 4);
  Surface src;
  // Pixels count up from the given first value, row by row, so pixel 0 is the key. Index 3 is then
  // overwritten, as it is (1, 1) in a picture two pixels wide.
  MakePicture(src, 2, 2, kKey, c.alpha);
  src.pixels[3] = c.s;
  // Puts source pixel (1, 1) at view position (1, 2) through a window of one by one. The result is
  // 1 even for cases that draw nothing.
  ASSERT_EQ(src.DrawPart(t.screen, 1, 2, 1, 1, 1, 1, c.rop, c.opacity), 1);
  EXPECT_EQ(t.View(1, 2), c.expected);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      if (x != 1 || y != 2) {
        EXPECT_EQ(t.View(x, y), 0) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(t.GuardsIntact());
}

// With an alpha plane the weight is alpha * opacity >> 5: 32 * 31 gives 31 and so 0xF7BE, 1 * 31
// gives 0 and draws nothing, 16 * 16 gives 8 and so 0x39E7. An alpha plane also takes precedence
// over SRCCOPY, which copies only when there is none.
INSTANTIATE_TEST_SUITE_P(
    Rules, DrawRule,
    testing::Values(RuleCase{"OpacityCopy", -1, DRAW_OPACITY, 32, kWhite, kWhite},
                    RuleCase{"OpacityBlend", -1, DRAW_OPACITY, 16, kWhite, 0x7BEF},
                    RuleCase{"OpacityZero", -1, DRAW_OPACITY, 0, kWhite, 0},
                    RuleCase{"KeySkipped", -1, DRAW_COLORKEY, 32, kKey, 0},
                    RuleCase{"KeyBlendSkipped", -1, DRAW_COLORKEY, 16, kKey, 0},
                    RuleCase{"KeyOtherCopied", -1, DRAW_COLORKEY, 32, kWhite, kWhite},
                    RuleCase{"KeyOtherBlended", -1, DRAW_COLORKEY, 16, kWhite, 0x7BEF},
                    RuleCase{"SrcCopyIgnoresOpacity", -1, SRCCOPY, 0, kWhite, kWhite},
                    RuleCase{"AlphaKeyWithoutAlpha", -1, DRAW_ALPHAKEY, 32, kWhite, 0},
                    RuleCase{"UnknownRop", -1, 7, 32, kWhite, 0},
                    RuleCase{"AlphaWinsOverSrcCopy", 16, SRCCOPY, 32, kWhite, 0x7BEF},
                    RuleCase{"AlphaKeySkipsOpaqueKey", 32, DRAW_ALPHAKEY, 32, kKey, 0},
                    RuleCase{"AlphaKeyDrawsOther", 32, DRAW_ALPHAKEY, 32, kWhite, kWhite},
                    RuleCase{"AlphaOpacityNoKeyTest", 32, DRAW_OPACITY, 32, kKey, kKey},
                    RuleCase{"Alpha32Opacity31Blends", 32, DRAW_OPACITY, 31, kWhite, 0xF7BE},
                    RuleCase{"Alpha1Opacity31Skips", 1, DRAW_OPACITY, 31, kWhite, 0},
                    RuleCase{"Alpha16Opacity16", 16, DRAW_COLORKEY, 16, kWhite, 0x39E7},
                    RuleCase{"AlphaOpacityZero", 32, DRAW_OPACITY, 0, kWhite, 0},
                    RuleCase{"AlphaZero", 0, SRCCOPY, 32, kWhite, 0}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(DrawPart, ColorKeySkipsMagentaInAWindowWithoutTheTopLeftPixel) {
  TestScreen t(4, 1);
  Surface src;
  MakePicture(src, 4, 2, 0x1000);
  src.pixels[0] = kKey;
  src.pixels[5] = kKey;  // (1, 1)
  // The window is source row 1, columns 0 to 2, so the key at (0, 0) is not in it but still
  // decides that (1, 1) is skipped. The row's other pixels are 0x1000 + 4 and 0x1000 + 6.
  src.DrawPart(t.screen, 0, 0, 3, 1, 0, 1, DRAW_COLORKEY, 32);
  EXPECT_EQ(t.View(0, 0), 0x1004);
  EXPECT_EQ(t.View(1, 0), 0);
  EXPECT_EQ(t.View(2, 0), 0x1006);
  EXPECT_EQ(t.View(3, 0), 0);
}

TEST(DrawPart, NegativeXWithWholeWidth) {
  TestScreen t(100, 1);
  Surface src;
  MakePicture(src, 100, 1, 0x100);
  // A width of 0 means the whole source. At x = -10 its first ten columns fall off the left, so
  // view column 0 shows source column 10 and the last ten view columns stay empty.
  src.DrawPart(t.screen, -10, 0, 0, 0, 0, 0, SRCCOPY, 32);
  for (LONG x = 0; x < 90; ++x) ASSERT_EQ(t.View(x, 0), 0x100 + 10 + x) << x;
  for (LONG x = 90; x < 100; ++x) ASSERT_EQ(t.View(x, 0), 0) << x;
  EXPECT_TRUE(t.GuardsIntact());
}

TEST(DrawPart, EmptySourceFailsAndInvisibleDrawsSucceed) {
  TestScreen t(4, 4);
  Surface empty;
  EXPECT_EQ(empty.DrawPart(t.screen, 0, 0, 0, 0, 0, 0, SRCCOPY, 32), 0);
  EXPECT_EQ(empty.Draw(t.screen, 0, 0, 0, 4, 0, SRCCOPY, 32), 0);
  EXPECT_EQ(empty.DrawRowStretch(t.screen, 0, 0, 0, 4, 0, SRCCOPY, 32), 0);
  Surface src;
  MakePicture(src, 2, 2, 1);
  // A draw that lies wholly outside the view, or has an unknown rop, still returns 1; the 0 above
  // is for a surface without a picture.
  EXPECT_EQ(src.DrawPart(t.screen, 10, 10, 0, 0, 0, 0, SRCCOPY, 32), 1);
  EXPECT_EQ(src.DrawPart(t.screen, 0, 0, 0, 0, 0, 0, 12345, 32), 1);
  for (WORD p : t.memory) {
    // The memory holds the guard values as well as the pixels, so those are passed over and the
    // rest must still be zero.
    if (p != kGuard) {
      ASSERT_EQ(p, 0);
    }
  }
}

// Source windows and positions that reach past every edge, also with extreme values: only the
// overlap of the source, the window and the view is drawn.
struct ClipCase {
  int x, y, w, h, srcX, srcY;
};

TEST(DrawPart, ClipsEveryEdgeInEveryViewAndForEveryLoop) {
  // Zero width or height stands for the whole source, a negative one draws nothing, and a negative
  // source position shifts the first drawn pixel to the right or down. The INT_MIN and INT_MAX
  // rows would overflow if edges were added up in 32 bits.
  const ClipCase cases[] = {
      {0, 0, 0, 0, 0, 0},
      {-2, -1, 0, 0, 0, 0},
      {4, 3, 0, 0, 0, 0},
      {-3, 2, 0, 0, 1, 1},
      {1, 1, 2, 2, 3, 2},
      {0, 0, 5, 4, -2, -1},
      {2, 1, 100, 100, 0, 0},
      {0, 0, 3, 3, 5, 0},
      {0, 0, 3, 3, 0, 9},
      {INT_MAX, 0, 0, 0, 0, 0},
      {INT_MIN, INT_MIN, 0, 0, 0, 0},
      {0, 0, INT_MAX, INT_MAX, 0, 0},
      {-1, -1, INT_MAX, 2, INT_MIN, 0},
      {1, 0, -2, 3, 0, 0},
  };
  struct Mode {
    int alpha;
    DWORD rop;
    BYTE opacity;
  };
  // A copy, a blend, an alpha plane at opacity 32 and below: each has its own loop.
  const Mode modes[] = {
      {-1, SRCCOPY, 32}, {-1, DRAW_OPACITY, 16}, {32, DRAW_OPACITY, 32}, {32, DRAW_ALPHAKEY, 16}};
  // Not black, so a pixel left alone, a blended one and one wrongly cleared to zero can be told
  // apart.
  const WORD background = 0x0841;
  for (BYTE code : {ROTATION_0, ROTATION_90, ROTATION_180, ROTATION_270}) {
    for (const Mode& m : modes) {
      for (const ClipCase& c : cases) {
        // Not square, so a width and height mixed up in the 90 and 270 degree views would show.
        TestScreen t(7, 5);
        t.screen.SetView(code);
        t.screen.Clear(background);
        Surface src;
        MakePicture(src, 4, 3, 0x2000, m.alpha);
        ASSERT_EQ(src.DrawPart(t.screen, c.x, c.y, c.w, c.h, c.srcX, c.srcY, m.rop, m.opacity), 1);
        Spread spread(t.screen);
        const int64_t w = c.w == 0 ? 4 : c.w, h = c.h == 0 ? 3 : c.h;
        for (LONG vy = 0; vy < t.screen.viewHeight; ++vy) {
          for (LONG vx = 0; vx < t.screen.viewWidth; ++vx) {
            // Needs 64 bits: subtracting an x of INT_MIN from a view column goes beyond the range
            // of int.
            int64_t i = int64_t(vx) - c.x, j = int64_t(vy) - c.y;  // within the window
            int64_t sx = c.srcX + i, sy = c.srcY + j;
            // Recomputed from the position, as the picture counts up from 0x2000. Outside the
            // source the value is meaningless, but then drawn is false and it is not used.
            WORD s = WORD(0x2000 + sy * 4 + sx);
            bool keySkipped = m.rop == DRAW_ALPHAKEY && s == src.pixels[0];
            bool drawn = i >= 0 && i < w && j >= 0 && j < h && sx >= 0 && sx < 4 && sy >= 0 &&
                         sy < 3 && !keySkipped;
            // One weight of 16 serves both blended modes: opacity 16 without alpha, and 32 * 16 >>
            // 5 with an alpha of 32.
            WORD expected = !drawn            ? background
                            : m.opacity == 32 ? s
                                              : spread.Blend(background, s, 16);
            ASSERT_EQ(t.View(vx, vy), expected)
                << "view " << int(code) << " rop " << m.rop << " case " << c.x << "," << c.y << ","
                << c.w << "," << c.h << "," << c.srcX << "," << c.srcY << " at " << vx << "," << vy;
          }
        }
        ASSERT_TRUE(t.GuardsIntact());
      }
    }
  }
}

// Rows long enough for the eight-pixel loops, with every alpha value and some key pixels, give
// pixel for pixel what the rules give, in both formats; so do weights beyond the 0..32 scale.
TEST(DrawPart, LongRowsFollowTheRulesPixelByPixel) {
  struct Mode {
    bool alpha;
    DWORD rop;
    BYTE opacity;
  };
  const Mode modes[] = {
      {false, DRAW_OPACITY, 32},  {false, DRAW_OPACITY, 16}, {false, DRAW_OPACITY, 0},
      {false, DRAW_COLORKEY, 32}, {false, DRAW_COLORKEY, 9}, {false, SRCCOPY, 5},
      {true, DRAW_OPACITY, 32},   {true, DRAW_OPACITY, 20},  {true, DRAW_ALPHAKEY, 32},
      {true, DRAW_ALPHAKEY, 7},   {false, DRAW_OPACITY, 40}, {true, DRAW_OPACITY, 33}};
  for (DWORD format : {SCREEN_FORMAT_RGB565, SCREEN_FORMAT_RGB555}) {
    for (const Mode& m : modes) {
      TestScreen t(45, 3, format);
      // RGB555 uses 15 bits, so the mask keeps the top bit clear in both the screen and the
      // source.
      const WORD valueMask = format == SCREEN_FORMAT_RGB565 ? 0xFFFF : 0x7FFF;
      for (DWORD i = 0; i < t.screen.pixelCount; ++i) {
        t.screen.backBuffer[i] = WORD(i * 40503u + 77) & valueMask;
      }
      // Kept from before the draw, because each blended pixel depends on what was there and the
      // back buffer is about to be overwritten.
      std::vector<WORD> before(t.screen.backBuffer, t.screen.backBuffer + t.screen.pixelCount);
      Surface src;
      MakePicture(src, 37, 3, 0, m.alpha ? 0 : -1);
      for (int i = 0; i < 37 * 3; ++i) {
        src.pixels[i] = i % 5 == 0 ? src.pixels[0] : WORD(i * 2654435761u >> 13) & valueMask;
        // Runs through 0 to 32, so every weight on the scale occurs within one row of 37 pixels.
        if (m.alpha) src.alpha[i] = BYTE(i % 33);
      }
      if (m.alpha) src.alpha[50] = 200;
      src.pixels[0] = 0x1234;
      // Every fifth pixel gets the key value after the scattered ones are set, so keys fall at
      // changing places within a group of eight.
      for (int i = 5; i < 37 * 3; i += 5) src.pixels[i] = 0x1234;
      ASSERT_EQ(src.DrawPart(t.screen, 3, 0, 0, 0, 0, 0, m.rop, m.opacity), 1);
      Spread spread(t.screen);
      for (LONG y = 0; y < 3; ++y) {
        for (LONG x = 0; x < 45; ++x) {
          WORD d = before[y * 45 + x];
          WORD expected = d;
          // The source is 37 wide and starts at column 3, so it covers columns 3 to 39. The
          // columns on either side must keep their old value.
          if (x >= 3 && x < 40) {
            WORD s = src.pixels[y * 37 + x - 3];
            bool key = s == 0x1234;
            // The order of the branches is the rule: an alpha plane decides first, then a plain
            // copy, then the key. An opacity of 40 is not 32, so it goes to Blend as it is.
            if (m.alpha) {
              // Rounded down: alpha 20 at opacity 20 is 400 >> 5 = 12. Alpha 32 at opacity 33
              // gives 33, which is beyond the scale and is passed on unchanged.
              DWORD k = (src.alpha[y * 37 + x - 3] * DWORD(m.opacity)) >> 5;
              if (!(m.rop == DRAW_ALPHAKEY && key)) expected = spread.Blend(d, s, k);
            } else if (m.rop == SRCCOPY || (m.rop == DRAW_OPACITY && m.opacity == 32)) {
              expected = s;
            } else if (!(m.rop == DRAW_COLORKEY && key)) {
              expected = spread.Blend(d, s, m.opacity);
            }
          }
          ASSERT_EQ(t.View(x, y), expected)
              << format << " rop " << m.rop << " o " << int(m.opacity) << " at " << x << "," << y;
        }
      }
      ASSERT_TRUE(t.GuardsIntact());
    }
  }
}

TEST(Draw, StretchesOneColumnAcrossTheWidth) {
  for (BYTE code : {ROTATION_0, ROTATION_90, ROTATION_180, ROTATION_270}) {
    TestScreen t(6, 5);
    t.screen.SetView(code);
    Surface src;
    MakePicture(src, 3, 3, 0x100, 32);  // column 1 holds 0x101, 0x104, 0x107
    // Source column 1 is repeated over four view columns from x = -1, so columns 0 to 2 remain
    // visible. The three source rows land on view rows 1 to 3.
    ASSERT_EQ(src.Draw(t.screen, -1, 1, 1, 4, 0, DRAW_OPACITY, 32), 1);
    for (LONG vy = 0; vy < t.screen.viewHeight; ++vy) {
      for (LONG vx = 0; vx < t.screen.viewWidth; ++vx) {
        bool drawn = vx < 3 && vy >= 1 && vy < 4;
        ASSERT_EQ(t.View(vx, vy), drawn ? 0x101 + 3 * (vy - 1) : 0) << int(code);
      }
    }
    EXPECT_TRUE(t.GuardsIntact());
  }
}

// A column stretched across rows long enough for the eight-pixel loops gives, pixel for pixel,
// what the rules give for one source pixel and its alpha, in every mode and both formats.
TEST(Draw, ALongStretchedColumnFollowsTheRulesPixelByPixel) {
  struct Mode {
    bool alpha;
    DWORD rop;
    BYTE opacity;
  };
  const Mode modes[] = {{false, DRAW_OPACITY, 32},  {false, DRAW_OPACITY, 16},
                        {false, DRAW_COLORKEY, 32}, {false, DRAW_COLORKEY, 9},
                        {false, SRCCOPY, 5},        {true, DRAW_OPACITY, 32},
                        {true, DRAW_OPACITY, 20},   {true, DRAW_ALPHAKEY, 7},
                        {false, DRAW_OPACITY, 40},  {true, DRAW_OPACITY, 33}};
  for (DWORD format : {SCREEN_FORMAT_RGB565, SCREEN_FORMAT_RGB555}) {
    for (const Mode& m : modes) {
      // Two free columns stay on each side of the 41 stretched ones. 41 is 5 * 8 + 1, which leaves
      // one pixel over after the groups of eight.
      TestScreen t(45, 6, format);
      const WORD valueMask = format == SCREEN_FORMAT_RGB565 ? 0xFFFF : 0x7FFF;
      for (DWORD i = 0; i < t.screen.pixelCount; ++i)
        t.screen.backBuffer[i] = WORD(i * 40503u + 77) & valueMask;
      std::vector<WORD> before(t.screen.backBuffer, t.screen.backBuffer + t.screen.pixelCount);
      Surface src;
      MakePicture(src, 2, 6, 0, m.alpha ? 0 : -1);  // column 1 is stretched
      for (int i = 0; i < 12; ++i) {
        src.pixels[i] = WORD(i * 2654435761u >> 13) & valueMask;
        // Only column 1 is drawn, the odd indices. Their alphas are 7, 21, 2, 28, 30 and 11 from
        // top to bottom, before row 3 is set to 200 below.
        if (m.alpha) src.alpha[i] = BYTE(i * 7 % 33);
      }
      src.pixels[0] = src.pixels[5];    // row 2's pixel is the key
      if (m.alpha) src.alpha[7] = 200;  // beyond the scale: the one-pixel form
      ASSERT_EQ(src.Draw(t.screen, 2, 0, 1, 41, 0, m.rop, m.opacity), 1);
      Spread spread(t.screen);
      for (LONG y = 0; y < 6; ++y) {
        // A whole view row comes from this one source pixel, so the key test and the weight are
        // the same all along it; only the destination changes.
        const WORD s = src.pixels[y * 2 + 1];
        const bool key = s == src.pixels[0];
        for (LONG x = 0; x < 45; ++x) {
          WORD d = before[y * 45 + x], expected = d;
          if (x >= 2 && x < 43) {
            if (m.alpha) {
              DWORD k = (src.alpha[y * 2 + 1] * DWORD(m.opacity)) >> 5;
              if (!(m.rop == DRAW_ALPHAKEY && key)) expected = spread.Blend(d, s, k);
            } else if (m.rop == SRCCOPY || (m.rop == DRAW_OPACITY && m.opacity == 32)) {
              expected = s;
            } else if (!(m.rop == DRAW_COLORKEY && key)) {
              expected = spread.Blend(d, s, m.opacity);
            }
          }
          ASSERT_EQ(t.View(x, y), expected)
              << format << " rop " << m.rop << " o " << int(m.opacity) << " at " << x << "," << y;
        }
      }
      ASSERT_TRUE(t.GuardsIntact());
    }
  }
}

TEST(Draw, NothingForWidthZeroOrAColumnOutsideTheSource) {
  TestScreen t(4, 4);
  Surface src;
  MakePicture(src, 3, 3, 0x100);
  // Here a width of 0 draws nothing, unlike in DrawPart, where it means the whole source. Columns
  // 3 and -1 lie just outside the valid 0 to 2. None of this counts as a failure.
  EXPECT_EQ(src.Draw(t.screen, 0, 0, 1, 0, 0, SRCCOPY, 32), 1);
  EXPECT_EQ(src.Draw(t.screen, 0, 0, 3, 4, 0, SRCCOPY, 32), 1);
  EXPECT_EQ(src.Draw(t.screen, 0, 0, -1, 4, 0, SRCCOPY, 32), 1);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(t.View(x, y), 0);
  }
  EXPECT_TRUE(t.GuardsIntact());
}

TEST(DrawRowStretch, RepeatsOneRowDownTheHeight) {
  for (BYTE code : {ROTATION_0, ROTATION_90, ROTATION_180, ROTATION_270}) {
    TestScreen t(5, 6);
    t.screen.SetView(code);
    Surface src;
    MakePicture(src, 3, 3, 0x100);  // row 2 holds 0x106, 0x107, 0x108
    src.pixels[0] = kKey;
    src.pixels[7] = kKey;
    // Source row 2 is repeated over five view rows from y = -2, so rows 0 to 2 remain visible. Its
    // middle pixel, index 7, equals the key at index 0, which leaves a gap at view column 2.
    ASSERT_EQ(src.DrawRowStretch(t.screen, 1, -2, 2, 5, 0, DRAW_COLORKEY, 32), 1);
    for (LONG vy = 0; vy < t.screen.viewHeight; ++vy) {
      for (LONG vx = 0; vx < t.screen.viewWidth; ++vx) {
        bool drawn = vx >= 1 && vx < 4 && vy < 3 && vx != 2;
        ASSERT_EQ(t.View(vx, vy), drawn ? 0x106 + (vx - 1) : 0) << int(code);
      }
    }
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST(DrawRowStretch, NothingForHeightZeroOrARowOutsideTheSource) {
  TestScreen t(4, 4);
  Surface src;
  MakePicture(src, 3, 3, 0x100);
  // A height of 0 draws nothing, and so does a row outside 0 to 2; both return 1, as Draw does for
  // widths and columns.
  EXPECT_EQ(src.DrawRowStretch(t.screen, 0, 0, 0, 0, 0, SRCCOPY, 32), 1);
  EXPECT_EQ(src.DrawRowStretch(t.screen, 0, 0, 3, 4, 0, SRCCOPY, 32), 1);
  EXPECT_EQ(src.DrawRowStretch(t.screen, 0, 0, -5, 4, 0, SRCCOPY, 32), 1);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(t.View(x, y), 0);
  }
}

// Compose: one source pixel (alpha sa) over one destination pixel (alpha da).
struct ComposeCase {
  const char* name;
  int srcAlpha;   // -1: none
  int destAlpha;  // -1: none
  DWORD rop;
  BYTE opacity;
  WORD s;
  WORD expected;  // over d = 0
  // Compared only when the destination has an alpha plane; the cases without one carry a 0 that is
  // not looked at.
  int expectedAlpha;
};

class ComposeRule : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeRule, OnePixel) {
  const ComposeCase& c = GetParam();
  TestScreen t(2, 2);
  Surface src, dest;
  MakePicture(src, 2, 1, kKey, c.srcAlpha);
  src.pixels[1] = c.s;
  // The picture counts up from 0, so its second pixel would be 1 and is set to 0 on the next line
  // to give the black that the expected values assume.
  MakePicture(dest, 2, 1, 0, c.destAlpha);
  dest.pixels[1] = 0;
  // The key of a compose is the first pixel of the drawn window: draw both, the key pixel first.
  ASSERT_EQ(Surface::Compose(dest, t.screen, src, 0, 0, 0, 0, 0, 0, c.rop, c.opacity), 1);
  EXPECT_EQ(dest.pixels[1], c.expected);
  if (c.destAlpha >= 0) {
    EXPECT_EQ(dest.alpha[1], c.expectedAlpha);
  }
}

// When both have alpha, the weight also becomes the destination's alpha: 32 * 16 >> 5 = 16
// replaces the 5, and a weight of 0 keeps both colour and alpha. When only the destination has it,
// the opacity is stored, as with 12 for SRCCOPY, and the key is skipped even under DRAW_OPACITY.
// Without destination alpha, the source's alpha blends the key as well: 16 of 32 turns 0xF81F into
// 0x780F.
INSTANTIATE_TEST_SUITE_P(
    Rules, ComposeRule,
    testing::Values(
        ComposeCase{"BothAlphaTakesScaledSourceAlpha", 32, 5, DRAW_OPACITY, 16, kWhite, 0x7BEF, 16},
        ComposeCase{"BothAlphaFullOpacity", 20, 5, 7, 32, kWhite, 0x9CF3, 20},
        ComposeCase{"BothAlphaZeroKeepsDestAlpha", 0, 5, DRAW_OPACITY, 32, kWhite, 0, 5},
        ComposeCase{"DestAlphaSrcCopy", -1, 5, SRCCOPY, 12, kKey, kKey, 12},
        ComposeCase{"DestAlphaKeySkipped", -1, 5, DRAW_OPACITY, 32, kKey, 0, 5},
        ComposeCase{"DestAlphaOtherBlended", -1, 5, DRAW_COLORKEY, 16, kWhite, 0x7BEF, 16},
        ComposeCase{"DestAlphaOpacityZero", -1, 5, DRAW_COLORKEY, 0, kWhite, 0, 5},
        ComposeCase{"OpaqueDestAlphaSource", 16, -1, DRAW_ALPHAKEY, 32, kKey, 0x780F, 0},
        ComposeCase{"OpaqueOpacityBlendsEvenTheKey", -1, -1, DRAW_OPACITY, 16, kKey, 0x780F, 0},
        ComposeCase{"OpaqueKeySkipped", -1, -1, DRAW_COLORKEY, 32, kKey, 0, 0},
        ComposeCase{"OpaqueKeyOtherCopied", -1, -1, DRAW_COLORKEY, 32, kWhite, kWhite, 0},
        ComposeCase{"OpaqueSrcCopy", -1, -1, SRCCOPY, 0, kKey, kKey, 0},
        ComposeCase{"OpaqueUnknownRop", -1, -1, DRAW_ALPHAKEY, 32, kWhite, 0, 0}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

TEST(Compose, AlphaDestinationTakesTheSourceShape) {
  TestScreen t(2, 2);
  Surface src, dest, shown;
  MakePicture(src, 3, 1, 0x1111, 32);
  src.alpha[0] = 0;
  src.alpha[2] = 8;
  MakePicture(dest, 3, 1, 0x2222, 32);
  Surface::Compose(dest, t.screen, src, 0, 0, 0, 0, 0, 0, DRAW_OPACITY, 32);
  EXPECT_EQ(dest.alpha[0], 32);  // skipped: kept
  EXPECT_EQ(dest.alpha[1], 32);
  EXPECT_EQ(dest.alpha[2], 8);  // replaced, not combined
}

TEST(Compose, Rgb555ColorKeyBlendFoldsWithShift15) {
  TestScreen t(2, 2, SCREEN_FORMAT_RGB555);
  Surface src, dest;
  MakePicture(src, 2, 1, 0x001F);
  src.pixels[1] = 0x7FFF;
  MakePicture(dest, 2, 1, 0);
  dest.pixels[1] = 0;
  Surface::Compose(dest, t.screen, src, 0, 0, 0, 0, 0, 0, DRAW_COLORKEY, 16);
  EXPECT_EQ(dest.pixels[0], 0);  // the key
  // White at half weight is 15 in each of the three five-bit channels: 15 << 10, 15 << 5 and 15
  // give 0x3DEF.
  EXPECT_EQ(dest.pixels[1], 0x3DEF);
}

TEST(Compose, ClipsNegativeAndOversizedWindows) {
  TestScreen t(2, 2);
  Surface src;
  MakePicture(src, 6, 4, 0x100);
  struct Case {
    int x, y, w, h, srcX, srcY;
    WORD key;  // drawn source pixels equal to it are skipped
  };
  // The key's row follows the cut at the top, its column does not follow the cut at the left. With
  // x = -1, y = -1 and source (1, 1), the key is source pixel (1, 2), 0x100 + 2 * 6 + 1 = 0x10D,
  // although drawing starts at column 2. Negative source positions count from 0, which gives 0x100
  // in the fifth case.
  const Case cases[] = {{-2, 0, 0, 0, 0, 0, 0x100},      {0, -1, 0, 0, 1, 0, 0x107},
                        {-1, -1, 0, 0, 1, 1, 0x10D},     {2, 1, 0, 0, 0, 0, 0x100},
                        {-3, 0, 9, 9, -2, -1, 0x100},    {0, 0, 3, 2, 5, 3, 0x117},
                        {INT_MIN, 0, 0, 0, 0, 0, 0x100}, {1, 1, INT_MAX, INT_MAX, 0, 0, 0x100}};
  for (const Case& c : cases) {
    Surface dest;
    MakePicture(dest, 4, 3, 0, 0);
    // Twelve pixels of two bytes. The picture would otherwise hold 0 to 11, and pixels that are
    // not drawn are expected to be 0.
    memset(dest.pixels, 0, 4 * 3 * 2);
    ASSERT_EQ(Surface::Compose(dest, t.screen, src, c.x, c.y, c.w, c.h, c.srcX, c.srcY,
                               DRAW_COLORKEY, 32),
              1);
    const int64_t w = c.w == 0 ? 6 : c.w, h = c.h == 0 ? 4 : c.h;
    for (LONG dy = 0; dy < 3; ++dy) {
      for (LONG dx = 0; dx < 4; ++dx) {
        int64_t i = int64_t(dx) - c.x, j = int64_t(dy) - c.y;
        int64_t sx = c.srcX + i, sy = c.srcY + j;
        bool inside = i >= 0 && i < w && j >= 0 && j < h && sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
        WORD s = WORD(0x100 + sy * 6 + sx);
        bool drawn = inside && s != c.key;
        ASSERT_EQ(dest.pixels[dy * 4 + dx], drawn ? s : 0)
            << c.x << "," << c.y << "," << c.w << "," << c.h << " at " << dx << "," << dy;
        // The source has no alpha plane, so a drawn pixel gets the opacity, 32, as its alpha; a
        // skipped one keeps the 0 it started with.
        ASSERT_EQ(dest.alpha[dy * 4 + dx], drawn ? 32 : 0);
      }
    }
  }
}

TEST(Compose, NeedsBothPictures) {
  TestScreen t(2, 2);
  Surface a, empty;
  MakePicture(a, 2, 2, 1);
  // A missing picture on either side is a failure and returns 0, unlike a window that merely has
  // nothing to draw, which returns 1.
  EXPECT_EQ(Surface::Compose(empty, t.screen, a, 0, 0, 0, 0, 0, 0, SRCCOPY, 32), 0);
  EXPECT_EQ(Surface::Compose(a, t.screen, empty, 0, 0, 0, 0, 0, 0, SRCCOPY, 32), 0);
}

}  // namespace
