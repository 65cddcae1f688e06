// The thumbnail grid: its geometry, its order, the worker's pass over good and bad pictures, big
// folders, folders that change or vanish under it, and arrow-key scrolling.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/lists.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/thumbnail_worker.h"
#include "platform/base/utf.h"
#include "tests/browser/program_fixture.h"
#include "tests/graphics/picture_files.h"

namespace browser_test {
namespace {

// Runs the real grid over folders the tests build on the device. Browse stores the folder in the
// Wallpaper setting and sends the request; the browser lists the pictures and a worker paints
// their thumbnails into Grid.GridPicture, counting them in Worker.Painted. Tests then wait for the
// pass or deliberately interrupt it, and read the list, the counters or the pixels. Layout, Grid
// and Scroll are globals shared by the tests, so a test that changes their values directly puts
// them back. Small one-coloured pictures keep the large folders cheap to decode.
std::vector<uint8_t> SmallPng(uint32_t colour) {
  return common_test::MakePng(64, 48, false, [colour](int, int) { return 0xFF000000u | colour; });
}

// A PNG whose header claims a picture of 20000 x 20000.
std::vector<uint8_t> GiantPngHeader() {
  // Starts from a valid picture and patches its IHDR chunk, so that the size is the one thing out
  // of the ordinary. Width is at byte 16 and height at byte 20.
  std::vector<uint8_t> png = SmallPng(0x808080);
  // Big-endian, as PNG stores numbers: 0x4E20 is 78 x 256 + 32 = 20000.
  const uint8_t side[4] = {0x00, 0x00, 0x4E, 0x20};
  std::memcpy(&png[16], side, 4);
  std::memcpy(&png[20], side, 4);
  // The checksum covers the 4 bytes of chunk type and the 13 of data, bytes 12 to 28. Left as it
  // was, a decoder could reject the file for its checksum and never come to the size.
  const uLong crc = crc32(0, &png[12], 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

void Browse(const std::u16string& folder) {
  // The folder is passed without its final backslash; the setting needs one to name a folder.
  WriteSetting(u"Wallpaper", folder + u"\\");
  AskFor(REQUEST_WALLPAPER);
}

// True when cell `index` of the grid picture shows the corrupt-picture thumbnail.
bool ShowsCorrupt(int index) {
  // Compares against the grid picture itself, so no scroll offset is involved. Call it once the
  // pass is over, as the worker writes to the same pixels.
  const POINT at = CellOrigin(index);
  const Surface& g = Grid.GridPicture;
  for (int y = 0; y < Grid.ThumbSize; ++y)
    for (int x = 0; x < Grid.ThumbSize; ++x)
      if (g.pixels[(at.y + y) * g.width + at.x + x] != Grid.Corrupt.pixels[y * Grid.ThumbSize + x])
        return false;
  return true;
}

std::vector<std::u16string> Names() {
  std::vector<std::u16string> names;
  for (const PictureEntry& e : Grid.PictureList)
    names.push_back(e.path.substr(e.path.rfind(u'\\') + 1));
  return names;
}

void SetWriteTime(const std::u16string& path, int minutes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // 1 May 2024, 10:00 plus the minutes, which must stay below 60. The third field is the day of
  // the week, which the conversion ignores.
  SYSTEMTIME t = {2024, 5, 0, 1, 10, WORD(minutes), 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&t, &ft);
  // The null arguments leave the creation and access times as they are.
  SetFileTime(file, nullptr, nullptr, &ft);
  CloseHandle(file);
}

class GridTest : public BrowserTest {};

TEST_F(GridTest, CellsDivideTheScreenWidthAndTheSpareColumnIsNoCell) {
  const BrowserLayout saved = Layout;
  struct Case {
    int width, shift, columns, step, thumb;
  };
  // A column is at least 60 << shift wide and the columns share the width: 800 / 60 gives 13
  // columns, 800 / 13 gives a step of 61, and 7 pixels are left over. The thumbnail is the step
  // less 2 << shift: 120 - 4 = 116.
  const Case cases[] = {
      {480, 1, 4, 120, 116}, {240, 0, 4, 60, 58}, {800, 0, 13, 61, 59}, {480, 0, 8, 60, 58}};
  for (const Case& c : cases) {
    Layout.W = c.width;
    Layout.Shift = BYTE(c.shift);
    CalcGridMetrics();
    EXPECT_EQ(Grid.GridColumns, c.columns) << c.width;
    EXPECT_EQ(Grid.CellStep, c.step) << c.width;
    EXPECT_EQ(Grid.ThumbSize, c.thumb) << c.width;
    // A point in the first row, so that the cell index equals the column.
    const int y = Scroll.ScrollOffset + (50 << c.shift) + 1;
    EXPECT_EQ(CellAt(c.columns * c.step - 1, y), c.columns - 1);
    // At a width of 800 this is x = 793, the first spare pixel. Without the -1 it would count as
    // column 13, which is the first cell of the next row.
    EXPECT_EQ(CellAt(c.columns * c.step, y), -1) << "right of the last column (the spare pixels)";
  }
  Layout = saved;
  // The metrics are derived from Layout, so restoring Layout alone would leave the grid with the
  // last case's columns.
  CalcGridMetrics();
}

TEST_F(GridTest, SortByNameTwiceReversesAndSortByTimeStartsAscending) {
  const std::u16string folder = u"\\Test\\Sort";
  const char16_t* files[] = {u"b.png", u"A.png", u"c.png", u"ab.png"};
  // By time the order is c, A, b, ab, which differs from the name order in both directions, so a
  // sort by the wrong key shows.
  const int minutes[] = {30, 20, 10, 40};
  for (int i = 0; i < 4; ++i) {
    WriteDeviceFile(folder + u"\\" + files[i], SmallPng(0x102030));
    SetWriteTime(folder + u"\\" + files[i], minutes[i]);
  }
  Browse(folder);
  using Order = std::vector<std::u16string>;
  // Case is ignored, and A.png comes before ab.png because the dot sorts before B.
  EXPECT_EQ(Names(), (Order{u"A.png", u"ab.png", u"b.png", u"c.png"}));
  // Takes the menu item's number, 1 for name and 2 for time, and waits until the thumbnails have
  // been painted in the new order.
  auto sortBy = [](int item) {
    ChangeSort(item == 2);
    WaitForThumbnails();
  };
  sortBy(1);
  EXPECT_EQ(Names(), (Order{u"c.png", u"b.png", u"ab.png", u"A.png"}));
  // The name order was descending at this point; a change of key starts ascending instead of
  // keeping the direction.
  sortBy(2);
  EXPECT_EQ(Names(), (Order{u"c.png", u"A.png", u"b.png", u"ab.png"}));
  sortBy(2);
  EXPECT_EQ(Names(), (Order{u"ab.png", u"b.png", u"A.png", u"c.png"}));
  // The active key's menu label carries the direction.
  OpenMenu(POPUP_GRID_MENU);
  EXPECT_TRUE(Popups.ItemLabels[2].width > Popups.ItemLabels[1].width);
  CloseMenuAtOnce();
  // Cleared by hand, since the menu was closed without a choice and a popup state left behind
  // would swallow the next test's taps.
  Popups.State = POPUP_NONE;
}

TEST_F(GridTest, TheOrderIsStrictInBothDirectionsForEqualKeys) {
  // The same name in different case and the same time, so neither key can tell the two apart.
  const PictureEntry a = {u"\\x\\same.jpg", 1.5}, b = {u"\\x\\SAME.jpg", 1.5};
  const bool saved[2] = {Grid.SortByTime, Grid.SortAscending};
  for (bool byTime : {false, true}) {
    for (bool ascending : {false, true}) {
      Grid.SortByTime = byTime;
      Grid.SortAscending = ascending;
      // std::sort needs a strict order. A descending order made by negating the ascending one
      // would answer true both ways for equal pictures, which is undefined behaviour in the sort.
      EXPECT_FALSE(ComparePictures(a, b));
      EXPECT_FALSE(ComparePictures(b, a));
      EXPECT_FALSE(ComparePictures(a, a));
    }
  }
  Grid.SortByTime = saved[0];
  Grid.SortAscending = saved[1];
}

TEST_F(GridTest, PicturesThatDoNotDecodeShowTheCorruptThumbnailAndThePassGoesOn) {
  const std::u16string folder = u"\\Test\\Bad";
  std::vector<uint8_t> jpeg;
  CopyContent("My Pictures/Holiday/beach 01.jpg", folder + u"\\a good.jpg");
  // Read back so that the truncated file below is the first half of a JPEG that does decode.
  jpeg = ReadDeviceFile(folder + u"\\a good.jpg");
  // The leading letters fix the name order, so that cell 0 is the good picture and cells 1 to 5
  // are the bad ones.
  WriteDeviceFile(folder + u"\\b corrupt.jpg", std::vector<uint8_t>(3000, 0x5A));
  WriteDeviceFile(folder + u"\\c truncated.jpg",
                  std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  WriteDeviceFile(folder + u"\\d empty.jpg", {});
  WriteDeviceFile(folder + u"\\e giant.png", GiantPngHeader());
  WriteDeviceFile(folder + u"\\f text.gif", {'h', 'e', 'l', 'l', 'o'});
  MakeDeviceFolder(folder + u"\\g folder.jpg");  // a folder is no picture
  Browse(folder);
  ASSERT_EQ(Grid.PictureCount, 6);
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_TRUE(Worker.PassComplete);
  // A picture that fails counts as painted too, because its cell gets the corrupt thumbnail.
  EXPECT_EQ(Worker.Painted, 6);
  EXPECT_FALSE(ShowsCorrupt(0));
  for (int i = 1; i < 6; ++i)
    EXPECT_TRUE(ShowsCorrupt(i)) << utf::ToUtf8(Grid.PictureList[size_t(i)].path);
}

TEST_F(GridTest, AFolderRemovedWhileItsGridFillsEndsThePassAndEmptiesTheGrid) {
  const std::u16string folder = u"\\Test\\Vanishing";
  // Enough pictures that the pass is still running when the folder goes; the check of WorkerBusy
  // below confirms it.
  FillFolder(folder, 200);
  Browse(folder);
  ASSERT_EQ(Grid.PictureCount, 200);
  ASSERT_TRUE(Worker.WorkerBusy);
  RemoveDeviceTree(folder);
  ASSERT_TRUE(WaitForThumbnails());
  // The grid may empty only after the worker has stopped, hence a second wait with messages
  // pumped.
  EXPECT_TRUE(PumpUntil([] { return Grid.PictureCount == 0; }));
  EXPECT_EQ(Browser.Mode, BrowseMode::Grid);
}

TEST_F(GridTest, AFolderOfTwoThousandPicturesScrollsWhileItsFirstScreenFillsIn) {
  const std::u16string folder = u"\\Test\\Many";
  FillFolder(folder, 2000, SmallPng(0x336699));
  Browse(folder);
  ASSERT_EQ(Grid.PictureCount, 2000);
  // 2000 pictures in 4 columns.
  EXPECT_EQ(Grid.GridRows, 500);
  // The scroll limit leaves the end of the last row at mid-screen. With a step of 120 and a height
  // of 800 it is 400 - 60000 = -59600.
  EXPECT_EQ(Scroll.MinScroll, Layout.H / 2 - 500 * Grid.CellStep);
  EXPECT_GT(Grid.GridPicture.height, 500 * Grid.CellStep);
  // 24 thumbnails are six rows of four.
  EXPECT_TRUE(PumpUntil([] { return Worker.Painted >= 24; }, 5000)) << "the first screen";
  const int before = Scroll.ScrollOffset;
  Drag(240, 600, 240, 200, 8, 10);
  EXPECT_LT(Scroll.ScrollOffset, before);
  // Either is right: on a fast machine the pass may be over by the time the drag ends.
  EXPECT_TRUE(Worker.WorkerBusy || Worker.PassComplete);
  EXPECT_TRUE(WaitForThumbnails(60000));
  EXPECT_EQ(Worker.Painted, 2000);
}

TEST_F(GridTest, NamesWithSpacesAndChineseCharactersAreListedAndDecoded) {
  const std::u16string folder = u"\\Test\\旅行 2024";
  // The source path is UTF-8 and the device path UTF-16; the check of the listed path below shows
  // that the name arrives unchanged.
  CopyContent("My Pictures/旅行 2024/海边 日落.jpg", folder + u"\\海边 日落.jpg");
  Browse(folder);
  ASSERT_EQ(Grid.PictureCount, 1);
  EXPECT_EQ(Grid.PictureList[0].path, folder + u"\\海边 日落.jpg");
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_FALSE(ShowsCorrupt(0));
}

TEST_F(GridTest, ANewFileRefreshesAGridWithPicturesAndNotAnEmptyOne) {
  const std::u16string live = u"\\Test\\Live", empty = u"\\Test\\NoneYet";
  FillFolder(live, 2, SmallPng(0x884422));
  Browse(live);
  ASSERT_EQ(Grid.PictureCount, 2);
  WriteDeviceFile(live + u"\\pic0002.png", SmallPng(0x224488));
  // Nothing is tapped or asked for: the new file alone must bring the refresh.
  EXPECT_TRUE(PumpUntil([] { return Grid.PictureCount == 3; }));
  MakeDeviceFolder(empty);
  Browse(empty);
  ASSERT_EQ(Grid.PictureCount, 0);
  WriteDeviceFile(empty + u"\\late.png", SmallPng(0x224488));
  // There is no event to wait for when nothing should happen, so a fixed time has to do.
  PumpFor(500);
  EXPECT_EQ(Grid.PictureCount, 0);
}

TEST_F(GridTest, LeavingTheGridStopsThePassAfterThePictureBeingDecoded) {
  const std::u16string folder = u"\\Test\\Leaving";
  FillFolder(folder, 300);
  Browse(folder);
  ASSERT_TRUE(Worker.WorkerBusy);
  const RECT back = Layout.BarButtons[BAR_BACK];
  Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  EXPECT_EQ(Browser.Mode, BrowseMode::FolderList);
  // The short limit matters: the worker may finish the picture in hand but not the remaining
  // folder.
  ASSERT_TRUE(WaitForThumbnails(2000));
  EXPECT_LT(Worker.Painted, 300);
  // Tells a pass that was stopped from one that ran to its end; both leave the worker idle.
  EXPECT_FALSE(Worker.PassComplete);
}

// The UI thread takes a new request, draws the grid on its ticks and slides a picture in from it
// and out to it while the worker paints the thumbnails into that grid; once the pass is done the
// screen shows them.
TEST_F(GridTest, TheGridIsDrawnAndSlidWhileThePassPaintsIt) {
  const std::u16string folder = u"\\Test\\Painting";
  FillFolder(folder, 300);
  Browse(folder);
  ASSERT_TRUE(Worker.WorkerBusy);
  Browse(folder);  // asked again while the grid fills: a new pass
  ASSERT_TRUE(Worker.WorkerBusy);
  const POINT first = CellOrigin(0);
  Tap(int(first.x) + 10, int(first.y) - Layout.H / 2 + 10);
  ASSERT_EQ(Browser.Mode, BrowseMode::PictureView);
  const RECT back = Layout.TopButtons[BAR_BACK];
  Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  ASSERT_EQ(Browser.Mode, BrowseMode::Grid);
  EXPECT_TRUE(PumpUntil(
      [] {
        // Drawing in the wait condition makes the UI thread read the grid picture again and again
        // while the worker writes to it.
        Redraw();
        return !Worker.WorkerBusy;
      },
      30000));
  ASSERT_TRUE(Worker.PassComplete);
  Redraw();
  // Every picture is the same photo: each cell shows the middle of the last one decoded.
  const Surface& thumb = Worker.ThumbPicture;
  const int side = Grid.ThumbSize;
  // A side longer than the cell is cropped to its middle, a shorter one starts at the cell's edge.
  // For a 154 x 116 thumbnail and a cell of 116 the row is 58 and the column 77, so the index is
  // 58 x 154 + 77 = 9009.
  const int middle = (thumb.height > side ? thumb.height / 2 : side / 2) * thumb.width +
                     (thumb.width > side ? thumb.width / 2 : side / 2);
  const WORD colour = thumb.pixels[middle];
  const Screen& screen = Program.Display;
  for (int i = 0; i < Grid.GridColumns * 3; ++i) {
    const POINT at = CellOrigin(i);
    // From grid picture to screen coordinates at scroll offset 0, then to the middle of the cell.
    const int x = int(at.x) + side / 2, y = int(at.y) - Layout.H / 2 + side / 2;
    EXPECT_EQ(screen.backBuffer[size_t(y) * size_t(Layout.W) + size_t(x)], colour) << "cell " << i;
  }
}

TEST_F(GridTest, ArrowKeysScrollATallGridAndNeverOneThatFits) {
  FillFolder(u"\\Test\\Tall", 60, SmallPng(0x446688));
  Browse(u"\\Test\\Tall");
  ASSERT_NE(Scroll.MinScroll, 0);
  Key(VK_DOWN);
  // One key press moves 34 << Shift pixels: 68 at a shift of 1. Offsets are negative below the
  // top.
  EXPECT_EQ(Scroll.ScrollOffset, -(34 << Layout.Shift));
  Key(VK_UP);
  EXPECT_EQ(Scroll.ScrollOffset, 0);
  Key(VK_UP);  // at the top: nothing
  EXPECT_EQ(Scroll.ScrollOffset, 0);
  FillFolder(u"\\Test\\Short", 3, SmallPng(0x446688));
  Browse(u"\\Test\\Short");
  ASSERT_EQ(Scroll.MinScroll, 0);
  Key(VK_DOWN);
  // The same drag that scrolls the folder of 2000 pictures must leave this one in place.
  Drag(240, 600, 240, 200, 8, 10);
  EXPECT_EQ(Scroll.ScrollOffset, 0);
}

}  // namespace
}  // namespace browser_test
