/*
 * Checks that a picture's 16-bit pixels survive being saved to a cache file and read back, and
 * that unusable files are refused. Pictures get a known pixel pattern, and the file is either
 * saved from one or replaced by handmade bytes. Loads that use the shared kFrame path write the
 * file first, and go into surfaces that already hold another picture, so that leftovers would
 * show.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/surface.h"
#include "graphics/surface_cache.h"
#include "platform/kernel/time.h"
#include "tests/graphics/common_fixture.h"

using namespace common_test;

namespace {

const std::u16string kFrame = u"\\Program Files\\Varnel\\gfx\\gif\\1.bmp";

void Picture(Surface& s, LONG w, LONG h) {
  ASSERT_TRUE(s.GrowPixels(int64_t(w) * h));
  s.width = w;
  s.height = h;
  for (int64_t i = 0; i < s.PixelCount(); ++i) s.pixels[i] = WORD(i * 7);
}

uint64_t Ticks(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// Local time, not UTC, because the time that LoadCache returns is compared with it directly.
uint64_t LocalNow() {
  SYSTEMTIME now;
  FILETIME stamp;
  GetLocalTime(&now);
  SystemTimeToFileTime(&now, &stamp);
  return Ticks(stamp);
}

std::vector<uint8_t> Header(int32_t w, int32_t h, uint32_t byteCount) {
  SurfaceCacheHeader header = {w, h, byteCount, 1, 2};
  std::vector<uint8_t> bytes(sizeof(header));
  memcpy(bytes.data(), &header, sizeof(header));
  return bytes;
}

TEST(SurfaceCache, AFrameRoundTripsWithItsTimeAndWithoutAlpha) {
  Surface frame;
  Picture(frame, 480, 800);
  ASSERT_TRUE(frame.GrowAlpha(frame.PixelCount()));
  const uint64_t before = LocalNow();
  WriteDeviceFile(kFrame, {});  // the folder
  ASSERT_TRUE(frame.SaveCache(kFrame.c_str()));
  const uint64_t after = LocalNow();

  const std::vector<uint8_t> file = ReadDeviceFile(kFrame);
  ASSERT_EQ(file.size(), 20u + 768000u);
  uint32_t byteCount;
  memcpy(&byteCount, file.data() + 8, 4);
  EXPECT_EQ(byteCount, 768000u);

  Surface loaded;
  // 500 x 900 is 450000 pixels, more than the 384000 to be loaded, so the buffer's address must
  // not change.
  Picture(loaded, 500, 900);  // a larger buffer is kept
  WORD* buffer = loaded.pixels;
  ASSERT_TRUE(loaded.GrowAlpha(10));
  FILETIME written = {};
  ASSERT_TRUE(loaded.LoadCache(kFrame.c_str(), &written));
  EXPECT_EQ(loaded.pixels, buffer);
  EXPECT_EQ(loaded.pixelBytes, 768000u);
  EXPECT_EQ(loaded.width, 480);
  EXPECT_EQ(loaded.height, 800);
  EXPECT_FALSE(loaded.HasAlpha());
  EXPECT_EQ(memcmp(loaded.pixels, frame.pixels, 768000), 0);
  // Rounded down to a whole second (10000000 units of 100 ns), because the returned time may lack
  // the fraction that `before` has.
  EXPECT_GE(Ticks(written), before / 10000000 * 10000000);
  EXPECT_LE(Ticks(written), after);
}

TEST(SurfaceCache, DamagedOrHostileFilesLoadAsNothing) {
  Surface good;
  Picture(good, 10, 10);
  std::vector<uint8_t> cut = Header(10, 10, 200);
  cut.resize(20 + 100);                                   // cut after 100 pixel bytes
  // 0x40000000 x 2 x 2 bytes is 2^32, which matches the header's count of 0 unless the product is
  // formed in 64 bits.
  std::vector<uint8_t> wraps = Header(0x40000000, 2, 0);  // 32-bit product wraps to 0
  std::vector<uint8_t> huge = Header(8192, 8192, 8192u * 8192u * 2u);
  huge.resize(100);  // claims 128 MB, holds almost nothing
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(10, 1)},
      {"cut pixels", cut},
      {"count not w x h x 2", Header(10, 10, 199)},
      {"wrapping size", wraps},
      {"negative size", Header(-10, -10, 200)},
      {"zero size", Header(0, 0, 0)},
      {"too wide", Header(100000, 1, 200000)},
      {"huge claim", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDeviceFile(kFrame, c.bytes);
    Surface s;
    Picture(s, 4, 4);
    // The sevens are a marker: a failed load must leave the caller's time as it was.
    FILETIME time = {7, 7};
    EXPECT_FALSE(s.LoadCache(kFrame.c_str(), &time));
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(time.dwLowDateTime, 7u);
  }
  Surface s;
  EXPECT_FALSE(s.LoadCache(u"\\Program Files\\Varnel\\gfx\\gif\\missing.bmp", nullptr));
}

TEST(SurfaceCache, NothingToSaveOrNowhereToSaveFails) {
  Surface empty;
  EXPECT_FALSE(empty.SaveCache(kFrame.c_str()));
  Surface released;
  Picture(released, 4, 4);
  // Release(false) keeps the pixel buffer and zeroes the size, so a non-null pointer alone must
  // not count as a picture.
  released.Release(false);
  EXPECT_FALSE(released.SaveCache(kFrame.c_str()));
  Surface frame;
  Picture(frame, 4, 4);
  EXPECT_FALSE(frame.SaveCache(u"\\no such folder\\1.bmp"));
}

}  // namespace
