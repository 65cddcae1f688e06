// The power manager: the system power states and their notifications, the idle timer, unattended
// mode, and the battery. phoned keeps the device's state; a program's message queues are its own
// waitable handles, filled by phoned's notifications.
#pragma once

#include "platform/base/types.h"

// System power state flags (the Flags of a PBT_TRANSITION, SetSystemPowerState's state).
#define POWER_STATE_ON 0x00010000u
#define POWER_STATE_IDLE 0x00100000u  // the display is off, the system runs
#define POWER_STATE_SUSPEND 0x00200000u
#define POWER_STATE_UNATTENDED 0x00400000u  // after the power button: display off, the system runs
#define POWER_STATE_PASSWORD 0x10000000u    // with POWER_STATE_ON: the backlight is off
#define POWER_FORCE 0x00001000u             // SetSystemPowerState option

// What RequestPowerNotifications asks for, and a message's Message.
#define PBT_TRANSITION 0x00000001u
#define PBT_POWERINFOCHANGE 0x00000008u

// PowerPolicyNotify messages.
#define PPN_UNATTENDEDMODE 0x0003u

#define AC_LINE_OFFLINE 0x00
#define AC_LINE_ONLINE 0x01
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80
#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu

struct MSGQUEUEOPTIONS {
  DWORD dwSize;  // sizeof(MSGQUEUEOPTIONS)
  DWORD dwFlags;
  DWORD dwMaxMessages;  // 0: no limit of its own
  DWORD cbMaxMessage;   // bytes; a longer message is not queued
  BOOL bReadAccess;
};

// A queue of this program, signalled while it holds a message. Unnamed queues only: a name
// fails with ERROR_NOT_SUPPORTED.
HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options);
// Takes the oldest message, waiting up to timeout_ms for one (then ERROR_TIMEOUT). A buffer too
// small for it fails with ERROR_INSUFFICIENT_BUFFER, *read its size, and the message stays.
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD size, LPDWORD read, DWORD timeout_ms,
                  DWORD* flags);
BOOL CloseMsgQueue(HANDLE queue);

// A power notification as a queue holds it: Length bytes follow the header, either the new state's
// name (UTF-16 with its terminating zero) or a POWER_BROADCAST_POWER_INFO.
struct POWER_BROADCAST {
  DWORD Message;  // PBT_TRANSITION or PBT_POWERINFOCHANGE
  DWORD Flags;    // the new state's POWER_STATE_* flags
  DWORD Length;
  WCHAR SystemPowerState[1];
};

struct POWER_BROADCAST_POWER_INFO {
  DWORD dwNumLevels;
  DWORD dwBatteryLifeTime;  // seconds, or BATTERY_LIFE_UNKNOWN
  DWORD dwBatteryFullLifeTime;
  DWORD dwBackupBatteryLifeTime;
  DWORD dwBackupBatteryFullLifeTime;
  BYTE bACLineStatus;
  BYTE bBatteryFlag;
  BYTE bBatteryLifePercent;
  BYTE bBackupBatteryFlag;
  BYTE bBackupBatteryLifePercent;
};

// Power notifications of the kinds in `flags` go to the queue until StopPowerNotifications.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
BOOL StopPowerNotifications(HANDLE notifications);

// Moves the device to the state named, or (no name) to the one the flags give. ERROR_SUCCESS,
// else ERROR_INVALID_PARAMETER for a state the device does not have.
DWORD SetSystemPowerState(LPCWSTR name, DWORD state, DWORD options);
// PPN_UNATTENDEDMODE with TRUE / FALSE: this program asks for unattended mode, or no longer does.
// The power button then leaves the system running (the unattended state) instead of suspending.
BOOL PowerPolicyNotify(DWORD message, DWORD data);
// Restarts the display idle timer (while the display is on).
void SystemIdleTimerReset();

struct SYSTEM_POWER_STATUS_EX {
  BYTE ACLineStatus;        // AC_LINE_*
  BYTE BatteryFlag;         // BATTERY_FLAG_*
  BYTE BatteryLifePercent;  // 0..100
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
};

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);
