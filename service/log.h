// The service's log, "Kestrin.log" beside the program: UTF-16 lines behind a byte-order mark,
// "hh:mm:ss \ttext\r\n". With DebugOn the nine older logs are kept as ".1" .. ".9" and every line is
// written; without it the log is emptied at each start and only the lines written always go in.
#pragma once

#include "platform/platform.h"

struct LogFile {
  HANDLE file;  // 0 while not open
};

extern LogFile ServiceLog;
extern bool LogDebugOn;  // the service's copy of DebugOn

void OpenLog(LogFile* log, const WCHAR* name);
void WriteLogLine(LogFile* log, const WCHAR* text);
// A line written only with DebugOn on.
void LogMessage(const WCHAR* format, ...);
// A line written whatever DebugOn says (version line, start-up errors).
void LogAlways(const WCHAR* format, ...);
void CloseLog();

// A window handle as the 32-bit number the log's "%X" shows.
inline DWORD WindowNumber(HWND window) { return DWORD(reinterpret_cast<UINT_PTR>(window)); }
