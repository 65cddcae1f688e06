/*
 * Lists a folder's pictures, sorts them, lays them out in one tall off-screen picture, and draws
 * and hit-tests that picture at the current scroll offset. LoadTN runs the listing, sorting and
 * layout; StartPass then sets the worker to paint the cells. Because the worker shares the list,
 * the metrics and the picture, it is stopped before they are rebuilt. The picture has a margin of
 * half a screen above its content, so a picture y becomes a screen y by subtracting H / 2 and
 * adding ScrollOffset. Pen handlers map points back to cells through the same metrics.
 */
#include "browser/grid.h"

#include <algorithm>
#include <mutex>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/lists.h"
#include "browser/picture_view.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/slides.h"
#include "browser/thumbnail_worker.h"
#include "browser/status_bar.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "platform/platform.h"

GridState Grid;

namespace {

constexpr DWORD kTapMs = 80;

int S() { return Layout.Shift; }

// Cells begin this far below the grid picture's content top (half a screen down).
int CellsTop() { return Layout.H / 2 + (50 << S()); }

// The local time as a count of days, where half a day is 0.5, so two times compare as plain
// numbers. A failed conversion gives 0, which sorts before later dates.
double VariantTimeOf(const FILETIME& written) {
  FILETIME local;
  SYSTEMTIME system;
  double variant = 0;
  if (FileTimeToLocalFileTime(&written, &local) && FileTimeToSystemTime(&local, &system))
    SystemTimeToVariantTime(&system, &variant);
  return variant;
}

void ListPictures() {
  Grid.PictureList.clear();
  RegisterFolderWatch();
  WCHAR pattern[MAX_PATH];
  // A folder shorter than two characters is taken as the root, whose paths are built without the
  // folder; otherwise the root's own backslash would be doubled.
  const bool root = wcslen(Request.BrowseFolder) < 2;
  if (root) {
    wcscpy_s(pattern, MAX_PATH, u"\\*.*");
  } else {
    _snwprintf(pattern, MAX_PATH, u"%s\\*.*", Request.BrowseFolder);
    DebugLog(u"LoadTN(B) %s", pattern);
  }
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFileW(pattern, &data);
  // An unreadable folder leaves the list empty, which LoadTN then lays out like a folder without
  // pictures.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsPictureName(data.cFileName))
      continue;
    WCHAR path[MAX_PATH];
    // The root format uses only its first argument, so the second file name is ignored there:
    // "\a.jpg" against "\Pics\a.jpg".
    _snwprintf(path, MAX_PATH, root ? u"\\%s" : u"%s\\%s",
               root ? data.cFileName : Request.BrowseFolder, data.cFileName);
    Grid.PictureList.push_back({path, VariantTimeOf(data.ftLastWriteTime)});
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The grid's scroll limits and the grid picture's height for the current count.
int GridHeight() {
  const int H = Layout.H;
  // The offset is 0 at the top and negative further down. With H 640, 10 rows and a step of 120,
  // the limit is 320 - 1200 = -880 and the picture is 960 + 1200 = 2160 high.
  Scroll.MinScroll = H / 2 - Grid.GridRows * Grid.CellStep;
  Scroll.ThumbLength = 0;
  // Few rows need no scrolling: with H 640 and thumbnails of 116, up to 5 - 2 = 3 rows fall
  // through to a limit of 0 and no scroll thumb.
  if (Grid.ThumbSize > 0 && Grid.GridRows > H / Grid.ThumbSize - 2) {
    const int track = Layout.BottomBarTop - (32 << S()) - Layout.StatusBarHeight;
    Scroll.ThumbLength = track * track / std::max(H / 4 - Scroll.MinScroll, 1);
    return H * 3 / 2 + Grid.GridRows * Grid.CellStep;
  }
  Scroll.MinScroll = 0;
  return H * 3 / 2;
}

void FillGridBackground(int height) {
  Screen& screen = Program.Display;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\pbg.png", Program.ProgramFolder);
  Surface background;
  // If the background image cannot be loaded or scaled, a plain fill takes its place; if that
  // fails as well, it is only logged.
  if (background.Load(screen, path, 0, 0, 0, false) &&
      Surface::Scale(Grid.GridPicture, screen, background, Layout.W, height, false, false)) {
    Grid.GridPicture.alphaBytes = 0;
    return;
  }
  if (!Grid.GridPicture.Fill(screen, Layout.W, height, 0, false, 0)) {
    LogMessage(u"No memory for the grid of %d pictures", Grid.PictureCount);
  }
}

void DrawHeaderInto(LPCWSTR text) {
  Surface header;
  if (!RenderLabel(header, text, Layout.LabelFontHeight, 400, DarkText, true)) return;
  const int y = (Layout.RowHeight / 2 - header.height) / 2 + (25 << S()) + Layout.H / 2;
  Surface::Compose(Grid.GridPicture, Program.Display, header, CentredOrEnd(header.width), y, 0, 0,
                   0, 0, DRAW_OPACITY, 32);
}

void DrawCountHeader() {
  WCHAR text[MAX_PATH + 16];
  _snwprintf(text, MAX_PATH + 16, u"%s (%d)", Request.BrowseFolder, Grid.PictureCount);
  DrawHeaderInto(text);
}

// The corrupt-picture thumbnail: the white label centred on a dark cell.
void MakeCorruptThumbnail() {
  const int side = std::max(Grid.ThumbSize, 1);
  Screen& screen = Program.Display;
  if (!Grid.Corrupt.Fill(screen, side, side, screen.MakeColor(48, 48, 48), false, 0)) return;
  Surface label;
  // A label that cannot be rendered leaves the plain dark cell in use.
  if (!RenderLabel(label, Labels.s_FileCorrupt, Layout.LabelFontHeight, 400, WhiteText, false,
                   DT_CENTER | DT_WORDBREAK, side, side)) {
    return;
  }
  Surface::Compose(Grid.Corrupt, screen, label, 0, (side - label.height) / 2, 0, 0, 0, 0,
                   DRAW_OPACITY, 32);
}

// The cell's square on the screen while the offset is 0 (it moves with the grid).
RECT CellInContent(int index) {
  const POINT origin = CellOrigin(index);
  return RectAt(int(origin.x), int(origin.y) - Layout.H / 2, Grid.ThumbSize, Grid.ThumbSize);
}

RECT Shifted(RECT r, int dy) {
  r.top += dy;
  r.bottom += dy;
  return r;
}

void BackToFolders() {
  Browser.Mode = BrowseMode::FolderList;
  Worker.AbortPass = true;
  ClearFling(Scroll.Vertical);
  ClearFling(Scroll.Horizontal);
  Scroll.Overscrolled = false;
  wcscpy_s(Request.ListFolder, MAX_PATH, Request.ListHome);
  // Taken before the folder list is loaded and the offset reset, so that the slide starts from
  // what was there before.
  TakeSnapshot(Slides.Start);
  LoadFolderList();
  Scroll.ScrollOffset = 0;
  SlideToContent(SLIDE_FROM_LEFT);
  ShowPictureControls();
}

}  // namespace

bool ComparePictures(const PictureEntry& a, const PictureEntry& b) {
  // Descending is the ascending test with the two exchanged: equal keys never come first.
  const PictureEntry& first = Grid.SortAscending ? a : b;
  const PictureEntry& second = Grid.SortAscending ? b : a;
  // The strict test is what std::sort requires. Descending, a at time 5 and b at 3 tests 3 < 5,
  // which puts a first.
  if (Grid.SortByTime) return first.time < second.time;
  return CompareNames(first.path, second.path);
}

void CalcGridMetrics() {
  StopWorker();  // the worker paints by these metrics and the corrupt thumbnail
  const int s = S(), W = Layout.W, H = Layout.H;
  // With W 480 and a shift of 1 this gives 480 / 120 = 4 columns, a step of 120 and thumbnails of
  // 116. The minimum of 1 keeps the divisions below valid on a very narrow screen.
  Grid.GridColumns = std::max(W / (60 << s), 1);
  Grid.CellStep = W / Grid.GridColumns;
  Grid.ThumbSize = Grid.CellStep - (2 << s);
  // Rounds up: 10 pictures in 4 columns give 13 / 4 = 3 rows, and no pictures give 0. The grid
  // picture itself is not laid out again here.
  Grid.GridRows = (Grid.GridColumns + Grid.PictureCount - 1) / Grid.GridColumns;
  Layout.Thirds[0] = W / 3;
  Layout.Thirds[1] = W - W / 3;
  Lists.PageRows = std::max(W, H) / std::max(Layout.RowHeight, 1) - 2;
  MakeCorruptThumbnail();
}

// The cell's top-left in the grid picture, margin included. With 4 columns, a step of 120, H 640
// and a shift of 1, index 5 lies at x = 2 + 120 = 122 and y = 420 + 120 = 540.
POINT CellOrigin(int index) {
  const int columns = Grid.GridColumns;
  return POINT{(1 << S()) + (index % columns) * Grid.CellStep,
               CellsTop() + (index / columns) * Grid.CellStep};
}

// The inverse of CellOrigin for a screen point, or -1. With those metrics and offset 0, the point
// (130, 250) is column 1, row 150 / 120 = 1, so index 5. The result can exceed the picture count,
// so callers must check it.
int CellAt(int x, int y) {
  if (Grid.CellStep <= 0 || x < 0) return -1;
  const int column = x / Grid.CellStep;
  const int offset = y - Scroll.ScrollOffset - (50 << S());
  // The spare pixels right of the last column belong to no cell.
  if (column >= Grid.GridColumns || offset < 0) return -1;
  return column + (offset / Grid.CellStep) * Grid.GridColumns;
}

void LayOutGridPicture() {
  const int height = GridHeight();
  FillGridBackground(height);
  // The bare header strip is kept before any text is drawn on it, so that RedrawGridHeader can
  // wipe the old count with it.
  Surface::Crop(Grid.HeaderBackground, Grid.GridPicture, Layout.W, 50 << S(), 0, Layout.H / 2, 0);
  if (Grid.PictureCount > 0) {
    DrawCountHeader();
  } else {
    DrawHeaderInto(Request.BrowseFolder);
    Surface::Compose(Grid.GridPicture, Program.Display, Skin.NoPicture, 8 << S(),
                     (55 << S()) + Layout.H / 2, 0, 0, 0, 0, DRAW_OPACITY, 32);
  }
}

void RedrawGridHeader() {
  Surface::Compose(Grid.GridPicture, Program.Display, Grid.HeaderBackground, 0, Layout.H / 2, 0, 0,
                   0, 0, SRCCOPY, 32);
  DrawCountHeader();
}

// With keepList the entries in memory are only sorted and laid out again, without reading the
// folder. The new picture holds no thumbnails until the caller starts a pass.
void LoadTN(bool keepList) {
  StopWorker();
  if (!keepList) ListPictures();
  Grid.PictureCount = int(Grid.PictureList.size());
  if (Grid.PictureCount > 0)
    std::sort(Grid.PictureList.begin(), Grid.PictureList.end(), ComparePictures);
  Grid.GridRows = (Grid.GridColumns + Grid.PictureCount - 1) / Grid.GridColumns;
  LayOutGridPicture();
  DebugLog(u"nTB=%d MCY=%d", Grid.PictureCount, Scroll.MinScroll);
}

void RefreshThumbnails() {
  if (Grid.PictureCount == 0) return;
  StopWorker();
  LoadTN(false);
  // The count is tested again because the fresh listing may have come back empty.
  if (Grid.PictureCount > 0) StartPass();
}

void ChangeSort(bool byTime) {
  if (Grid.PictureCount > 0) {
    StopWorker();
    // Choosing the current key again reverses the order; a new key starts ascending.
    if (Grid.SortByTime == byTime) {
      Grid.SortAscending = !Grid.SortAscending;
    } else {
      Grid.SortByTime = byTime;
      Grid.SortAscending = true;
    }
    LoadTN(true);
    StartPass();
  }
  BuildMenu();
  CloseMenu();
}

// Copies the next cell's pixels over this one; the list and count stay as they are. To close a
// gap, call it with rising indexes: 3 then 4 moves cell 4 to 3 and 5 to 4, while the reverse order
// would put cell 5 in both.
void ShiftCellBack(int index) {
  const POINT from = CellOrigin(index + 1), to = CellOrigin(index);
  Surface cell;
  const int step = Grid.CellStep;
  if (!Surface::Crop(cell, Grid.GridPicture, step, step, int(from.x), int(from.y), 0)) return;
  Surface::Compose(Grid.GridPicture, Program.Display, cell, int(to.x), int(to.y), step, step, 0, 0,
                   SRCCOPY, 32);
}

void DrawContent() {
  Screen& screen = Program.Display;
  const int H = Layout.H;
  switch (Browser.Mode) {
    case BrowseMode::FileList:
      screen.Clear(0xFFFF);
      DrawFileList(Scroll.ScrollOffset);
      break;
    case BrowseMode::FolderList:
      screen.Clear(0xFFFF);
      DrawFolderList(Scroll.ScrollOffset);
      break;
    default: {
      screen.Clear(0);
      // The worker paints into the same picture, so the lock is held for this copy and released
      // before the highlights and bars are drawn.
      std::lock_guard<std::mutex> drawing(Worker.GridLock);
      Grid.GridPicture.DrawPart(screen, 0, Scroll.ScrollOffset - H / 2, 0, 0, 0, 0, SRCCOPY, 32);
      break;
    }
  }
  const int offset = Scroll.ScrollOffset;
  // The press rectangle is stored for offset 0 and shifted here, so the highlight follows the grid
  // as it scrolls. The title's rectangle below is drawn unshifted.
  if (Grid.CellPressed && !Browser.ListBrowsing) DrawHighlight(Shifted(Grid.PressRect, offset));
  if (Lists.FolderRowPressed || Lists.FileRowPressed)
    DrawHighlight(Shifted(Lists.PressRect, offset));
  if (Lists.TitlePressed) DrawHighlight(Lists.PressRect);
  DrawListScrollBar();
  DrawTopBar(Bars.StatusBarShown);
  DrawBottomBar();
}

void Redraw() {
  Screen& screen = Program.Display;
  // Nothing is drawn unless the screen can take it; otherwise the whole frame is composed first
  // and presented once at the end.
  if (!screen.CanDraw()) return;
  switch (Browser.Mode) {
    case BrowseMode::PictureView:
      screen.Clear(0);
      DrawCurrentPicture();
      DrawTopBar(Bars.StatusBarShown);
      DrawBottomBar();
      break;
    case BrowseMode::CropView:
      screen.Clear(0);
      DrawZoomView();
      DrawCropScrollBars();
      DrawTopBar(Bars.StatusBarShown);
      DrawBottomBar();
      break;
    default:
      DrawContent();
      break;
  }
  screen.Present();
}

void GridPenDown(int x, int y) {
  const int s = S();
  if (y >= Layout.BottomBarTop) {
    PressBarButton(x, y);
    return;
  }
  if (y < Layout.StatusBarHeight || y >= Layout.H - (50 << s) ||
      y < Scroll.ScrollOffset + (50 << s))
    return;
  // Set before the cell test, so a drag can also begin on empty space below the last picture.
  Browser.PenDown = true;
  ClearFling(Scroll.Vertical);
  const int index = CellAt(x, y);
  DebugLog(u"Pressed TN:%d (%d)", index, Grid.PictureCount);
  if (index < 0 || index >= Grid.PictureCount) return;
  Grid.CellPressed = true;
  Grid.PressRect = CellInContent(index);
}

void GridPenUp(int x, int y) {
  const int s = S();
  switch (ReleasedBarButton(x, y)) {
    case BAR_BACK:
      BackToFolders();
      return;
    case BAR_MENU:
      OpenMenu(POPUP_GRID_MENU);
      return;
    case BAR_CANCEL:
      BeginClose();
      return;
    default:
      break;
  }
  // Cleared before the tap tests, so a release that opens nothing still removes the highlight.
  Grid.CellPressed = false;
  // Only a release near the press and more than 80 ms after it counts as a tap; a drag, a brief
  // touch or a release on the header opens nothing.
  if (!Browser.PenDown || !NearPenDown(x, y, 10 << s) ||
      GetTickCount() - Scroll.DownTick <= kTapMs || y < Scroll.ScrollOffset + (50 << s)) {
    return;
  }
  const int index = CellAt(x, y);
  DebugLog(u"Select TN:%d (%d)", index, Grid.PictureCount);
  if (index < 0 || index >= Grid.PictureCount) return;
  // Worked out again because the release may fall in a neighbouring cell within the tolerance; the
  // cell under the release is the one opened.
  Grid.PressRect = CellInContent(index);
  OpenPictureAt(index);
}
