/*
 * Reads folders from the file system into sorted lists, shows them as scrolling rows and turns pen
 * taps into moves between folders, a folder's files and its picture grid. A load fills FolderNames
 * or TypedFiles, puts the same order into DisplayList and resets the ring, so one row number
 * serves them all. Drawing brings the ring up to the scroll offset and copies its slots to the
 * screen. A pen-down records what was pressed, and the tap function acts on that record. A change
 * of DisplayList must be followed by ResetRing, which bounds the ring by the list's size.
 */
#include "browser/lists.h"

#include <algorithm>

#include "browser/browsing.h"
#include "browser/grid.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/slides.h"
#include "browser/bars.h"
#include "browser/thumbnail_worker.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "platform/platform.h"

ListsState Lists;

namespace {

constexpr DWORD kTapMs = 80;
constexpr int kRowTextHeight = 14;
constexpr int kRowWeight = 500;
constexpr int kFileRowsTop = 48;  // the file list's rows begin below its 32-high title band

int S() { return Layout.Shift; }

bool IsVisibleFolderEntry(const WIN32_FIND_DATA& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

// Every entry of `pattern`, in the order the device gives them.
template <typename Visit>
void ForEachEntry(LPCWSTR pattern, Visit visit) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // A visitor ends the walk by returning false; the search handle is closed below either way.
    if (!visit(data)) break;
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// "%s\*", or "%s*" for the one-character root.
void ListPattern(LPCWSTR folder, LPWSTR pattern) {
  _snwprintf(pattern, MAX_PATH, wcslen(folder) <= 1 ? u"%s*" : u"%s\\*", folder);
}

// "%s\%s", or "\%s" at the root.
std::u16string JoinPath(LPCWSTR folder, LPCWSTR name) {
  std::u16string path = wcslen(folder) >= 2 ? std::u16string(folder) : std::u16string();
  return path + u"\\" + name;
}

void SortNames(std::vector<std::u16string>& names) {
  std::sort(names.begin(), names.end(), CompareNames);
}

// Call this once DisplayList is complete. The ring gets the smallest of the page rows, the entries
// and the slots: 9 page rows and 40 entries give 9, 3 entries give 3. An empty list gives 0, for
// which UpdateRing returns at once and the draw loops do not run.
void ResetRing(size_t entries) {
  Lists.RingStart = -1;
  Lists.TopIndex = 0;
  Lists.RingRows =
      int(std::min<size_t>({size_t(std::max(Lists.PageRows, 0)), entries, size_t(kRingSlots)}));
}

// The text a row shows: the file name of a file path, the folder's name.
LPCWSTR RowText(const ListEntry& entry) {
  const size_t cut = entry.path.find_last_of(u'\\');
  return entry.path.c_str() + (cut == std::u16string::npos ? 0 : cut + 1);
}

void RenderRow(int slot, int index) {
  const ListEntry& entry = Lists.DisplayList[size_t(index)];
  Surface& row = Lists.Rows[slot];
  if (!row.RenderText(Program.Display, kRowTextHeight << S(), kRowWeight, DarkText, RowText(entry),
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, Layout.W,
                      Layout.RowHeight, 0, WhiteText, false, 0)) {
    row.Release(false);
  }
  // The arrow flag belongs to the slot, not the entry, so it is renewed whenever the slot takes
  // another entry.
  Lists.RowSubfolders[slot] = entry.hasSubfolders;
}

// The ring brought up to the top entry that `offset` shows.
void UpdateRing(int offset) {
  const int entries = int(Lists.DisplayList.size());
  const int rows = Lists.RingRows;
  if (rows <= 0) return;
  // After a reset the slots are filled from entry 0; the steps below then move the ring on if the
  // offset shows a later entry.
  if (Lists.RingStart < 0) {
    for (int i = 0; i < rows; ++i) RenderRow(i, i);
    Lists.RingStart = 0;
    Lists.TopIndex = 0;
  }
  // Scrolling down makes the offset negative: with rows 40 high, -130 gives top entry 3. The upper
  // bound is not negative because RingRows never exceeds the entries, and it keeps the ring's last
  // row inside DisplayList.
  const int top = std::clamp(-offset / Layout.RowHeight, 0, entries - rows);
  const int distance = top - Lists.TopIndex;
  // After a jump of a whole ring or more no rendered row can be reused.
  if (distance >= rows || -distance >= rows) {
    Lists.TopIndex = top;
    for (int i = 0; i < rows; ++i) RenderRow(i, top + i);
    Lists.RingStart = 0;
    return;
  }
  // The slot of the row that leaves at the top is rendered again for the row that enters at the
  // bottom. With 5 rows, start 0 and top going from 0 to 2, slot 0 takes entry 5, slot 1 takes
  // entry 6 and the start becomes 2.
  for (; Lists.TopIndex < top; ++Lists.TopIndex) {
    RenderRow(Lists.RingStart, Lists.TopIndex + rows);
    Lists.RingStart = (Lists.RingStart + 1) % rows;
  }
  for (; Lists.TopIndex > top;) {
    // Going back, the start moves first, onto the slot of the bottom row, which then takes the new
    // top entry. Adding rows - 1 instead of subtracting 1 keeps the remainder from going negative.
    Lists.RingStart = (Lists.RingStart + rows - 1) % rows;
    --Lists.TopIndex;
    RenderRow(Lists.RingStart, Lists.TopIndex);
  }
}

// The title band under the status bar, `height` high, and the header centred in it.
void DrawTitleBand(const Surface& column, BYTE opacity) {
  const_cast<Surface&>(column).Draw(Program.Display, 0, Layout.StatusBarHeight, 0, Layout.W, 0,
                                    DRAW_OPACITY, opacity);
  const int s = S();
  const int y = (Layout.RowHeight / 2 - Lists.ListHeader.height) / 2 + (24 << s);
  DrawLabel(Lists.ListHeader, CentredOrEnd(Lists.ListHeader.width), y);
}

void DrawDoneButton() {
  const RECT& r = Layout.DoneButton;
  DrawLabel(Skin.Done, r.left, r.top);
  if (Lists.DonePressed)
    DrawLabel(Skin.Pressed, (r.left + r.right - Skin.Pressed.width) / 2,
              (r.top + r.bottom - Skin.Pressed.height) / 2);
}

int FolderRowsTop() { return Layout.StatusBarHeight + Layout.TitleBandHeight; }

bool InListArea(int y) { return y >= Layout.StatusBarHeight && y < Layout.H - (50 << S()); }

// The strip at the right edge that holds the arrow. A tap there asks for the folder's own
// sub-folders, a tap elsewhere in the row for its contents.
bool ArrowZone(int x) { return x > Layout.W - (40 << S()); }

// A shorter touch is not taken as a tap on a row; the title and the done button do not ask for
// this.
bool HeldForTap() { return GetTickCount() - Scroll.DownTick > kTapMs; }

// Opens the folder of a tapped row: the list of it, its grid or its files.
void OpenTappedFolder(int x, int row) {
  const std::u16string name = Lists.FolderNames[size_t(row)];
  WCHAR folder[MAX_PATH];
  // The names already begin with a backslash, so the root adds nothing: "\" and "\A" give "\A",
  // "\A" and "\B" give "\A\B". The result goes through a local buffer because ListFolder is also
  // an input.
  _snwprintf(folder, MAX_PATH, u"%s%s", wcslen(Request.ListFolder) <= 1 ? u"" : Request.ListFolder,
             name.c_str());
  wcscpy_s(Request.ListFolder, MAX_PATH, folder);
  // The snapshot has to come before LoadFolderList, which replaces the rows now on the screen.
  TakeSnapshot(Slides.Start);
  LoadFolderList();
  const bool arrow = ArrowZone(x);
  if (!Browser.ListBrowsing) {
    // Without sub-folders there is no list to show, so even a tap on the arrow leads to the grid.
    if (arrow && !Lists.FolderNames.empty()) {
      Scroll.ScrollOffset = 0;
      SlideToContent(SLIDE_FROM_RIGHT);
    } else {
      SlideToBrowse();
    }
    return;
  }
  if (arrow) {
    Scroll.ScrollOffset = 0;
    SlideToContent(SLIDE_FROM_RIGHT);
  } else {
    OpenFolderFiles();
  }
}

}  // namespace

// Names that differ in case alone are equivalent, neither before the other. This keeps the strict
// order that std::sort requires, but leaves the order among such names open.
bool CompareNames(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const WCHAR ca = towupper(a[i]), cb = towupper(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

bool HasVisibleSubfolder(LPCWSTR path) {
  // This one folder is answered without a search, in whatever case it is written.
  if (_wcsicmp(path, u"\\windows") == 0) return true;
  WCHAR pattern[MAX_PATH];
  ListPattern(path, pattern);
  bool found = false;
  ForEachEntry(pattern, [&](const WIN32_FIND_DATA& data) {
    found = IsVisibleFolderEntry(data);
    // The first visible folder settles the answer. LoadFolderList asks this for every row, so a
    // full walk of each folder would add up.
    return !found;
  });
  return found;
}

// Sets how far a list of `rows` rows may scroll and how long the scroll thumb is. The limit lets
// the list's end rise to about mid-screen: with H 320, rows 40 high and 20 of them, it is 160 -
// 800 = -640. A track of 240 then gives a thumb of 240 * 240 / (80 + 640) = 80. In the same layout
// fewer than 5 rows do not scroll and have no thumb. A longer list keeps its present offset, so
// callers that want the top set it themselves.
void SetListScroll(int rows) {
  const int H = Layout.H;
  Scroll.MinScroll = H / 2 - rows * Layout.RowHeight;
  Scroll.ThumbLength = 0;
  if (rows < H / Layout.RowHeight - 3) {
    Scroll.ScrollOffset = 0;
    Scroll.MinScroll = 0;
  } else {
    const int track = Layout.BottomBarTop - (32 << S()) - Layout.StatusBarHeight;
    // The divisor is held at 1 or more, so the division cannot fail where the limit is positive.
    Scroll.ThumbLength = track * track / std::max(H / 4 - Scroll.MinScroll, 1);
  }
  DebugLog(u"nF=%d mc=%d", rows, Scroll.MinScroll);
}

void LoadFolderList() {
  Lists.FolderNames.clear();
  WCHAR pattern[MAX_PATH];
  ListPattern(Request.ListFolder, pattern);
  ForEachEntry(pattern, [](const WIN32_FIND_DATA& data) {
    if (IsVisibleFolderEntry(data))
      Lists.FolderNames.push_back(std::u16string(u"\\") + data.cFileName);
    return true;
  });
  SortNames(Lists.FolderNames);
  RenderLabelFont(Lists.ListHeader, Request.ListFolder, WhiteText, false);
  SetListScroll(int(Lists.FolderNames.size()));
  const std::u16string prefix = wcslen(Request.ListFolder) >= 2 ? Request.ListFolder : u"";
  Lists.DisplayList.clear();
  // DisplayList keeps the order of FolderNames, because a tap finds its row by number in
  // FolderNames.
  for (const std::u16string& name : Lists.FolderNames) {
    const std::u16string path = prefix + name;
    Lists.DisplayList.push_back({path, HasVisibleSubfolder(path.c_str())});
  }
  ResetRing(Lists.DisplayList.size());
  DebugLog(u"ALmx=%d", Lists.RingRows);
  DebugLog(u"loaded folder");
}

// Adds `path` and the visible folders below it that directly hold a file of the type to
// TypedFolders, and returns how many were added. The sub-folders are collected first and entered
// after the walk, so no search handle stays open during the recursion. Results are appended; the
// caller clears TypedFolders beforehand.
int SearchTypedFolders(LPCWSTR path) {
  WCHAR pattern[MAX_PATH];
  _snwprintf(pattern, MAX_PATH, wcslen(path) >= 2 ? u"%s\\*" : u"\\*", path);
  DebugLog(u"ds:%s", pattern);
  const LPCWSTR suffix = RequestTypeSuffix();
  int count = 0;
  bool done = false;
  std::vector<std::u16string> subfolders;
  ForEachEntry(pattern, [&](const WIN32_FIND_DATA& data) {
    const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A folder whose name ends in the suffix is not a file of the type.
    if (!folder && !done && EndsWithNoCase(data.cFileName, suffix)) {
      Lists.TypedFolders.push_back(path);
      DebugLog(u"sf:%s", path);
      ++count;
      // One matching file is enough to add the folder; later ones must not add it again.
      done = true;
    } else if (IsVisibleFolderEntry(data)) {
      subfolders.push_back(JoinPath(path, data.cFileName));
    }
    return true;
  });
  for (const std::u16string& sub : subfolders) {
    DebugLog(u"s:%s", sub.c_str());
    count += SearchTypedFolders(sub.c_str());
  }
  return count;
}

// Works in two passes: the folders that hold matching files are found and sorted, then the files
// of each are sorted and appended. One sort over all paths would break the grouping, putting
// \A\c\1 between \A\b and \A\d.
void LoadFileList() {
  Lists.TypedFiles.clear();
  Lists.TypedFolders.clear();
  SearchTypedFolders(Request.BrowseFolder);
  SortNames(Lists.TypedFolders);
  const LPCWSTR suffix = RequestTypeSuffix();
  for (const std::u16string& folder : Lists.TypedFolders) {
    WCHAR pattern[MAX_PATH];
    _snwprintf(pattern, MAX_PATH, folder.size() >= 2 ? u"%s\\*" : u"\\*", folder.c_str());
    DebugLog(u"search:%s", pattern);
    std::vector<std::u16string> files;
    ForEachEntry(pattern, [&](const WIN32_FIND_DATA& data) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          EndsWithNoCase(data.cFileName, suffix)) {
        files.push_back(JoinPath(folder.c_str(), data.cFileName));
        DebugLog(u"mf:%s", files.back().c_str());
      }
      return true;
    });
    SortNames(files);
    Lists.TypedFiles.insert(Lists.TypedFiles.end(), files.begin(), files.end());
  }
  const int count = int(Lists.TypedFiles.size());
  SetListScroll(count);
  WCHAR header[MAX_PATH + 16];
  _snwprintf(header, MAX_PATH + 16, u"%s (%d)", Request.BrowseFolder, count);
  RenderLabelFont(Lists.ListHeader, header, WhiteText, false);
  Scroll.ScrollOffset = 0;
  DebugLog(u"mY=%d bY=%d", Scroll.MinScroll, Layout.BottomBarTop);
  DebugLog(u"nBM=%d mc=%d", count, Scroll.MinScroll);
}

void ShowFileList() {
  LoadFileList();
  Lists.DisplayList.clear();
  for (const std::u16string& file : Lists.TypedFiles) Lists.DisplayList.push_back({file, false});
  // One mark per row, all cleared, so marks from an earlier list cannot apply to new rows.
  Lists.AddedMarks.assign(Lists.DisplayList.size(), 0);
  ResetRing(Lists.DisplayList.size());
}

void DrawFolderList(int offset) {
  UpdateRing(offset);
  const int s = S();
  // The screen position of the ring's top entry. With rows 40 high, offset -130 and top entry 3 it
  // lies 10 above the rows' top, so that row is partly scrolled out.
  const int first = offset + Lists.TopIndex * Layout.RowHeight + FolderRowsTop();
  for (int i = 0; i < Lists.RingRows; ++i) {
    // Row i of the ring lies i slots after the start, wrapping at the ring's end.
    const int slot = (Lists.RingStart + i) % Lists.RingRows;
    const int y = first + i * Layout.RowHeight;
    if (y + Layout.RowHeight <= FolderRowsTop() || y >= Layout.H) continue;
    const Surface& icon = Skin.FolderIcon;
    DrawLabel(icon, 6 << s, y + (Layout.RowHeight - icon.height) / 2);
    Lists.Rows[slot].DrawPart(Program.Display, (6 << s) + icon.width, y, 0, 0, 0, 0, SRCCOPY, 32);
    if (Lists.RowSubfolders[slot]) {
      DrawLabel(Skin.SubFolder, Layout.W - (10 << s) - Skin.SubFolder.width,
                y + (Layout.RowHeight - Skin.SubFolder.height) / 2);
    }
  }
  // The band is drawn after the rows so that it lies over a row partly scrolled beneath it.
  DrawTitleBand(Skin.TitleColumn, 24);
  const int hintY = (Layout.RowHeight / 2 - Lists.ListHeader.height) / 2 + (24 << s) +
                    Lists.ListHeader.height + (2 << s);
  DrawLabel(Skin.Hint, (Layout.W - Skin.Hint.width) / 2, hintY);
}

void DrawFileList(int offset) {
  UpdateRing(offset);
  const int s = S();
  const bool exceptions = Request.ExceptionRequest;
  const int first = offset + Lists.TopIndex * Layout.RowHeight + (kFileRowsTop << s);
  for (int i = 0; i < Lists.RingRows; ++i) {
    const int slot = (Lists.RingStart + i) % Lists.RingRows;
    const int index = Lists.TopIndex + i;
    const int y = first + i * Layout.RowHeight;
    Surface& row = Lists.Rows[slot];
    // The test uses the row's centred text surface, so a row is skipped once the top of that
    // surface reaches the band's lower edge.
    if (y + (Layout.RowHeight - row.height) / 2 <= (32 << s) || y >= Layout.H) continue;
    if (!exceptions) {
      row.DrawPart(Program.Display, 10 << s, y, 0, 0, 0, 0, SRCCOPY, 32);
      continue;
    }
    const bool added = size_t(index) < Lists.AddedMarks.size() && Lists.AddedMarks[size_t(index)];
    row.DrawPart(Program.Display, 10 << s, y, 0, 0, 0, 0, DRAW_OPACITY, added ? 16 : 32);
    DrawLabel(Skin.AddMark, Layout.W - Skin.AddMark.width - (10 << s),
              y + (Layout.RowHeight - Skin.AddMark.height) / 2);
  }
  DrawTitleBand(Skin.FileTitleColumn, 24);
  if (exceptions) DrawDoneButton();
}

void RegisterFolderWatch() {
  // The old watch is removed first, so calling this again for another BrowseFolder moves the
  // watch. The FALSE below limits it to the folder itself, without its sub-folders.
  if (Lists.WatchRegistered) SHChangeNotifyDeregister(Program.Window);
  SHCHANGENOTIFYENTRY entry = {SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE, Request.BrowseFolder,
                               FALSE};
  Lists.WatchRegistered = SHChangeNotifyRegister(Program.Window, &entry) != 0;
  DebugLog(u"RD(%s) %d", Request.BrowseFolder, int(Lists.WatchRegistered));
}

void DeregisterFolderWatch() {
  if (!Lists.WatchRegistered) return;
  SHChangeNotifyDeregister(Program.Window);
  Lists.WatchRegistered = false;
}

// BrowseFolder must be set before ShowFileList, which searches from it. The snapshot precedes the
// change of mode and list, and the slide follows it.
void OpenFolderFiles() {
  TakeSnapshot(Slides.Start);
  wcscpy_s(Request.BrowseFolder, MAX_PATH, Request.ListFolder);
  Browser.Mode = BrowseMode::FileList;
  ShowFileList();
  Scroll.ScrollOffset = 0;
  SlideToContent(SLIDE_FROM_RIGHT);
  ClearFling(Scroll.Vertical);
}

void BackToFolderList() {
  ClearFling(Scroll.Vertical);
  Scroll.Overscrolled = false;
  Browser.Mode = BrowseMode::FolderList;
  // ListHome is the folder that was listed at the last tap, stored by FolderListTap before it
  // moved on. Going back therefore returns to that list, not to the tapped folder.
  wcscpy_s(Request.ListFolder, MAX_PATH, Request.ListHome);
  TakeSnapshot(Slides.Start);
  LoadFolderList();
  Scroll.ScrollOffset = 0;
  SlideToContent(SLIDE_FROM_LEFT);
  ShowPictureControls();
  Popups.State = POPUP_NONE;
  Scroll.ScrollBarOpacity = 0;
}

// Tries the folder as a grid first. With pictures a thumbnail pass starts; with none but a visible
// sub-folder the mode goes back to the folder list; with neither the empty grid stays.
// BrowseFolder is set before LoadTN lists the folder.
void SlideToBrowse() {
  DebugLog(u"Slide to Browse %s", Request.ListFolder);
  wcscpy_s(Request.BrowseFolder, MAX_PATH, Request.ListFolder);
  Browser.Mode = BrowseMode::Grid;
  Scroll.ScrollOffset = 0;
  LoadTN(false);
  if (Grid.PictureCount > 0) {
    StartPass();
  } else if (HasVisibleSubfolder(Request.ListFolder)) {
    DebugLog(u"Revert to Browse %s", Request.ListFolder);
    Browser.Mode = BrowseMode::FolderList;
    LoadFolderList();
  }
  SlideToContent(SLIDE_FROM_RIGHT);
  ClearFling(Scroll.Vertical);
}

void ShowParentFolder() {
  LPWSTR last = wcsrchr(Request.ListFolder, u'\\');
  // "\A\B" is cut to "\A". For "\A" the last backslash is also the first, and cutting there would
  // leave an empty path, so the root is written instead; the root itself stays the root.
  if (!last || last == Request.ListFolder) {
    wcscpy_s(Request.ListFolder, MAX_PATH, u"\\");
  } else {
    *last = 0;
  }
  TakeSnapshot(Slides.Start);
  LoadFolderList();
  Scroll.ScrollOffset = 0;
  SlideToContent(SLIDE_FROM_LEFT);
}

void ClearListPresses() {
  Lists.TitlePressed = false;
  Lists.DonePressed = false;
  Lists.FolderRowPressed = false;
  Lists.FileRowPressed = false;
}

void FolderListPenDown(int x, int y) {
  const int s = S();
  if (y >= Layout.StatusBarHeight && y < Layout.StatusBarHeight + Layout.RowHeight) {
    Lists.TitlePressed = true;
    Lists.PressRect = RectAt(0, Layout.StatusBarHeight, Layout.W, Layout.RowHeight);
    // The title does not set Browser.PenDown, so a press on it starts no drag; FolderListTap looks
    // at TitlePressed before it asks for PenDown.
    return;
  }
  if (y < FolderRowsTop() || !InListArea(y)) return;
  Browser.PenDown = true;
  ClearFling(Scroll.Vertical);
  // The arrow strip can start a drag or a tap but gets no row highlight.
  if (ArrowZone(x)) return;
  // With the rows' top at 60, offset -130, rows 40 high and y 100, this is 170 / 40 = row 4. Its
  // rectangle starts at 60 + 160 = 220 in list terms, which is 90 on the screen.
  const int row = (y - FolderRowsTop() - Scroll.ScrollOffset) / Layout.RowHeight;
  const int top = FolderRowsTop() + row * Layout.RowHeight;  // moves with the list
  Lists.FolderRowPressed = true;
  Lists.PressRect =
      RECT{5 << s, top, Layout.W - (10 << s) - Skin.SubFolder.width, top + Layout.RowHeight};
}

void FileListPenDown(int x, int y) {
  const int s = S();
  if (Request.ExceptionRequest && InRect(Layout.DoneButton, x, y)) {
    Lists.DonePressed = true;
    return;
  }
  // The last test matters when the list is pulled down below its top: integer division rounds
  // toward zero, so a point just above the first row would otherwise count as row 0.
  if (y < (56 << s) || y >= Layout.H - (50 << s) || y < Scroll.ScrollOffset + (kFileRowsTop << s))
    return;
  Browser.PenDown = true;
  ClearFling(Scroll.Vertical);
  const int row = (y - Scroll.ScrollOffset - (kFileRowsTop << s)) / Layout.RowHeight;
  // A program already added can still be dragged on, but its row is not highlighted.
  if (size_t(row) < Lists.AddedMarks.size() && Lists.AddedMarks[size_t(row)]) return;
  const int top = (kFileRowsTop << s) + row * Layout.RowHeight;  // moves with the list
  Lists.FileRowPressed = true;
  Lists.PressRect = RECT{0, top, Layout.W, top + Layout.RowHeight};
}

void FolderListTap(int x, int y) {
  const int s = S();
  if (Lists.TitlePressed) {
    Lists.TitlePressed = false;
    // The present folder is remembered for BackToFolderList before anything below changes
    // ListFolder.
    wcscpy_s(Request.ListHome, MAX_PATH, Request.ListFolder);
    if (Browser.ListBrowsing) {
      OpenFolderFiles();
    } else {
      SlideToBrowse();
    }
    return;
  }
  if (!Browser.PenDown || !HeldForTap() || y < Scroll.ScrollOffset + (20 << s)) return;
  wcscpy_s(Request.ListHome, MAX_PATH, Request.ListFolder);
  const int row = (y - FolderRowsTop() - Scroll.ScrollOffset) / Layout.RowHeight;
  if (!Browser.ListBrowsing) DebugLog(u"pressed folder %d(%d)", row, int(Lists.FolderNames.size()));
  // Taps in the empty space below the last row end here.
  if (row < 0 || size_t(row) >= Lists.FolderNames.size()) return;
  OpenTappedFolder(x, row);
}

void FileListTap(int x, int y) {
  const int s = S();
  if (Lists.DonePressed) {
    Lists.DonePressed = false;
    // The button acts only if the pen is also lifted on it; sliding off cancels the press.
    if (Request.ExceptionRequest && InRect(Layout.DoneButton, x, y)) BeginClose();
    return;
  }
  if (!Browser.PenDown || !HeldForTap() || y < Scroll.ScrollOffset + (kFileRowsTop << s)) return;
  const int row = (y - Scroll.ScrollOffset - (kFileRowsTop << s)) / Layout.RowHeight;
  // AddedMarks is not asked here, so ChooseFile also receives rows that were already added.
  if (row < 0 || size_t(row) >= Lists.TypedFiles.size()) return;
  ChooseFile(row);
}
