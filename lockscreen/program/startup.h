// Start-up and shut-down of the lock screen: the single instance, the second start's request,
// the install and theme checks, the window and its display.
#pragma once

#include "platform/platform.h"

// The program's process-wide values, set up at start.
struct ProgramState {
  HANDLE SingleInstanceMutex;  // "Varnel", closed by CloseSingleInstance at exit
  BYTE StartHidden;            // started with "-hide"
  BYTE Starting = 1;           // 1 until InitInstance ends
  BYTE ScreenOrientation;      // rotation code of the display orientation last seen
  HINSTANCE AppInstance;
  HWND LockWindow;
  WCHAR ProgramFolder[MAX_PATH];  // the module path cut at its last backslash
  WCHAR PondleFolder[MAX_PATH];   // where the music player is installed
  HANDLE WeatherQuitEvent;
  HANDLE WeatherThread;
  HWND TaskBarWindow;
  // Registered "HTC_Zoom_Begin", "HTC_Zoom_End" and "HTC_Zooming".
  UINT ZoomBeginMessage;
  UINT ZoomEndMessage;
  UINT ZoomingMessage;
};
extern ProgramState Program;

int LockScreenMain(HINSTANCE instance, LPCWSTR commandLine);
bool InitInstance(HINSTANCE instance);
// True when every theme image exists and opens; else `path` holds the first one missing or not
// a picture, with its full path.
bool CheckThemeFiles(LPWSTR path, size_t capacity);
// Every theme image of the default theme's copy opens.
bool DefaultThemeComplete();
// A fault at start (`text` is its box). Without a PIN the box is shown and the start ends (false).
// With a PIN set the lock must hold: the box is shown over the lock window, which covers the
// screen meanwhile, and the start goes on with what stands in for the fault (true).
bool StartupFaultKeepsLock(LPCWSTR text, UINT boxType);
// A start that failed with a PIN set: the lock window stays over everything, black, and takes
// every tap and key until it is closed (true). False without a PIN or a window.
bool HoldLockAfterFault();
bool CheckInstallPath();
void FindPondleFolder();
// "-show" at the lock screen's own start; nothing from the watch of a service that has gone.
void StartKestrin(LPCWSTR parameters);
void CloseSingleInstance();
// A second start hands its command line to the running lock window; false when none runs.
bool ForwardToRunningInstance(LPCWSTR commandLine);
// WM_CLOSE and WM_DESTROY: stops the timers, ends the loop and lets go of the display (once).
void ShutDownLockScreen();
