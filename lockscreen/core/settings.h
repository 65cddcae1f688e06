// The lock screen's settings, read once at start from the settings key, and the small registry
// helpers the lock screen shares.
#pragma once

#include "common/log.h"
#include "lockscreen/core/globals.h"

// Reads every value the lock screen takes at start; a missing value, or one of another size,
// keeps its default. The clamps and derived values are computed also when the key is missing.
void LoadSettings();
// One byte as REG_BINARY under root\keyPath; false when the key cannot be opened or the write fails.
bool WriteSettingByte(HKEY root, LPCWSTR keyPath, LPCWSTR name, BYTE value);
bool IsSmartphone();
// Finds the service window and posts to it; nothing when the service is not running.
void PostToService(UINT message, WPARAM wParam, LPARAM lParam);

// A byte of the settings key read on demand; `fallback` when it is missing or of another size.
BYTE ReadSettingByte(LPCWSTR name, BYTE fallback);
// A text of the settings key read on demand into `capacity` characters, always terminated;
// false (and the empty text) when it is missing, of another type or too long.
bool ReadSettingString(LPCWSTR name, LPWSTR text, DWORD capacity);
