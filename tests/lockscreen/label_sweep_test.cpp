// The slider label's sweep pictures, and the time conversions.
#include "lockscreen/drawing/label_sweep.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/blit.h"
#include "lockscreen/drawing/time_convert.h"
#include "tests/lockscreen/drawing_fakes.h"
#include "lockscreen/drawing/frame.h"

namespace {

// Renders labels at several widths and reads the resulting pictures back, either through their
// alpha bytes or by counting pixels after a draw into the back buffer. Each fixture test starts
// from a freshly reset 240 x 320 display, and the label is bound to it before any Render. Render
// must come first in a test, since the base and sweep pictures are its results. The plain tests at
// the end need no label: they check duration text, a date round trip and two small helpers.
class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing_test::ResetProgram(240, 320, 0);
    label.Init(Display, 48);
  }
  TextReveal label;
};

// Scans only the top row of the alpha bytes, so it finds the band's left edge only while the band
// covers that row. A picture without alpha, or with nothing lit there, gives -1.
int FirstLitColumn(const Surface& s) {
  if (!s.alpha) return -1;
  for (int x = 0; x < s.width; ++x) {
    if (s.alpha[x] != 0) return x;
  }
  return -1;
}

TEST_F(Sweep, BandMovesRightwardAcrossTheText) {
  label.Render(u"slide to unlock", 19, 500, 0x969696, 0xFFFFFF, true, false);
  ASSERT_FALSE(label.IsEmpty());
  const int w = label.BasePicture().width;
  // Above 96 the band keeps its full half-width of 48, which the formula below relies on; narrower
  // labels get a smaller band.
  ASSERT_GT(w, 96);
  EXPECT_EQ(label.SweepPicture(0).width, w);
  EXPECT_TRUE(label.SweepPicture(0).HasAlpha());  // the whole text lit
  // Picture c + 1 shows the band from c x W / 15 - 48.
  for (int c = 2; c < 14; ++c) {
    // With w = 150, c = 2 gives 20 - 48, clamped to column 0, and c = 13 gives 130 - 48 = 82.
    EXPECT_EQ(FirstLitColumn(label.SweepPicture(c + 1)), std::max(c * w / 15 - 48, 0)) << c;
  }
  // Past the text's end the pictures are empty, so the light leaves before the sweep restarts.
  EXPECT_EQ(label.SweepPicture(29).width, 0);
}

TEST_F(Sweep, NarrowLabelGetsABandOfHalfItsWidth) {
  label.Render(u"end", 19, 500, 0x969696, 0xFFFFFF, false, false);
  const Surface& base = label.BasePicture();
  ASSERT_LT(base.width, 96);
  const Surface& first = label.SweepPicture(1);  // leftward: the band starts at W
  const Surface& second = label.SweepPicture(2);
  EXPECT_EQ(first.width, 0);
  ASSERT_GT(second.width, 0);
  int lit = 0;
  // Counts lit columns in the top row only, so the total is the visible width of the band, not an
  // area.
  for (int x = 0; x < second.width; ++x) lit += second.alpha[x] != 0;
  EXPECT_LE(lit, base.width / 2);
  EXPECT_GT(lit, 0);
}

TEST_F(Sweep, TinyLabelHasNoBandAndDrawsSafely) {
  label.Render(u".", 8, 500, 0x969696, 0xFFFFFF, true, false);
  ASSERT_FALSE(label.IsEmpty());
  for (int i = 1; i < kSweepPictures; ++i) EXPECT_EQ(label.SweepPicture(i).width, 0) << i;
  label.SetCentre(100, 100);
  label.Draw(0, 0, 3360 / kSweepStep, false, 32);  // past the series: no light, no fault
}

TEST_F(Sweep, HeldLabelDrawsOnlyTheGreyText) {
  label.Render(u"unlock", 19, 500, 0x969696, 0xFFFFFF, true, false);
  label.SetCentre(120, 100);
  // On a zeroed buffer, each nonzero pixel counted below must come from the label.
  Display.Clear(0);
  label.Draw(0, 0, 0, true, 32);
  const WORD white = Display.MakeColor(255, 255, 255);
  int whites = 0, others = 0;
  for (DWORD i = 0; i < Display.pixelCount; ++i) {
    whites += Display.backBuffer[i] == white;
    others += Display.backBuffer[i] != 0 && Display.backBuffer[i] != white;
  }
  EXPECT_EQ(whites, 0);
  EXPECT_GT(others, 0);
  label.Draw(0, 0, 0, false, 32);  // the lit picture over it
  // The buffer is not cleared in between, but the grey pass left no white, so white found now
  // comes from the second draw.
  whites = 0;
  for (DWORD i = 0; i < Display.pixelCount; ++i) whites += Display.backBuffer[i] == white;
  EXPECT_GT(whites, 0);
}

TEST_F(Sweep, EmptyTextReleasesThePictures) {
  label.Render(u"unlock", 19, 500, 0x969696, 0xFFFFFF, true, true);
  EXPECT_FALSE(label.IsEmpty());
  label.Render(u"", 19, 500, 0x969696, 0xFFFFFF, true, false);
  EXPECT_TRUE(label.IsEmpty());
  EXPECT_EQ(label.SweepPicture(0).width, 0);
}

TEST(FormatDuration, MinutesThenHours) {
  const struct {
    DWORD seconds;
    // 3725 is 1 x 3600 + 2 x 60 + 5. The hours appear from 3600 on and may grow to three digits,
    // which still fits the 16-character buffer.
    const char16_t* text;
  } cases[] = {{0, u"00:00"},       {59, u"00:59"},      {3599, u"59:59"},
               {3600, u"01:00:00"}, {3725, u"01:02:05"}, {360000, u"100:00:00"}};
  for (const auto& c : cases) {
    WCHAR text[16];
    FormatDuration(c.seconds, text, 16);
    EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.seconds;
  }
}

TEST(TimeConversions, VariantTimeRoundTripsThroughFileTime) {
  FILETIME file = {};
  // 2 January 1900, 12:00.
  ASSERT_TRUE(VariantTimeToFileTime(3.5, file));
  EXPECT_DOUBLE_EQ(FileTimeToVariantTime(file), 3.5);
  // Starts at zero so that the comparisons show both halves were really copied.
  FILETIME copy = {};
  CopyTime64(file, copy);
  EXPECT_EQ(copy.dwLowDateTime, file.dwLowDateTime);
  EXPECT_EQ(copy.dwHighDateTime, file.dwHighDateTime);
  int a = 1, b = 2;
  SwapInt(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

}  // namespace
