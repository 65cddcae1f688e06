// Small registry helpers of the service: one value of one key, opened for the call. Texts are
// always terminated; a value of another type or size than asked for is not read.
#pragma once

#include "platform/platform.h"

bool ReadDwordValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD* value);
bool WriteDwordValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD value);
// Reads a REG_SZ of at most chars - 1 characters (with or without its stored zero).
bool ReadTextValue(HKEY root, const WCHAR* key, const WCHAR* name, WCHAR* text, DWORD chars);
// Writes a REG_SZ without its terminating zero, the rule of the settings key.
bool WriteTextValue(HKEY root, const WCHAR* key, const WCHAR* name, const WCHAR* text);
// An 8-byte REG_BINARY (a FILETIME, or a count of seconds), low half first.
bool ReadTimeValue(HKEY root, const WCHAR* key, const WCHAR* name, uint64_t* value);
bool WriteTimeValue(HKEY root, const WCHAR* key, const WCHAR* name, uint64_t value);
bool ValueExists(HKEY root, const WCHAR* key, const WCHAR* name);
bool KeyExists(HKEY root, const WCHAR* key);

// The same on an open key.
bool QueryText(HKEY key, const WCHAR* name, WCHAR* text, DWORD chars);
LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text);

// A switch of the settings key: its 1-byte value (a REG_DWORD is accepted too), else `missing`.
DWORD ReadSettingSwitch(const WCHAR* name, DWORD missing);
