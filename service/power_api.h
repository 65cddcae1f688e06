// The service's calls into the device's power manager, in one place.
#pragma once

#include "platform/platform.h"

// Power-manager flags and notification kinds as the service compares them.
constexpr DWORD PowerFlagOn = 0x00010000;
constexpr DWORD PowerFlagIdle = 0x00100000;
constexpr DWORD PowerFlagSuspend = 0x00200000;
constexpr DWORD PowerFlagUnattended = 0x00400000;
constexpr DWORD PowerFlagOnPassword = 0x10010000;
constexpr DWORD PowerTransition = 0x1;   // PBT_TRANSITION
constexpr DWORD PowerInfoChange = 0x8;   // PBT_POWERINFOCHANGE
constexpr DWORD PowerMessageBytes = 44;  // the largest message the queue holds

// A power message as read from the queue: {message, flags, length, data}.
struct PowerMessage {
  DWORD message;
  DWORD flags;
  DWORD length;
  const BYTE* data;  // the state name (UTF-16) or the power information block
  DWORD data_bytes;
};
bool ParsePowerMessage(const BYTE* bytes, DWORD count, PowerMessage* message);
// The AC line status and battery percent of a power information block.
bool PowerInfoStatus(const PowerMessage& message, BYTE* ac_line, BYTE* percent);

// The queue and the notifications for it; false when either cannot be had.
bool OpenPowerQueue(HANDLE* queue, HANDLE* notifications);
bool ReadPowerQueue(HANDLE queue, BYTE* buffer, DWORD size, DWORD* read);
void ClosePowerQueue(HANDLE queue, HANDLE notifications);

bool ReadPowerStatus(BYTE* percent, BYTE* on_ac);
void SetPowerStateFlags(DWORD flags);  // SetSystemPowerState(NULL, flags, 0)
bool NotifyUnattendedMode(bool on);    // PowerPolicyNotify(PPN_UNATTENDEDMODE, on) returned 1
void ResetSystemIdleTimer();
