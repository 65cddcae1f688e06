// The settings program and the three other programs: the program folder, the posts to the
// service and the lock screen, the browser, the service restart that applies a save, and the two
// steps of ending the program.
#pragma once

#include "platform/platform.h"

// What the browser is asked to pick (wParam of WM_BrowseRequest).
enum BrowseRequest : BYTE {
  Browse_Wallpaper = 0,
  Browse_WallpaperL = 1,
  Browse_LockSound = 2,
  Browse_UnlockSound = 3,
  Browse_Theme = 4,
  Browse_UnlockProgram = 5,
  Browse_Exception = 6,
  Browse_RemindSound = 7,
};

struct CompanionsState {
  WCHAR ProgramFolder[MAX_PATH];  // the program's own folder, without a trailing backslash
  bool browserOpen;               // the browser was started or asked; cleared by WM_SETFOCUS
  bool exiting;                   // RequestExit ran
  bool running;                   // the search for the service found it
  DWORD serviceProcess;           // the service's process that the search found last
};

extern CompanionsState Companions;

void GetProgramFolder();
BOOL PostToService(UINT message, WPARAM wParam);
BOOL PostToLockScreen(UINT message, WPARAM wParam);
// Registers the window with the service for its status messages; without a service the battery
// comes from the registry as the service's own message would bring it.
void RegisterWithService(HWND window);
void StartBrowser(LPCWSTR path, BrowseRequest request);
void StartKestrin(LPCWSTR parameters);
bool KestrinIsRunning();
// EnumWindows' callback of KestrinIsRunning: a top-level window of a "Kestrin.exe" process.
BOOL FindKestrinProc(HWND window, LPARAM context);
// Closes the lock screen and the service and starts the service again; false (with the
// soft-reset message) when the service does not end.
bool RestartKestrin();
void RequestExit();
void ExitSettings();
