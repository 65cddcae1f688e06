#include "service/log.h"

#include <cstdarg>

#include "service/registry_values.h"
#include "platform/kernel/process.h"

LogFile ServiceLog = {nullptr};
bool LogDebugOn = false;

namespace {

constexpr int LogTextChars = 255;
constexpr int LogLineChars = 260;

bool FileExists(const WCHAR* path) {
  return path[0] != 0 && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Moves log.8 .. log.1 up by one and the log itself to log.1.
void RotateLogs(const WCHAR* path) {
  WCHAR from[MAX_PATH];
  WCHAR to[MAX_PATH];
  for (int n = 8; n >= 1; --n) {
    _snwprintf(from, MAX_PATH, u"%s.%d", path, n);
    if (!FileExists(from)) continue;
    _snwprintf(to, MAX_PATH, u"%s.%d", path, n + 1);
    DeleteFile(to);
    MoveFile(from, to);
  }
  if (!FileExists(path)) return;
  _snwprintf(to, MAX_PATH, u"%s.1", path);
  DeleteFile(to);
  MoveFile(path, to);
}

void WriteFormatted(const WCHAR* format, va_list args) {
  WCHAR text[LogTextChars + 1];
  _vsnwprintf(text, LogTextChars + 1, format, args);
  WriteLogLine(&ServiceLog, text);
}

}  // namespace

void OpenLog(LogFile* log, const WCHAR* name) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  WCHAR* slash = wcsrchr(path, u'\\');
  WCHAR* tail = slash ? slash + 1 : path;
  wcsncpy(tail, name, MAX_PATH - 1 - (tail - path));
  path[MAX_PATH - 1] = 0;
  // DebugOn is a 1-byte switch; a DWORD is accepted too, as older settings may hold it.
  LogDebugOn = ReadSettingSwitch(u"DebugOn", 0) != 0;
  if (LogDebugOn) RotateLogs(path);
  log->file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log->file == INVALID_HANDLE_VALUE) {
    log->file = nullptr;
    return;
  }
  const WCHAR mark = 0xFEFF;
  DWORD written = 0;
  WriteFile(log->file, &mark, sizeof(mark), &written, nullptr);
}

void WriteLogLine(LogFile* log, const WCHAR* text) {
  if (!log->file) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR line[LogLineChars];
  int length = _snwprintf(line, LogLineChars, u"%02d:%02d:%02d \t%s\r\n", now.wHour, now.wMinute,
                          now.wSecond, text);
  if (length < 0) length = LogLineChars - 1;
  DWORD written = 0;
  WriteFile(log->file, line, DWORD(length) * sizeof(WCHAR), &written, nullptr);
}

void LogMessage(const WCHAR* format, ...) {
  if (!LogDebugOn) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void LogAlways(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void CloseLog() {
  if (!ServiceLog.file) return;
  WriteLogLine(&ServiceLog, u"quit");
  FlushFileBuffers(ServiceLog.file);
  CloseHandle(ServiceLog.file);
  ServiceLog.file = nullptr;
}
