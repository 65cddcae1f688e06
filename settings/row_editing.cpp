/*
 * Turns pen presses and releases into row edits and screen changes. OnPenDownHitTest records the
 * point and arms what was hit; the release functions act only if the pen comes up on the same
 * target. Rows are found through HitRow and PartAt from the scrolled layout, and StepRowValue
 * computes the new value. Save, default and exit go through Editing.ConfirmState: while it is set,
 * the question takes the pen ahead of everything else, until ConfirmAction runs or the user
 * cancels.
 */
#include "settings/row_editing.h"

#include <algorithm>
#include <cstdlib>

#include "common/log.h"
#include "graphics/blit.h"
#include "settings/about.h"
#include "settings/companions.h"
#include "settings/frame.h"
#include "settings/language_list.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/theme_screen.h"
#include "settings/themes.h"
#include "settings/wheels.h"
#include "settings/words.h"

RowEditingState Editing;

namespace {

constexpr DWORD kPressHeldMs = 120;
constexpr DWORD kRepeatDueMs = 250;
constexpr DWORD kRepeatRearmMs = 50;
constexpr int kSlideFrames = 5;
constexpr int kCountryCodeLast = 998;
constexpr int kCountryCodeRepeatStep = 10;

// Kinds stepped by a minus and a plus arrow. The gaps at 9, 29 and 37 to 49 are intended for this
// test: those kinds have no arrows here.
bool IsValueRow(int kind) {
  return (kind >= 2 && kind <= 8) || (kind >= 10 && kind <= 28) || (kind >= 30 && kind <= 36) ||
         (kind >= 50 && kind <= 55);
}

// A subset of the value rows whose arrows keep stepping while held.
bool IsRepeatingRow(int kind) {
  return kind == 2 || kind == 6 || (kind >= 10 && kind <= 15) || kind == 17 || kind == 18;
}

bool IsTapRow(int kind) {
  return kind == Kind_Pin || kind == Kind_Exceptions || kind == Kind_RemindStart ||
         kind == Kind_RemindEnd;
}

// Relies on the path kinds being numbered without a break; a kind inserted between the two ends
// becomes a path row.
bool IsPathRow(int kind) { return kind >= Kind_Wallpaper && kind <= Kind_RemindSound; }

// The right and bottom edges are outside, so touching areas never both match.
bool Inside(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

bool InTapArea(int x, int y, int top) {
  return Inside(x, y, Layout.margin, top, Layout.W - Layout.margin, top + Layout.rowHeight);
}

// Larger than the drawn switch: the margin is added above and below, and all edges count as
// inside.
bool InSwitch(int x, int y, int top) {
  return x >= Layout.switchLeft && x <= Layout.W - Layout.margin && y >= top - Layout.margin &&
         y <= top + Layout.margin + Layout.switchHeight;
}

// The link lies above its row's top, from 25 to 5 scaled units higher, centred on the screen.
bool InAboutLink(int x, int y, int top) {
  int left = (Layout.W - About.linkWidth) / 2;
  return Inside(x, y, left, top - Scaled(25), left + About.linkWidth, top - Scaled(5));
}

// The button is half as wide as its picture.
bool InButtonRow(int x, int y, int top) {
  int width = Gfx.aboutButton.width / 2, height = Gfx.aboutButton.height;
  int left = (Layout.W - width) / 2;
  return Inside(x, y, left, top + Scaled(15), left + width, top + Scaled(15) + height);
}

// Each kind offers one sort of target, except value rows, which have two. Minus is tested first
// and wins if the two zones overlap.
RowPart PartAt(int kind, int x, int y, int top) {
  if (kind == Kind_Heading) return Part_None;
  if (kind == Kind_Switch) return InSwitch(x, y, top) ? Part_Switch : Part_None;
  if (IsValueRow(kind)) {
    if (HitMinusButton(x, y, top)) return Part_Minus;
    return HitPlusButton(x, y, top) ? Part_Plus : Part_None;
  }
  if (IsTapRow(kind) || IsPathRow(kind)) return InTapArea(x, y, top) ? Part_Tap : Part_None;
  if (kind == Kind_PageContent) return InAboutLink(x, y, top) ? Part_Link : Part_None;
  if (kind == Kind_Button) return InButtonRow(x, y, top) ? Part_Button : Part_None;
  return Part_None;
}

bool InConfirmButton(int x, int y, int left) {
  return Inside(x, y, left, Layout.confirmTop, left + Layout.buttonWidth,
                Layout.confirmTop + Layout.buttonHeight);
}

// A bar slot that does nothing on this screen (drawn dimmed, or the back of the menu).
bool SlotActive(int slot) {
  BYTE screen = Program.SettingsScreen;
  // Back is also off while a box of the theme job is open.
  if (slot == Slot_Back)
    return screen != State_Menu && screen != State_Password && ThemeJob.boxKind == Box_None;
  if (slot == Slot_Save || slot == Slot_Default)
    return screen != State_Timer && screen != State_Theme;
  return true;
}

// Old flags are cleared first, so at most one slot is armed and pressing an inactive slot arms
// none.
void PressBarSlot(int x) {
  for (bool& pressed : Editing.barPressed) pressed = false;
  int slot = BarSlotAt(x);
  if (SlotActive(slot)) Editing.barPressed[slot] = true;
}

// The slot pressed at pen-down and released on the bar now.
int ReleasedSlot(int x, int y) {
  if (y < Layout.barTop) return -1;
  int slot = BarSlotAt(x);
  return Editing.barPressed[slot] ? slot : -1;
}

void WithWaitCursor(bool wait) { SetCursor(LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }

void PathPattern(WCHAR* path, const WCHAR* folder, const WCHAR* pattern) {
  _snwprintf(path, MAX_PATH, u"%s\\%s", folder, pattern);
}

// Takes effect at once, in the registry, the setting and the row's text, without waiting for the
// save question.
void ClearPathValue(const WCHAR* name, WCHAR* setting, RowRef ref) {
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, name, u"");
  setting[0] = 0;
  RenderRowText(ref, u"");
}

// A switchable path row: on opens the browser (the row turns on when the browser has written the
// value), off clears the value at once.
void PathRowAction(RowRef ref, const WCHAR* name, WCHAR* setting, BrowseRequest request) {
  SettingsRow& row = RowAt(ref);
  // ReleaseOnRow has already flipped the value, so 0 means the row was just switched off.
  if (row.value == 0) return ClearPathValue(name, setting, ref);
  // Back to off until a file is chosen, so that leaving the browser without a choice does not show
  // the row as on.
  row.value = 0;
  WCHAR pattern[MAX_PATH];
  if (request == Browse_UnlockProgram) {
    WCHAR programs[MAX_PATH] = {};
    SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAM_FILES, FALSE);
    PathPattern(pattern, programs, u"*.exe");
  } else {
    PathPattern(pattern, Companions.ProgramFolder, u"*.wav");
  }
  StartBrowser(pattern, request);
  Editing.browserOpened = true;
}

// Opens at the current picture, or at the theme's own one when none is set. The row's value is
// left alone.
void WallpaperRowAction(const WCHAR* path, const WCHAR* fallback, BrowseRequest request) {
  WCHAR start[MAX_PATH];
  if (path[0])
    wcscpy_s(start, MAX_PATH, path);
  else
    _snwprintf(start, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, fallback);
  StartBrowser(start, request);
  Editing.browserOpened = true;
}

void OpenKeypad() {
  // The pictures must be loaded before the transition draws the keypad.
  LoadPasswordGfx();
  RunTransition(Transition::PageToKeypad);
  Program.SettingsScreen = State_Password;
}

void OpenExceptions() {
  // ListBarRelease puts this offset back when the list is closed.
  Scroll.pageOffset = Scroll.offset;
  ShowExceptionList();
  Scroll.offset = 0;
  RunTransition(Transition::PageToList);
  Program.SettingsScreen = State_Exception;
}

// Runs after ReleaseOnRow has changed the row's value. Kinds that need nothing beyond the new
// value fall through to the default.
void RowAction(int r) {
  int page = Program.currentPage;
  RowRef ref{BYTE(page), BYTE(r)};
  SettingsRow& row = Pages.rows[page][r];
  switch (row.kind) {
    case Kind_Pin:
      return OpenKeypad();
    case Kind_Exceptions:
      return OpenExceptions();
    case Kind_RemindStart:
    case Kind_RemindEnd:
    case Kind_SleepTimer:
      return OpenTimeRow(row.kind);
    case Kind_Wallpaper:
      return WallpaperRowAction(Settings.Wallpaper, u"wallpaper.jpg", Browse_Wallpaper);
    case Kind_WallpaperL:
      return WallpaperRowAction(Settings.WallpaperL, u"wallpaperL.jpg", Browse_WallpaperL);
    case Kind_LockSound:
      return PathRowAction(ref, u"LockSound", Settings.LockSound, Browse_LockSound);
    case Kind_UnlockSound:
      return PathRowAction(ref, u"UnlockSound", Settings.UnlockSound, Browse_UnlockSound);
    case Kind_RemindSound:
      return PathRowAction(ref, u"RemindSound", Settings.RemindSound, Browse_RemindSound);
    case Kind_UnlockProgram:
      PathRowAction(ref, u"UnlockRunEXE", Settings.UnlockRunEXE, Browse_UnlockProgram);
      // Evaluated after the action: switching the program row off has emptied the path by now,
      // which makes the unlock-to-home row available again.
      RowAt(Row_UnlockToHome).master = Settings.UnlockRunEXE[0] ? MasterUnavailable : MasterAlways;
      return;
    case Kind_PageContent:
      return OpenProductWebPage();
    case Kind_Button:
      return OpenDonationPage();
    // These kinds need their row rendered again to show the new choice.
    case Kind_DisplayMode:
    case Kind_Alignment:
    case Kind_TextSize:
    case Kind_SliderPosition:
    case Kind_SlideTextSize:
    case Kind_Snooze:
    case Kind_ClockAlignment:
    case Kind_Weather:
    case Kind_ClockFolder:
    case Kind_PinDelay:
    case Kind_Clock2Folder:
    case Kind_DatePicture:
    case Kind_TimePicture:
    case Kind_AptTimePicture:
    case Kind_AptDatePicture:
    case Kind_Time2Picture:
      return RenderChoiceRow(page, r);
    default:
      return;
  }
}

void ReleaseSwitch(int x, int y) {
  int s = Layout.switchWidth;
  RowRef ref = Editing.pressedSwitch;
  Editing.switchHeld = false;
  // Letting go two switch widths or more away cancels the press: the value stays and the knob
  // returns.
  if (std::abs(x - Motion.downX) >= 2 * s || std::abs(y - Motion.downY) >= 2 * s) {
    Editing.knobOffset = 0;
    return;
  }
  SettingsRow& row = RowAt(ref);
  // With a width of 80, a drag of 15 is within the first quarter, so the value stays and the
  // offset becomes 40 - 15 = 25. A drag of 30 flips the value and keeps its offset.
  if (Editing.knobOffset > 0 && Editing.knobOffset <= s / 4)
    Editing.knobOffset = s / 2 - Editing.knobOffset;
  else
    row.value = row.value ? 0 : 1;
  // A plain tap has not moved the knob, so it gets a first step here.
  if (Editing.knobOffset == 0) Editing.knobOffset = Layout.knobStep;
  if (ref.page == Row_DisablePreview.page && ref.row == Row_DisablePreview.row) UpdatePreviewRows();
}

// The first row hit at release acts; true when one did.
bool ReleaseOnRow(int x, int y) {
  RowPart part = Part_None;
  // The row is looked up from where the pen went down; the release point must then hit the same
  // part of that row.
  int r = HitRow(Motion.downX, Motion.downY, &part);
  if (r < 0) return false;
  int page = Program.currentPage;
  SettingsRow& row = Pages.rows[page][r];
  RowPart now = PartAt(row.kind, x, y, RowTop(page, r));
  if (now != part) return false;
  if (part == Part_Minus || part == Part_Plus) {
    row.value = StepRowValue(row.kind, row.value, row.max, row.min, part == Part_Plus, false);
  } else if (part == Part_Tap) {
    // A touch of 120 ms or less does not count as a tap, which keeps quick swipes from opening
    // something.
    if (!IsPressHeld()) return false;
    // Flipped before RowAction, because PathRowAction reads the new value to tell on from off.
    if (row.kind == Kind_LockSound || row.kind == Kind_UnlockSound ||
        row.kind == Kind_UnlockProgram || row.kind == Kind_RemindSound)
      row.value = row.value ? 0 : 1;
  } else if (part != Part_Link && part != Part_Button) {
    return false;
  }
  if (page == Row_VibrationLed.page && r == Row_VibrationLed.row) {
    // This row writes its setting straight away and bypasses RowAction.
    Settings.VibrationLED = BYTE(row.value);
    Vibrate(150);
  } else {
    RowAction(r);
  }
  return true;
}

void ReleaseOnBar(int x, int y) {
  int slot = ReleasedSlot(x, y);
  if (slot < 0) return;
  if (slot != Slot_Back) {
    // Slot numbers double as ConfirmState values, so the two enumerations must stay in step.
    Editing.ConfirmState = BYTE(slot);
    return;
  }
  switch (Program.SettingsScreen) {
    case State_Page:
      return SlideOutPage();
    case State_Theme:
      UnloadThemePageGfx();
      return SlideOutPage();
    case State_Timer:
      return CloseWheels();
    default:
      return;
  }
}

void ReleaseOnTheme(int x, int y) {
  // Without an armed press the button counts as 0, and the release does nothing.
  int armed = Editing.buttonRowPressed ? ThemeButtonAt(Motion.downX, Motion.downY) : 0;
  if (armed == ThemeButton_None || ThemeButtonAt(x, y) != armed) return;
  if (armed == ThemeButton_Save) return StartThemeSave();
  if (armed == ThemeButton_Load) return RequestThemeLoad();
  ThemeBoxButtonReleased();
}

// Returns true for any release while a question is open, even beside both buttons, so nothing
// beneath it reacts.
bool ReleaseOnConfirm(int x, int y) {
  if (Editing.ConfirmState == Confirm_None) return false;
  if (Editing.confirmArmed && InConfirmButton(x, y, Layout.confirmYesX)) {
    ConfirmAction();
  } else if (Editing.cancelArmed && InConfirmButton(x, y, Layout.confirmNoX)) {
    Editing.ConfirmState = Confirm_None;
    // The question may concern a chosen list entry; cancelling drops that choice.
    List.ClearSelection();
  }
  Editing.confirmArmed = Editing.cancelArmed = false;
  return true;
}

void OpenMenuEntry(int entry) {
  DebugLog(u"Pressed %s", Pages.pages[entry].title);
  Program.currentPage = BYTE(entry);
  // Kept for SlideOutPage, which returns the menu to the same position.
  Scroll.menuOffset = Scroll.offset;
  Scroll.offset = 0;
  if (entry == Page_Theme) {
    LoadThemePageGfx();
    Program.SettingsScreen = State_Theme;
    RunTransition(Transition::MenuToTheme);
    return;
  }
  if (entry == Page_Language) {
    if (!LanguagePackExists()) {
      MessageBox(nullptr,
                 u"Language Pack (VarnelLanguagePack.zip) does not exist. Please reinstall "
                 u"Varnel.",
                 u"Varnel", MB_ICONINFORMATION | MB_SETFOREGROUND);
      // The menu stays on screen, so its offset has to be put back.
      Scroll.offset = Scroll.menuOffset;
      return;
    }
    ShowLanguageList();
    Program.SettingsScreen = State_Language;
    RunTransition(Transition::MenuToList);
    return;
  }
  // Without its background the page cannot be shown, and the program ends.
  if (!DrawPageBackground(entry)) return ExitSettings();
  Program.SettingsScreen = State_Page;
  SlideInPage();
}

int MenuEntryAt(int y) {
  int from = y - Layout.firstRowTop - Scroll.offset;
  // Needed before the division, which rounds towards zero: 10 pixels above the first entry would
  // otherwise give entry 0. With rows of 60, a first top of 70 and an offset of -120, y = 100
  // gives 150 / 60, entry 2.
  if (from < 0) return -1;
  int entry = from / Layout.rowHeight;
  return entry < kPageCount ? entry : -1;
}

void ListBarRelease(int x, int y) {
  int slot = ReleasedSlot(x, y);
  if (slot < 0) return;
  if (slot != Slot_Back) {
    Editing.ConfirmState = BYTE(slot);
    return;
  }
  if (Program.SettingsScreen == State_Language) {
    SlideOutPage();
  } else if (Program.SettingsScreen == State_Exception) {
    // Offset and range must be the page's again before the transition draws it.
    Scroll.offset = Scroll.pageOffset;
    SetScrollRange(PageContentHeight(Program.currentPage), Layout.H - Scaled(90), Scaled(50));
    RunTransition(Transition::ListToPage);
    Program.SettingsScreen = State_Page;
  }
  ScrollPage(0);
}

// Plays five frames in a blocking loop. At a width of 480 the step is 96: going in, the menu moves
// from 0 to -384 while its opacity falls from 30 to 6; going out, it moves from -480 to -96 while
// the opacity rises from 2 to 26. The resting position is not drawn here but by the next timer
// frame.
void SlideFrames(bool in) {
  // The render timer is stopped for the slide and started again after it; the pen is released so
  // that no drag carries over.
  KillTimer(Program.window, Timer_Render);
  Motion.penHeld = false;
  Scroll.barOpacity = 0;
  int step = Layout.W / kSlideFrames;
  for (int k = 0; k < kSlideFrames; ++k) {
    DWORD start = GetTickCount();
    if (in) {
      DrawPageAt(0, 0, OPACITY_FULL);
      DrawMenuAt(-k * step, Scroll.menuOffset, BYTE(30 - 6 * k));
    } else {
      // The page comes from the snapshot because Scroll.offset already belongs to the menu by now.
      Gfx.snapshot.DrawPart(Display, 0, 0, 0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
      DrawMenuAt(-Layout.W + k * step, Scroll.menuOffset, BYTE(6 * k + 2));
    }
    DrawButtonBar(0, OPACITY_FULL);
    DrawScrollIndicator(OPACITY_FULL);
    DrawTitleBar();
    PresentPaced(start);
  }
  SetTimer(Program.window, Timer_Render, kRenderPeriodMs, nullptr);
  Program.redraw = true;
}

}  // namespace

// The result is a screen position and may be negative for rows scrolled off the top. With a first
// top of 70, an offset of -100 and heights of 30, 60 and 60 before it, row 3 starts at 120. The
// about page has evenly spaced rows instead.
int RowTop(int page, int r) {
  if (page == Page_About) return Scroll.offset + About.linkRowTop + r * Layout.rowHeight;
  int top = Scroll.offset + Layout.firstRowTop;
  for (int i = 0; i < r && i < kRowsPerPage; ++i) top += RowHeightOf(page, i);
  return top;
}

// Headings have a height of their own; other rows are a multiple of the row height.
int RowHeightOf(int page, int r) {
  const SettingsRow& row = Pages.rows[page][r];
  if (row.kind == Kind_Heading) return Layout.headingHeight;
  return RowUnits(row) * Layout.rowHeight;
}

int PageContentHeight(int page) {
  if (page == Page_About) return About.contentHeight;
  int height = 0;
  for (int r = 0; r < Pages.pages[page].rowCount; ++r) height += RowHeightOf(page, r);
  return height;
}

// Uses the current page and scroll offset, so a stored pen-down point finds another row if the
// page has moved since. A miss gives -1 and Part_None.
int HitRow(int x, int y, RowPart* part) {
  int page = Program.currentPage;
  for (int r = 0; r < Pages.pages[page].rowCount; ++r) {
    int top = RowTop(page, r);
    // Tops grow with the row number, so no later row can be above the bar either.
    if (top > Layout.barTop) break;
    // A row whose top has left the screen takes no presses, even if its lower part still shows.
    if (top < 1 || IsRowDisabled(r)) continue;
    RowPart hit = PartAt(Pages.rows[page][r].kind, x, y, top);
    if (hit != Part_None) {
      *part = hit;
      return r;
    }
  }
  *part = Part_None;
  return -1;
}

// The stored point and time are what the release functions and RepeatPlusMinus measure against, so
// this has to run first for every press.
void OnPenDownHitTest(int x, int y) {
  Motion.downX = x;
  Motion.downY = y;
  Motion.downTick = GetTickCount();
  Editing.repeatRan = false;
  // An open question takes the whole press; rows and bar beneath it are not armed.
  if (Editing.ConfirmState != Confirm_None) {
    Editing.confirmArmed = InConfirmButton(x, y, Layout.confirmYesX);
    Editing.cancelArmed = InConfirmButton(x, y, Layout.confirmNoX);
    return;
  }
  BYTE screen = Program.SettingsScreen;
  // The keypad screen has no bar, so presses down there go on to the keypad.
  if (y >= Layout.barTop && screen != State_Password) {
    if (screen == State_Page || screen == State_Timer || screen == State_Theme ||
        screen == State_Menu || screen == State_Language || screen == State_Exception)
      PressBarSlot(x);
    return;
  }
  switch (screen) {
    case State_Page: {
      RowPart part = Part_None;
      int r = HitRow(x, y, &part);
      // Null only together with Part_None, so the cases below that use it always have a row.
      SettingsRow* row = r >= 0 ? &Pages.rows[Program.currentPage][r] : nullptr;
      switch (part) {
        case Part_Switch:
          Editing.pressedSwitch = RowRef{Program.currentPage, BYTE(r)};
          Editing.switchHeld = true;
          Editing.knobOffset = 0;
          row->pressHighlight = 1;
          break;
        case Part_Minus:
          row->pressHighlight = 1;
          break;
        case Part_Plus:
          // 1 marks the minus side and 2 the plus side; RepeatPlusMinus stops once this is 0.
          row->pressHighlight = 2;
          break;
        case Part_Tap:
          Program.pressedRow = BYTE(r);
          // A tap row can also be the start of a drag, so the page follows the pen from here too.
          Motion.penHeld = true;
          if (IsTapRow(row->kind)) row->pressHighlight = 1;
          break;
        case Part_Link:
          Program.pressedRow = BYTE(r);
          Editing.aboutLinkPressed = true;
          break;
        case Part_Button:
          Program.pressedRow = BYTE(r);
          Editing.buttonRowPressed = true;
          break;
        default:
          Motion.penHeld = true;
          // Touching an empty spot stops a page that is still gliding.
          Motion.velocity = 0;
          break;
      }
      return;
    }
    case State_Menu:
      Motion.penHeld = true;
      // Touching a menu in motion marks no entry.
      if (Motion.velocity == 0) {
        int entry = MenuEntryAt(y);
        if (entry >= 0) Program.pressedRow = BYTE(entry);
      }
      return;
    case State_Language:
    case State_Exception:
      List.PenDown(x, y, Scroll.offset, false);
      Motion.penHeld = true;
      return;
    case State_Password:
      return PinPenDown(x, y);
    case State_Timer:
      Motion.penHeld = true;
      Editing.buttonRowPressed = HitWheelButton(x, y);
      return;
    case State_Theme:
      Editing.buttonRowPressed = ThemeButtonAt(x, y) != 0;
      return;
    default:
      return;
  }
}

// The question comes first, then a held switch, which has its own wider tolerance. Other targets
// need a release within 15 scaled units of the press. ReleaseOnBar can be called in every case, as
// it ignores points above the bar.
void CheckReleaseRow(int x, int y) {
  if (ReleaseOnConfirm(x, y)) return;
  if (Editing.switchHeld) return ReleaseSwitch(x, y);
  bool near = IsNearPenDown(x, y, Scaled(15));
  if (near && y < Layout.barTop) {
    if (Program.SettingsScreen == State_Page) ReleaseOnRow(x, y);
    if (Program.SettingsScreen == State_Theme) ReleaseOnTheme(x, y);
    if (Program.SettingsScreen == State_Timer && Editing.buttonRowPressed && HitWheelButton(x, y))
      ApplyWheels();
  }
  ReleaseOnBar(x, y);
}

void CheckRelease(int x, int y) {
  if (ReleaseOnConfirm(x, y)) return;
  // Read once on purpose of the checks below: OpenMenuEntry may change the screen, and the same
  // release must not then reach the list it has just opened.
  BYTE screen = Program.SettingsScreen;
  if (y < Layout.barTop) {
    if (screen == State_Menu && IsNearPenDown(x, y, Scaled(15)) && IsPressHeld()) {
      int entry = MenuEntryAt(y);
      if (entry >= 0) OpenMenuEntry(entry);
    }
    // Checked ahead of the list, so a tap on the header button does not also choose an entry.
    if (screen == State_Exception && InExceptionHeaderButton(Motion.downX, Motion.downY) &&
        IsNearPenDown(x, y, Scaled(15))) {
      ExceptionHeaderTapped();
      return;
    }
    if (screen == State_Language || screen == State_Exception) {
      WCHAR text[MAX_PATH] = {};
      if (List.PenUp(x, y, text, MAX_PATH)) ListItemChosen(text);
    }
    return;
  }
  if (screen == State_Language || screen == State_Exception) return ListBarRelease(x, y);
  int slot = ReleasedSlot(x, y);
  // The comparison leaves out both -1, for no slot, and Back, which does nothing on the menu.
  if (slot > Slot_Back) Editing.ConfirmState = BYTE(slot);
}

// Tests the pen-down point, not the current one, so a slightly moving pen keeps repeating. Returns
// true only if a step was made.
bool RepeatPlusMinus() {
  if (Program.SettingsScreen != State_Page || !IsRepeatDue()) return false;
  RowPart part = Part_None;
  int r = HitRow(Motion.downX, Motion.downY, &part);
  if (r < 0 || (part != Part_Minus && part != Part_Plus)) return false;
  SettingsRow& row = Pages.rows[Program.currentPage][r];
  if (!IsRepeatingRow(row.kind) || row.pressHighlight == 0) return false;
  row.value = StepRowValue(row.kind, row.value, row.max, row.min, part == Part_Plus, true);
  // Backdating the press by 50 ms makes the next step due after a little over 200 ms, where the
  // first needed more than 250.
  Motion.downTick = GetTickCount() - kRepeatRearmMs;
  Editing.repeatRan = true;
  Program.redraw = true;
  return true;
}

void SlideInPage() {
  SlideFrames(true);
  Scroll.offset = 0;
}

void SlideOutPage() {
  // The snapshot has to be taken before the offset changes, since the slide draws the page from
  // it.
  Gfx.snapshot.Load(Display, nullptr, 0, 0, 0, false);
  Scroll.offset = Scroll.menuOffset;
  SlideFrames(false);
  Program.SettingsScreen = State_Menu;
  SetScrollRange(Layout.rowHeight * 17, Layout.H - Scaled(50), 0);
}

// The unsigned difference stays right when the tick counter wraps round to 0.
bool IsPressHeld() { return GetTickCount() - Motion.downTick > kPressHeldMs; }
bool IsRepeatDue() { return GetTickCount() - Motion.downTick > kRepeatDueMs; }

// The zone is centred on the left end of the arrow pair, the plus zone on its right end. With
// arrowLeft 300, arrowWidth 100 and pressHalf 40, minus covers x from 260 to 340 and plus from 360
// to 440.
bool HitMinusButton(int x, int y, int rowTop) {
  int centre = Layout.arrowLeft;
  return x >= centre - Layout.pressHalf && x <= centre + Layout.pressHalf &&
         y >= rowTop - Layout.margin && y <= rowTop + Layout.arrowHeight + Layout.margin;
}

bool HitPlusButton(int x, int y, int rowTop) {
  int centre = Layout.arrowLeft + Layout.arrowWidth;
  return x >= centre - Layout.pressHalf && x <= centre + Layout.pressHalf &&
         y >= rowTop - Layout.margin && y <= rowTop + Layout.arrowHeight + Layout.margin;
}

// The area is a square around the press, and a distance equal to the tolerance is already too far.
bool IsNearPenDown(int x, int y, int tolerance) {
  return std::abs(x - Motion.downX) < tolerance && std::abs(y - Motion.downY) < tolerance;
}

// Computes the next value without storing it. The first three kinds move on uneven grids, fine for
// small values and coarse for large ones, and stop at the ends; the country code wraps round. Only
// the country code looks at repeat, and only the default case at max and min.
int StepRowValue(int kind, int v, int max, int min, bool plus, bool repeat) {
  switch (kind) {
    case Kind_OffSeconds:
      // The values are 0 and 5 to 60: plus takes 0 to 5, 19 to 20 and 20 to 25; minus takes 25 to
      // 20, 20 to 19 and 5 to 0.
      if (plus) return std::clamp(v < 20 ? v + 1 : v + 5, 5, 60);
      v = v < 21 ? v - 1 : v - 5;
      return v < 5 ? 0 : v;
    case Kind_Minutes:
      // A stored 6 to 9 steps down to 5, the grid's next value.
      if (plus) return std::min(v < 5 ? v + 1 : v < 20 ? v + 5 : v + 10, 60);
      // Downwards the grid runs 60, 50 and so on to 20, then 15, 10, 5 and on by ones to 0.
      v = v < 6 ? v - 1 : v <= 20 ? std::max(v - 5, 5) : v - 10;
      return std::max(v, 0);
    case Kind_Days:
      // Upwards the grid runs by ones to 7, then 14, 21, 30 and by tens to 100. The step between
      // 21 and 30 is uneven and is therefore named in both directions.
      if (plus) return std::min(v < 7 ? v + 1 : v <= 20 ? v + 7 : v == 21 ? 30 : v + 10, 100);
      v = v <= 7 ? v - 1 : v <= 21 ? v - 7 : v == 30 ? 21 : v - 10;
      return std::max(v, 0);
    case Kind_CountryCode: {
      // Held arrows move by 10. Passing an end lands on the other end, not on the remainder: 995
      // goes to 1, and 5 goes down to 998.
      int step = repeat ? kCountryCodeRepeatStep : 1;
      v = plus ? v + step : v - step;
      if (v < 1) return kCountryCodeLast;
      return v > kCountryCodeLast ? 1 : v;
    }
    default:
      v = plus ? v + 1 : v - 1;
      // A max of 0 means no upper limit, except for Kind_Led, where 0 is a real maximum. The lower
      // limit is applied last and wins.
      if ((max != 0 || kind == Kind_Led) && v > max) v = max;
      return std::max(v, min);
  }
}

void ConfirmAction() {
  BYTE state = Editing.ConfirmState;
  // Cleared before acting, so the question is already closed if the action shows a message or
  // draws.
  Editing.ConfirmState = Confirm_None;
  switch (state) {
    case Confirm_Save:
    case Confirm_Language: {
      WithWaitCursor(true);
      if (state == Confirm_Language) ChangeLanguage();
      bool saved = SaveSettings();
      // The restart follows only a successful save.
      if (saved) RestartKestrin();
      WithWaitCursor(false);
      if (!saved) {
        // Nothing is lost: the program stays with the edits.
        MessageBox(Program.window, u"The settings could not be saved.", u"Varnel",
                   MB_ICONEXCLAMATION);
        return;
      }
      RequestExit();
      return;
    }
    case Confirm_Default:
      ResetToDefaults();
      // The reset may be confirmed from another screen, where there is no page background to draw
      // again.
      if (Program.SettingsScreen == State_Page) DrawPageBackground(Program.currentPage);
      return;
    case Confirm_Exit:
      return RequestExit();
    case Confirm_Exception:
      return DeleteException();
    default:
      return;
  }
}
