// The user notification database: time notifications kept by the device (and across its
// restarts). At a notification's start, in the device's local time, the device sets the named
// event of an application "\\.\Notifications\NamedEvents\NAME", or starts the program the
// application names with the arguments; a notification fires once and then leaves the database.
// Notification handles name entries of the device's database, valid in every program; they are
// not kernel handles (CloseHandle leaves them alone).
#pragma once

#include "platform/base/types.h"

#define CNT_TIME 2u

// The application text that makes a notification set a named event: this, then the name.
#define NOTIFICATION_NAMED_EVENT_PREFIX u"\\\\.\\Notifications\\NamedEvents\\"

struct CE_NOTIFICATION_TRIGGER {
  DWORD dwSize;   // sizeof(CE_NOTIFICATION_TRIGGER)
  DWORD dwType;   // CNT_TIME
  DWORD dwEvent;  // 0 for a time notification
  LPWSTR lpszApplication;
  LPWSTR lpszArguments;    // may be null
  SYSTEMTIME stStartTime;  // local time
  SYSTEMTIME stEndTime;
};
typedef CE_NOTIFICATION_TRIGGER* PCE_NOTIFICATION_TRIGGER;

// What a notification shows the user; the device's notifications show nothing (always null).
struct CE_USER_NOTIFICATION;
typedef CE_USER_NOTIFICATION* PCE_USER_NOTIFICATION;

// CeGetUserNotification's buffer begins with this; the trigger and its texts follow it there.
struct CE_NOTIFICATION_INFO_HEADER {
  HANDLE hNotification;
  DWORD dwStatus;
  PCE_NOTIFICATION_TRIGGER pcent;
  PCE_USER_NOTIFICATION pceun;
};
typedef CE_NOTIFICATION_INFO_HEADER* PCE_NOTIFICATION_INFO_HEADER;

// A new notification (`notification` null) or a replacement of that one; null on failure
// (ERROR_INVALID_PARAMETER for a trigger that is not a time notification with an application
// and a valid start, ERROR_NOT_SUPPORTED with a user notification).
HANDLE CeSetUserNotificationEx(HANDLE notification, PCE_NOTIFICATION_TRIGGER trigger,
                               PCE_USER_NOTIFICATION user);
BOOL CeClearUserNotification(HANDLE notification);  // FALSE, ERROR_INVALID_HANDLE: none such
// With `handles` null: TRUE and the number of notifications in *needed. Else up to `count`
// handles, in the order they were set; FALSE with ERROR_INSUFFICIENT_BUFFER when they do not fit.
BOOL CeGetUserNotificationHandles(HANDLE* handles, DWORD count, LPDWORD needed);
// With `buffer` null: TRUE and the bytes the notification takes in *needed. Else its header,
// trigger and texts; FALSE with ERROR_INSUFFICIENT_BUFFER when they do not fit.
BOOL CeGetUserNotification(HANDLE notification, UINT size, LPDWORD needed, LPBYTE buffer);
