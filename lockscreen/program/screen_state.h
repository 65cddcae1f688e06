// The screen-state machine: which screen is up, the notification whose action runs at unlock,
// the prompt exits and the foreground helpers.
#pragma once

#include "lockscreen/program/globals.h"

// ScreenState values.
constexpr BYTE SCREEN_LOCK = 0;
constexpr BYTE SCREEN_INCOMING_CALL = 1;
constexpr BYTE SCREEN_OUTGOING_CALL = 2;
constexpr BYTE SCREEN_VOLUME = 3;
constexpr BYTE SCREEN_VOLUME_IN_CALL = 4;
constexpr BYTE SCREEN_PIN = 7;
constexpr BYTE SCREEN_DIAL_PAD = 8;
constexpr BYTE SCREEN_BUSY_SMS_LOCK = 9;
constexpr BYTE SCREEN_BUSY_SMS_APP = 10;
constexpr BYTE SCREEN_REMINDER = 11;
constexpr BYTE SCREEN_MESSAGE = 12;
constexpr BYTE SCREEN_SHUTDOWN = 13;
constexpr BYTE SCREEN_MISSED_CALL = 14;
constexpr BYTE SCREEN_TASK = 18;
constexpr BYTE SCREEN_APPOINTMENT = 19;

// LockMode values besides the prompt states 11, 12, 14, 18 and 19.
constexpr BYTE LOCKMODE_NONE = 0;
constexpr BYTE LOCKMODE_PHONE = 15;
constexpr BYTE LOCKMODE_FLEXMAIL = 16;
constexpr BYTE LOCKMODE_WLM = 17;

// Call kinds (WM_RunCaller).
constexpr BYTE CALL_NONE = 0;
constexpr BYTE CALL_INCOMING_LOCKED = 1;
constexpr BYTE CALL_INCOMING_UNLOCKED = 2;
constexpr BYTE CALL_WAITING = 3;
constexpr BYTE CALL_OUTGOING = 4;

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

void SetSlideForeground();
// The lock window in front, the task bar hidden, the display resumed (logs "FG is" when it was not).
void BringLockToFront();
void HideForeignWindows();
