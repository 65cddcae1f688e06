// The browser's picture operations that reach files and decoders: the wallpaper BMP and the
// re-decoded windows of a kept picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "graphics/surface.h"
#include "platform/imaging/imaging.h"
#include "platform/kernel/files.h"
#include "tests/graphics/common_fixture.h"
#include "tests/graphics/picture_files.h"

using namespace common_test;

namespace {

const std::u16string kPhoto = u"\\pictures\\photo.png";  // 80 x 60, every pixel its own colour

uint32_t PhotoColour(int x, int y) {
  // The largest values are 79 * 3 = 237 and 59 * 4 = 236, so neither channel spills into the one
  // above it.
  return 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 4) << 8 | 0x40;
}

// The photo is written once for the whole suite, and the tests only read it. The display
// orientation is a global, so it is set back to 0 before each test.
class PictureOps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WriteDeviceFile(kPhoto, MakePng(80, 60, false, PhotoColour)); }
  void SetUp() override { g_displayOrientation = 0; }
  TestScreen display{480, 800};
};

// Three pixels of three bytes make 9 bytes a row, padded to 12 because BMP rows end on a multiple
// of four. Two rows after the 54 bytes of headers give 78.
TEST_F(PictureOps, SaveBmpWritesTheBottomRowFirstWithPaddedRows) {
  Surface s;
  ASSERT_EQ(s.Fill(display.screen, 3, 2, 0xFFFF, false, 0), 1);
  ASSERT_EQ(s.SaveBmp(u"\\out\\white.bmp"), 0);  // no such folder
  ASSERT_EQ(s.SaveBmp(u"\\white.bmp"), 1);
  const std::vector<uint8_t> file = ReadDeviceFile(u"\\white.bmp");
  ASSERT_EQ(file.size(), 78u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // The header's file size field is left at zero.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 2, file.begin() + 6), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(file[10], 54);
  EXPECT_EQ(file[14], 40);
  EXPECT_EQ(file[18], 3);
  // The height is stored as a positive number, which in a BMP means the bottom row comes first.
  // Both rows are alike here; it is the round trip in the next test that depends on their order.
  EXPECT_EQ(file[22], 2);
  EXPECT_EQ(file[28], 24);
  // White in RGB565 is 31, 63, 31. Shifted up to eight bits without filling the low ones, that
  // gives 0xF8, 0xFC, 0xF8, and the last three zeros are the padding.
  const std::vector<uint8_t> row = {0xF8, 0xFC, 0xF8, 0xF8, 0xFC, 0xF8, 0xF8, 0xFC, 0xF8, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 66), row);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 66, file.end()), row);
  // A surface without a picture has nothing to save.
  Surface none;
  EXPECT_EQ(none.SaveBmp(u"\\none.bmp"), 0);
}

TEST_F(PictureOps, SavedBmpDecodesToTheSamePicture) {
  Surface photo, back;
  ASSERT_EQ(photo.Load(display.screen, kPhoto.c_str(), 0, 0, 0, false), 1);
  ASSERT_EQ(photo.SaveBmp(u"\\photo.bmp"), 1);
  ASSERT_EQ(back.Load(display.screen, u"\\photo.bmp", 1, 480, 800, false), 1);
  ASSERT_EQ(back.width, 80);
  ASSERT_EQ(back.height, 60);
  // The comparison can be exact because the saved bytes keep every bit of the 16-bit pixels; a red
  // of 31 is saved as 0xF8 and its top five bits are 31 again.
  EXPECT_EQ(memcmp(back.pixels, photo.pixels, 80 * 60 * 2), 0);
}

TEST_F(PictureOps, SaveBmpOnAFullStoreFailsAndStopsWriting) {
  Surface s;
  // As a BMP this takes 480 * 800 * 3 + 54 = 1,152,054 bytes, far beyond the limit of 100,000 set
  // below.
  ASSERT_EQ(s.Fill(display.screen, 480, 800, 0x1234, false, 0), 1);
  // The host's file-size limit stands for a full store: writes past it fail.
  struct sigaction ignore = {}, previous = {};
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that SaveBmp can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old = {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered; with the hard limit kept, the old value can be restored
  // afterwards.
  rlimit small = {100000, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  const BOOL saved = s.SaveBmp(u"\\full.bmp");
  // Read at once, before the calls that restore the limit, as later calls may change the last
  // error. The checks wait until the limit is back, so a failure message is not cut short by it.
  const DWORD error = GetLastError();
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(error, DWORD(ERROR_DISK_FULL));
  EXPECT_LE(ReadDeviceFile(u"\\full.bmp").size(), 100000u);
}

TEST_F(PictureOps, BitmapFromTheKeptDecoderAtANewSize) {
  Surface photo, zoomed;
  // The last argument asks Load to keep the decoder, which CreateBitmapFrom needs to decode the
  // picture again at another size.
  ASSERT_EQ(photo.Load(display.screen, kPhoto.c_str(), 3, 480, 800, true), 1);
  ASSERT_NE(photo.decoder, nullptr);
  ASSERT_EQ(zoomed.CreateBitmapFrom(display.screen, photo, 160, 120), 1);
  ASSERT_EQ(zoomed.CopyFromBitmap(RECT{10, 20, 110, 70}), 1);
  // The rectangle excludes its right and bottom edges: 110 - 10 = 100 columns and 70 - 20 = 50
  // rows.
  EXPECT_EQ(zoomed.width, 100);
  EXPECT_EQ(zoomed.height, 50);
  EXPECT_FALSE(zoomed.HasAlpha());
  Surface whole;
  ASSERT_EQ(whole.CreateBitmapFrom(display.screen, photo, 80, 60), 1);
  ASSERT_EQ(whole.CopyFromBitmap(RECT{0, 0, 80, 60}), 1);
  // At the picture's own size the second decode must give the very pixels of the first.
  EXPECT_EQ(memcmp(whole.pixels, photo.pixels, 80 * 60 * 2), 0);
  EXPECT_EQ(whole.CopyFromBitmap(RECT{0, 0, 81, 60}), 0);  // outside the bitmap
  Surface noDecoder;
  EXPECT_EQ(zoomed.CreateBitmapFrom(display.screen, noDecoder, 10, 10), 0);
}

// What a window of winW x winH shows of the photo shown at its own size, turned by `rotation`,
// with its top-left at (offX, offY): cut from a full decode.
void Expected(Surface& window, const Surface& photo, int offX, int offY, int winW, int winH,
              BYTE rotation) {
  Surface turned;
  Surface::Rotate(turned, photo, rotation);
  // The offsets change sign: a picture shown at -10 has its column 10 at the window's left edge.
  Surface::Crop(window, turned, winW, winH, -offX, -offY, 0);
}

// Compares two ways to the same window: CutWindow followed by a turn of the small piece, and a
// turn of the whole picture followed by a crop.
TEST_F(PictureOps, CutWindowTakesWhatTheScreenShowsForEveryTurn) {
  struct Case {
    BYTE rotation;
    int offX, offY, winW, winH;
  };
  const Case cases[] = {
      {0, -10, -5, 40, 30}, {1, -7, -11, 40, 30},  {2, -10, -5, 40, 30},
      {4, -3, -9, 40, 30},  {0, -50, -40, 40, 30},  // the picture ends inside the window
  };
  Surface photo;
  ASSERT_EQ(photo.Load(display.screen, kPhoto.c_str(), 3, 480, 800, true), 1);
  for (const Case& c : cases) {
    // Codes 1 and 4 are the quarter turns, for which the 80 x 60 photo is shown as 60 x 80.
    const bool sideways = c.rotation == 1 || c.rotation == 4;
    const int shownW = sideways ? 60 : 80, shownH = sideways ? 80 : 60;
    Surface cut;
    ASSERT_EQ(cut.CutWindow(display.screen, photo, shownW, shownH, c.offX, c.offY, c.winW, c.winH,
                            c.rotation),
              1);
    // CutWindow returns the piece as it lies in the file, so it still has to be turned before it
    // can be compared.
    ASSERT_EQ(cut.RotateInPlace(c.rotation), 1);
    Surface expected;
    Expected(expected, photo, c.offX, c.offY, c.winW, c.winH, c.rotation);
    // The piece ends where the picture does. In the last case 80 - 50 leaves 30 of the 40 columns
    // and 60 - 40 leaves 20 of the 30 rows.
    const int w = std::min(c.winW, shownW + c.offX), h = std::min(c.winH, shownH + c.offY);
    ASSERT_EQ(cut.width, w) << int(c.rotation);
    ASSERT_EQ(cut.height, h) << int(c.rotation);
    // The expected window can be wider than the piece, so each is indexed by its own width and
    // only the shared part is compared.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(cut.pixels[y * w + x], expected.pixels[y * expected.width + x])
            << "rotation " << int(c.rotation) << " at " << x << "," << y;
  }
}

TEST_F(PictureOps, CutWindowOfAShiftedPictureStartsWhereTheWindowDoes) {
  // 800 x 600 shown at (-100, -50) in a 480 x 640 window: the window from (100, 50), 480 x 550.
  WriteDeviceFile(u"\\pictures\\big.png", MakePng(800, 600, false, [](int x, int y) {
                    return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF);
                  }));
  Surface big, cut;
  ASSERT_EQ(big.Load(display.screen, u"\\pictures\\big.png", 0, 0, 0, true), 1);
  ASSERT_EQ(cut.CutWindow(display.screen, big, 800, 600, -100, -50, 480, 640, 0), 1);
  EXPECT_EQ(cut.width, 480);
  EXPECT_EQ(cut.height, 550);
  // The piece's first pixel is column 100 of row 50 in the full decode.
  EXPECT_EQ(cut.pixels[0], big.pixels[50 * 800 + 100]);
  Surface undecoded;
  EXPECT_EQ(cut.CutWindow(display.screen, undecoded, 800, 600, 0, 0, 480, 640, 0), 0);
  // The failed call must also clear the picture that the call before it left in the surface.
  EXPECT_EQ(cut.width, 0);
}

}  // namespace
