// The user notification database over phoned's: each call is one request.
#include "platform/notify/notify.h"

#include <cstring>

#include "platform/ipc/client.h"
#include "platform/kernel/time.h"

namespace {

// A handle is just the database's 32-bit id widened to pointer size, so a null handle becomes id
// 0, which is how CeSetUserNotificationEx asks for a new notification.
uint32_t IdOf(HANDLE handle) { return uint32_t(reinterpret_cast<uintptr_t>(handle)); }
HANDLE HandleOf(uint32_t id) { return reinterpret_cast<HANDLE>(uintptr_t(id)); }

uint64_t Ticks(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }
FILETIME FileTimeOf(uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

// SYSTEMTIME is eight WORDs with no padding between them, so comparing the bytes compares the
// fields.
bool IsZero(const SYSTEMTIME& t) {
  static const SYSTEMTIME kZero{};
  return std::memcmp(&t, &kZero, sizeof t) == 0;
}

// A local SYSTEMTIME as the database keeps it; false for one out of range.
bool Moment(const SYSTEMTIME& t, uint64_t* ticks) {
  FILETIME file{};
  if (!SystemTimeToFileTime(&t, &file)) return false;
  *ticks = Ticks(file);
  return true;
}

SYSTEMTIME SystemTimeOf(uint64_t ticks) {
  SYSTEMTIME t{};
  // 0 ticks stands for no time and becomes an all-zero SYSTEMTIME; converting it would give 1
  // January 1601 instead.
  if (ticks == 0) return t;
  FILETIME file = FileTimeOf(ticks);
  FileTimeToSystemTime(&file, &t);
  return t;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Size in bytes with the terminator: "Bell" takes 5 characters, 10 bytes.
size_t TextBytes(const std::u16string& text) { return (text.size() + 1) * sizeof(WCHAR); }

}  // namespace

HANDLE CeSetUserNotificationEx(HANDLE notification, PCE_NOTIFICATION_TRIGGER trigger,
                               PCE_USER_NOTIFICATION user) {
  if (user) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  ipc::TimeNotification note;
  // The order matters: the pointer is tested before its fields are read, and dwSize before the
  // fields it vouches for. Moment also fills note.start and note.end on the way. An all-zero end
  // time means none was given; any other has to be a valid date.
  if (!trigger || trigger->dwSize != sizeof(CE_NOTIFICATION_TRIGGER) ||
      trigger->dwType != CNT_TIME || !trigger->lpszApplication || !trigger->lpszApplication[0] ||
      !Moment(trigger->stStartTime, &note.start) ||
      (!IsZero(trigger->stEndTime) && !Moment(trigger->stEndTime, &note.end))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  note.type = CNT_TIME;
  note.application = trigger->lpszApplication;
  // Arguments may be null, and a string cannot be assigned from a null pointer.
  if (trigger->lpszArguments) note.arguments = trigger->lpszArguments;
  auto reply = ipc::Call<ipc::TimeNoteSet>({IdOf(notification), note});
  if (reply.error) {
    SetLastError(reply.error);
    return nullptr;
  }
  return HandleOf(reply.handle);
}

BOOL CeClearUserNotification(HANDLE notification) {
  uint32_t error = ipc::Call<ipc::TimeNoteClear>({IdOf(notification)}).error;
  // An unknown id is reported as a bad handle, since a handle is what the caller passed.
  return error ? Fail(error == ERROR_NOT_FOUND ? ERROR_INVALID_HANDLE : error) : TRUE;
}

BOOL CeGetUserNotificationHandles(HANDLE* handles, DWORD count, LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  auto reply = ipc::Call<ipc::TimeNoteHandles>();
  if (reply.error) return Fail(reply.error);
  *needed = DWORD(reply.handles.size());
  if (!handles) return TRUE;
  // *needed is already set at this point, so a caller whose array is too small learns the right
  // size: with 3 notifications and a count of 2, it reads 3 and no handle is written.
  if (count < reply.handles.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (size_t i = 0; i < reply.handles.size(); ++i) handles[i] = HandleOf(reply.handles[i]);
  return TRUE;
}

BOOL CeGetUserNotification(HANDLE notification, UINT size, LPDWORD needed, LPBYTE buffer) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  auto reply = ipc::Call<ipc::TimeNoteGet>({IdOf(notification)});
  if (reply.error) return Fail(reply.error == ERROR_NOT_FOUND ? ERROR_INVALID_HANDLE : reply.error);
  const ipc::TimeNotification& note = reply.note;
  // The buffer holds the header, the trigger, the application text and the arguments, in that
  // order. The texts go last because their length varies: "app" and empty arguments add 8 + 2 = 10
  // bytes to the fixed part.
  size_t fixed = sizeof(CE_NOTIFICATION_INFO_HEADER) + sizeof(CE_NOTIFICATION_TRIGGER);
  size_t bytes = fixed + TextBytes(note.application) + TextBytes(note.arguments);
  *needed = DWORD(bytes);
  if (!buffer) return TRUE;
  if (size < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* header = reinterpret_cast<PCE_NOTIFICATION_INFO_HEADER>(buffer);
  auto* trigger = reinterpret_cast<PCE_NOTIFICATION_TRIGGER>(header + 1);
  // These pointers lead into the caller's own buffer, so the trigger's texts last only as long as
  // that buffer does, and a copy of the bytes elsewhere would still point back here.
  auto* application = reinterpret_cast<LPWSTR>(buffer + fixed);
  auto* arguments = reinterpret_cast<LPWSTR>(buffer + fixed + TextBytes(note.application));
  std::memcpy(application, note.application.c_str(), TextBytes(note.application));
  std::memcpy(arguments, note.arguments.c_str(), TextBytes(note.arguments));
  *trigger = CE_NOTIFICATION_TRIGGER{sizeof(CE_NOTIFICATION_TRIGGER),
                                     note.type,
                                     0,
                                     application,
                                     arguments,
                                     SystemTimeOf(note.start),
                                     SystemTimeOf(note.end)};
  *header = CE_NOTIFICATION_INFO_HEADER{HandleOf(note.handle), 0, trigger, nullptr};
  return TRUE;
}
