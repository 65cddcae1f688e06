// Themes: the install check of the theme's pictures, the two theme workers and the theme screen's
// jobs (their progress box), and the browser's answer to a theme request. One job runs at a time;
// the workers only set the values below and post the end of their job to the window.
#pragma once

#include <atomic>

#include "platform/platform.h"
#include "settings/theme_reg.h"

constexpr int kThemeImageCount = 43;

// The pictures a theme must hold, in the order they are looked for.
extern const WCHAR* const ThemeImages[kThemeImageCount];

enum ThemeBoxKind : BYTE { Box_None = 0, Box_Save = 1, Box_Load = 2, Box_Message = 3 };
enum ThemeBoxTitle : BYTE { Title_Saving, Title_Checking, Title_Loading };
enum ThemeJobKind : BYTE { Job_None, Job_Save, Job_Load };

struct ThemeJobState {
  std::atomic<BYTE> boxKind{Box_None};
  BYTE boxOpacity;                  // the window's: rises while a kind is set, falls after
  std::atomic<double> progress{0};  // percent
  std::atomic<BYTE> title{Title_Saving};
  std::atomic<BYTE> job{Job_None};
  std::atomic<bool> succeeded{false};  // the job that ended did its work
  WCHAR name[MAX_PATH];                // the box's second line
  WCHAR message[2 * MAX_PATH];         // written by the worker before the box becomes Box_Message
  WCHAR packagePath[MAX_PATH];         // the package the load worker opens
  ThemeValues saveValues;              // the settings the save writes, as they were when it started
  bool loadPending;                    // Load Theme asked the browser for a package
};

extern ThemeJobState ThemeJob;

// The name of the first of the 43 pictures missing from the program's gfx folder; null when
// every one is there.
const WCHAR* CheckThemeFiles();
// The part of a path after the last occurrence of its first character.
void GetFileNamePart(LPCWSTR path, WCHAR* out, size_t capacity);

DWORD SaveThemeEvent(LPVOID events);
DWORD LoadThemeEvent(LPVOID events);
// The theme screen's buttons and the box's button.
void StartThemeSave();
void RequestThemeLoad();
void ThemeBoxButtonReleased();
// WM_ThemeChosen: the browser wrote LoadTheme.
void CheckLoadTheme();
void OnThemeSaveEnded();
void OnThemeLoadEnded();
void StartKeepAwake();
void KeepAwakeTick();
