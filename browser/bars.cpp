/*
 * Draws the picture browser's bars, menu, popups and scroll bars, and tracks which of the bar
 * buttons is pressed. A press sets one flag of a row in Bars, drawing shows it, and a release
 * reports the button only if the pen is still on it. DrawBottomBar chooses what belongs on the
 * screen and then moves the shared BarOpacity one step, so it paces the fade by being called once
 * a frame. While a zoom or arrow button stays pressed, the two repeat functions act again at fixed
 * intervals counted from the press.
 */
#include "browser/bars.h"

#include <algorithm>

#include "browser/browsing.h"
#include "browser/crop_view.h"
#include "browser/picture_view.h"
#include "browser/popups.h"
#include "browser/program.h"
#include "browser/scrolling.h"
#include "browser/skin.h"
#include "graphics/blit.h"
#include "platform/platform.h"

BarsState Bars;

namespace {

// At most five zoom steps a second.
constexpr DWORD kZoomRepeatMs = 200;
constexpr DWORD kNavRepeatMs = 500;
// Below the 32 at which BarOpacity tops out, so the bands stay a little more transparent than the
// labels on them.
constexpr BYTE kBandOpacityCap = 28;
constexpr BYTE kDimmedMenuButton = 8;

// Sizes are written for the smallest layout and shifted by this: with a shift of 1, 5 << S() is 10
// pixels.
int S() { return Layout.Shift; }

// At 32 the bands get 28; from 24 down they fade level with the labels.
BYTE BandOpacity() { return std::min(Bars.BarOpacity, kBandOpacityCap); }

void DrawBand(const Surface& column, int y, BYTE opacity) {
  const_cast<Surface&>(column).Draw(Program.Display, 0, y, 0, Layout.W, 0, DRAW_OPACITY, opacity);
}

// Gives the first button that contains the point, or -1 for none.
int ButtonAt(const RECT* buttons, int count, int x, int y) {
  for (int i = 0; i < count; ++i)
    if (InRect(buttons[i], x, y)) return i;
  return -1;
}

// The button released inside the one pressed; every press of the row cleared.
int Released(bool* pressed, const RECT* buttons, int count, int x, int y) {
  const int under = ButtonAt(buttons, count, x, y);
  // Read before the flags are cleared. A pen pressed on button 0 and lifted on button 1 finds flag
  // 1 unset, so neither acts.
  const bool acted = under >= 0 && pressed[under];
  std::fill(pressed, pressed + count, false);
  return acted ? under : -1;
}

// The menu label has an opacity of its own so that the lists can dim it. The press highlights go
// on last, over the labels.
void DrawThreeBarButtons(const RECT* buttons, const bool* pressed, BYTE opacity, BYTE menuOpacity) {
  DrawLabel(Skin.Back, buttons[BAR_BACK].left, buttons[BAR_BACK].top, opacity);
  DrawLabel(Skin.Menu, buttons[BAR_MENU].left, buttons[BAR_MENU].top, menuOpacity);
  DrawLabel(Skin.CancelLabel, buttons[BAR_CANCEL].left, buttons[BAR_CANCEL].top, opacity);
  for (int i = 0; i < 3; ++i) DrawPressed(pressed[i], buttons[i], opacity);
}

void DrawMenu() {
  const BYTE a = BandOpacity();
  DrawBand(Skin.PanelColumn, Popups.MenuTop, a);
  for (int i = 0; i < Popups.MenuItems; ++i) {
    const RECT r = MenuItemRect(i);
    // The normal frame is drawn in either case, and the pressed one goes over it.
    DrawFrame(Skin.MenuItem, 2, 0, r.left, r.top);
    if (Popups.ItemPressed[i]) DrawFrame(Skin.MenuItem, 2, 1, r.left, r.top);
    const Surface& label = Popups.ItemLabels[i];
    // Centres the label: an item from 100 to 300 with a label 80 wide gives (400 - 80) / 2 = 160,
    // leaving 60 on each side.
    DrawLabel(label, (r.left + r.right - label.width) / 2, (r.top + r.bottom - label.height) / 2);
  }
  const RECT c = MenuCancelRect();
  DrawFrame(Skin.MenuItem, 2, 0, c.left, c.top);
  if (Popups.CancelItemPressed) DrawFrame(Skin.MenuItem, 2, 1, c.left, c.top);
  const Surface& cancel = Popups.CancelItemLabel;
  DrawLabel(cancel, (c.left + c.right - cancel.width) / 2, (c.top + c.bottom - cancel.height) / 2);
  // Called after the drawing, so this frame's menu is drawn before the move.
  MoveMenu();
}

// The bottom title: at the bottom edge, centred, or ending at the right edge when it is wider.
void DrawBottomTitle(const Surface& title, BYTE opacity) {
  DrawLabel(title, CentredOrEnd(title.width), Layout.H - title.height, opacity);
}

void DrawPopup() {
  Screen& screen = Program.Display;
  // Dimming comes first, so that it affects what lies behind the popup and not its panel and
  // buttons.
  screen.Dim(16, 0, 0, 0, 0);
  DrawBand(Skin.PanelColumn, Layout.PopupPanelTop, kBandOpacityCap);
  // The rectangles and the count are chosen together; the same index then picks the button's
  // pressed flag and its label.
  const bool three = IsThreeButtonPopup(Popups.State);
  const RECT* buttons = three ? Layout.PopupButtons : Layout.TwoButtons;
  const int count = three ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    const RECT& r = buttons[i];
    DrawFrame(Skin.Button, 3, 0, r.left, r.top);
    if (Popups.ButtonPressed[i]) DrawFrame(Skin.Button, 3, 1, r.left, r.top);
    const Surface& label = Popups.ButtonLabels[i];
    DrawLabel(label, (r.left + r.right - label.width) / 2, (r.top + r.bottom - label.height) / 2);
  }
  // The title and the question are two images centred as one line: widths 200 and 40 on a 480
  // screen start at 120 and 320.
  const int titleWidth = Popups.Title.width + Popups.Question.width;
  const int x = (Layout.W - titleWidth) / 2;
  DrawLabel(Popups.Title, x, Layout.PopupTitleTop);
  DrawLabel(Popups.Question, x + Popups.Title.width, Layout.PopupTitleTop);
  const BrowseMode mode = Browser.Mode;
  // The wallpaper popup shows the bottom title in any mode, other three-button popups do not, and
  // two-button ones do only over a picture, the crop view or the file list.
  const bool titled = Popups.State == POPUP_WALLPAPER ||
                      (!three && (mode == BrowseMode::PictureView || mode == BrowseMode::CropView ||
                                  mode == BrowseMode::FileList));
  if (titled) DrawBottomTitle(Popups.BottomTitle, 32);
}

void DrawPictureControls() {
  const BYTE a = BandOpacity(), full = Bars.BarOpacity;
  DrawBand(Skin.TitleColumn, Layout.StatusBarHeight, a);
  DrawBand(Skin.TitleColumn, Layout.BottomBarTop, a);
  DrawThreeBarButtons(Layout.TopButtons, Bars.TopPressed, full, full);
  const RECT* v = Layout.ViewButtons;
  // In this strip zoom out is frame 1 and zoom in frame 0, the reverse of the button order used
  // for the arrows.
  DrawFrame(Skin.Zoom, 2, 1, v[VIEW_ZOOM_OUT].left, v[VIEW_ZOOM_OUT].top, full);
  DrawFrame(Skin.Zoom, 2, 0, v[VIEW_ZOOM_IN].left, v[VIEW_ZOOM_IN].top, full);
  DrawFrame(Skin.Arrows, 2, 0, v[VIEW_PREVIOUS].left, v[VIEW_PREVIOUS].top, full);
  DrawFrame(Skin.Arrows, 2, 1, v[VIEW_NEXT].left, v[VIEW_NEXT].top, full);
  for (int i = 0; i < 4; ++i) DrawPressed(Bars.ViewPressed[i], v[i], full);
  DrawBottomTitle(View.Title, full);
}

void DrawListBar() {
  const BYTE a = BandOpacity(), full = Bars.BarOpacity;
  DrawBand(Skin.TitleColumn, Layout.BottomBarTop, a);
  // In both lists the menu label keeps its fixed dim level and does not follow BarOpacity.
  const bool list = Browser.Mode == BrowseMode::FolderList || Browser.Mode == BrowseMode::FileList;
  DrawThreeBarButtons(Layout.BarButtons, Bars.BarPressed, full, list ? kDimmedMenuButton : full);
}

// The scroll bars' fade: up by 4 a frame (above 12 it becomes 16) while the pen is down or the
// content moves, else down by 1.
BYTE FadeScrollBar(bool active) {
  // A reference to the shared level, so each call moves the fade. From 0 it goes 4, 8, 12, 16 and
  // stays there; going out takes 16 calls.
  BYTE& o = Scroll.ScrollBarOpacity;
  if (active) {
    o = BYTE(o + 4);
    if (o > 12) o = 16;
  } else if (o > 0) {
    --o;
  }
  return o;
}

bool ContentMoves() { return Scroll.Vertical.Distance != 0 || Scroll.Overscrolled; }

// While the picture is not ready a held button does nothing, but its flag stays set, so repeating
// resumes once it is.
bool Repeatable() {
  return View.PictureReady &&
         (Browser.Mode == BrowseMode::PictureView || Browser.Mode == BrowseMode::CropView);
}

}  // namespace

// Sets the full level at once, so the controls appear without fading in.
void ShowPictureControls() {
  Bars.ControlsShown = true;
  Bars.StatusBarShown = true;
  Bars.BarOpacity = 32;
}

// The row is cleared first, so at most one button is pressed, and a press beside the buttons
// leaves none.
void PressBarButton(int x, int y) {
  const int under = ButtonAt(Layout.BarButtons, 3, x, y);
  std::fill(Bars.BarPressed, Bars.BarPressed + 3, false);
  if (under >= 0) Bars.BarPressed[under] = true;
}

int ReleasedBarButton(int x, int y) {
  return Released(Bars.BarPressed, Layout.BarButtons, 3, x, y);
}

void PressTopButton(int x, int y) {
  const int under = ButtonAt(Layout.TopButtons, 3, x, y);
  std::fill(Bars.TopPressed, Bars.TopPressed + 3, false);
  if (under >= 0) Bars.TopPressed[under] = true;
}

int ReleasedTopButton(int x, int y) {
  return Released(Bars.TopPressed, Layout.TopButtons, 3, x, y);
}

void PressViewButton(int x, int y) {
  const int under = ButtonAt(Layout.ViewButtons, 4, x, y);
  std::fill(Bars.ViewPressed, Bars.ViewPressed + 4, false);
  if (under < 0) return;
  Bars.ViewPressed[under] = true;
  // Both intervals start at the press, so the first repeat comes a full 200 or 500 ms later and
  // not on the next frame.
  Bars.LastZoomRepeat = Bars.LastNavRepeat = GetTickCount();
}

int ReleasedViewButton(int x, int y) {
  return Released(Bars.ViewPressed, Layout.ViewButtons, 4, x, y);
}

// Drops the presses without acting on them, which also stops the repeats, as those read
// ViewPressed.
void ClearBarPresses() {
  std::fill(Bars.BarPressed, Bars.BarPressed + 3, false);
  std::fill(Bars.TopPressed, Bars.TopPressed + 3, false);
  std::fill(Bars.ViewPressed, Bars.ViewPressed + 4, false);
}

void DrawPressed(bool flag, const RECT& r, BYTE opacity) {
  if (!flag) return;
  const Surface& p = Skin.Pressed;
  DrawLabel(p, (r.left + r.right - p.width) / 2, (r.top + r.bottom - p.height) / 2, opacity);
}

void DrawBottomBar() {
  // The menu goes before popups, and popups before the bars. A menu state whose menu is not shown
  // falls through to the bars of the current mode.
  if (MenuShown()) {
    DrawMenu();
  } else if (Popups.State != POPUP_NONE && !IsMenuState(Popups.State)) {
    DrawPopup();
  } else if (Browser.Mode == BrowseMode::PictureView || Browser.Mode == BrowseMode::CropView) {
    DrawPictureControls();
  } else {
    DrawListBar();
  }
  // Stepped after the drawing, so a change shows in the next frame; a full fade takes four. The
  // sums are made as int, so going below 0 is caught by max and does not wrap.
  if (Bars.ControlsShown) {
    Bars.BarOpacity = BYTE(std::min(Bars.BarOpacity + 8, 32));
  } else {
    Bars.BarOpacity = BYTE(std::max(Bars.BarOpacity - 8, 0));
  }
}

// Draws the text into the button's own pixels, widening the image first if the text needs it. A
// second call on the same surface would draw over the first text.
void FitButtonLabel(Surface& button, LPCWSTR text) {
  Surface label;
  // Without a rendered label or a button image the button stays as it was.
  if (!RenderLabel(label, text, 12 << S(), 400, WhiteText, false) || !button.pixels) return;
  if (label.width > button.width) {
    // The left half and the right half kept, the middle column repeated between them.
    Surface wide;
    Screen& screen = Program.Display;
    const int half = button.width / 2;
    if (!wide.Fill(screen, label.width, button.height, 0, button.HasAlpha(), 0)) return;
    // A button 41 wide and a label of 60: the left 20 columns stay, column 20 fills 20 to 38, and
    // the right 21 columns start at 39. The rounded ends thus keep their shape.
    for (int x = half; x < label.width - (button.width - half); ++x)
      Surface::Compose(wide, screen, button, x, 0, 1, button.height, half, 0, SRCCOPY, 32);
    Surface::Compose(wide, screen, button, 0, 0, half, button.height, 0, 0, SRCCOPY, 32);
    Surface::Compose(wide, screen, button, label.width - (button.width - half), 0,
                     button.width - half, button.height, half, 0, SRCCOPY, 32);
    Surface::Crop(button, wide, 0, 0, 0, 0, 0);
  }
  Surface::Compose(button, Program.Display, label, (button.width - label.width) / 2,
                   (button.height - label.height) / 2, 0, 0, 0, 0, DRAW_OPACITY, 32);
}

void FitDoneButton() {
  WCHAR text[24];
  // The spaces keep the word off the edges when the button is widened to exactly the label's
  // width.
  _snwprintf(text, 24, u" %s ", Labels.s_Done);
  FitButtonLabel(Skin.Done, text);
}

void DrawListScrollBar() {
  // Fades before the early returns, so the level keeps moving even when there is no bar to draw.
  const BYTE opacity = FadeScrollBar(Browser.PenDown || ContentMoves());
  if (Scroll.MinScroll == 0 || opacity == 0) return;
  const int s = S(), W = Layout.W, H = Layout.H, top = (32 << s) + Layout.StatusBarHeight;
  // The extra quarter of the height keeps the thumb short of the track's end. With MinScroll -1000
  // and H 800 the span is -1200, so on a 600 pixel track the last offset puts the thumb at 500.
  const int span = Scroll.MinScroll - H / 4;
  if (span == 0) return;
  const int y = top + Scroll.ScrollOffset * (Layout.BottomBarTop - top) / span;
  FillBox(W - (5 << s), y, W - (1 << s), y + Scroll.ThumbLength, Colour(82, 112, 246), opacity);
}

void DrawCropScrollBars() {
  const BYTE opacity = FadeScrollBar(Browser.PenDown);
  if (opacity == 0) return;
  const int s = S(), W = Layout.W, H = Layout.H;
  const WORD blue = Colour(82, 112, 246);
  const Surface& v = Zoom.ZoomView;
  if (Zoom.VerticalIndicator && v.height > 0) {
    // Scales the picture's offset to the screen: py -300 in a picture 1600 high on an 800 screen
    // gives 150. Multiplying first keeps the integer division from losing the fraction.
    const int y = -Zoom.py * H / v.height;
    FillBox(W - (5 << s), y, W - (2 << s), y + Zoom.VerticalIndicator, blue, opacity);
  }
  if (Zoom.HorizontalIndicator && v.width > 0) {
    const int x = -Zoom.px * W / v.width;
    FillBox(x, H - (5 << s), x + Zoom.HorizontalIndicator, H - (2 << s), blue, opacity);
  }
}

void RepeatZoomButtons() {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps around to 0.
  if (!Repeatable() || now - Bars.LastZoomRepeat < kZoomRepeatMs) return;
  const bool out = Bars.ViewPressed[VIEW_ZOOM_OUT], in = Bars.ViewPressed[VIEW_ZOOM_IN];
  if (!out && !in) return;
  // Counted from now and not from the missed due time, so a slow frame is not followed by a burst
  // of steps.
  Bars.LastZoomRepeat = now;
  // The buttons act as the down and up keys; zooming out wins if both flags are set.
  const UINT key = out ? VK_DOWN : VK_UP;
  if (Browser.Mode == BrowseMode::PictureView) {
    StartZoom(key);
  } else {
    ZoomStep(key);
  }
}

void RepeatNavButtons() {
  const DWORD now = GetTickCount();
  if (!Repeatable() || now - Bars.LastNavRepeat < kNavRepeatMs) return;
  const bool previous = Bars.ViewPressed[VIEW_PREVIOUS], next = Bars.ViewPressed[VIEW_NEXT];
  if (!previous && !next) return;
  // Stored before the picture changes, so the time that takes counts towards the next interval.
  Bars.LastNavRepeat = now;
  // The crop view is left before moving on to another picture.
  if (Browser.Mode == BrowseMode::CropView) LeaveCropView();
  if (previous) {
    ShowPrevPicture(true, true);
  } else {
    ShowNextPicture(true, true);
  }
}
