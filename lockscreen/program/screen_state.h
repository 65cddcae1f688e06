// The screen-state machine: which screen is up, the notification whose action runs at unlock,
// the prompt exits and the foreground helpers.
#pragma once

#include "platform/platform.h"

// Which screen is up. 5, 6 and 15 to 17 are never stored.
enum ScreenStateValue : BYTE {
  SCREEN_LOCK = 0,
  SCREEN_INCOMING_CALL = 1,
  SCREEN_OUTGOING_CALL = 2,
  SCREEN_VOLUME = 3,
  SCREEN_VOLUME_IN_CALL = 4,
  SCREEN_PIN = 7,
  SCREEN_DIAL_PAD = 8,
  SCREEN_BUSY_SMS_LOCK = 9,
  SCREEN_BUSY_SMS_APP = 10,
  SCREEN_REMINDER = 11,
  SCREEN_MESSAGE = 12,
  SCREEN_SHUTDOWN = 13,
  SCREEN_MISSED_CALL = 14,
  SCREEN_TASK = 18,
  SCREEN_APPOINTMENT = 19,
};

// LockMode values besides the prompt states 11, 12, 14, 18 and 19.
constexpr BYTE LOCKMODE_NONE = 0;
constexpr BYTE LOCKMODE_PHONE = 15;
constexpr BYTE LOCKMODE_FLEXMAIL = 16;
constexpr BYTE LOCKMODE_WLM = 17;

// Call kinds (the low byte of WM_RunCaller's lParam).
enum CallKind : BYTE {
  CALL_NONE = 0,
  CALL_INCOMING_LOCKED = 1,
  CALL_INCOMING_UNLOCKED = 2,
  CALL_WAITING = 3,
  CALL_OUTGOING = 4,
};

struct LockState {
  ScreenStateValue ScreenState = SCREEN_LOCK;
  BYTE LockMode = LOCKMODE_NONE;  // the notification whose action runs at unlock
  BYTE CallBlockMode;             // 1 last-call block shown, 2 in-call lock shown
  BYTE LockScreenUp;              // the lock screen is meant to be up
  BYTE LabelSweepCount;           // light sweeps already run over the slider label
  BYTE CallTalking;               // WM_CallActive
  BYTE CallDialing;               // WM_OutgoingCall
  BYTE LastCallKind = CALL_NONE;  // a CallKind; CALL_NONE without a call
  BYTE BusySmsFlag;               // the rejected call gets the busy SMS
  BYTE ServiceLocked;             // the last WM_LockState said locked
  BYTE ActiveSyncFlag;
  BYTE MessageKind;     // the message prompt's kind: 0 SMS, 1 MMS, 2 e-mail
  BYTE PadInputHidden;  // the device's trace keeps keys and pen positions out
};
extern LockState State;

// SHFullScreen: hide the task bar, the input-panel button and the start icon; show them again.
constexpr DWORD FULLSCREEN_HIDE = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
constexpr DWORD FULLSCREEN_SHOW = SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON;

void SetLockMode(BYTE mode);
void SetNotifyMode(BYTE mode, bool withLabels);
void ResetLockMode();

void BusySms2Normal();
void Notify2Normal();
void Msg2Normal();
void Task2Normal();
void MissedCall2Normal();
void AppPrompt2Normal();
// The six prompt exits in the order the handlers run them.
void CloseAllPrompts();
void ClosePromptState();

// While the PIN keypad or the dial pad is up, the device's trace records no key codes or pen
// positions (a PIN or a number being typed); run after every message, so that whatever opens or
// closes a pad is followed at once.
void KeepPadInputOutOfTrace();

void SetSlideForeground();
// The lock window in front, the task bar hidden, the display resumed (logs "FG is" when it was
// not).
void BringLockToFront();
void HideForeignWindows();
