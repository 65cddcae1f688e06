// theme.reg: the twenty settings of a theme as registry-editor lines in a UTF-16 file, written
// when a theme is saved and read back, checked value by value, when a theme package is loaded.
#pragma once

#include <string>

#include "platform/platform.h"

constexpr int kThemeValueCount = 20;

// A theme's settings: texts and one-byte values by their place in ThemeValueNames.
struct ThemeValues {
  WCHAR text[kThemeValueCount][MAX_PATH];
  BYTE byte[kThemeValueCount];
  bool present[kThemeValueCount];  // read from a theme.reg and acceptable
};

// The values in the order of the file's lines.
extern const WCHAR* const ThemeValueNames[kThemeValueCount];
constexpr int kThemeClockPath = 1;   // ClockPath
constexpr int kThemeClock2Path = 3;  // Clock2Path

bool IsThemeText(int value);
// One plain folder name (letters, digits, '_', '-') and a backslash: what ClockPath may hold.
bool IsPlainClockFolder(const WCHAR* text);

// The program's current values (Settings).
void SnapshotThemeValues(ThemeValues* values);
// Writes the file; false when it could not be written whole.
bool WriteThemeReg(LPCWSTR path, const ThemeValues& values);
// The value after `prefix` on the first line that begins with it (a line too long for any value
// is passed over); empty when there is none.
void ReadThemeRegValue(const std::u16string& file, LPCWSTR prefix, WCHAR* out, size_t capacity);
// Reads the file (UTF-16 with its byte-order mark, at most kThemeRegMaxBytes): every value that
// is there in its form and within its range is present; the others are logged and left out.
bool LoadThemeReg(LPCWSTR path, ThemeValues* values);
// Writes the present values into the settings key; false when the key or a value cannot be
// written.
bool ApplyThemeValues(const ThemeValues& values);

constexpr DWORD kThemeRegMaxBytes = 64 * 1024;
