/*
 * Writes the process's log through the shared g_Log. OpenLog builds the path, reads DebugOn,
 * rotates old files if asked and publishes the handle; until then, writes do nothing. LogMessage
 * and DebugLog format their text through LogMessageV, and WriteLogLine adds the time prefix and
 * writes the line. CloseLog adds the last line and takes the handle away, after which further
 * lines are dropped.
 */
#include "common/log.h"

#include <cstdarg>
#include <string>

#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/kernel/files.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/system_info.h"
#include "platform/kernel/time.h"
#include "platform/registry/registry.h"
#include "common/settings_store_values.h"

LogFile g_Log;

namespace {

constexpr int kOldLogs = 9;

// DebugOn is a one-byte REG_BINARY; a DWORD set by hand counts as well.
bool DebugOnSet() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // Zeroed so that a one-byte value leaves the other three bytes at 0. A value longer than four
  // bytes makes the query fail and counts as off.
  BYTE data[4] = {};
  DWORD size = sizeof(data);
  DWORD type = 0;
  const bool read = RegQueryValueEx(key, u"DebugOn", nullptr, &type, data, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return read && (data[0] | data[1] | data[2] | data[3]) != 0;
}

bool Exists(LPCWSTR path) { return path[0] && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// "path.n" into `out` of MAX_PATH characters; false when it does not fit.
bool NumberedName(LPCWSTR path, int n, WCHAR* out) {
  return _snwprintf(out, MAX_PATH, u"%s.%d", path, n) >= 0;
}

// The log's path: the program's folder and `name`; false when it does not fit.
bool LogPath(LPCWSTR name, const LogKind& kind, WCHAR* out) {
  std::u16string path;
  const size_t nameLength = wcslen(name);
  // The length test runs first, so name[1] is read only for names of at least four characters.
  if (kind.nameMayBePath && (nameLength < 4 || name[1] == u':')) {
    path = name;
  } else {
    WCHAR program[MAX_PATH] = {};
    GetModuleFileName(nullptr, program, MAX_PATH);
    path = program;
    const size_t slash = path.rfind(u'\\');
    path = slash == std::u16string::npos ? name : path.substr(0, slash + 1) + name;
  }
  if (path.size() >= MAX_PATH) return false;
  wcscpy(out, path.c_str());
  return true;
}

// "HH:MM:SS \t" and, for the programs that log it, the free memory and " \t"; its length.
int TimeAndMemory(const LogKind& kind, WCHAR* line) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  if (!kind.freeMemory) {
    return _snwprintf(line, kLogLineChars + 1, u"%02d:%02d:%02d \t", now.wHour, now.wMinute,
                      now.wSecond);
  }
  MEMORYSTATUS memory = {};
  GlobalMemoryStatus(&memory);
  return _snwprintf(line, kLogLineChars + 1, u"%02d:%02d:%02d \t%d \t", now.wHour, now.wMinute,
                    now.wSecond, int(memory.dwAvailPhys));
}

}  // namespace

void RotateLogs(LPCWSTR path) {
  WCHAR from[MAX_PATH], to[MAX_PATH];
  // Runs from the highest number down, so each target has already been moved on: .8 goes to .9
  // before .7 goes to .8. Counting upwards would overwrite files not yet moved.
  for (int n = kOldLogs - 1; n >= 1; --n) {
    if (!NumberedName(path, n, from) || !NumberedName(path, n + 1, to)) return;
    if (!Exists(from)) continue;
    // MoveFileW does not replace an existing file, so the target has to go first.
    DeleteFileW(to);
    MoveFileW(from, to);
  }
  if (!Exists(path) || !NumberedName(path, 1, to)) return;
  DeleteFileW(to);
  MoveFileW(path, to);
}

void OpenLog(LogFile& log, LPCWSTR name, const LogKind& kind) {
  log.kind = kind;
  WCHAR path[MAX_PATH];
  if (!name || !LogPath(name, kind, path)) return;
  log.debugOn = DebugOnSet();
  // Has to precede CREATE_ALWAYS below, which would empty the previous log before it could be
  // moved.
  if (kind.rotates && log.debugOn) RotateLogs(path);
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  if (kind.byteOrderMark) {
    const WCHAR mark = 0xFEFF;
    DWORD written = 0;
    WriteFile(file, &mark, sizeof(mark), &written, nullptr);
  }
  // Published only after the byte-order mark is written, so no other thread's line can come before
  // it.
  log.file = file;
  log.isOpen = true;
}

void WriteLogLine(LogFile& log, LPCWSTR text) {
  HANDLE file = log.file;
  if (!file || !log.isOpen || !text) return;
  WCHAR line[kLogLineChars + 1];
  int length = TimeAndMemory(log.kind, line);
  if (length < 0) return;
  // The text takes what is left before the line end, so a cut line still ends the line.
  const int room = kLogLineChars - 2 - length;
  // A prefix of "09:05:03 \t" takes 10 characters and leaves 247 for the text; with CR LF that
  // makes the full 259.
  for (int i = 0; i < room && text[i]; ++i) line[length++] = text[i];
  line[length++] = u'\r';
  line[length++] = u'\n';
  DWORD written = 0;
  WriteFile(file, line, DWORD(length * sizeof(WCHAR)), &written, nullptr);
}

void LogMessageV(LPCWSTR format, va_list args) {
  if (!format) return;
  WCHAR text[kLogMessageChars + 1];
  _vsnwprintf(text, kLogMessageChars + 1, format, args);
  WriteLogLine(g_Log, text);
}

void LogMessage(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(format, args);
  va_end(args);
}

void DebugLog(LPCWSTR format, ...) {
  // Returns before any formatting, so a switched-off debug line costs little more than its
  // arguments.
  if (!g_Log.debugOn) return;
  va_list args;
  va_start(args, format);
  LogMessageV(format, args);
  va_end(args);
}

void CloseLog(LogFile& log) {
  if (!log.file || !log.isOpen) return;
  // Must come before the handle is taken, since WriteLogLine ignores a closed log.
  WriteLogLine(log, u"quit");
  HANDLE file = log.file.exchange(nullptr);
  log.isOpen = false;
  FlushFileBuffers(file);
  CloseHandle(file);
}
