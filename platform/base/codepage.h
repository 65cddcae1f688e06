// Code-page conversions of the device's C library: the OEM code page (437, as on the device) to and
// from UTF-16. Zip member names are stored in it.
#pragma once

#include "platform/base/types.h"

#define CP_OEMCP 1u

// As on the device: a length of -1 takes the source up to and including its zero; an output size
// of 0 asks for the length needed. The result counts the units written, 0 on failure (last error
// ERROR_INVALID_PARAMETER for another code page or bad arguments, ERROR_INSUFFICIENT_BUFFER).
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes, LPWSTR target,
                        int target_chars);
// A character without an OEM form becomes `default_char` (or '?') and sets *used_default.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_chars, LPSTR target,
                        int target_bytes, LPCSTR default_char, BOOL* used_default);
