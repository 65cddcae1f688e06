// The requests of the settings program (the command line at start, or WM_BrowseRequest with a
// request number) turned into a browse mode, the folders to show and the file type to list; and
// every value the browser writes back into the settings store, with the messages that follow.
#pragma once

#include "platform/base/types.h"

struct RequestState {
  WCHAR RequestPath[MAX_PATH] = {};
  WCHAR SelectedFile[MAX_PATH] = {};  // the typed file or pattern; empty for pictures
  WCHAR BrowseFolder[MAX_PATH] = {};  // the grid's folder; the root of the typed-file search
  WCHAR ListFolder[MAX_PATH] = {};    // the folder whose sub-folders the folder list shows
  WCHAR ListHome[MAX_PATH] = {};      // the list folder as the last request set it
  bool ThemeRequest = false;          // ".varnel"
  bool ProgramRequest = false;        // ".exe"
  bool ExceptionRequest = false;      // ".exec"
};

extern RequestState Request;

// The request numbers of WM_BrowseRequest.
enum BrowseRequestNumber : WPARAM {
  REQUEST_WALLPAPER = 0,
  REQUEST_WALLPAPER_LANDSCAPE = 1,
  REQUEST_LOCK_SOUND = 2,
  REQUEST_UNLOCK_SOUND = 3,
  REQUEST_THEME = 4,
  REQUEST_UNLOCK_PROGRAM = 5,
  REQUEST_EXCEPTION = 6,
  REQUEST_REMIND_SOUND = 7,
};

// The name ends in `suffix`, letters in either case.
bool EndsWithNoCase(LPCWSTR name, LPCWSTR suffix);
// A picture the browser shows: ".jpg", ".jpeg", ".bmp", ".png" or ".gif".
bool IsPictureName(LPCWSTR name);
// The suffix of the files a sound, theme or program request lists.
LPCWSTR RequestTypeSuffix();
// A path the browser may open: rooted in the device's storage ("\" first, no drive, no "\\"
// server, no "..").
bool IsDevicePath(LPCWSTR path);

// WM_BrowseRequest: the request's value (or its default pattern) into RequestPath, resolved.
void TakeRequest(WPARAM number);
// RequestPath to the browse mode, SelectedFile, BrowseFolder, ListFolder, ListHome and the flags.
void ResetFolderParam();

// The value written empty first (so the settings program's watch fires even for the same text),
// 100 ms later the text, then flushed; 0 when the key cannot be opened.
BOOL WriteBrowserValue(LPCWSTR name, LPCWSTR text);
// BrowseFolder followed by "\" (the root itself once).
BOOL WriteFolderValue(LPCWSTR name);
// A value through the shell's RegistrySetString (no flush).
BOOL WriteChoice(LPCWSTR name, LPCWSTR text);
// Posts `message` to the settings window when it exists.
void PostToSettings(UINT message);
