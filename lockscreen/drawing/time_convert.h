// Time conversions shared by the call clock, the alarm line and the appointment cache.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// Call time as "mm:ss", or "hh:mm:ss" from one hour on.
void FormatDuration(DWORD seconds, LPWSTR buffer, size_t capacity);

void CopyTime64(const FILETIME& from, FILETIME& to);
// An OLE variant date (days since 30 December 1899) and a FILETIME, through SYSTEMTIME; false
// when the date cannot be represented.
bool VariantTimeToFileTime(double variantTime, FILETIME& fileTime);
double FileTimeToVariantTime(const FILETIME& fileTime);

void SwapInt(int& a, int& b);
