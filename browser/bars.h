// The bars over every screen: the bottom bar with its three buttons, the picture view's top and
// bottom controls that fade, the menus and popups drawn over the bottom, the pressed overlay, the
// scroll bars, and the held picture-view buttons that repeat.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

enum BarButton : int { BAR_NONE = -1, BAR_BACK = 0, BAR_MENU = 1, BAR_CANCEL = 2 };
// The picture view's bottom buttons.
enum ViewButton : int { VIEW_ZOOM_OUT = 0, VIEW_ZOOM_IN = 1, VIEW_PREVIOUS = 2, VIEW_NEXT = 3 };

struct BarsState {
  bool ControlsShown = true;
  bool StatusBarShown = true;
  BYTE BarOpacity = 32;
  bool BarPressed[3] = {};   // the bottom bar's back, menu, Cancel
  bool TopPressed[3] = {};   // the picture view's top bar
  bool ViewPressed[4] = {};  // the picture view's bottom buttons
  DWORD LastZoomRepeat = 0;
  DWORD LastNavRepeat = 0;
};

extern BarsState Bars;

// The picture controls and the status bar shown again (every new request starts with them).
void ShowPictureControls();
// Marks the bottom bar button under the point; the button released inside its press, BAR_NONE.
void PressBarButton(int x, int y);
int ReleasedBarButton(int x, int y);
void PressTopButton(int x, int y);
int ReleasedTopButton(int x, int y);
void PressViewButton(int x, int y);
int ReleasedViewButton(int x, int y);
void ClearBarPresses();

void DrawBottomBar();
void DrawPressed(bool flag, const RECT& r, BYTE opacity);
// The text on a copy of the button picture, the picture widened to the text when it is narrower.
void FitButtonLabel(Surface& button, LPCWSTR text);
void FitDoneButton();
void DrawListScrollBar();
void DrawCropScrollBars();
// Every animation tick while a picture-view button is held.
void RepeatZoomButtons();
void RepeatNavButtons();
