/*
 * Checks how Surface turns picture files and streams into 16-bit pixels: the size each fit mode
 * gives, the alpha plane, the frames of an animation and the state left by a failure. Pictures
 * with known colours are built in memory, written to the device folder and loaded against a
 * TestScreen, so sizes and pixels can be compared exactly. The suite shares one 200 x 100 red
 * picture, while each test gets its own screen.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/decode.h"
#include "graphics/surface.h"
#include "platform/base/utf.h"
#include "platform/imaging/imaging.h"
#include "platform/outlook/contacts.h"
#include "tests/graphics/common_fixture.h"
#include "tests/graphics/picture_files.h"

using namespace common_test;

namespace {

// Full red in 565 is five set bits at the top: 0x1F << 11.
constexpr WORD kRed565 = 0xF800;

const std::u16string kWide = u"\\pictures\\wide.png";  // 200 x 100, opaque red

class DecodeTest : public ::testing::Test {
 protected:
  // Written once for the whole suite, so the tests may read kWide but must not overwrite or remove
  // it.
  static void SetUpTestSuite() {
    WriteDeviceFile(kWide, MakePng(200, 100, false, [](int, int) { return 0xFFFF0000u; }));
  }
  // The orientation is a global that outlives each test; without this reset, the turned frame
  // buffer test would leave 90 degrees to those after it.
  void SetUp() override { g_displayOrientation = 0; }
  TestScreen display{480, 800};
};

TEST_F(DecodeTest, EveryFitModeGivesItsSizeThroughEachPath) {
  struct Case {
    int fitMode, boxWidth, boxHeight, width, height;
  };
  // The source is 200 x 100. Mode 1 with box 50 x 80 sets the height to 80, so the width is 200 *
  // 80 / 100 = 160, wider than the box. Mode 2 exchanges the sides: the wide box 80 x 50 sets the
  // height to 80, the high one sets the width. Mode 3 first fits to 50 x 25, then enlarges to
  // height 80, again 160 wide. With no box, mode 4 fits to the 480 wide screen, giving 240 rows.
  const Case cases[] = {
      {0, 50, 80, 200, 100},    // own size, DIB path
      {1, 80, 50, 80, 40},      // wide box: width to its larger side
      {1, 50, 80, 160, 80},     // high box: height to its larger side
      {1, 300, 300, 200, 100},  // the box is not smaller: own size
      {7, 80, 50, 80, 40},      // above 4 counts as 1
      {1, 80, 41, 80, 41},      // 40 is one off the box's smaller side: snapped
      {2, 80, 50, 160, 80},     // thumbnail, wide box
      {2, 50, 80, 80, 40},      // thumbnail, high box
      {3, 50, 80, 160, 80},     // fit, then filled to the box's height
      {4, 50, 80, 50, 25},      // fit
      {4, 0, 0, 480, 240},      // no box: the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "fit " << c.fitMode << " box " << c.boxWidth << "x" << c.boxHeight);
    Surface s;
    ASSERT_TRUE(s.Load(display.screen, kWide.c_str(), c.fitMode, c.boxWidth, c.boxHeight, false));
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.pixels[0], kRed565);
    // First and last pixel together show that the decode reached the end of the buffer at the
    // computed size.
    EXPECT_EQ(s.pixels[s.PixelCount() - 1], kRed565);
  }
}

TEST_F(DecodeTest, TheScreenBoxFollowsATurnedRawFrameBuffer) {
  // With the sides exchanged the box is 800 x 480, so 200 x 100 grows by 4 to 800 x 400; unturned
  // it would be 480 x 240.
  g_displayOrientation = ROTATION_90;  // the panel is 480 x 800, the user sees 800 x 480
  Surface s;
  ASSERT_TRUE(s.Load(display.screen, kWide.c_str(), 4, 0, 0, false));
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 400);

  TestScreen gdi(800, 480, SCREEN_FORMAT_RGB565, DISPLAY_GDI);  // GDI sizes already follow it
  ASSERT_TRUE(s.Load(gdi.screen, kWide.c_str(), 4, 0, 0, false));
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 400);
}

TEST_F(DecodeTest, OnlyPngNamesWithAlphaGetAnAlphaPlane) {
  const BYTE alphas[] = {0, 7, 128, 255};
  auto picture =
      MakePng(4, 1, true, [&](int x, int) { return uint32_t(alphas[x]) << 24 | 0xFFFFFF; });
  // Both files hold the same bytes, so any difference in the result comes from the name alone, and
  // the upper-case ending must still count as PNG.
  WriteDeviceFile(u"\\pictures\\picture.PNG", picture);
  WriteDeviceFile(u"\\pictures\\picture.dat", picture);

  Surface s;
  ASSERT_TRUE(s.Load(display.screen, u"\\pictures\\picture.PNG", 0, 0, 0, false));
  ASSERT_TRUE(s.HasAlpha());
  // The plane runs from 0 to 32, not 255. A plain shift by 3 would give 0, 0, 16, 31, so 7 and 255
  // are the values that tell the two apart.
  EXPECT_EQ(std::vector<BYTE>(s.alpha, s.alpha + 4), (std::vector<BYTE>{0, 1, 16, 32}));
  EXPECT_EQ(s.pixels[3], 0xFFFF);

  ASSERT_TRUE(s.Load(display.screen, u"\\pictures\\picture.dat", 0, 0, 0, false));
  EXPECT_FALSE(s.HasAlpha());
  EXPECT_EQ(s.pixels[3], 0xFFFF);
  EXPECT_EQ(s.pixels[0], 0x0000);  // fully see-through: the DIB's black shows
}

TEST_F(DecodeTest, Rgb555ScreensGetRgb555Pixels) {
  TestScreen screen555(480, 800, SCREEN_FORMAT_RGB555);
  for (int fitMode : {0, 4}) {
    Surface s;
    ASSERT_TRUE(s.Load(screen555.screen, kWide.c_str(), fitMode, 50, 80, false));
    // Red in 555 is 0x1F << 10, one bit lower than in 565.
    EXPECT_EQ(s.pixels[0], 0x7C00);
  }
}

TEST_F(DecodeTest, DamagedMissingAndForeignFilesFailCleanly) {
  auto png = MakePng(200, 100, false, [](int x, int y) { return uint32_t(x * y); });
  // 60 bytes keep the PNG signature and the size header (33 bytes) but not the whole pixel data,
  // so the failure comes after the size could be read.
  WriteDeviceFile(u"\\pictures\\cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 60));
  WriteDeviceFile(u"\\pictures\\1.bmp", std::vector<uint8_t>(20 + 8, 3));  // a cache file
  Surface s;
  // A good picture is loaded first, so the zero size after the first failure shows that a failed
  // load also drops what the surface held.
  ASSERT_TRUE(s.Load(display.screen, kWide.c_str(), 0, 0, 0, false));
  for (const char16_t* path : {u"\\pictures\\cut.png", u"\\pictures\\1.bmp", u"\\nothing.png"}) {
    SCOPED_TRACE(utf::ToUtf8(path));
    for (int fitMode = 0; fitMode <= 4; ++fitMode) {
      EXPECT_FALSE(s.Load(display.screen, path, fitMode, 50, 80, false));
      EXPECT_EQ(s.width, 0);
      EXPECT_EQ(s.height, 0);
    }
    int frames = -1;
    EXPECT_FALSE(s.LoadAnimated(display.screen, path, 0, &frames));
    EXPECT_EQ(s.width, 0);
  }
}

TEST_F(DecodeTest, KeptDecoderDecodesAgainAtAnotherSize) {
  Surface s;
  ASSERT_TRUE(s.Load(display.screen, kWide.c_str(), 3, 100, 100, true));
  ASSERT_NE(s.decoder, nullptr);
  EXPECT_EQ(s.width, 100);  // fit only, no second fit to the box's height
  EXPECT_EQ(s.height, 50);
  // A null path means the decoder kept by the earlier load. Release(false) drops that decoder,
  // after which the same call has no source and must fail.
  ASSERT_TRUE(s.LoadFileKeep(display.screen, nullptr, 4, 40, 40));
  EXPECT_EQ(s.width, 40);
  EXPECT_EQ(s.height, 20);
  s.Release(false);
  EXPECT_EQ(s.decoder, nullptr);
  EXPECT_FALSE(s.LoadFileKeep(display.screen, nullptr, 4, 40, 40));
}

TEST_F(DecodeTest, AnimatedGifFramesLieSideBySide) {
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
  WriteDeviceFile(u"\\pictures\\anim.gif", MakeGif(6, 4, colours, {10, 20, 30, 40, 50}));
  const WORD native[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000};

  Surface s;
  int frames = 0;
  ASSERT_TRUE(s.LoadAnimated(display.screen, u"\\pictures\\anim.gif", 0, &frames));
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(s.width, 30);
  EXPECT_EQ(s.height, 4);
  for (int f = 0; f < 5; ++f) {
    // Frame f fills columns f * 6 to f * 6 + 5 of a sheet 30 wide. This reads its first column in
    // the last row, index 102 for frame 2; the next check reads its last column in the top row.
    EXPECT_EQ(s.pixels[3 * 30 + f * 6], native[f]) << "frame " << f;
    EXPECT_EQ(s.pixels[f * 6 + 5], native[f]) << "frame " << f;
    // Delays are numbered from 1: frame 2 has 20. Numbers 0 and 6 lie outside the five frames and
    // give 0.
    EXPECT_EQ(s.FrameDelay(f + 1), DWORD(10 * (f + 1)));
  }
  EXPECT_EQ(s.FrameDelay(0), 0u);
  EXPECT_EQ(s.FrameDelay(6), 0u);

  // A frame number other than 0 loads that frame alone, counted from 1, so 3 is the blue one at
  // native[2].
  ASSERT_TRUE(s.LoadAnimated(display.screen, u"\\pictures\\anim.gif", 3, &frames));
  EXPECT_EQ(s.width, 6);
  EXPECT_EQ(s.pixels[0], native[2]);
  ASSERT_TRUE(s.LoadAnimated(display.screen, u"\\pictures\\anim.gif", 12, &frames));
  EXPECT_EQ(s.width, 6);
  EXPECT_EQ(s.pixels[0], native[0]);  // beyond the last frame: the first
}

TEST_F(DecodeTest, AnimatedLoadOfAStillPictureIsOneFrame) {
  Surface s;
  int frames = 0;
  ASSERT_TRUE(s.LoadAnimated(display.screen, kWide.c_str(), 0, &frames));
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(s.width, 200);
  // A still picture gets no delay table, so FrameDelay must cope with a null one.
  EXPECT_EQ(s.frameDelays, nullptr);
  EXPECT_EQ(s.FrameDelay(1), 0u);
  EXPECT_FALSE(s.LoadAnimated(display.screen, nullptr, 0, &frames));
}

TEST_F(DecodeTest, StreamsDecodeAndReportTheirFailures) {
  IStream* stream = nullptr;
  ASSERT_EQ(LoadFileToStream(kWide.c_str(), &stream), S_OK);
  DWORD size = 0;
  ASSERT_EQ(GetStreamSize(stream, &size), S_OK);
  EXPECT_EQ(size, ReadDeviceFile(kWide).size());
  Surface s;
  EXPECT_EQ(s.LoadStream(display.screen, stream, 100, 100, 1), S_OK);  // ScaleToBox
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 50);
  // The stream is decoded a second time without a rewind here, so a load must not depend on where
  // the last one left it. In a square box both sizing rules give 100 x 50.
  EXPECT_EQ(s.LoadStream(display.screen, stream, 100, 100, 0), S_OK);  // FitSize
  EXPECT_EQ(s.height, 50);
  ReleaseFileStream(stream);

  WriteDeviceFile(u"\\pictures\\noise.jpg", std::vector<uint8_t>(300, 0x5A));
  // Opening succeeds because the bytes are not looked at yet; the noise is found only when
  // LoadStream decodes it.
  ASSERT_EQ(LoadFileToStream(u"\\pictures\\noise.jpg", &stream), S_OK);
  EXPECT_TRUE(FAILED(s.LoadStream(display.screen, stream, 100, 100, 1)));
  EXPECT_EQ(s.width, 0);
  ReleaseFileStream(stream);

  EXPECT_EQ(LoadFileToStream(u"\\nothing.jpg", &stream), HRESULT(0x80000002u));
  EXPECT_EQ(stream, nullptr);
}

TEST_F(DecodeTest, ContactPicturesFailWithoutADevice) {
  Surface s;
  WCHAR name[260] = u"kept";
  EXPECT_FALSE(s.LoadContactPicture(display.screen, 2, u"555", 100, name, 0));
  EXPECT_FALSE(s.LoadContactPictureByNumber(display.screen, u"555", 100, FMCF_FINDPHONE, name));
  EXPECT_EQ(s.width, 0);
}

TEST(DecodeSizes, ScaleToBoxAndPngNames) {
  struct Case {
    int boxWidth, boxHeight, w, h, width, height;
  };
  // The box's shape picks the side that is matched, and the other may overflow: 1000 x 500 in the
  // high box 480 x 800 takes height 800 and becomes 1600 wide.
  const Case cases[] = {
      {800, 480, 1000, 500, 800, 400},
      {480, 800, 1000, 500, 1600, 800},
      {100, 100, 1000, 500, 100, 50},  // square box: the larger side to the box
      {100, 100, 500, 1000, 50, 100},
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    ScaleToBox(c.boxWidth, c.boxHeight, w, h);
    EXPECT_EQ(w, c.width) << c.boxWidth << "x" << c.boxHeight;
    EXPECT_EQ(h, c.height) << c.boxWidth << "x" << c.boxHeight;
  }
  EXPECT_TRUE(IsPngName(u"a.PnG"));
  EXPECT_TRUE(IsPngName(u".png"));
  // The dot is part of the match, and only the end of the name counts.
  EXPECT_FALSE(IsPngName(u"png"));
  EXPECT_FALSE(IsPngName(u"a.png.jpg"));
  EXPECT_FALSE(IsPngName(nullptr));
}

TEST(DecodeFactory, IsCreatedOnceAndKept) {
  IImagingFactory* factory = GetImagingFactory();
  ASSERT_NE(factory, nullptr);
  // The same pointer twice means that callers share one factory.
  EXPECT_EQ(GetImagingFactory(), factory);
}

}  // namespace
