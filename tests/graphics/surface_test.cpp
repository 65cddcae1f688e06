/*
 * Checks how a surface gets its pixels and alpha plane, gives them up again and copies them to the
 * back buffer. A TestScreen supplies the default size, the pixel format and the buffer with its
 * guards. Calls return 1 for success and 0 for failure. Several tests reuse one surface for
 * successive pictures, because its buffers outlive Release(false) and an old size or alpha plane
 * could otherwise leak into the next result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/blit.h"
#include "platform/imaging/imaging.h"
#include "tests/graphics/test_screen.h"

namespace {

TEST(SurfaceLoad, NullPathCopiesTheBackBufferWithoutAlpha) {
  TestScreen t(48, 80);
  for (DWORD i = 0; i < t.screen.pixelCount; ++i) t.screen.backBuffer[i] = WORD(i * 7);
  Surface s;
  MakePicture(s, 4, 4, 0, 32);  // an earlier picture's alpha plane, far too small for the screen
  ASSERT_EQ(s.Load(t.screen, nullptr, 0, 0, 0, false), 1);
  EXPECT_EQ(s.width, 48);
  EXPECT_EQ(s.height, 80);
  EXPECT_EQ(s.pixelBytes, 48u * 80 * 2);
  EXPECT_EQ(memcmp(s.pixels, t.screen.backBuffer, t.screen.backBufferBytes), 0);
  EXPECT_FALSE(s.HasAlpha());
}

TEST(SurfaceLoad, ReleaseKeepsBuffersAndTheNextLoadReallocatesToTheNeed) {
  TestScreen t(8, 8);
  Surface s;
  // 20 x 20 needs more room than the 8 x 8 screen loaded later, so a pixelBytes of 128 shows that
  // the count follows the new picture.
  ASSERT_EQ(s.Fill(t.screen, 20, 20, 0x1234, true, 7), 1);
  ASSERT_EQ(s.Release(false), 1);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_EQ(s.pixelBytes, 0u);
  EXPECT_EQ(s.alphaBytes, 0u);
  EXPECT_NE(s.pixels, nullptr);
  EXPECT_NE(s.alpha, nullptr);
  ASSERT_EQ(s.Load(t.screen, nullptr, 0, 0, 0, false), 1);
  EXPECT_EQ(s.pixelBytes, 8u * 8 * 2);
  s.Release(true);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.alpha, nullptr);
}

TEST(SurfaceLoad, AFileLoadStartsFromAnEmptyPicture) {
  TestScreen t(4, 4);
  Surface s;
  MakePicture(s, 2, 2, 1, 32);
  // The load fails, yet the earlier 2 x 2 picture and its alpha must be gone too.
  EXPECT_EQ(s.Load(t.screen, u"\\missing.png", 0, 0, 0, false), 0);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_FALSE(s.HasAlpha());
}

TEST(SurfaceMasks, ColorKeyMarksEveryPixelThatDiffersFromTheTopLeft) {
  Surface s;
  MakePicture(s, 3, 2, 0);
  // The picture holds 0 to 5, so this gives pixel 4 the same value as the top left one and the
  // mask gets a second 0.
  s.pixels[4] = 0;
  ASSERT_EQ(s.MaskColorKey(14), 1);
  const BYTE expected[] = {0, 14, 14, 14, 0, 14};
  EXPECT_EQ(memcmp(s.alpha, expected, 6), 0);
  EXPECT_EQ(s.alphaBytes, 6u);
  Surface empty;
  EXPECT_EQ(empty.MaskColorKey(14), 0);
}

TEST(SurfaceMasks, FadeBand) {
  struct Case {
    int start, band;
    std::vector<BYTE> row;  // expected alpha of a 24-column row
  };
  std::vector<BYTE> ramp;  // MaskFade (-10, 30): 32 for 0..9, 29 down to 2 for 10..19
  for (int x = 0; x < 24; ++x) ramp.push_back(x < 10 ? 32 : x < 20 ? BYTE(32 - 3 * (x - 9)) : 0);
  std::vector<BYTE> shifted(24, 0);  // MaskFade (-5, 30): 18, 21, 24, 27, 30, then 32 ...
  for (int x = 0; x < 24; ++x) {
    // The band is three equal stretches: rising, full and falling. `o` counts columns from the
    // band's start, so column 0 is o = 5 and gets 3 x 6 = 18. Columns 5 to 14 are full, column 15
    // drops to 29 and column 23 ends at 32 - 27 = 5.
    int o = x + 5;
    shifted[x] = o < 10 ? BYTE(3 * (o + 1)) : o < 20 ? 32 : BYTE(32 - 3 * (o - 19));
  }
  std::vector<BYTE> late(24, 0);  // MaskFade (20, 9): s 3, d 10
  // A band of 9 has stretches of three columns, so the rise takes steps of 10. The picture ends
  // one column into the full stretch.
  late[20] = 10, late[21] = 20, late[22] = 30, late[23] = 32;
  const Case cases[] = {{-10, 30, ramp}, {-5, 30, shifted}, {20, 9, late}};
  for (const Case& c : cases) {
    Surface s;
    MakePicture(s, 24, 2, 0);
    ASSERT_EQ(s.MaskFade(c.start, c.band), 1);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 24; ++x) ASSERT_EQ(s.alpha[y * 24 + x], c.row[x]) << c.start << " " << x;
    }
  }
  EXPECT_EQ(shifted[0], 18);
}

TEST(SurfaceMasks, FadeRefusesAStartBeyondTheWidthAndANarrowBand) {
  Surface s;
  MakePicture(s, 10, 1, 0);
  EXPECT_EQ(s.MaskFade(11, 30), 0);
  EXPECT_FALSE(s.HasAlpha());
  // A band of 2 has no whole column for each of its three stretches; 3 is the smallest that does.
  // A start equal to the width is still accepted, although it reaches no column.
  EXPECT_EQ(s.MaskFade(0, 2), 0);
  EXPECT_EQ(s.MaskFade(10, 3), 1);
}

TEST(SurfacePlanes, BuildsPixelsAndAlphaFromBytePlanes) {
  TestScreen t565(2, 2);
  TestScreen t555(2, 2, SCREEN_FORMAT_RGB555);
  // The middle values are small enough to show the shifts: red 8 >> 3 is 1, green 4 >> 2 is 1
  // because green has six bits, and blue 16 >> 3 is 2. Blue 7 loses all its bits.
  const BYTE red[] = {255, 8, 0}, green[] = {255, 4, 0}, blue[] = {255, 16, 7};
  const BYTE alphaIn[] = {255, 8, 7};
  Surface s;
  ASSERT_EQ(s.FromPlanes(t565.screen, red, green, blue, alphaIn, 3, 1), 1);
  EXPECT_EQ(s.pixels[0], 0xFFFF);
  EXPECT_EQ(s.pixels[1], (1 << 11) | (1 << 5) | 2);
  EXPECT_EQ(s.pixels[2], 0);
  EXPECT_EQ(s.alpha[0], 31);  // 255 >> 3: never fully opaque
  EXPECT_EQ(s.alpha[1], 1);
  EXPECT_EQ(s.alpha[2], 0);
  ASSERT_EQ(s.FromPlanes(t555.screen, red, green, blue, alphaIn, 3, 1), 1);
  EXPECT_EQ(s.pixels[0], 0x7FFF);
  EXPECT_EQ(s.FromPlanes(t565.screen, red, green, blue, nullptr, 3, 1), 0);
}

TEST(SurfaceFill, FillsWithOrWithoutAlphaAndDefaultsToTheScreenSize) {
  TestScreen t(6, 4);
  Surface s;
  ASSERT_EQ(s.Fill(t.screen, 0, 0, 0x1234, true, 9), 1);
  EXPECT_EQ(s.width, 6);
  EXPECT_EQ(s.height, 4);
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(s.pixels[i] == 0x1234 && s.alpha[i] == 9);
  // A zero side is replaced on its own: the width stays 3 and the height becomes the screen's 4.
  // The alpha of the previous fill must not remain.
  ASSERT_EQ(s.Fill(t.screen, 3, 0, 0x4321, false, 9), 1);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 4);
  EXPECT_FALSE(s.HasAlpha());
}

TEST(SurfaceFill, SizesThatDoNotFitFailAndLeaveAnEmptyPicture) {
  TestScreen t(6, 4);
  Surface s;
  MakePicture(s, 2, 2, 1);
  // 65536 x 65536 x 2 bytes wraps to 0 in 32 bits.
  EXPECT_EQ(s.Fill(t.screen, 65536, 65536, 0, false, 0), 0);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_EQ(s.Fill(t.screen, -1, 5, 0, false, 0), 0);
  EXPECT_EQ(s.Fill(t.screen, 2, 2, 7, false, 0), 1);
}

TEST(CopyToBackBuffer, CopiesAtALevelAndClearsForAnEmptyPicture) {
  TestScreen t(4, 2);
  Surface s;
  ASSERT_EQ(s.Fill(t.screen, 0, 0, 0xFFFF, false, 0), 1);
  ASSERT_EQ(s.CopyToBackBuffer(t.screen, 32), 1);
  for (DWORD i = 0; i < 8; ++i) ASSERT_EQ(t.screen.backBuffer[i], 0xFFFF);
  ASSERT_EQ(s.CopyToBackBuffer(t.screen, 16), 1);
  // Level 16 of 32 halves each channel of white, rounding down: 31, 63 and 31 become 15, 31 and
  // 15, which pack to 0x7BEF.
  for (DWORD i = 0; i < 8; ++i) ASSERT_EQ(t.screen.backBuffer[i], 0x7BEF);
  Surface empty;
  // The call reports failure but still blackens the buffer, so the grey of the previous copy must
  // not stay on the screen.
  EXPECT_EQ(empty.CopyToBackBuffer(t.screen, 32), 0);
  for (DWORD i = 0; i < 8; ++i) ASSERT_EQ(t.screen.backBuffer[i], 0);
  EXPECT_TRUE(t.GuardsIntact());
}

TEST(CopyToBackBuffer, ASmallerPictureCopiesOnlyWhatItHas) {
  TestScreen t(4, 4);
  t.screen.Clear(0x0101);
  Surface s;
  MakePicture(s, 2, 3, 0x500);
  ASSERT_EQ(s.CopyToBackBuffer(t.screen, 32), 1);
  // The copy is linear and does not follow rows: the six pixels of the 2 x 3 picture fill the
  // first row of four and then two pixels of the second.
  for (DWORD i = 0; i < 16; ++i) ASSERT_EQ(t.screen.backBuffer[i], i < 6 ? 0x500 + i : 0x0101);
  ASSERT_EQ(s.CopyToBackBuffer(t.screen, 8), 1);
  EXPECT_EQ(t.screen.backBuffer[6], 0x0101);
  EXPECT_TRUE(t.GuardsIntact());
}

// The delay property as the imaging service hands it: one block, the value array after the item.
PropertyItem* MakeDelays(std::initializer_list<DWORD> delays) {
  size_t bytes = delays.size() * sizeof(DWORD);
  auto* item = static_cast<PropertyItem*>(malloc(sizeof(PropertyItem) + bytes));
  item->id = PropertyTagFrameDelay;
  item->length = ULONG(bytes);
  item->type = PropertyTagTypeLong;
  // The values lie directly behind the item in the same block, so freeing the item frees them as
  // well.
  item->value = item + 1;
  memcpy(item->value, std::data(delays), bytes);
  return item;
}

TEST(FrameDelay, LooksUpFramesFromOneAndRefusesOthers) {
  Surface s;
  EXPECT_EQ(s.FrameDelay(1), 0u);
  s.frameDelays = MakeDelays({10, 20, 5});
  EXPECT_EQ(s.FrameDelay(1), 10u);
  EXPECT_EQ(s.FrameDelay(3), 5u);
  EXPECT_EQ(s.FrameDelay(0), 0u);
  EXPECT_EQ(s.FrameDelay(4), 0u);
  EXPECT_EQ(s.FrameDelay(-1), 0u);
  // Even the release that keeps the pixel buffers drops the delays, as they belong to the picture
  // that is going away.
  s.Release(false);
  EXPECT_EQ(s.frameDelays, nullptr);
  s.frameDelays = MakeDelays({1});  // freed by the destructor
}

}  // namespace
