/*
 * Wraps the device's power calls and turns the raw bytes of a queue message into values the
 * service can use. A reader opens the queue, reads a message into its own buffer, parses that
 * buffer, and for a power information block then asks for the line status and percent. The queue
 * and its notification request are opened and closed as a pair.
 */
#include "service/power_api.h"

#include <cstring>

#include "platform/power/power.h"

namespace {

// Copies rather than casts, since a byte buffer carries no promise of DWORD alignment.
DWORD DwordAt(const BYTE* bytes) {
  DWORD value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

constexpr DWORD PowerHeaderBytes = 12;
constexpr DWORD PowerInfoAcOffset = 20;  // after five DWORDs of battery times and levels

}  // namespace

bool ParsePowerMessage(const BYTE* bytes, DWORD count, PowerMessage* message) {
  if (count < PowerHeaderBytes) return false;
  message->message = DwordAt(bytes);
  message->flags = DwordAt(bytes + 4);
  message->length = DwordAt(bytes + 8);
  // Points into the caller's buffer, so the message is valid only as long as those bytes are.
  message->data = bytes + PowerHeaderBytes;
  DWORD available = count - PowerHeaderBytes;
  // Takes the smaller size: 44 bytes read with a stated length of 60 gives 32.
  message->data_bytes = message->length < available ? message->length : available;
  return true;
}

bool PowerInfoStatus(const PowerMessage& message, BYTE* ac_line, BYTE* percent) {
  if (message.data_bytes < PowerInfoAcOffset + 3) return false;
  *ac_line = message.data[PowerInfoAcOffset];
  *percent = message.data[PowerInfoAcOffset + 2];
  return true;
}

bool OpenPowerQueue(HANDLE* queue, HANDLE* notifications) {
  MSGQUEUEOPTIONS options{};
  options.dwSize = 20;
  options.dwFlags = 0;
  options.dwMaxMessages = 0;
  options.cbMaxMessage = PowerMessageBytes;
  options.bReadAccess = TRUE;
  *queue = CreateMsgQueue(nullptr, &options);
  *notifications = nullptr;
  if (!*queue) return false;
  *notifications = RequestPowerNotifications(*queue, PBT_TRANSITION | PBT_POWERINFOCHANGE);
  if (*notifications) return true;
  // Both or neither: without notifications the queue is closed and the caller gets two null
  // handles.
  CloseMsgQueue(*queue);
  *queue = nullptr;
  return false;
}

bool ReadPowerQueue(HANDLE queue, BYTE* buffer, DWORD size, DWORD* read) {
  DWORD flags = 0;
  return ReadMsgQueue(queue, buffer, size, read, 0, &flags) != FALSE;
}

void ClosePowerQueue(HANDLE queue, HANDLE notifications) {
  if (notifications) StopPowerNotifications(notifications);
  if (queue) CloseMsgQueue(queue);
}

bool ReadPowerStatus(BYTE* percent, BYTE* on_ac) {
  SYSTEM_POWER_STATUS_EX status{};
  if (!GetSystemPowerStatusEx(&status, TRUE)) return false;
  *percent = status.BatteryLifePercent;
  *on_ac = status.ACLineStatus != 0 ? 1 : 0;
  return true;
}

void SetPowerStateFlags(DWORD flags) { SetSystemPowerState(nullptr, flags, 0); }

bool NotifyUnattendedMode(bool on) {
  return PowerPolicyNotify(PPN_UNATTENDEDMODE, on ? TRUE : FALSE) == 1;
}

void ResetSystemIdleTimer() { SystemIdleTimerReset(); }
