// The browser's picture operations that work on pixels alone: turning by an angle and in place,
// reserving a buffer, the unturned blit and darkening the back buffer.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/blit.h"
#include "tests/graphics/test_screen.h"

namespace {

// Copies the pixels out so that a whole picture can be compared, and printed on a mismatch, in one
// check.
std::vector<WORD> PixelsOf(const Surface& s) {
  return std::vector<WORD>(s.pixels, s.pixels + s.PixelCount());
}

TEST(RotateAngle, QuarterTurnKeepsTheDevicesOffByOneColumn) {
  Surface src, dest;
  MakePicture(src, 4, 2, 1);  // rows {1 2 3 4} {5 6 7 8}
  // The fill is given as one byte and fills both halves of a pixel, so 0xEE shows up as 0xEEEE.
  ASSERT_EQ(Surface::RotateAngle(dest, src, 90, 0xEE), 1);
  EXPECT_EQ(dest.width, 2);
  EXPECT_EQ(dest.height, 4);
  // Column minX = -2 samples source row 2 (outside: fill); column -1 samples row 1.
  const WORD f = 0xEEEE;
  // Read in rows of two, the right column holds 5 6 7 8, the source's second row, and the left
  // column is all fill. The source's first row does not appear.
  EXPECT_EQ(PixelsOf(dest), (std::vector<WORD>{f, 5, f, 6, f, 7, f, 8}));
  EXPECT_FALSE(dest.HasAlpha());
}

TEST(RotateAngle, ThirtyDegreesGrowsTheBoxAndFillsTheCorners) {
  Surface src, dest;
  MakePicture(src, 100, 100, 0, 32);
  for (int64_t i = 0; i < src.PixelCount(); ++i) src.pixels[i] = 0x1234;
  ASSERT_EQ(Surface::RotateAngle(dest, src, 30, 0), 1);
  // The box of a turned square has sides of 100 * (cos 30 + sin 30), about 136.6, and the check
  // allows one pixel for rounding.
  EXPECT_NEAR(dest.width, 136, 1);
  EXPECT_NEAR(dest.height, 136, 1);
  const LONG w = dest.width;
  EXPECT_EQ(dest.pixels[0], 0);                         // top-left corner: fill
  EXPECT_EQ(dest.alpha[0], 0);                          // and see-through
  // Row w / 2, column w / 2. An alpha of 32 is full opacity, carried over from the source.
  EXPECT_EQ(dest.pixels[w * (w / 2) + w / 2], 0x1234);  // centre: the picture
  EXPECT_EQ(dest.alpha[w * (w / 2) + w / 2], 32);
  Surface empty;
  EXPECT_EQ(Surface::RotateAngle(dest, empty, 30, 0), 0);
}

// Code 1 turns 1 2 3 / 4 5 6 clockwise into 4 1 / 5 2 / 6 3, code 4 turns it the other way, code 2
// by half and code 0 leaves it alone. Quarter turns swap width and height.
TEST(RotateInPlace, TurnsThePictureAndItsAlpha) {
  struct Case {
    int code;
    LONG w, h;
    std::vector<WORD> out;
  };
  const Case cases[] = {
      {1, 2, 3, {4, 1, 5, 2, 6, 3}},
      {2, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 2, 3, {3, 6, 2, 5, 1, 4}},
      {0, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Surface s;
    MakePicture(s, 3, 2, 1, 0);
    // Alpha gets the same numbers as the pixels, so one expected list serves both and shows that
    // they move together.
    for (int i = 0; i < 6; ++i) s.alpha[i] = BYTE(i + 1);
    ASSERT_EQ(s.RotateInPlace(c.code), 1) << c.code;
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(PixelsOf(s), c.out) << "code " << c.code;
    EXPECT_EQ(std::vector<BYTE>(s.alpha, s.alpha + 6),
              std::vector<BYTE>(c.out.begin(), c.out.end()));
  }
  Surface empty;
  EXPECT_EQ(empty.RotateInPlace(1), 0);
}

// Reserving only prepares memory: the surface has a buffer, yet its size and byte count still say
// there is no picture. Code must therefore not take a non-null pixel pointer as proof of one.
TEST(ReserveLike, GrowsTheBufferAndLeavesThePictureEmpty) {
  Surface big, s;
  MakePicture(big, 40, 30, 0);
  ASSERT_EQ(s.ReserveLike(big), 1);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_EQ(s.pixelBytes, 0u);
  ASSERT_NE(s.pixels, nullptr);
  // The whole reserved buffer can be written once a picture of that size is made in it.
  ASSERT_TRUE(s.GrowPixels(40 * 30));
  for (int i = 0; i < 40 * 30; ++i) s.pixels[i] = WORD(i);
  Surface empty;
  // An empty model gives no size to reserve, so the call fails.
  EXPECT_EQ(s.ReserveLike(empty), 0);
}

TEST(DrawNative, DrawsIntoTheUnturnedBackBufferWhateverTheView) {
  TestScreen t(8, 4);
  t.screen.SetView(ROTATION_90);
  Surface s;
  MakePicture(s, 3, 2, 0x100);
  // A width and height of 0 take the whole picture. Its rows are 0x100 to 0x102 and 0x103 to
  // 0x105; starting at column -1 loses the first of each, so 0x101 lands in column 0 of row 1. The
  // positions are those of the plain 8 x 4 buffer, although the view is turned by 90 degrees.
  ASSERT_EQ(s.DrawNative(t.screen, -1, 1, 0, 0, 0, 0, SRCCOPY, 32), 1);
  const WORD* b = t.screen.backBuffer;
  EXPECT_EQ(b[1 * 8 + 0], 0x101);
  EXPECT_EQ(b[1 * 8 + 1], 0x102);
  EXPECT_EQ(b[2 * 8 + 0], 0x104);
  EXPECT_EQ(b[1 * 8 + 2], 0);
  EXPECT_TRUE(t.GuardsIntact());
}

TEST(DrawNative, OpacityAlwaysBlendsAndTheKeyIsTheClippedSourcePixel) {
  TestScreen t(4, 1);
  Surface s;
  MakePicture(s, 4, 1, 0);
  s.pixels[0] = 0xF800;  // red, left of the window
  s.pixels[1] = 0x001F;  // blue: the key once the window starts here
  s.pixels[2] = 0x07E0;
  s.pixels[3] = 0x001F;
  t.screen.Clear(0xFFFF);
  // The drawn part starts at source column 1, so blue is the key: both blue pixels leave the white
  // background and only green is drawn. Had the key come from column 0, red, the blue pixels would
  // have been painted.
  ASSERT_EQ(s.DrawNative(t.screen, 0, 0, 3, 1, 1, 0, DRAW_COLORKEY, 32), 1);
  EXPECT_EQ(t.screen.backBuffer[0], 0xFFFF);
  EXPECT_EQ(t.screen.backBuffer[1], 0x07E0);
  EXPECT_EQ(t.screen.backBuffer[2], 0xFFFF);
  t.screen.Clear(0);
  ASSERT_EQ(s.DrawNative(t.screen, 0, 0, 1, 1, 2, 0, DRAW_OPACITY, 16), 1);
  Spread spread(t.screen);
  // Opacity runs up to 32, so 16 mixes the green half and half with black, while 32 below gives
  // the source colour itself.
  EXPECT_EQ(t.screen.backBuffer[0], spread.Blend(0, 0x07E0, 16));
  ASSERT_EQ(s.DrawNative(t.screen, 1, 0, 1, 1, 2, 0, DRAW_OPACITY, 32), 1);
  EXPECT_EQ(t.screen.backBuffer[1], 0x07E0);
}

TEST(Dim, WholeBufferOrTheViewRectangleWithItsCornersOrdered) {
  TestScreen t(200, 100);
  t.screen.Clear(0xFFFF);
  Spread spread(t.screen);
  const WORD half = spread.Scale(0xFFFF, 16);
  // Four zero coordinates stand for the whole buffer.
  ASSERT_EQ(t.screen.Dim(16, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.View(0, 0), half);
  EXPECT_EQ(t.View(199, 99), half);

  t.screen.Clear(0xFFFF);
  // The corners come in reverse order and are sorted to (0, 0) and (100, 50). The right and bottom
  // edges are excluded, so column 99 is dimmed and column 100 is not.
  ASSERT_EQ(t.screen.Dim(16, 100, 50, 0, 0), 1);
  EXPECT_EQ(t.View(0, 0), half);
  EXPECT_EQ(t.View(99, 49), half);
  EXPECT_EQ(t.View(100, 0), 0xFFFF);
  EXPECT_EQ(t.View(0, 50), 0xFFFF);

  t.screen.SetView(ROTATION_270);  // a view rectangle, clipped to the turned view
  t.screen.Clear(0xFFFF);
  // The turned view is 100 wide and 200 high, so the rectangle is clipped to columns 0 to 4 and
  // rows 0 to 199. Level 0 turns it black.
  ASSERT_EQ(t.screen.Dim(0, -10, -10, 5, 500), 1);
  EXPECT_EQ(t.View(4, 199), 0);
  EXPECT_EQ(t.View(5, 0), 0xFFFF);
  EXPECT_TRUE(t.GuardsIntact());
}

}  // namespace
