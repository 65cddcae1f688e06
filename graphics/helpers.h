// Small helpers of the programs: the display angle, arrow keys and pen points turned between the
// display's orientation and the one the screen is drawn for, file-name and file tests, trimming.
#pragma once

#include "platform/base/types.h"

// The display's orientation code now (0, 1 = 90, 2 = 180, 4 = 270); logged when `verbose`.
BYTE GetScreenAngle(bool verbose);

// An arrow key turned from the display's orientation `displayAngle` to `drawnFor`, the
// orientation the screen is drawn for; other keys and unknown codes pass unchanged.
UINT MapKeyToOrientation(UINT key, BYTE displayAngle, BYTE drawnFor);
// A pen point turned the same way on a screen of width x height pixels (the size taken at start).
POINT MapPointToOrientation(int x, int y, BYTE displayAngle, BYTE drawnFor, int width, int height);

// The name ends in ".jpg" / ".png", letters in either case.
bool IsJpgFile(LPCWSTR name);
bool IsPngFile(LPCWSTR name);
// The path names a file or a folder.
bool FileExists(LPCWSTR path);
// Removes leading and trailing white space in place; returns `text` (null stays null).
LPWSTR TrimWhitespace(LPWSTR text);
