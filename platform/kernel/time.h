// The device's time: the tick count, the wall clock (UTC and local, by the device's time zone
// bias), FILETIME (100 ns since 1601) and SYSTEMTIME conversions, OLE variant dates, and the time
// and date pictures of the English (United States) locale, which every locale answers with.
#pragma once

#include "platform/base/types.h"

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_NOUSEROVERRIDE 0x80000000u

#define TIME_NOMINUTESORSECONDS 0x1u
#define TIME_NOSECONDS 0x2u
#define TIME_NOTIMEMARKER 0x4u
#define TIME_FORCE24HOURFORMAT 0x8u

#define DATE_SHORTDATE 0x1u
#define DATE_LONGDATE 0x2u

DWORD GetTickCount();  // device milliseconds since boot; wraps after 49.7 days
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);

// FALSE with ERROR_INVALID_PARAMETER for a field out of range (the day of week is not read).
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME file_time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME time);
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_file_time);
BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, LPFILETIME file_time);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);  // -1, 0 or 1

// Days since 30 December 1899 as a double, whole seconds (milliseconds are dropped).
INT SystemTimeToVariantTime(LPSYSTEMTIME time, double* variant_time);
INT VariantTimeToSystemTime(double variant_time, LPSYSTEMTIME time);

// Pictures: h hh H HH m mm s ss t tt (time); d dd ddd dddd M MM MMM MMMM y yy yyyy g gg (date);
// text in single quotes is literal ('' is a quote). A null `time` is the current local time; a
// null `format` the locale's (time "h:mm:ss tt", short date "M/d/yyyy", long date
// "dddd, MMMM d, yyyy"). TIME_FORCE24HOURFORMAT reads h as H and keeps a marker of the picture;
// TIME_NOSECONDS, TIME_NOMINUTESORSECONDS and TIME_NOTIMEMARKER leave out those fields with the
// separator before them. Return the characters written including the terminator; with
// `capacity` 0 the size needed; 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                   int capacity);
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                   int capacity);

inline constexpr auto& GetTimeFormat = GetTimeFormatW;
inline constexpr auto& GetDateFormat = GetDateFormatW;
