// The theme screen (State_Theme): its background with the two buttons, and the progress box of a
// theme job drawn over any screen.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

struct ThemeScreenGfx {
  Surface background, button, barOn, barOff, box, boxButton, saveText, loadText, cancelText;
  int saveY, loadY, buttonX;
  bool loaded;
};

extern ThemeScreenGfx ThemeGfx;

bool LoadThemePageGfx();
void UnloadThemePageGfx();
void DrawThemeScreen(int x);
void DrawThemeBox();
// Which button the point is on: 1 save, 2 load, 0 none.
int ThemeButtonAt(int x, int y);
