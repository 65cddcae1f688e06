// The device's printf-style formatter over UTF-16. In a wide format `%s` takes a wide string
// (const WCHAR*) and `%S` / `%hs` a narrow one (const char*, UTF-8); `%c` a WCHAR, `%C` / `%hc` a
// char. Also `%d %i %u
// %x %X %o %p %e %f %g %%`, the flags `- + 0 # space`, width and precision (also `*`), and the
// sizes `h`, `l` (32 bits, as the device's long), `ll` / `I64` (64 bits).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/base/types.h"

// Writes at most 1024 characters including the terminator, as the device's wsprintf does;
// returns the characters written without the terminator.
int wsprintf(WCHAR* out, const WCHAR* format, ...);
int wvsprintf(WCHAR* out, const WCHAR* format, va_list args);

// Writes at most `count` characters into `out`. Returns the length written, or -1 when the text
// was cut; the output is terminated whenever count > 0 (a cut text keeps count - 1 characters).
int _snwprintf(WCHAR* out, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* out, size_t count, const WCHAR* format, va_list args);
