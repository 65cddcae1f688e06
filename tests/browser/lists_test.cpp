// The folder list: what it lists and in which order, its ring of rows, and the taps that move
// between folders, lists and grids.
#include <cstring>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/lists.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "platform/base/utf.h"
#include "tests/browser/program_fixture.h"

namespace browser_test {
namespace {

// Checks the folder list against a small tree and a long folder made once for the suite.
// ShowFolderList puts the browser straight into the list by setting Request and Browser and
// loading the folder, without a request; the tests then read Lists.DisplayList, compare drawn
// pixels or tap rows. A tap leads to a grid, a sub-folder list or a file list depending on where
// it lands, what the folder holds and Browser.ListBrowsing. Row positions are worked out from
// Layout and the current scroll offset, so they must be computed at the moment of the tap.
int RowsTop() { return Layout.StatusBarHeight + Layout.TitleBandHeight; }

// The centre of the folder list's row `i` at the current offset.
int RowY(int i) {
  // The offset is zero or negative in a scrolled list, so adding it moves the rows up. With rows
  // of 70 pixels and no scrolling, row 2 has its centre 175 below the first row's top.
  return RowsTop() + Scroll.ScrollOffset + i * Layout.RowHeight + Layout.RowHeight / 2;
}

std::vector<std::u16string> Listed() {
  std::vector<std::u16string> paths;
  for (const ListEntry& e : Lists.DisplayList) paths.push_back(e.path);
  return paths;
}

void ShowFolderList(const std::u16string& folder) {
  // The folder is both the one shown and the home of the list; both must be set before the list is
  // loaded.
  wcscpy_s(Request.ListFolder, MAX_PATH, folder.c_str());
  wcscpy_s(Request.ListHome, MAX_PATH, folder.c_str());
  Browser.Mode = BrowseMode::FolderList;
  // With this off a folder tap leads to pictures; the sounds test turns it on after this call.
  Browser.ListBrowsing = false;
  LoadFolderList();
  // An offset left by an earlier test would shift the rows away from where the taps go.
  Scroll.ScrollOffset = 0;
  PumpFor(20);
}

std::vector<WORD> BackBuffer() {
  // A copy, because the next draw overwrites the same buffer and the two results are compared.
  return std::vector<WORD>(Program.Display.backBuffer,
                           Program.Display.backBuffer + Program.Display.pixelCount);
}

class ListsTest : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    // One folder for each case: `a` has a visible sub-folder, `B` gets only a file, `d` has only a
    // hidden sub-folder, and `Hidden` must not be listed at all. MakeDeviceFolder creates the
    // parents as well.
    for (const char16_t* f : {u"\\Test\\Tree\\B", u"\\Test\\Tree\\a\\sub", u"\\Test\\Tree\\d\\.h",
                              u"\\Test\\Tree\\Hidden"})
      MakeDeviceFolder(f);
    SetFileAttributesW(u"\\Test\\Tree\\Hidden", FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(u"\\Test\\Tree\\d\\.h", FILE_ATTRIBUTE_HIDDEN);
    CopyContent("Sounds/bell.wav", u"\\Test\\Tree\\B\\x.wav");
    for (int i = 0; i < 40; ++i) {
      // Two digits, so that name order is number order: 7 gives f07. The final 0 ends the string.
      char16_t name[8] = {u'f', char16_t(u'0' + i / 10), char16_t(u'0' + i % 10), 0};
      MakeDeviceFolder(std::u16string(u"\\Test\\Long\\") + name);
    }
    // The only picture in the long folder; the tap test expects row 7 to open a grid with exactly
    // one.
    CopyContent("My Pictures/Holiday/beach 02.jpg", u"\\Test\\Long\\f07\\p.jpg");
  }
};

TEST_F(ListsTest, VisibleSubFoldersInNameOrderWithTheirOwnSubFolderMarks) {
  ShowFolderList(u"\\Test\\Tree");
  // `a` before `B` shows that case is ignored; by character code the capital would come first.
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"\\Test\\Tree\\a", u"\\Test\\Tree\\B",
                                                   u"\\Test\\Tree\\d"}));
  ASSERT_EQ(Lists.DisplayList.size(), 3u);
  EXPECT_TRUE(Lists.DisplayList[0].hasSubfolders);
  EXPECT_FALSE(Lists.DisplayList[1].hasSubfolders);
  EXPECT_FALSE(Lists.DisplayList[2].hasSubfolders) << "a hidden sub-folder does not count";
  EXPECT_EQ(Scroll.MinScroll, 0) << "a short list does not scroll";
}

TEST_F(ListsTest, TheRootIsListedWithoutADoubledBackslash) {
  ShowFolderList(u"\\");
  for (const std::u16string& path : Listed()) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(path.rfind(u"\\\\", 0), std::u16string::npos) << utf::ToUtf8(path);
    EXPECT_EQ(path[0], u'\\');
  }
  EXPECT_NE(std::find(Listed().begin(), Listed().end(), u"\\Test"), Listed().end());
}

TEST_F(ListsTest, ALongListDrawsTheSameRowsScrolledSlowlyOrByAJump) {
  ShowFolderList(u"\\Test\\Long");
  ASSERT_EQ(Lists.DisplayList.size(), 40u);
  // The ring must have a slot for every row it needs at once, or rows on screen would share one.
  ASSERT_LE(Lists.RingRows, kRingSlots);
  ASSERT_NE(Scroll.MinScroll, 0);
  auto drawAt = [](int offset, bool fresh) {
    // No valid start means that no row in the ring can be reused, so all are drawn anew. That
    // drawing is the reference for the one that reuses rows.
    if (fresh) Lists.RingStart = -1;
    // Wiped first, so that a row left undrawn shows as a difference instead of keeping the pixels
    // of the previous draw.
    Program.Display.Clear(0xFFFF);
    DrawFolderList(offset);
    return BackBuffer();
  };
  const int row = Layout.RowHeight;
  // Half-row steps from 0 to 20 rows down, 41 offsets in all. Even and odd steps cover both
  // aligned and cut rows.
  for (int offset = 0; offset >= -20 * row; offset -= row / 2) {
    const std::vector<WORD> scrolled = drawAt(offset, false);
    EXPECT_EQ(scrolled, drawAt(offset, true)) << "slow, at offset " << offset;
  }
  // Jumps both ways: 27 rows on, 28 rows back, then close to the end at an offset that is no
  // multiple of the row height.
  for (int offset : {-3 * row, -30 * row, -2 * row, -(40 - Lists.RingRows) * row - 50}) {
    const std::vector<WORD> jumped = drawAt(offset, false);
    EXPECT_EQ(jumped, drawAt(offset, true)) << "jump, at offset " << offset;
  }
}

TEST_F(ListsTest, FolderTapsOpenTheGridTheListOrNothing) {
  ShowFolderList(u"\\Test\\Long");
  Tap(100, RowY(7), 0);  // too short for a tap
  EXPECT_EQ(Browser.Mode, BrowseMode::FolderList);
  Tap(100, RowY(7));
  EXPECT_EQ(Browser.Mode, BrowseMode::Grid);
  EXPECT_EQ(std::u16string(Request.BrowseFolder), u"\\Test\\Long\\f07");
  EXPECT_EQ(Grid.PictureCount, 1);
  ShowFolderList(u"\\Test\\Tree");
  Tap(Layout.W - 10, RowY(0));  // the arrow zone: the sub-folder list
  EXPECT_EQ(Browser.Mode, BrowseMode::FolderList);
  // The arrow zone changes the folder shown but stays in list mode, while a tap further left on a
  // row opens the folder's pictures.
  EXPECT_EQ(std::u16string(Request.ListFolder), u"\\Test\\Tree\\a");
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"\\Test\\Tree\\a\\sub"}));
  const RECT back = Layout.BarButtons[BAR_BACK];
  Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  EXPECT_EQ(std::u16string(Request.ListFolder), u"\\Test\\Tree");
  Tap(100, Layout.StatusBarHeight + 4);  // the title row: the grid of the folder itself
  EXPECT_EQ(Browser.Mode, BrowseMode::FolderList) << "no pictures, sub-folders: the list stays";
  Tap(100, RowY(1));  // B: neither pictures nor sub-folders
  // With nothing to show either way, the empty grid is opened, unlike for the title row above,
  // where sub-folders keep the list.
  EXPECT_EQ(Browser.Mode, BrowseMode::Grid);
  EXPECT_EQ(Grid.PictureCount, 0);
}

TEST_F(ListsTest, ForSoundsAFolderTapOpensItsFiles) {
  ShowFolderList(u"\\Test\\Tree");
  Browser.ListBrowsing = true;
  // These flags are shared with other tests and select other kinds of file; with all three off the
  // list holds sounds.
  Request.ThemeRequest = Request.ProgramRequest = Request.ExceptionRequest = false;
  Tap(100, RowY(1));
  EXPECT_EQ(Browser.Mode, BrowseMode::FileList);
  EXPECT_EQ(Lists.TypedFiles, (std::vector<std::u16string>{u"\\Test\\Tree\\B\\x.wav"}));
  const RECT back = Layout.BarButtons[BAR_BACK];
  Tap((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  EXPECT_EQ(Browser.Mode, BrowseMode::FolderList);
  // Back leaves the file list for the list of the folder above, not for the folder whose files
  // were shown.
  EXPECT_EQ(std::u16string(Request.ListFolder), u"\\Test\\Tree");
}

}  // namespace
}  // namespace browser_test
