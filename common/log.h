// The programs' logs: one file of UTF-16LE lines beside the program, made anew at every start and
// ended with "quit". Lines come from any thread, one write each. Most lines are debug lines,
// written only while the program's DebugOn is on; a few (start-up errors, the version) are written
// always.
#pragma once

#include <cstdarg>

#include <atomic>

#include "platform/base/types.h"

// How one program keeps its log.
struct LogKind {
  bool rotates;        // with DebugOn set, the older logs move up to .1 .. .9
  bool byteOrderMark;  // the file starts with 0xFEFF
  bool freeMemory;     // each line carries the free physical memory
  bool nameMayBePath;  // a name shorter than 4 characters or with a drive is the whole path
};

constexpr LogKind LOG_LOCKSCREEN = {true, true, true, false};
constexpr LogKind LOG_SETTINGS = {false, false, false, true};
constexpr LogKind LOG_BROWSER = {false, false, true, true};
constexpr LogKind LOG_SERVICE = {true, true, false, false};

constexpr LPCWSTR LOG_NAME_LOCKSCREEN = u"varnel.log";
constexpr LPCWSTR LOG_NAME_SETTINGS = u"varnel Settings.log";
constexpr LPCWSTR LOG_NAME_BROWSER = u"varnelc.log";
constexpr LPCWSTR LOG_NAME_SERVICE = u"Kestrin.log";

// A line holds at most this many characters with its CR LF.
constexpr int kLogLineChars = 259;
// LogMessage's text holds at most this many characters.
constexpr int kLogMessageChars = 255;

struct LogFile {
  std::atomic<HANDLE> file{nullptr};  // null while not open
  std::atomic<bool> isOpen{false};
  LogKind kind{};
  // DebugOn as OpenLog found it, then as the program's settings reader last read it.
  std::atomic<bool> debugOn{false};
};

// The program's one log.
extern LogFile g_Log;

void OpenLog(LogFile& log, LPCWSTR name, const LogKind& kind);
// Appends "HH:MM:SS \t[free memory \t]text\r\n"; a text too long for the line is cut, the line end
// kept. Nothing while the log is not open.
void WriteLogLine(LogFile& log, LPCWSTR text);
// printf-style (a wide format: %s is a wide string) on the program's log, whatever DebugOn says.
void LogMessage(LPCWSTR format, ...);
void LogMessageV(LPCWSTR format, va_list args);
// As LogMessage, only while the program's log has debugOn set.
void DebugLog(LPCWSTR format, ...);
// "quit", and the file is closed.
void CloseLog(LogFile& log);

// A window handle as the 32-bit number the log's "%X" shows.
inline DWORD WindowNumber(HWND window) { return DWORD(reinterpret_cast<UINT_PTR>(window)); }

// Moves the older logs of `path` up by one: .8 to .9 ... .1 to .2, the log itself to .1.
void RotateLogs(LPCWSTR path);
