/*
 * Formats call durations and converts between FILETIME and variant dates, with small helpers to
 * copy a time and swap two integers.
 */
#include "lockscreen/drawing/time_convert.h"

#include "platform/base/format.h"
#include "platform/kernel/time.h"

// 3725 seconds give "01:02:05", 59 give "00:59"; hours are not wrapped at 24.
void FormatDuration(DWORD seconds, LPWSTR buffer, size_t capacity) {
  const DWORD hours = seconds / 3600;
  const DWORD minutes = seconds % 3600 / 60;
  const DWORD rest = seconds % 60;
  if (hours != 0) {
    _snwprintf(buffer, capacity, u"%02d:%02d:%02d", int(hours), int(minutes), int(rest));
  } else {
    _snwprintf(buffer, capacity, u"%02d:%02d", int(minutes), int(rest));
  }
}

void CopyTime64(const FILETIME& from, FILETIME& to) {
  to.dwLowDateTime = from.dwLowDateTime;
  to.dwHighDateTime = from.dwHighDateTime;
}

bool VariantTimeToFileTime(double variantTime, FILETIME& fileTime) {
  SYSTEMTIME time = {};
  if (!VariantTimeToSystemTime(variantTime, &time)) return false;
  return SystemTimeToFileTime(&time, &fileTime) != 0;
}

// A failed conversion returns 0, which is also the valid date 30 December 1899, so callers cannot
// tell the two apart.
double FileTimeToVariantTime(const FILETIME& fileTime) {
  SYSTEMTIME time = {};
  double variantTime = 0;
  if (!FileTimeToSystemTime(&fileTime, &time)) return 0;
  if (!SystemTimeToVariantTime(&time, &variantTime)) return 0;
  return variantTime;
}

void SwapInt(int& a, int& b) {
  const int kept = a;
  a = b;
  b = kept;
}
