// The wallpaper on the 240 x 320 device: still pictures fitted to the screen, folders stepped
// through, the two orientations' choices, and animated GIFs played from the frame cache in
// gfx\gif, which is written once, reused, written again when the GIF or a frame file changes, and
// given up for the out-of-space text when the store is too full.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_store_values.h"
#include "graphics/screen.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

namespace fs = std::filesystem;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Every test starts from an empty picture folder and may change the global Settings, Wallpaper and
// Program freely, because TearDown puts them back. Settings that a test doesn't set itself keep
// the values the program loaded.
class WallpaperTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // A copy of the whole struct, so a test can change any field without having to undo it.
    saved_ = Settings;
    // Files left by an interrupted run would otherwise join the folder's turn and change the
    // expected order.
    fs::remove_all(Pictures());
    fs::create_directories(Pictures());
  }
  void TearDown() override {
    // The order matters: settings, orientation and files go back first, and only then is the
    // wallpaper loaded again, so no test picture stays in memory for the next test.
    Settings = saved_;
    Program.ScreenOrientation = ROTATION_0;
    Wallpaper.CacheOff = 0;
    // Lifts the store limit set by the out-of-space test.
    TheDevice().Phone({"storage", "host"});
    // The remembered name and the frame files go together. Two tests cache a three.gif at the same
    // device path, and neither may find the other's cache.
    DeleteSetting(u"LastCacheGIF");
    fs::remove_all(GfxFolder() / "gif");
    fs::remove_all(Pictures());
    UpdateWallpaper();
    LoadWallpaper();
  }
  static fs::path Pictures() { return HostPath("\\My Documents\\Test"); }
  // A device path under \My Documents\Test.
  static std::u16string Device(const std::string& name) {
    // Widens char by char, so names must be plain ASCII.
    std::string path = "\\My Documents\\Test\\" + name;
    return std::u16string(path.begin(), path.end());
  }
  // A changed setting goes through UpdateWallpaper and then LoadWallpaper. Tests that change only
  // the files or the orientation call LoadWallpaper alone.
  void Use(const std::u16string& portrait, const std::u16string& landscape = u"") {
    wcscpy_s(Settings.Wallpaper, MAX_PATH, portrait.c_str());
    wcscpy_s(Settings.WallpaperL, MAX_PATH, landscape.c_str());
    UpdateWallpaper();
    LoadWallpaper();
  }
  // Draws before it reads, so with a GIF each call can also move the animation on by a frame when
  // one is due.
  static WORD Centre() {
    DrawWallpaper(32);
    return Pixel(Layout.ScreenWidth / 2, Layout.ScreenHeight / 2);
  }
  // The colour as the display stores it, so that it compares exactly with the WORD read back by
  // Pixel.
  static WORD Native(COLORREF c) {
    return Display.MakeColor(GetRValue(c), GetGValue(c), GetBValue(c));
  }
  // Throws if the frame file doesn't exist, so check or create the cache first.
  static fs::file_time_type Written(int frame) {
    return fs::last_write_time(GfxFolder() / "gif" / (std::to_string(frame) + ".bmp"));
  }
  LockSettings saved_;
};

TEST_F(WallpaperTest, AStillPictureIsCentredOnBlackAtTheScreensSize) {
  WriteBmp(Pictures() / "red.bmp", 100, 80, kRed);
  Use(Device("red.bmp"));
  const Surface& picture = WallpaperImages.Picture;
  EXPECT_EQ(picture.width, Display.screenWidth);
  EXPECT_EQ(picture.height, Display.screenHeight);
  EXPECT_EQ(Centre(), Native(kRed));
  // Even enlarged to the full 240 width the picture would be only 192 high, with 64 black rows
  // above it, so this point lies outside it at either size.
  EXPECT_EQ(Pixel(2, 2), 0) << "black around it";
  EXPECT_EQ(Wallpaper.FrameCount, 0);
}

TEST_F(WallpaperTest, WhatCannotBeShownLeavesTheBackgroundBlack) {
  WriteBytes(Pictures() / "broken.jpg", "not a picture at all");
  // A header of 8192 x 8192 with nothing behind it.
  std::string huge(54, '\0');
  // Sizes are little-endian: 0x20 in the second byte of the width and of the height is 0x2000 =
  // 8192. At 24 bits a pixel the header promises about 200 million bytes of pixels, while the file
  // ends after 54.
  huge[0] = 'B', huge[1] = 'M', huge[10] = 54, huge[14] = 40, huge[19] = 0x20, huge[23] = 0x20,
  huge[26] = 1, huge[28] = 24;
  WriteBytes(Pictures() / "huge.bmp", huge);
  for (const char* name : {"broken.jpg", "huge.bmp", "missing.png"}) {
    // Blue beforehand, so a draw that painted nothing would leave blue at the centre and fail the
    // check for black.
    Display.Clear(Native(kBlue));
    Use(Device(name));
    EXPECT_EQ(WallpaperImages.Picture.width, 0) << name;
    EXPECT_EQ(Centre(), 0) << name;
  }
  // Needed because an empty setting otherwise falls back to the theme's picture, as the next test
  // shows.
  HiddenThemeFile wallpaper("wallpaper.jpg");
  Use(u"");
  EXPECT_EQ(WallpaperImages.Picture.width, 0) << "no setting and no theme picture";
}

TEST_F(WallpaperTest, TheThemesWallpaperIsTheDefault) {
  Use(u"");
  EXPECT_EQ(WallpaperImages.Picture.width, Display.screenWidth);
  EXPECT_NE(Centre(), 0);
}

TEST_F(WallpaperTest, AFolderStepsThroughItsPicturesInOrderThenFromTheFirst) {
  // Pictures named .jpg are found by the folder search; the imaging service reads what they hold.
  WriteBmp(Pictures() / "a.jpg", 50, 50, kRed);
  WriteBmp(Pictures() / "b.jpg", 50, 50, kGreen);
  WriteBmp(Pictures() / "c.jpg", 50, 50, kBlue);
  WriteBmp(Pictures() / "d.bmp", 50, 50, RGB(255, 255, 0));  // not a .jpg: not in the folder's turn
  Settings.WallpaperRandom = 0;
  Use(u"\\My Documents\\Test");
  ASSERT_TRUE(Wallpaper.Portrait.Cycling);
  EXPECT_EQ(Centre(), Native(kRed));
  // Loading showed red, so the steps go green, blue, then round to red without the yellow d.bmp.
  // The last green shows that stepping goes on after the wrap.
  for (COLORREF next : {kGreen, kBlue, kRed, kGreen}) {
    ChangeWallpaper();
    EXPECT_EQ(Centre(), Native(next));
  }
  fs::remove_all(Pictures());
  ChangeWallpaper();
  EXPECT_FALSE(Wallpaper.Portrait.Cycling) << "a folder gone switches cycling off";
}

TEST_F(WallpaperTest, AFolderWithoutPicturesIsNoWallpaper) {
  WriteBmp(Pictures() / "only.bmp", 50, 50, kRed);
  // The trailing backslash is also accepted as a folder, and the readable .bmp in it doesn't
  // count.
  Use(u"\\My Documents\\Test\\");
  EXPECT_FALSE(Wallpaper.Portrait.Cycling);
  EXPECT_EQ(Centre(), 0);
}

TEST_F(WallpaperTest, ATurnedScreenTakesTheLandscapeChoice) {
  WriteBmp(Pictures() / "portrait.bmp", 50, 50, kRed);
  fs::create_directories(Pictures() / "wide");
  WriteBmp(Pictures() / "wide" / "1.jpg", 50, 50, kGreen);
  WriteBmp(Pictures() / "wide" / "2.jpg", 50, 50, kBlue);
  // A single file for portrait and a folder for landscape, so a step taken on the wrong choice
  // could not give blue below.
  Use(Device("portrait.bmp"), Device("wide"));
  EXPECT_EQ(Centre(), Native(kRed));
  Program.ScreenOrientation = ROTATION_90;
  LoadWallpaper();
  EXPECT_EQ(Centre(), Native(kGreen));
  ChangeWallpaper();
  EXPECT_EQ(Centre(), Native(kBlue)) << "the landscape folder's next picture";
}

TEST_F(WallpaperTest, AGifIsCachedOncePlayedFromTheCacheAndCachedAgainWhenItChanges) {
  Settings.CacheGIF = 1;
  Settings.GifSpeed = 10;  // a frame each 60 ms
  Settings.GifDelayFactor = 1.0;
  Settings.GifEndless = 1;
  const fs::path gif = Pictures() / "three.gif";
  ASSERT_TRUE(WriteGif(gif, 40, 30, {kRed, kGreen, kBlue}, 10));
  Use(Device("three.gif"));
  ASSERT_EQ(Wallpaper.FrameCount, 3);
  for (int frame = 1; frame <= 3; ++frame)
    EXPECT_TRUE(fs::exists(GfxFolder() / "gif" / (std::to_string(frame) + ".bmp")));
  WCHAR last[MAX_PATH];
  ASSERT_TRUE(ReadSettingString(u"LastCacheGIF", last, MAX_PATH));
  EXPECT_EQ(std::u16string(last), Device("three.gif"));
  // Each frame from its file, full-screen.
  for (COLORREF colour : {kRed, kGreen, kBlue, kRed}) {
    // Moving the last tick back 60 ms makes a frame due at once, without sleeping. The first draw
    // must still give frame 1, and the fourth shows the wrap back to it.
    Wallpaper.LastGifTick = GetTickCount() - 60;
    EXPECT_EQ(Centre(), Native(colour));
    EXPECT_EQ(WallpaperImages.Picture.width, Display.screenWidth);
  }
  EXPECT_TRUE(EndlessGifPlaying());

  const auto first = Written(1);
  // Lets the clock move on, so that a rewritten file would get a different time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  LoadWallpaper();
  EXPECT_EQ(Written(1), first) << "the same GIF with every frame cached is not cached again";
  EXPECT_EQ(Centre(), Native(kRed)) << "and starts at its first frame";

  // Frame 1 is still there, so its new write time proves that the whole cache was written and not
  // just the missing file.
  fs::remove(GfxFolder() / "gif" / "2.bmp");
  LoadWallpaper();
  EXPECT_NE(Written(1), first) << "a missing frame file: the whole cache again";
  EXPECT_TRUE(fs::exists(GfxFolder() / "gif" / "2.bmp"));

  // The GIF replaced under the same name: its frames are cached again.
  const auto second = Written(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Fewer frames and another first colour, so the count, the centre pixel and the leftover 3.bmp
  // would each reveal a stale cache.
  ASSERT_TRUE(WriteGif(gif, 40, 30, {kBlue, kRed}, 10));
  LoadWallpaper();
  EXPECT_EQ(Wallpaper.FrameCount, 2);
  EXPECT_NE(Written(1), second);
  EXPECT_EQ(Centre(), Native(kBlue));
  EXPECT_FALSE(fs::exists(GfxFolder() / "gif" / "3.bmp")) << "the old GIF's third frame is gone";
}

TEST_F(WallpaperTest, WithoutEndlessPlayTheLastFrameStays) {
  Settings.CacheGIF = 0;
  Settings.GifSpeed = 10;
  Settings.GifDelayFactor = 1.0;
  Settings.GifEndless = 0;
  ASSERT_TRUE(WriteGif(Pictures() / "two.gif", 40, 30, {kRed, kGreen}, 10));
  Use(Device("two.gif"));
  ASSERT_EQ(Wallpaper.FrameCount, 2);
  EXPECT_EQ(Wallpaper.FrameWidth, 40) << "uncached: the frames side by side";
  // Every draw has a frame due, yet after the second one green must stay.
  for (COLORREF colour : {kRed, kGreen, kGreen, kGreen}) {
    Wallpaper.LastGifTick = GetTickCount() - 60;
    EXPECT_EQ(Centre(), Native(colour));
  }
  EXPECT_FALSE(EndlessGifPlaying());
}

TEST_F(WallpaperTest, AStoreTooFullForTheCacheShowsWhyAndPlaysTheGifUncached) {
  Settings.CacheGIF = 1;
  Settings.GifSpeed = 10;
  Settings.GifDelayFactor = 1.0;
  ASSERT_TRUE(WriteGif(Pictures() / "three.gif", 40, 30, {kRed, kGreen, kBlue}, 10));
  // Room for two frames, not for the four the cache asks (three frames and one more).
  uint64_t files = 0;
  // Counted after the GIF is written, so its own size doesn't eat into the room left for frames.
  for (const auto& entry : fs::recursive_directory_iterator(HostPath("\\")))
    if (entry.is_regular_file()) files += entry.file_size();
  // Two bytes a pixel: 240 x 320 x 2 = 153600 bytes. The limit leaves 307200 free, while four
  // frames need 614400.
  const uint64_t frame = uint64_t(Display.screenWidth) * Display.screenHeight * 2;
  ASSERT_EQ(TheDevice().Phone({"storage", std::to_string(files + 2 * frame)}), 0);
  Use(Device("three.gif"));
  EXPECT_EQ(Wallpaper.FrameCount, 0) << "the text in the GIF's place";
  EXPECT_TRUE(Wallpaper.CacheOff);
  EXPECT_FALSE(fs::exists(GfxFolder() / "gif" / "1.bmp"));
  DrawWallpaper(32);
  int lit = 0;
  // Any pixel that isn't black counts, so the test doesn't depend on the text's wording or place.
  for (WORD p : Region(0, 0, Layout.ScreenWidth, Layout.ScreenHeight)) lit += p != 0;
  EXPECT_GT(lit, 200) << "the out-of-space text";
  // CacheGIF is still 1; CacheOff, set by the first load, is what has changed.
  LoadWallpaper();
  EXPECT_EQ(Wallpaper.FrameCount, 3) << "the next load plays it uncached";
  EXPECT_EQ(Wallpaper.FrameWidth, 40);
}

TEST_F(WallpaperTest, AThousandFramesPlayUncached) {
  Settings.CacheGIF = 0;
  std::vector<COLORREF> frames;
  // Neighbouring frames differ in colour, and the first is pure blue: i = 0 gives RGB(0, 0, 255).
  for (int i = 0; i < 1000; ++i) frames.push_back(RGB(i % 256, 0, 255 - i % 256));
  ASSERT_TRUE(WriteGif(Pictures() / "long.gif", 4, 4, frames, 2));
  Use(Device("long.gif"));
  EXPECT_EQ(Wallpaper.FrameCount, 1000);
  EXPECT_EQ(Wallpaper.FrameWidth, 4);
  EXPECT_EQ(Centre(), Native(frames[0]));
}

}  // namespace
}  // namespace lockscreen_test
