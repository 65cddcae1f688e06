// The picture view and the crop view: moving between pictures, turning, zooming, the wallpaper cut
// of exactly what the screen shows, and deleting a picture.
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/grid.h"
#include "browser/picture_view.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/skin.h"
#include "common/protocol.h"
#include "tests/browser/program_fixture.h"
#include "tests/graphics/picture_files.h"

namespace browser_test {
namespace {

// Drives the running browser with taps, drags and keys and checks the state it leaves in View,
// Zoom, Bars, Popups and Grid, along with the Wallpaper setting and the files on the device. A
// test opens a picture through the Wallpaper setting and the grid. From there it stays in the
// picture view, or goes on to the crop view with the up key. Generated pictures with known colours
// let the cuts be checked pixel by pixel. The browser's state outlives a single step, so the
// helpers reset the turn first and wait for thumbnails and menus before they tap.
constexpr const char16_t* kPortraitBmp = u"\\Program Files\\Varnel\\rimblep.bmp";

void TapRect(const RECT& r, DWORD holdMs = 120) {
  Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2, holdMs);
}

// Waiting for MenuOpen alone is not enough: the menu has to reach its final top as well, or a tap
// aimed at an item's rectangle could land beside it.
bool MenuUp() {
  return PumpUntil([] { return Popups.MenuOpen && Popups.MenuTop == Popups.MenuOpenTop; });
}

// Pictures whose colour tells them apart: picture i is (40 i, 90, 200 - 40 i).
std::vector<uint8_t> Numbered(int i, int w = 480, int h = 360) {
  // The low bits of x and y add a fine pattern, so a cut that is off by one pixel shows up.
  // Picture 2 has red 80 to 87, green 90 to 105 and blue 120. Keep i between 0 and 5: at 6 the
  // blue would be 200 - 240, and the negative number would spill into the other channels.
  return common_test::MakePng(w, h, false, [i](int x, int y) {
    return 0xFF000000u | uint32_t(40 * i + (x & 7)) << 16 | uint32_t(90 + (y & 15)) << 8 |
           uint32_t(200 - 40 * i);
  });
}

// Must run before a test touches the view. It checks nothing itself, so a test that depends on the
// view being open asserts the mode afterwards.
void OpenPicture(const std::u16string& folder, int index) {
  View.Rotation = 0;  // the view keeps its turn from picture to picture
  View.BoxWidth = Layout.W;
  View.BoxHeight = Layout.H;
  // The folder reaches the browser through this setting, so it has to be written before the
  // request is sent.
  WriteSetting(u"Wallpaper", folder + u"\\");
  AskFor(REQUEST_WALLPAPER);
  WaitForThumbnails();
  const POINT cell = CellOrigin(index);
  // The cell's y is measured from half the screen height, so that half is taken off to get a
  // screen position. With H at 800, a cell at y 400 is tapped at y 10, ten pixels inside its
  // corner.
  Tap(int(cell.x) + 10, int(cell.y) - Layout.H / 2 + 10);
}

// The menu button must be on screen, so the controls have to be shown. Item 0 leads to the
// wallpaper popup and item 1 to the deletion popup. A failed assertion here leaves this helper but
// not the test that called it.
void ChooseFromPictureMenu(int item) {
  TapRect(Layout.TopButtons[BAR_MENU]);
  ASSERT_TRUE(MenuUp());
  TapRect(MenuItemRect(item));
}

// The wallpaper picture as the lock screen would load it.
bool LoadBmp(Surface& out) { return out.Load(Program.Display, kPortraitBmp, 0, 0, 0, false) != 0; }

// The three pictures are written once and shared by the tests of the suite, so a test that deletes
// or adds files uses a folder of its own.
class ViewTest : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    // This function hides the one in the base class, so the base has to be called by hand, and
    // before the files are written.
    BrowserTest::SetUpTestSuite();
    for (int i = 0; i < 3; ++i)
      WriteDeviceFile(u"\\Test\\Three\\p" + std::u16string(1, u'0' + i) + u".png", Numbered(i));
  }
};

TEST_F(ViewTest, NeighboursSlideInAndTheEndsBounceBack) {
  OpenPicture(u"\\Test\\Three", 0);
  ASSERT_EQ(Browser.Mode, BrowseMode::PictureView);
  EXPECT_EQ(View.PictureIndex, 0);
  Key(VK_LEFT);  // the first picture: a bounce, nothing else
  EXPECT_EQ(View.PictureIndex, 0);
  EXPECT_EQ(Browser.Mode, BrowseMode::PictureView);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(View.PictureIndex, 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(CurrentPicturePath()),
               reinterpret_cast<const char*>(u"\\Test\\Three\\p2.png"));
  // Already at the last of three pictures, so the index must stay at 2 instead of wrapping to 0.
  Key(VK_RIGHT);
  EXPECT_EQ(View.PictureIndex, 2);
  Drag(100, 400, 400, 400, 6, 10);  // a swipe to the right shows the one before
  EXPECT_EQ(View.PictureIndex, 1);
  Drag(400, 400, 100, 400, 6, 10);
  EXPECT_EQ(View.PictureIndex, 2);
}

TEST_F(ViewTest, TurnsStepThroughTheCodesAndSwapThePictureAndItsBox) {
  // The codes are not consecutive: the step after 2 is 4, and the step after 4 is 0. Adding or
  // subtracting one would give the wrong code at these ends.
  EXPECT_EQ(TurnClockwise(2), 4);
  EXPECT_EQ(TurnAnticlockwise(0), 4);
  EXPECT_EQ(TurnAnticlockwise(4), 2);
  EXPECT_EQ(TurnClockwise(4), 0);
  OpenPicture(u"\\Test\\Three", 1);
  const BYTE start = View.Rotation;
  const int w = View.Ring[View.Current].width, h = View.Ring[View.Current].height;
  const int boxW = View.BoxWidth;
  // On a screen 480 wide the thirds meet at x 160 and 320, so x 400, 60 and 240 fall in the right,
  // left and middle third.
  Drag(400, 600, 400, 300, 6, 10);  // up on the right third: clockwise
  EXPECT_EQ(View.Rotation, TurnClockwise(start));
  // A quarter turn swaps the sides, so a 480 by 360 picture becomes 360 by 480, and the box's
  // height takes over its old width.
  EXPECT_EQ(View.Ring[View.Current].width, h);
  EXPECT_EQ(View.Ring[View.Current].height, w);
  EXPECT_EQ(View.BoxHeight, boxW);
  Drag(60, 600, 60, 300, 6, 10);  // up on the left third: back
  EXPECT_EQ(View.Rotation, start);
  Drag(240, 600, 240, 300, 6, 10);  // the middle third turns nothing
  EXPECT_EQ(View.Rotation, start);
}

TEST_F(ViewTest, TheGSensorTurnsThePictureByItsTable) {
  OpenPicture(u"\\Test\\Three", 0);
  // Clears any reading left from earlier, so that the next one counts as the first.
  View.LastOrientation = -1;
  const BYTE start = View.Rotation;
  auto sensor = [](DWORD value) {
    // A posted message waits in the queue, so the pump has to run before the rotation is read.
    PostMessage(Program.Window, WM_GSensorChanged, value, 0);
    PumpFor(60);
  };
  sensor(1);  // the first reading is only stored
  EXPECT_EQ(View.Rotation, start);
  sensor(3);  // 1 to 3: the mirrored turn, which at x 0 is clockwise
  EXPECT_EQ(View.Rotation, TurnClockwise(start));
  sensor(1);  // 3 to 1: the plain turn, anticlockwise at x 0
  EXPECT_EQ(View.Rotation, start);
  sensor(0);  // forgotten
  sensor(2);
  EXPECT_EQ(View.Rotation, start);
}

TEST_F(ViewTest, ALongTapTogglesTheControlsAndAShortOneDoesNot) {
  OpenPicture(u"\\Test\\Three", 0);
  ASSERT_TRUE(Bars.ControlsShown);
  // The limit lies somewhere between the two holds, 0 and 260 ms. The toggle works both ways, so
  // the same long tap brings the controls back.
  Tap(240, 400, 0);
  EXPECT_TRUE(Bars.ControlsShown);
  Tap(240, 400, 260);
  EXPECT_FALSE(Bars.ControlsShown);
  EXPECT_FALSE(Bars.StatusBarShown);
  Tap(240, 400, 260);
  EXPECT_TRUE(Bars.ControlsShown);
}

TEST_F(ViewTest, F3ClosesTheBrowserWithoutMovingThePicture) {
  OpenPicture(u"\\Test\\Three", 1);
  Key(VK_F3);
  EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Program.Window); }));
  EXPECT_EQ(View.PictureIndex, 1);
}

TEST_F(ViewTest, ZoomStartsFromThePicturesSizeAndStepsOutToItsFloor) {
  OpenPicture(u"\\Test\\Three", 0);
  ASSERT_EQ(View.Ring[View.Current].width, 480);
  Key(VK_UP);
  ASSERT_EQ(Browser.Mode, BrowseMode::CropView);
  // The picture is 480 by 360, so the largest zoom is twice its size. The first view keeps the 4:3
  // shape with the fraction dropped: 494 * 3 / 4 is 370.5, which gives 370.
  EXPECT_EQ(Zoom.mw, 960);
  EXPECT_EQ(Zoom.mh, 720);
  EXPECT_EQ(Zoom.zw, 494);
  EXPECT_EQ(Zoom.zh, 370);
  // More steps than the way down needs, so the floor is reached whatever the step size. One
  // further step must then change nothing.
  for (int i = 0; i < 40; ++i) ZoomStep(VK_DOWN);
  EXPECT_LE(Zoom.zw, 119 << Layout.Shift);
  const int floor = Zoom.zw;
  ZoomStep(VK_DOWN);
  EXPECT_EQ(Zoom.zw, floor);
  EXPECT_EQ(Zoom.px, (Layout.W - Zoom.zw) / 2);  // a narrow view is centred
  Key(VK_RETURN);
  EXPECT_EQ(Browser.Mode, BrowseMode::PictureView);
}

TEST_F(ViewTest, TheFullZoomCutIsExactlyWhatTheScreenShows) {
  OpenPicture(u"\\Test\\Three", 2);
  Key(VK_UP);
  // Stops at the largest zoom. The bound of 40 keeps a zoom that never gets there from looping for
  // ever, and the assertion below reports that case.
  for (int i = 0; i < 40 && Zoom.zw != Zoom.mw; ++i) ZoomStep(VK_UP);
  ASSERT_EQ(Zoom.zw, Zoom.mw);
  PanCropView(-100, 37);
  // Read after the pan, so the comparison uses the place the view really reached, and before the
  // menu and the cut run.
  const int px = Zoom.px, py = Zoom.py;
  // The picture menu's button belongs to the controls, so they must be up before it can be tapped.
  Tap(240, 400, 260);  // the controls back
  ChooseFromPictureMenu(0);
  ASSERT_EQ(Popups.State, POPUP_WALLPAPER);
  TapRect(Layout.PopupButtons[0]);
  EXPECT_EQ(ReadSetting(u"Wallpaper"), kPortraitBmp);
  Surface bmp;
  ASSERT_TRUE(LoadBmp(bmp));
  ASSERT_EQ(bmp.width, Layout.W);
  ASSERT_EQ(bmp.height, Layout.H);
  const Surface& v = Zoom.ZoomView;
  int wrong = 0;
  for (int y = 0; y < Layout.H; ++y) {
    for (int x = 0; x < Layout.W; ++x) {
      // Screen pixel (x, y) shows view pixel (x - px, y - py). With px at -240, screen column 0
      // shows view column 240. With py at 40, rows 0 to 39 lie above the view and must be black.
      const int vx = x - px, vy = y - py;
      const WORD expected =
          vx >= 0 && vy >= 0 && vx < v.width && vy < v.height ? v.pixels[vy * v.width + vx] : 0;
      // Counted, not checked one by one, so a bad cut gives one failure and not one for each
      // pixel.
      wrong += bmp.pixels[y * Layout.W + x] != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewTest, ATurnedPartialZoomIsCutAsShown) {
  OpenPicture(u"\\Test\\Three", 1);
  Drag(400, 600, 400, 300, 6, 10);  // clockwise
  ASSERT_EQ(View.Rotation, 1);
  Key(VK_UP);
  ASSERT_EQ(Browser.Mode, BrowseMode::CropView);
  ASSERT_NE(Zoom.zw, Zoom.mw);
  CropToWallpaper(u"rimblep.bmp", u"Wallpaper");
  Surface bmp;
  ASSERT_TRUE(LoadBmp(bmp));
  const Surface& v = Zoom.ZoomView;
  // A partial zoom is cut without margins. A view 600 wide at px -60 has 540 columns from the
  // screen's left edge on, which the screen limits to 480. A view 370 wide at px 55 stays 370.
  ASSERT_EQ(bmp.width, std::min<int>(v.width + std::min(Zoom.px, 0), Layout.W));
  ASSERT_EQ(bmp.height, std::min<int>(v.height + std::min(Zoom.py, 0), Layout.H));
  // Re-decoded, not scaled from the zoom view: near it, pixel by pixel.
  const int ox = std::max(-Zoom.px, 0), oy = std::max(-Zoom.py, 0);
  int64_t difference = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x)
      difference += std::abs(int(bmp.pixels[y * bmp.width + x] >> 11) -
                             int(v.pixels[(y + oy) * v.width + x + ox] >> 11));
  // The sum compares the top five bits of each pixel, a scale of 0 to 31, so the cut may be off by
  // less than one step on average.
  EXPECT_LT(double(difference) / (bmp.width * bmp.height), 1.0);
  LeaveCropView();
}

TEST_F(ViewTest, AnAnimationIsStoredByItsPathWhateverTheCase) {
  WriteDeviceFile(u"\\Test\\Anim\\SPIN.GIF",
                  common_test::MakeGif(300, 200, {0xFF0000, 0x00FF00}, {10, 10}));
  OpenPicture(u"\\Test\\Anim", 0);
  Key(VK_UP);
  ASSERT_EQ(Browser.Mode, BrowseMode::CropView);
  // The name of a bitmap is passed, yet the setting must end up with the path of the GIF itself,
  // found by an extension in capitals.
  CropToWallpaper(u"rimblep.bmp", u"Wallpaper");
  EXPECT_EQ(ReadSetting(u"Wallpaper"), u"\\Test\\Anim\\SPIN.GIF");
  LeaveCropView();
}

TEST_F(ViewTest, ACutThatCannotBeWrittenSaysSoAndKeepsTheOldWallpaper) {
  OpenPicture(u"\\Test\\Three", 0);
  Key(VK_UP);
  // A first cut that succeeds gives the file whose bytes must survive the failed one.
  CropToWallpaper(u"rimblep.bmp", u"Wallpaper");
  const std::vector<uint8_t> before = ReadDeviceFile(kPortraitBmp);
  ASSERT_FALSE(before.empty());
  // A value the cut would not write, so a setting that was kept can be told from one written
  // again.
  WriteSetting(u"Wallpaper", u"\\Test\\kept.jpg");
  // The host's file-size limit stands for a full store.
  struct sigaction ignore = {}, previous = {};
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old = {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. An ordinary process could not raise the hard limit again
  // afterwards.
  rlimit small = {200000, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  {
    BoxAnswer box(
        R"("caption":"Message","text":"Image Crop Failed - There is not enough space on the disk)",
        "OK");
    // Another zoom makes this cut differ from the first, so an overwritten file would show in the
    // comparison.
    ZoomStep(VK_UP);
    CropToWallpaper(u"rimblep.bmp", u"Wallpaper");
    EXPECT_TRUE(PumpUntil([&] { return box.Answered(); }));
  }
  // The limit goes back before the signal's handling, so no write can meet the low limit while the
  // signal would end the process.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(ReadSetting(u"Wallpaper"), u"\\Test\\kept.jpg");
  EXPECT_EQ(ReadDeviceFile(kPortraitBmp), before);
  LeaveCropView();
}

TEST_F(ViewTest, DeletingAMiddlePictureShowsTheOneBeforeAndThenTheOneAfter) {
  const std::u16string folder = u"\\Test\\Delete";
  for (int i = 0; i < 3; ++i)
    WriteDeviceFile(folder + u"\\d" + std::u16string(1, u'0' + i) + u".png", Numbered(i, 320, 240));
  OpenPicture(folder, 1);
  ChooseFromPictureMenu(1);
  ASSERT_EQ(Popups.State, POPUP_DELETE);
  TapRect(Layout.TwoButtons[0]);
  EXPECT_FALSE(DeviceFileExists(folder + u"\\d1.png"));
  EXPECT_EQ(Grid.PictureCount, 2);
  EXPECT_EQ(View.PictureIndex, 0);
  EXPECT_EQ(std::u16string(CurrentPicturePath()), folder + u"\\d0.png");
  // Loads the expected picture on its own, fitted to the screen, to compare with what the view put
  // into its next slot.
  Surface following;
  ASSERT_TRUE(
      following.Load(Program.Display, (folder + u"\\d2.png").c_str(), 3, Layout.W, Layout.H, true));
  const Surface& next = View.Ring[View.Next];
  ASSERT_EQ(next.width, following.width);
  EXPECT_EQ(std::memcmp(next.pixels, following.pixels, size_t(following.PixelCount()) * 2), 0)
      << "the slot after shows the picture that followed, not the deleted one's placeholder";
  Key(VK_RIGHT);
  EXPECT_EQ(std::u16string(CurrentPicturePath()), folder + u"\\d2.png");
}

TEST_F(ViewTest, DeletingTheOnlyPictureLeavesAnEmptyGrid) {
  const std::u16string folder = u"\\Test\\Single";
  WriteDeviceFile(folder + u"\\only.png", Numbered(1, 200, 100));
  OpenPicture(folder, 0);
  ChooseFromPictureMenu(1);
  TapRect(Layout.TwoButtons[0]);
  EXPECT_FALSE(DeviceFileExists(folder + u"\\only.png"));
  EXPECT_EQ(Browser.Mode, BrowseMode::Grid);
  EXPECT_EQ(Grid.PictureCount, 0);
}

TEST_F(ViewTest, AFailedDeletionSaysWhyAndKeepsThePicture) {
  const std::u16string folder = u"\\Test\\Gone";
  WriteDeviceFile(folder + u"\\a.png", Numbered(0, 200, 100));
  WriteDeviceFile(folder + u"\\b.png", Numbered(1, 200, 100));
  OpenPicture(folder, 0);
  ChooseFromPictureMenu(1);
  // The popup is already open at this point, so the deletion itself meets the missing file.
  RemoveDeviceTree(folder + u"\\a.png");  // gone before the OK
  {
    BoxAnswer box(
        R"("caption":"Message","text":"Deletion Failed - The system cannot find the file specified)",
        "OK");
    TapRect(Layout.TwoButtons[0]);
    EXPECT_TRUE(box.Answered() || PumpUntil([&] { return box.Answered(); }));
  }
  // The count stays at 2 although the file is gone: a failed deletion leaves the list alone.
  EXPECT_EQ(Grid.PictureCount, 2);
}

}  // namespace
}  // namespace browser_test
