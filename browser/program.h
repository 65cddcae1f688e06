// Varnelc's process: the start-up (a second start only brings the running window forward; the
// browser runs only beside the settings program), the window, the display, the worker's events,
// the shell's sound functions, and the orderly exit.
#pragma once

#include "graphics/screen.h"
#include "platform/platform.h"

// What a window of the browser shows.
enum class BrowseMode : BYTE {
  FolderList = 0,
  Grid = 1,
  PictureView = 2,
  CropView = 3,
  FileList = 4
};

// The main window's timers.
enum BrowserTimer : UINT_PTR {
  TIMER_ANIMATION = 1029,  // 60 ms: the whole screen redrawn, repeats, scrolling
  TIMER_CLOSE = 1030,      // 0 ms: the closing slide
  TIMER_CLOCK = 1031,      // 1000 ms: the status bar's clock
  TIMER_START = 1032,      // 0 ms (80 ms on focus in the grid): a pending request applied
};

constexpr UINT AnimationMs = 60;
constexpr UINT ClockMs = 1000;
constexpr UINT GridFocusStartMs = 80;

typedef HRESULT (*SndOpenProc)(LPCWSTR, HSOUND*);
typedef HRESULT (*SndCloseProc)(HSOUND);
typedef HRESULT (*SndPlayAsyncProc)(HSOUND, DWORD);
typedef HRESULT (*SndStopProc)(SND_SCOPE, HSOUND);

struct BrowserProgram {
  HINSTANCE Instance = nullptr;
  HWND Window = nullptr;
  Screen Display;
  BYTE DisplayAngle = 0;  // the display's orientation code when last read
  WCHAR ProgramFolder[MAX_PATH] = {};
  HMODULE Aygshell = nullptr;
  SndOpenProc SndOpen = nullptr;
  SndCloseProc SndClose = nullptr;
  SndPlayAsyncProc SndPlayAsync = nullptr;
  SndStopProc SndStop = nullptr;
  HANDLE WorkerThread = nullptr;
  HANDLE WorkerEvents[2] = {};  // the worker's {start, quit}
  bool Exiting = false;
};

extern BrowserProgram Program;

// The program's entry steps (program.cpp); WinMain is in main.cpp.
int RunBrowser(HINSTANCE instance, LPWSTR commandLine);
// The worker's events and thread; false when the thread cannot be made.
bool StartWorker();
// The shell's four sound functions, where the device has them.
void LoadShellSounds();
// The window, the display and the first request; false when the program cannot run.
bool InitInstance(HINSTANCE instance, LPCWSTR commandLine);
// Ends the worker (its quit event, 500 ms, then terminated), frees the shell library, closes the
// log.
void ExitBrowser();
