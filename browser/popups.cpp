/*
 * Routes each pen press and release to the layer on top: an open menu first, then a popup, then
 * the bars, picture view, grid or lists beneath. Popups.State names the current menu or popup and
 * keeps its value while a menu slides shut. A press on a menu item or popup button only marks it
 * in Popups; the release acts if the pen is still over the marked one. A menu choice acts directly
 * or replaces the menu with a popup, whose first button carries out the choice on SelectedEntry or
 * the current picture. One handler pair serves folders, grid and pictures, the other the folder
 * and file lists.
 */
#include "browser/popups.h"

#include <algorithm>

#include "browser/bars.h"
#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/grid.h"
#include "browser/lists.h"
#include "browser/picture_view.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "browser/thumbnail_worker.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "platform/platform.h"

PopupsState Popups;

namespace {

// A pen held in one place on the picture must stay down longer than this before its release
// toggles the bars.
constexpr DWORD kControlsTapMs = 200;
constexpr int kCornerSize = 20;  // the minimise corner, whatever the resolution

// Sizes are written for shift 0 and doubled per step: 12 << S() is 12 at shift 0 and 24 at shift
// 1.
int S() { return Layout.Shift; }

// The menu's items: label keys in order.
const WCHAR* const* MenuLabels(BYTE state, int* count) {
  // A label's position is the item number that OnPopupMenuItem and DoSoundAction switch on, so the
  // order here and those switches must change together.
  static const WCHAR* const picture[] = {Labels.s_VarnelWallpaper, Labels.s_Delete};
  static const WCHAR* const grid[] = {Labels.s_VarnelWallpaperFolder, Labels.s_SortByName,
                                      Labels.s_SortByTime, Labels.s_Refresh};
  static const WCHAR* const sound[] = {Labels.s_SetLockSound, Labels.s_SetUnlockSound,
                                       Labels.s_SetRemindSound, Labels.s_Play, Labels.s_Stop};
  switch (state) {
    case POPUP_PICTURE_MENU:
      *count = 2;
      return picture;
    case POPUP_GRID_MENU:
      *count = 4;
      return grid;
    case POPUP_SOUND_MENU:
      *count = 5;
      return sound;
    default:
      *count = 0;
      // With a count of 0 the loop in BuildMenu never reads this null.
      return nullptr;
  }
}

void RenderDark(Surface& out, LPCWSTR text) {
  // A failed render drops the surface, so a label from an earlier popup does not stay behind under
  // a new meaning.
  if (!RenderLabelFont(out, text, DarkText, true)) out.Release(false);
}

void RenderBottomTitle(LPCWSTR path) {
  if (!RenderLabel(Popups.BottomTitle, path, 12 << S(), 400, WhiteText, false))
    Popups.BottomTitle.Release(false);
}

// A two-button confirm popup titled `title`.
void OpenConfirm(BYTE state, LPCWSTR title) {
  // ConfirmChoice later picks its action from this state alone, so it must name the action and not
  // just the look of the popup.
  Popups.State = state;
  RenderLabelFont(Popups.Title, title, WhiteText, false);
  RenderLabelFont(Popups.Question, u" ?", WhiteText, false);
  RenderDark(Popups.ButtonLabels[0], Labels.s_OK);
  RenderDark(Popups.ButtonLabels[1], Labels.s_Cancel);
  // All three flags are cleared, although two buttons are shown, because the array is shared with
  // the three-button popups.
  std::fill(Popups.ButtonPressed, Popups.ButtonPressed + 3, false);
}

// Returns the button's index in the layout that the current state uses, or -1 between buttons. A
// two-button popup tests only 0 and 1.
int PopupButtonAt(int x, int y) {
  const bool three = IsThreeButtonPopup(Popups.State);
  const RECT* buttons = three ? Layout.PopupButtons : Layout.TwoButtons;
  for (int i = 0; i < (three ? 3 : 2); ++i)
    if (InRect(buttons[i], x, y)) return i;
  return -1;
}

void PressPopupButton(int x, int y) {
  std::fill(Popups.ButtonPressed, Popups.ButtonPressed + 3, false);
  const int under = PopupButtonAt(x, y);
  if (under >= 0) Popups.ButtonPressed[under] = true;
}

// Gives the button that acts, or -1. Pressed on button 0 and released on button 1, `under` is 1
// but its flag is false, so nothing happens. The flags have to be read before they are cleared.
int ReleasedPopupButton(int x, int y) {
  const int under = PopupButtonAt(x, y);
  const bool acted = under >= 0 && Popups.ButtonPressed[under];
  std::fill(Popups.ButtonPressed, Popups.ButtonPressed + 3, false);
  return acted ? under : -1;
}

// The rectangles follow MenuTop, so the test matches the items where they stand even in the middle
// of the slide.
int MenuItemAt(int x, int y) {
  for (int i = 0; i < Popups.MenuItems; ++i)
    if (InRect(MenuItemRect(i), x, y)) return i;
  return -1;
}

void PressMenuItem(int x, int y) {
  std::fill(Popups.ItemPressed, Popups.ItemPressed + kMaxMenuItems, false);
  Popups.CancelItemPressed = false;
  const int item = MenuItemAt(x, y);
  if (item >= 0) {
    Popups.ItemPressed[item] = true;
  } else if (InRect(MenuCancelRect(), x, y)) {
    Popups.CancelItemPressed = true;
  }
  Redraw();
}

void StopSound() {
  // SndStop is null when the shell library or its export could not be found; stopping then does
  // nothing.
  if (Program.SndStop) Program.SndStop(SND_SCOPE_PROCESS, nullptr);
}

// Both verdicts are taken before the flags are cleared. An item's own handler decides whether the
// menu closes: Play and Stop leave it open, so a sound can be tried several times.
void ReleaseMenu(int x, int y, bool listPair) {
  const int item = MenuItemAt(x, y);
  const bool itemActs = item >= 0 && Popups.ItemPressed[item];
  const bool cancelActs = Popups.CancelItemPressed && InRect(MenuCancelRect(), x, y);
  std::fill(Popups.ItemPressed, Popups.ItemPressed + kMaxMenuItems, false);
  Popups.CancelItemPressed = false;
  if (itemActs) {
    if (Popups.State == POPUP_SOUND_MENU) {
      DoSoundAction(item);
    } else {
      OnPopupMenuItem(item);
    }
    return;
  }
  // A release beside the pressed item, or on nothing, leaves the menu open.
  if (!cancelActs) return;
  if (listPair) {
    // Leaving the sound menu also ends a preview still playing and lets go of the chosen row.
    StopSound();
    Lists.FileRowPressed = false;
  }
  CloseMenu();
}

// The cases follow the labels set by OpenWallpaperPopup: 0 portrait, 1 landscape, 2 cancel. A
// release that hits no pressed button leaves the popup open.
void WallpaperPopupUp(int x, int y) {
  switch (ReleasedPopupButton(x, y)) {
    case 0:
      SetWallpaper(u"rimblep.bmp", u"Wallpaper");
      Popups.State = POPUP_NONE;
      BeginClose();
      return;
    case 1:
      SetWallpaper(u"rimblel.bmp", u"WallpaperL");
      Popups.State = POPUP_NONE;
      BeginClose();
      return;
    case 2:
      Popups.State = POPUP_NONE;
      return;
    default:
      return;
  }
}

// Uses the same buttons as the wallpaper popup, but writes only a folder value and makes no
// wallpaper from the picture.
void FolderPopupUp(int x, int y) {
  switch (ReleasedPopupButton(x, y)) {
    case 0:
      WriteFolderValue(u"Wallpaper");
      Popups.State = POPUP_NONE;
      BeginClose();
      return;
    case 1:
      WriteFolderValue(u"WallpaperL");
      Popups.State = POPUP_NONE;
      BeginClose();
      return;
    case 2:
      Popups.State = POPUP_NONE;
      return;
    default:
      return;
  }
}

void ShowDeletionFailure(DWORD error) {
  // The system allocates the text and stores its address here. It stays null if no message is
  // found, which is why it is tested before printing and freeing.
  WCHAR* text = nullptr;
  FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0,
                reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  WCHAR message[300];
  _snwprintf(message, 300, u"Deletion Failed - %s", text ? text : u"");
  // Freed only after the text has been copied into `message`.
  if (text) LocalFree(text);
  MessageBox(Program.Window, message, u"Message", MB_ICONINFORMATION | MB_TOPMOST);
}

LPCWSTR FileNamePart(LPCWSTR path) {
  LPCWSTR last = wcsrchr(path, u'\\');
  return last ? last + 1 : path;
}

// The OK of a two-button popup.
void ConfirmChoice() {
  // Taken before the switch, because the branches reset Popups.State. The path points into
  // SelectedEntry, which must stay unchanged until the choice is written.
  const BYTE state = Popups.State;
  const LPCWSTR path = Popups.SelectedEntry.c_str();
  switch (state) {
    case POPUP_DELETE: {
      DWORD error = 0;
      if (!DeletePicture(&error)) ShowDeletionFailure(error);
      // DeletePicture has already reset the popup state, so the common ending is skipped.
      return;
    }
    case POPUP_LOAD_THEME:
      WriteChoice(u"LoadTheme", path);
      BeginClose();
      PostToSettings(WM_ThemeChosen);
      break;
    case POPUP_UNLOCK_PROGRAM:
      WriteChoice(u"UnlockRunEXE", path);
      BeginClose();
      break;
    case POPUP_ADD_EXCEPTION:
      WriteChoice(u"TempExceptionEXE", FileNamePart(path));
      // The mark makes ChooseFile ignore further taps on this row. The index is checked because
      // the marks may be fewer than the rows.
      if (Popups.SelectedIndex >= 0 && size_t(Popups.SelectedIndex) < Lists.AddedMarks.size())
        Lists.AddedMarks[size_t(Popups.SelectedIndex)] = 1;
      PostToSettings(WM_AddException);
      break;
    case POPUP_LOCK_SOUND:
    case POPUP_UNLOCK_SOUND:
    case POPUP_REMIND_SOUND: {
      const LPCWSTR names[] = {u"LockSound", u"UnlockSound", u"RemindSound"};
      // Relies on the three sound states being consecutive: POPUP_UNLOCK_SOUND gives 21 - 20 = 1,
      // so "UnlockSound".
      WriteChoice(names[state - POPUP_LOCK_SOUND], path);
      Popups.State = POPUP_NONE;
      BeginClose();
      return;
    }
    default:
      return;
  }
  // Reached by the theme, program and exception choices, for which ChooseFile held the row
  // pressed.
  Lists.FileRowPressed = false;
  Popups.State = POPUP_NONE;
}

void ConfirmPopupUp(int x, int y, bool listPair) {
  switch (ReleasedPopupButton(x, y)) {
    case 0:
      ConfirmChoice();
      return;
    case 1:
      Popups.State = POPUP_NONE;
      if (listPair) Lists.FileRowPressed = false;
      return;
    default:
      return;
  }
}

// The top right corner: with a width of 480, x from 461 and y up to 19.
bool InMinimiseCorner(int x, int y) { return x > Layout.W - kCornerSize && y < kCornerSize; }

void Minimise() {
  Screen& screen = Program.Display;
  screen.FadeOut(BYTE(2 << S()));
  screen.Suspend();
  ShowWindow(Program.Window, SW_MINIMIZE);
}

bool InTopBand(int y) {
  return y >= Layout.StatusBarHeight && y < Layout.StatusBarHeight + Layout.TitleBandHeight;
}

// A press on a visible bar goes to its buttons and does not count as a pen down on the picture, so
// it cannot begin a turn gesture. With the bars hidden their areas belong to the picture.
void PictureViewPenDown(int x, int y) {
  if (Bars.ControlsShown && InTopBand(y)) {
    PressTopButton(x, y);
    return;
  }
  if (Bars.ControlsShown && y >= Layout.BottomBarTop) {
    PressViewButton(x, y);
    return;
  }
  Browser.PenDown = true;
  View.PenX = x;
}

void BackToGrid() {
  // The crop view lies over the picture view, so it is left first.
  if (Browser.Mode == BrowseMode::CropView) LeaveCropView();
  LeavePictureView();
}

void TopBandUp(int x, int y) {
  switch (ReleasedTopButton(x, y)) {
    case BAR_BACK:
      BackToGrid();
      return;
    case BAR_MENU:
      OpenMenu(POPUP_PICTURE_MENU);
      return;
    case BAR_CANCEL:
      BeginClose();
      return;
    default:
      return;
  }
}

void ViewButtonsUp(int x, int y) {
  const bool crop = Browser.Mode == BrowseMode::CropView;
  switch (ReleasedViewButton(x, y)) {
    case VIEW_ZOOM_OUT:
    case VIEW_ZOOM_IN: {
      // Both zoom buttons share this case, so the release point tells them apart: VK_DOWN zooms
      // out, VK_UP zooms in.
      const UINT key = InRect(Layout.ViewButtons[VIEW_ZOOM_OUT], x, y) ? VK_DOWN : VK_UP;
      if (crop) {
        ZoomStep(key);
      } else {
        StartZoom(key);
      }
      return;
    }
    case VIEW_PREVIOUS:
      // The neighbour is shown from the plain picture view, so a crop has to end before the slide.
      if (crop) LeaveCropView();
      ShowPrevPicture(false, true);
      return;
    case VIEW_NEXT:
      if (crop) LeaveCropView();
      ShowNextPicture(false, true);
      return;
    default:
      return;
  }
}

void PictureViewPenUp(int x, int y) {
  if (Bars.ControlsShown && InTopBand(y)) {
    TopBandUp(x, y);
  } else if (Bars.ControlsShown && y >= Layout.BottomBarTop) {
    ViewButtonsUp(x, y);
  } else if (NearPenDown(x, y, 10 << S()) && GetTickCount() - Scroll.DownTick > kControlsTapMs) {
    Bars.StatusBarShown = !Bars.StatusBarShown;
    // Copied from the status bar's flag rather than toggled by itself, so the two cannot drift
    // apart here.
    Bars.ControlsShown = Bars.StatusBarShown;
  }
}

// Folder list and grid of the picture pair.
void PicturePairListDown(int x, int y) {
  // The grid takes all its presses, those on the bottom bar included; the folder list has its bar
  // tested here.
  if (Browser.Mode == BrowseMode::Grid) {
    GridPenDown(x, y);
    return;
  }
  if (y >= Layout.BottomBarTop) {
    PressBarButton(x, y);
    return;
  }
  FolderListPenDown(x, y);
}

void ListBarUp(int x, int y) {
  switch (ReleasedBarButton(x, y)) {
    case BAR_BACK:
      // Back climbs one level: from files to the folder list, from a folder to its parent.
      Popups.State = POPUP_NONE;
      if (Browser.Mode == BrowseMode::FileList) {
        BackToFolderList();
      } else {
        ShowParentFolder();
      }
      return;
    case BAR_CANCEL:
      BeginClose();
      return;
    default:
      return;
  }
}

// Asked on release, before ReleasedBarButton, so a press that began on the bar is finished there
// and is not taken for a tap on the list.
bool AnyBarPressed() { return Bars.BarPressed[0] || Bars.BarPressed[1] || Bars.BarPressed[2]; }

}  // namespace

bool IsMenuState(BYTE state) {
  return state == POPUP_PICTURE_MENU || state == POPUP_GRID_MENU || state == POPUP_SOUND_MENU;
}

// MenuOpen turns false as soon as closing starts, so the position is tested too: the menu counts
// as shown until it has slid all the way down.
bool MenuShown() {
  return IsMenuState(Popups.State) && (Popups.MenuOpen || Popups.MenuTop < Layout.MenuClosedTop);
}

bool IsThreeButtonPopup(BYTE state) {
  return state == POPUP_WALLPAPER || state == POPUP_WALLPAPER_FOLDER;
}

// State comes before BuildMenu, which picks the labels by it. The menu starts fully down, and
// MoveMenu then raises it.
void OpenMenu(BYTE state) {
  Popups.State = state;
  Popups.MenuTop = Layout.MenuClosedTop;
  Popups.MenuOpen = true;
  BuildMenu();
}

void BuildMenu() {
  int count = 0;
  const WCHAR* const* labels = MenuLabels(Popups.State, &count);
  const bool grid = Popups.State == POPUP_GRID_MENU;
  for (int i = 0; i < count; ++i) {
    WCHAR text[64];
    // Only the sort in use carries the direction symbol: item 1 when sorting by name, item 2 when
    // sorting by time.
    const bool activeSort = grid && ((i == 1 && !Grid.SortByTime) || (i == 2 && Grid.SortByTime));
    if (activeSort) {
      const LPCWSTR symbol = Grid.SortAscending ? Labels.s_AscendSymbol : Labels.s_DescendSymbol;
      _snwprintf(text, 64, u"%s  %s", labels[i], symbol);
    } else {
      _snwprintf(text, 64, u"%s", labels[i]);
    }
    RenderDark(Popups.ItemLabels[i], text);
  }
  RenderDark(Popups.CancelItemLabel, Labels.s_Cancel);
  Popups.MenuItems = BYTE(count);
  const int s = S();
  // The extra one is the Cancel item. With a height of 320, items 30 high, shift 0 and two items,
  // this is 320 - 15 - 3 * 34 = 203. The pitch must match MenuItemRect.
  Popups.MenuOpenTop = Layout.H - (15 << s) - (count + 1) * (Layout.MenuItemHeight + (4 << s));
}

void CloseMenu() { Popups.MenuOpen = false; }

// Skips the slide when a popup takes the menu's place. State is left alone; the caller sets the
// popup's own.
void CloseMenuAtOnce() {
  Popups.MenuTop = Layout.MenuClosedTop;
  Popups.MenuOpen = false;
}

// Moves two item heights per call and stops at the end: with items 30 high, a closed top of 320
// and an open top of 203, it goes 320, 260, 203.
void MoveMenu() {
  const int step = 2 * Layout.MenuItemHeight;
  if (Popups.MenuOpen) {
    Popups.MenuTop = std::max(Popups.MenuTop - step, Popups.MenuOpenTop);
    return;
  }
  Popups.MenuTop = std::min(Popups.MenuTop + step, Layout.MenuClosedTop);
  // The state is given up only at the bottom, so the menu keeps its identity during the closing
  // slide.
  if (Popups.MenuTop >= Layout.MenuClosedTop) Popups.State = POPUP_NONE;
}

RECT MenuItemRect(int item) {
  const int s = S(), w = FrameWidth(Skin.MenuItem, 2), h = Layout.MenuItemHeight;
  const int y = Popups.MenuTop + (4 << s) + item * (h + (4 << s));
  return RectAt((Layout.W - w) / 2, y, w, h);
}

RECT MenuCancelRect() {
  // The index one past the last item gives Cancel the next place, and the shift below sets it
  // slightly apart.
  RECT r = MenuItemRect(Popups.MenuItems);
  r.top += 6 << S();
  r.bottom += 6 << S();
  return r;
}

// Prepares both wallpaper popups, which differ only in title. OnPopupMenuItem sets the state
// afterwards, and that decides which release handler runs.
void OpenWallpaperPopup(LPCWSTR title) {
  CloseMenuAtOnce();
  RenderLabelFont(Popups.Title, title, WhiteText, false);
  RenderLabelFont(Popups.Question, u" ?", WhiteText, false);
  RenderDark(Popups.ButtonLabels[0], Labels.s_Portrait);
  RenderDark(Popups.ButtonLabels[1], Labels.s_Landscape);
  RenderDark(Popups.ButtonLabels[2], Labels.s_Cancel);
  std::fill(Popups.ButtonPressed, Popups.ButtonPressed + 3, false);
  RenderBottomTitle(CurrentPicturePath());
}

void OnPopupMenuItem(int item) {
  if (Popups.State == POPUP_PICTURE_MENU) {
    if (item == 0) {
      OpenWallpaperPopup(Labels.s_VarnelWallpaper);
      Popups.State = POPUP_WALLPAPER;
    } else {
      CloseMenuAtOnce();
      OpenConfirm(POPUP_DELETE, Labels.s_Delete);
      RenderBottomTitle(CurrentPicturePath());
    }
    return;
  }
  switch (item) {
    case 0:
      OpenWallpaperPopup(Labels.s_VarnelWallpaperFolder);
      Popups.State = POPUP_WALLPAPER_FOLDER;
      return;
    case 1:
    case 2:
      // Item 1 passes false for name, item 2 true for time.
      ChangeSort(item == 2);
      return;
    default:
      RefreshThumbnails();
      CloseMenu();
      return;
  }
}

void DoSoundAction(int item) {
  const LPCWSTR path = Popups.SelectedEntry.c_str();
  const LPCWSTR titles[] = {Labels.s_SetLockSound, Labels.s_SetUnlockSound,
                            Labels.s_SetRemindSound};
  switch (item) {
    case 0:
    case 1:
    case 2:
      CloseMenuAtOnce();
      // Item 1 gives 20 + 1, POPUP_UNLOCK_SOUND; ConfirmChoice undoes the same sum.
      OpenConfirm(BYTE(POPUP_LOCK_SOUND + item), titles[item]);
      return;
    case 3:
      DebugLog(u"Play %s", path);
      // Asynchronous, so the menu keeps responding, and a file that cannot be played stays silent
      // instead of giving the default sound.
      sndPlaySound(path, SND_ASYNC | SND_NODEFAULT);
      return;
    default:
      // A null name stops the sound that is playing.
      sndPlaySound(nullptr, SND_ASYNC | SND_NODEFAULT);
      return;
  }
}

// Returns 0 with the error code in *error if the file could not be deleted; the list and grid are
// then untouched. On success the thumbnails, ring and scroll range are brought into line with the
// shorter list.
BOOL DeletePicture(DWORD* error) {
  Popups.State = POPUP_NONE;
  Browser.Mode = BrowseMode::PictureView;
  const int index = View.PictureIndex;
  const std::u16string path = CurrentPicturePath();
  WCHAR null[MAX_PATH];
  _snwprintf(null, MAX_PATH, u"%s\\gfx\\null.png", Program.ProgramFolder);
  View.Ring[View.Current].Load(Program.Display, null, 3, Layout.W, Layout.H, false);
  const BOOL deleted = DeleteFileW(path.c_str());
  // Read straight after the deletion, before logging or another call can replace it.
  const DWORD code = GetLastError();
  DebugLog(u"Delete:%s %d(%d)", path.c_str(), int(deleted), int(code));
  if (!deleted) {
    *error = code;
    return 0;
  }
  // Remembered because the worker's state changes once it is stopped. A stopped pass is started
  // again below; without one, the cells behind the gap move back by one, for example from 3 to 9
  // when picture 3 of 10 goes.
  const bool passStopped = Worker.WorkerBusy;
  if (passStopped) {
    StopWorker();
  } else {
    for (int i = index; i < Grid.PictureCount; ++i) ShiftCellBack(i);
  }
  const int rowsBefore = Grid.GridRows;
  // The deleted picture was the last one: the ring has no neighbour to show, so the lists are
  // emptied and the view is left.
  if (Grid.PictureCount <= 1) {
    Grid.PictureList.clear();
    Grid.PictureCount = 0;
    Grid.GridRows = 0;
    LayOutGridPicture();
    LeavePictureView();
    return 1;
  }
  AfterDeletion(index);
  RedrawGridHeader();
  if (passStopped) StartPass();
  // The lowest scroll offset, zero or negative as a rule: a height of 640 with 10 rows of 100
  // gives 320 - 1000 = -680.
  Scroll.MinScroll = Layout.H / 2 - rowsBefore * Grid.CellStep;
  // The size test guards the division. With a height of 640 and thumbnails of 100, up to 640 / 100
  // - 2 = 4 rows need no scrolling.
  if (Grid.ThumbSize <= 0 || rowsBefore <= Layout.H / Grid.ThumbSize - 2) Scroll.MinScroll = 0;
  return 1;
}

// The row must be a valid index into TypedFiles. The kind of request decides the question; with
// none of the three set, the file is a sound and gets the menu.
void ChooseFile(int row) {
  Popups.SelectedEntry = Lists.TypedFiles[size_t(row)];
  const LPCWSTR path = Popups.SelectedEntry.c_str();
  if (Request.ThemeRequest) {
    OpenConfirm(POPUP_LOAD_THEME, Labels.s_LoadThisTheme);
  } else if (Request.ProgramRequest) {
    OpenConfirm(POPUP_UNLOCK_PROGRAM, Labels.s_UnlockRunExe);
  } else if (Request.ExceptionRequest) {
    // This program was already added, so no popup opens.
    if (size_t(row) < Lists.AddedMarks.size() && Lists.AddedMarks[size_t(row)]) return;
    Popups.SelectedIndex = row;
    OpenConfirm(POPUP_ADD_EXCEPTION, Labels.s_AddThisExe);
  } else {
    RenderBottomTitle(path);
    OpenMenu(POPUP_SOUND_MENU);
    return;
  }
  RenderBottomTitle(path);
  Lists.FileRowPressed = true;
}

void OnPenDown(int x, int y) {
  if (Popups.MenuOpen) {
    PressMenuItem(x, y);
    return;
  }
  if (Popups.State == POPUP_WALLPAPER || Popups.State == POPUP_WALLPAPER_FOLDER) {
    PressPopupButton(x, y);
    return;
  }
  // A menu sliding shut still has its state, so presses end here and do not reach the view
  // beneath.
  if (Popups.State != POPUP_NONE) {
    PressPopupButton(x, y);
    return;
  }
  if (Browser.Mode == BrowseMode::PictureView || Browser.Mode == BrowseMode::CropView) {
    PictureViewPenDown(x, y);
  } else {
    PicturePairListDown(x, y);
  }
}

void OnPenUp(int x, int y) {
  // Tested before everything else, so the corner works over a menu or popup too, which stays open
  // meanwhile.
  if (InMinimiseCorner(x, y)) {
    Minimise();
    return;
  }
  if (Popups.MenuOpen) {
    ReleaseMenu(x, y, false);
    return;
  }
  switch (Popups.State) {
    case POPUP_WALLPAPER:
      WallpaperPopupUp(x, y);
      return;
    case POPUP_WALLPAPER_FOLDER:
      FolderPopupUp(x, y);
      return;
    case POPUP_NONE:
      break;
    default:
      ConfirmPopupUp(x, y, false);
      return;
  }
  switch (Browser.Mode) {
    case BrowseMode::PictureView:
    case BrowseMode::CropView:
      PictureViewPenUp(x, y);
      return;
    case BrowseMode::Grid:
      GridPenUp(x, y);
      return;
    default:
      if (AnyBarPressed()) {
        ListBarUp(x, y);
      } else if (NearPenDown(x, y, 10 << S())) {
        FolderListTap(x, y);
      }
      return;
  }
}

void OnPenDownList(int x, int y) {
  if (Popups.MenuOpen) {
    PressMenuItem(x, y);
    return;
  }
  if (Popups.State != POPUP_NONE) {
    PressPopupButton(x, y);
    return;
  }
  if (y >= Layout.BottomBarTop) {
    PressBarButton(x, y);
    return;
  }
  if (Browser.Mode == BrowseMode::FileList) {
    FileListPenDown(x, y);
  } else {
    FolderListPenDown(x, y);
  }
}

void OnPenUpList(int x, int y) {
  if (InMinimiseCorner(x, y)) {
    Minimise();
    return;
  }
  if (Popups.MenuOpen) {
    ReleaseMenu(x, y, true);
    return;
  }
  // Only two-button popups arise from the file list, so one handler is enough here.
  if (Popups.State != POPUP_NONE) {
    ConfirmPopupUp(x, y, true);
    return;
  }
  if (AnyBarPressed()) {
    ListBarUp(x, y);
    return;
  }
  // A pen that moved further than 10 pixels, 20 at shift 1, was scrolling and not tapping, unless
  // DonePressed is set.
  if (!NearPenDown(x, y, 10 << S()) && !Lists.DonePressed) return;
  if (Browser.Mode == BrowseMode::FileList) {
    FileListTap(x, y);
  } else {
    FolderListTap(x, y);
  }
}
