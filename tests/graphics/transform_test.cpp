/*
 * Checks the operations that read one surface and write another: turning, mirroring, cropping,
 * blurring, scaling and reflecting, along with two helpers that only compute geometry. Source
 * pixels are mostly small running numbers, so a pixel's value tells where it came from and the
 * expected results can be worked out by hand. Many tests check the alpha plane beside the pixels,
 * because some operations carry it along and others drop it. Destinations are often reused, which
 * would expose a stale size or plane.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/transform.h"
#include "tests/graphics/test_screen.h"

namespace {

std::vector<WORD> PixelsOf(const Surface& s) {
  return std::vector<WORD>(s.pixels, s.pixels + s.PixelCount());
}

// Needs an alpha plane that covers the whole picture: it reads PixelCount() bytes without asking
// HasAlpha().
std::vector<BYTE> AlphaOf(const Surface& s) {
  return std::vector<BYTE>(s.alpha, s.alpha + s.PixelCount());
}

TEST(Rotate, QuarterTurnsOfSmallPictures) {
  constexpr WORD A = 0xA, B = 0xB, C = 0xC, D = 0xD;
  struct Case {
    LONG w, h;
    std::vector<WORD> in;
    int code;
    LONG outW, outH;
    std::vector<WORD> out;
  };
  // Code 1 is a quarter turn clockwise and code 4 one anticlockwise: the rows 1 2 3 and 4 5 6
  // become 4 1, 5 2, 6 3 under code 1. Codes 2 and 3 keep the width and height; on a single row, 2
  // reverses it and 3 leaves it as it is.
  const Case cases[] = {
      {2, 1, {A, B}, 1, 1, 2, {A, B}},
      {2, 1, {A, B}, 4, 1, 2, {B, A}},
      {2, 1, {A, B}, 2, 2, 1, {B, A}},
      {2, 1, {A, B}, 3, 2, 1, {A, B}},
      {2, 2, {A, B, C, D}, 1, 2, 2, {C, A, D, B}},
      {2, 2, {A, B, C, D}, 4, 2, 2, {B, D, A, C}},
      {3, 2, {1, 2, 3, 4, 5, 6}, 1, 2, 3, {4, 1, 5, 2, 6, 3}},
      {3, 2, {1, 2, 3, 4, 5, 6}, 4, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    Surface src, dest;
    MakePicture(src, c.w, c.h, 0, 0);
    for (size_t i = 0; i < c.in.size(); ++i) {
      src.pixels[i] = c.in[i];
      // Alpha repeats the pixel values, so one expected list serves both planes.
      src.alpha[i] = BYTE(c.in[i]);
    }
    ASSERT_EQ(Surface::Rotate(dest, src, c.code), 1);
    EXPECT_EQ(dest.width, c.outW);
    EXPECT_EQ(dest.height, c.outH);
    EXPECT_EQ(PixelsOf(dest), c.out) << "code " << c.code;
    std::vector<BYTE> alpha(c.out.begin(), c.out.end());
    EXPECT_EQ(AlphaOf(dest), alpha);
  }
}

TEST(Rotate, NoSourceAlphaGivesNoDestinationAlpha) {
  Surface src, dest;
  MakePicture(src, 2, 3, 1);
  MakePicture(dest, 1, 1, 0, 32);
  ASSERT_EQ(Surface::Rotate(dest, src, 1), 1);
  EXPECT_FALSE(dest.HasAlpha());
  Surface empty;
  EXPECT_EQ(Surface::Rotate(dest, empty, 1), 0);
  // The refused call leaves the destination alone: 3 is still the width from turning the 2 x 3
  // picture.
  EXPECT_EQ(dest.width, 3);
}

TEST(Mirror, FlipsLeftAndRight) {
  Surface src, dest;
  MakePicture(src, 3, 2, 1, 0);
  for (int i = 0; i < 6; ++i) src.alpha[i] = BYTE(i);
  ASSERT_EQ(Surface::Mirror(dest, src), 1);
  EXPECT_EQ(PixelsOf(dest), (std::vector<WORD>{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(AlphaOf(dest), (std::vector<BYTE>{2, 1, 0, 5, 4, 3}));
  Surface opaque;
  MakePicture(opaque, 2, 1, 7);
  ASSERT_EQ(Surface::Mirror(dest, opaque), 1);
  // The first Mirror gave dest an alpha buffer, so an opaque source must make it drop the pointer
  // and not just the count.
  EXPECT_EQ(dest.alpha, nullptr);
  EXPECT_FALSE(dest.HasAlpha());
}

TEST(Crop, FullCopyAndTheHeightLimitedWindow) {
  Surface src, dest;
  MakePicture(src, 100, 50, 0, 3);
  ASSERT_EQ(Surface::Crop(dest, src, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(PixelsOf(dest), PixelsOf(src));
  EXPECT_EQ(AlphaOf(dest), AlphaOf(src));

  src.alphaBytes = 0;
  // The window is 80 rows high, but the result is limited to the source's 50. Starting at row 20
  // leaves 30 source rows, and the last 20 rows keep the fill, whose byte 0xFF appears in both
  // halves of each pixel.
  ASSERT_EQ(Surface::Crop(dest, src, 100, 80, 0, 20, 0xFF), 1);
  EXPECT_EQ(dest.width, 100);
  EXPECT_EQ(dest.height, 50);
  EXPECT_FALSE(dest.HasAlpha());
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      WORD expected = y < 30 ? WORD((y + 20) * 100 + x) : 0xFFFF;
      ASSERT_EQ(dest.pixels[y * 100 + x], expected) << x << "," << y;
    }
  }
}

TEST(Crop, WindowsPartlyOffTheSourceKeepTheFillEvenWhenItIsZero) {
  Surface src, dest;
  MakePicture(src, 4, 3, 0x100, 32);
  MakePicture(dest, 10, 10, 0x7777, 9);  // stale contents of a reused picture
  struct Case {
    int w, h, x, y;
  };
  // The first window starts one column left of the source and two rows above it, so only its
  // bottom row meets the source, from column 1 on. The second runs off the right and bottom edges,
  // and the third misses the source entirely.
  for (const Case& c : {Case{3, 3, -1, -2}, Case{4, 3, 2, 1}, Case{2, 2, 5, 0}}) {
    ASSERT_EQ(Surface::Crop(dest, src, c.w, c.h, c.x, c.y, 0), 1);
    // The size is limited by the source's size alone; an offset does not shrink it further, and
    // the uncovered part stays fill.
    ASSERT_EQ(dest.width, std::min(c.w, 4));
    ASSERT_EQ(dest.height, std::min(c.h, 3));
    for (LONG y = 0; y < dest.height; ++y) {
      for (LONG x = 0; x < dest.width; ++x) {
        int sx = c.x + x, sy = c.y + y;
        bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        ASSERT_EQ(dest.pixels[y * dest.width + x], inside ? 0x100 + sy * 4 + sx : 0);
        ASSERT_EQ(dest.alpha[y * dest.width + x], inside ? 32 : 0);
      }
    }
  }
  EXPECT_EQ(Surface::Crop(dest, src, -1, 2, 0, 0, 0), 0);
}

TEST(Blur, RadiusOneAndZeroCopy) {
  TestScreen t(2, 2);
  Surface src, dest;
  MakePicture(src, 5, 4, 0x1234, 20);
  // Radii below 2 have no neighbours to sum, so the result is a plain copy, alpha included.
  for (int radius : {1, 0, -3}) {
    ASSERT_EQ(Surface::Blur(dest, t.screen, src, radius), 1);
    EXPECT_EQ(PixelsOf(dest), PixelsOf(src));
    EXPECT_EQ(AlphaOf(dest), AlphaOf(src));
  }
}

TEST(Blur, EvenRadiusSumsTheOddWindowAndShiftsTheAlpha) {
  TestScreen t(2, 2);
  Surface src, dest;
  // red 3, green 5, blue 7 everywhere: a 5 x 5 sum divided by 16.
  MakePicture(src, 7, 6, 0, 14);
  for (int i = 0; i < 42; ++i) src.pixels[i] = WORD(3 << 11 | 5 << 5 | 7);
  ASSERT_EQ(Surface::Blur(dest, t.screen, src, 4), 1);
  // Radius 4 reaches two pixels to each side, which makes 25 pixels, but the sum is divided by 4 x
  // 4 = 16. A flat colour therefore gets brighter: 3, 5 and 7 become 4, 7 and 10. Pixels without a
  // full window keep their source value.
  const WORD blurred = WORD((75 / 16) << 11 | (125 / 16) << 5 | (175 / 16));
  for (LONG y = 0; y < 6; ++y) {
    for (LONG x = 0; x < 7; ++x) {
      bool interior = x >= 2 && x < 5 && y >= 2 && y < 4;
      ASSERT_EQ(dest.pixels[y * 7 + x], interior ? blurred : src.pixels[0]) << x << "," << y;
      // Alpha is written two pixels further right and down than the colour, at the far corner of
      // the window and not at its centre. The rest of the plane is 0.
      bool shifted = x >= 4 && x < 7 && y >= 4 && y < 6;
      ASSERT_EQ(dest.alpha[y * 7 + x], shifted ? 21 : 0) << x << "," << y;  // 25 x 14 / 16
    }
  }
  memset(src.alpha, 32, 42);
  ASSERT_EQ(Surface::Blur(dest, t.screen, src, 4), 1);
  EXPECT_EQ(dest.alpha[4 * 7 + 4], 32);  // 25 x 32 / 16, limited
}

TEST(Blur, BrightChannelsStopAtTheirLargestValue) {
  TestScreen t(2, 2);
  Surface src, dest;
  MakePicture(src, 3, 3, 0);
  for (int i = 0; i < 9; ++i) src.pixels[i] = 0xFFFF;
  ASSERT_EQ(Surface::Blur(dest, t.screen, src, 2), 1);  // 9 pixels / 4
  // 31 x 9 / 4 is 69, which does not fit in five bits and would spill into the neighbouring
  // channel without the limit. Only the centre pixel has a full 3 x 3 window.
  EXPECT_EQ(dest.pixels[4], 0xFFFF);
  EXPECT_FALSE(dest.HasAlpha());
}

TEST(Scale, SizesFromZeroAndFromTheAspect) {
  TestScreen t(2, 2);
  Surface src, dest;
  MakePicture(src, 100, 100, 0);
  ASSERT_EQ(Surface::Scale(dest, t.screen, src, 50, 0, false, false), 1);
  EXPECT_EQ(dest.width, 50);
  EXPECT_EQ(dest.height, 100);
  // With the aspect kept, the size is a box: 100 x 100 fits into 50 x 80 as 50 x 50.
  ASSERT_EQ(Surface::Scale(dest, t.screen, src, 50, 80, false, true), 1);
  EXPECT_EQ(dest.width, 50);
  EXPECT_EQ(dest.height, 50);
  Surface thin;
  MakePicture(thin, 1000, 1, 0);
  ASSERT_EQ(Surface::Scale(dest, t.screen, thin, 50, 50, true, true), 1);
  EXPECT_EQ(dest.width, 50);
  // A twentieth of one row would round to 0, so a side never falls below one pixel here.
  EXPECT_EQ(dest.height, 1);
  EXPECT_EQ(Surface::Scale(dest, t.screen, src, -5, 10, false, false), 0);
}

TEST(Scale, NearestKeepsAlphaAndSmoothInterpolates) {
  TestScreen t(2, 2);
  Surface src, dest;
  MakePicture(src, 2, 2, 0, 0);
  src.pixels[0] = 0;       // black
  src.pixels[1] = 0xFFFF;  // white
  src.pixels[2] = 0;
  src.pixels[3] = 0xFFFF;
  src.alpha[1] = 32;
  src.alpha[3] = 32;
  ASSERT_EQ(Surface::Scale(dest, t.screen, src, 4, 1, false, false), 1);
  // Each step is 2 / 4 = half a source pixel, so the positions 0, 0.5, 1 and 1.5 round down to
  // columns 0, 0, 1 and 1.
  EXPECT_EQ(PixelsOf(dest), (std::vector<WORD>{0, 0, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(AlphaOf(dest), (std::vector<BYTE>{0, 0, 32, 32}));
  // Steps of half a pixel: weights 0, 128, 0 and 128 again, the last one against the edge.
  ASSERT_EQ(Surface::Scale(dest, t.screen, src, 4, 1, true, false), 1);
  EXPECT_FALSE(dest.HasAlpha());
  // Weight 128 of 256 halves white and rounds down: 31 gives 15 and 63 gives 31. The last position
  // also lies halfway, but there is no column to its right, so it stays white.
  const WORD half = WORD(15 << 11 | 31 << 5 | 15);
  EXPECT_EQ(PixelsOf(dest), (std::vector<WORD>{0, half, 0xFFFF, 0xFFFF}));
}

TEST(Reflection, BottomRowsUpsideDownAtAlpha20) {
  Surface src, dest;
  MakePicture(src, 3, 10, 0);
  // A row count of 0 stands for half the source's height, here 5 of 10.
  ASSERT_EQ(Surface::Reflection(dest, src, 0), 1);
  ASSERT_EQ(dest.width, 3);
  ASSERT_EQ(dest.height, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(dest.pixels[k * 3], (9 - k) * 3);
  EXPECT_EQ(AlphaOf(dest), std::vector<BYTE>(15, 20));
  ASSERT_EQ(Surface::Reflection(dest, src, 25), 1);  // no more rows than the source has
  EXPECT_EQ(dest.height, 10);
  // Index 27 starts the last of ten rows, which is the source's top row and so begins with 0.
  EXPECT_EQ(dest.pixels[27], 0);
}

TEST(FitSize, LargestSizeInsideTheBox) {
  struct Case {
    int boxW, boxH, w, h, outW, outH;
  };
  // The tighter side sets the scale: 1000 x 500 is bound by the width, 500 x 1000 by the height.
  // Exact scaling of 958 x 1600 to a height of 800 would give 479, but the expected width is the
  // full 480.
  const Case cases[] = {{480, 800, 1000, 500, 480, 240},
                        {480, 800, 500, 1000, 400, 800},
                        {480, 800, 958, 1600, 480, 800},
                        {50, 80, 100, 100, 50, 50}};
  for (const Case& c : cases) {
    // FitSize takes the picture's size and returns the result in the same variables, so it works
    // on copies.
    int w = c.w, h = c.h;
    FitSize(c.boxW, c.boxH, w, h);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
  }
}

TEST(RotateGeometry, TurnsTheWritePattern) {
  int w = 3, h = 2;
  ptrdiff_t xStep = 2, yStep = 6, origin = 0;
  // Steps and origin are in bytes, at 2 per pixel. After a clockwise turn the first source pixel
  // lands at the top right of a 2 x 3 result, at offset 2. Moving along a source row goes down one
  // result row (+4), and moving to the next source row goes one pixel left (-2). The last source
  // pixel lands at 2 + 2 x 4 - 2 = 8, the bottom left.
  RotateGeometry(w, h, xStep, yStep, origin, 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(origin, 2);
  EXPECT_EQ(xStep, 4);
  EXPECT_EQ(yStep, -2);
}

}  // namespace
