// Varnel Settings: its entry (single instance, command line, log, the theme workers), its window
// and the screens' shared state, the first-start notices, the slide-in after start and the
// system task bar moved away while the program is in front.
#pragma once

#include <atomic>

#include "graphics/screen.h"
#include "platform/platform.h"

// The screen shown.
enum SettingsScreenState : BYTE {
  State_Menu = 0,
  State_Page = 1,
  State_Password = 2,
  State_Timer = 3,
  State_Theme = 4,
  State_Language = 5,
  State_Exception = 6,
};

// Window timers of the settings window.
enum SettingsTimer : UINT {
  Timer_Render = 1029,      // 60 ms: frames, held arrows, bounce, fling, wheels
  Timer_Exit = 1030,        // 0 ms: ExitSettings
  Timer_Clock = 1031,       // 1000 ms: the clock and the time previews
  Timer_Start = 1032,       // 0 ms: the slide-in after start
  Timer_PressedRow = 1034,  // 1000 ms after the browser opened: the row's highlight ends
  Timer_TaskBar = 1035,     // the task bar moved away again
  Timer_ThemeSaved = 1036,  // 0 ms: the theme-save worker ended
  Timer_ThemeLoaded = 1037,
  Timer_KeepAwake = 1038,
};

constexpr UINT kRenderPeriodMs = 60;
constexpr UINT kClockPeriodMs = 1000;
constexpr BYTE kNoPressedRow = 255;

enum DisplayOverride : BYTE { Override_None = 0, Override_DirectDraw = 1, Override_Gdi = 2 };

struct SettingsProgram {
  HINSTANCE instance;
  HWND window;
  BYTE SettingsScreen;  // SettingsScreenState
  BYTE currentPage;
  BYTE pressedRow;  // row, menu entry or button under the pen; kNoPressedRow for none
  bool redraw;      // a handler changed what is shown; the 60 ms timer renders a frame
  bool started;     // the slide-in after start has played
  BYTE displayModeOverride;
  BYTE screenAngle;  // the display orientation last applied
  HWND taskBar;      // the system task bar while it is moved away
};

extern SettingsProgram Program;
extern Screen Display;

// A theme worker: its thread and its {start, quit} events, side by side as the thread's
// parameter; the cancel flag stops a running job at its next file.
struct ThemeWorker {
  HANDLE thread = nullptr;
  HANDLE events[2] = {};
  std::atomic<bool> cancel{false};
};

struct ThemeWorkers {
  ThemeWorker save;
  ThemeWorker load;
};

extern ThemeWorkers Workers;

int SettingsMain(HINSTANCE instance, LPCWSTR commandLine);
bool InitInstance(HINSTANCE instance);
bool RegisterSettingsClass(HINSTANCE instance);
void FadeInStart();
void SlideInStep(int delta, BYTE opacity);
void HideTaskBar();
void UnHideTaskBar();
void SplashFreeware();
// The display-mode override of a command line ("-ddraw" or "-gdi", case ignored).
BYTE DisplayOverrideOf(LPCWSTR commandLine);
