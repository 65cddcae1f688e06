// The UTF-16 text files the settings program writes beside itself (the settings backup and the
// theme's registry file): a byte-order mark, then lines of 2-byte characters ended by CR LF.
#pragma once

#include "platform/platform.h"

struct TextFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool failed = false;  // a write went wrong since the file was created
};

// Creates `name` anew in the program folder (a name of at most 3 characters, or with a drive,
// is the whole path) and writes the byte-order mark. False when it cannot be created.
bool CreateTextFile(TextFile& file, LPCWSTR name);
// The text and CR LF, when the file is open.
void WriteTextLine(TextFile& file, LPCWSTR text);
// One formatted line of at most 255 characters.
void WriteTextLineF(TextFile& file, LPCWSTR format, ...);
// "name"=hex:b0,b1,... with two lower-case digits a byte.
void WriteRegHexLine(TextFile& file, LPCWSTR name, const BYTE* bytes, int count);
// Flushes and closes; false when the file never opened or a write failed.
bool CloseTextFile(TextFile& file);
