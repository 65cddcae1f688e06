// Themes: the install check of the theme's pictures, the two theme workers and the theme screen's
// jobs (their progress box), and the browser's answer to a theme request.
#pragma once

#include <atomic>

#include "platform/platform.h"

constexpr int kThemeImageCount = 43;

enum ThemeBoxKind : BYTE { Box_None = 0, Box_Save = 1, Box_Load = 2, Box_Message = 3 };

struct ThemeJobState {
  BYTE boxKind;
  BYTE boxOpacity;
  std::atomic<int> progress;  // percent
};

extern ThemeJobState ThemeJob;

// The name of the first of the 43 pictures missing from the program's gfx folder; null when
// every one is there.
const WCHAR* CheckThemeFiles();
DWORD SaveThemeEvent(LPVOID events);
DWORD LoadThemeEvent(LPVOID events);
void StartThemeSave();
void CheckLoadTheme();
void OnThemeSaveEnded();
void OnThemeLoadEnded();
void KeepAwakeTick();
