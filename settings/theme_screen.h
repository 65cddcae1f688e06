// The theme screen (State_Theme): its background with the two buttons, and the progress box of a
// theme job drawn over any screen.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

struct ThemeScreenGfx {
  Surface background, button, barOn, barOff, box, boxButton, saveText, loadText, cancelText,
      closeText;
  // The box's texts, rendered on the window's thread from what the job shows.
  Surface titleText, nameText, messageText;
  BYTE titleShown;  // the ThemeBoxTitle rendered, kNoTitle before any
  WCHAR nameShown[MAX_PATH];
  bool messageShown;
  int saveY, loadY, buttonX;
  bool loaded;
};

// What a point of the theme screen is on.
enum ThemeScreenButton {
  ThemeButton_None = 0,
  ThemeButton_Save = 1,
  ThemeButton_Load = 2,
  ThemeButton_Box = 3
};

extern ThemeScreenGfx ThemeGfx;

bool LoadThemePageGfx();
void UnloadThemePageGfx();
void DrawThemeScreen(int x);
// One frame's step of the box's fade; at 0 the box is gone and the screen is no longer dimmed.
void FadeThemeBox();
void DrawThemeBox();
// Which button the point is on; while the box is up only the box's own button acts.
int ThemeButtonAt(int x, int y);
