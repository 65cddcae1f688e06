// UTF-16 string helpers of the device's C library, over WCHAR (char16_t). They carry the
// device's names; being overloads on char16_t they do not clash with the host's wchar_t ones.
#pragma once

#include <cstddef>
// The C library's wide functions are brought into std by these headers; they must see only the
// host's overloads, so they come before ours.
#include <cwchar>
#include <string>

#include "platform/base/types.h"

size_t wcslen(const WCHAR* text);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
// Copies at most `count` characters and pads with zeros; like the C function it leaves `dst`
// unterminated when `src` has `count` characters or more.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count);
// Copies into a buffer of `capacity` characters. Returns 0, or EINVAL (22) / ERANGE (34) with `dst`
// emptied when the arguments are bad or `src` does not fit.
int wcscpy_s(WCHAR* dst, size_t capacity, const WCHAR* src);
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t count);  // appends at most count, terminates

int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
int _wcsicmp(const WCHAR* a, const WCHAR* b);  // compares lower-case forms
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);

const WCHAR* wcschr(const WCHAR* text, WCHAR c);
WCHAR* wcschr(WCHAR* text, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* text, WCHAR c);
WCHAR* wcsrchr(WCHAR* text, WCHAR c);
const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part);
WCHAR* wcsstr(WCHAR* text, const WCHAR* part);

// Case mapping for Latin (ASCII, Latin-1, Latin Extended-A), Greek and Cyrillic; other characters
// are returned unchanged.
WCHAR towlower(WCHAR c);
WCHAR towupper(WCHAR c);
WCHAR* _wcslwr(WCHAR* text);  // in place; returns text
WCHAR* _wcsupr(WCHAR* text);

// Leading white space, an optional sign, then digits; stops at the first other character.
// Values out of range saturate (wcstol: LONG_MIN/LONG_MAX of the device's 32-bit long).
int _wtoi(const WCHAR* text);
LONG wcstol(const WCHAR* text, WCHAR** end, int base);
ULONG wcstoul(const WCHAR* text, WCHAR** end, int base);
// Writes `value` in `radix` (2..36, lower-case digits) into `out`, which must hold 34 characters.
WCHAR* _itow(int value, WCHAR* out, int radix);

// Prefix and suffix tests; the NoCase forms compare lower-case forms.
bool WcsStartsWith(const WCHAR* text, const WCHAR* prefix);
bool WcsStartsWithNoCase(const WCHAR* text, const WCHAR* prefix);
bool WcsEndsWithNoCase(const WCHAR* text, const WCHAR* suffix);
