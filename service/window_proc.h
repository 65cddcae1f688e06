// The hidden window "Kestrin": the service's switchboard for the system's messages, the other
// programs' requests, the broker's state notifications and its own threads and timers.
#pragma once

#include "platform/platform.h"
#include "platform/window/window.h"
#include "service/shared_value.h"

constexpr int ListenerSlots = 10;

// The lock screen's call screen, as the service asked for it (lParam of WM_RunCaller).
enum class CallScreen : BYTE {
  None = 0,
  IncomingLocked = 1,
  IncomingUnlocked = 2,
  Waiting = 3,
  Outgoing = 4,  // with the in-call lock
};

// What the switchboard knows of the device and the lock screen. The UI thread writes it; the
// power thread reads the shared parts.
struct ServiceState {
  Shared<BYTE> Locked;  // the lock screen is up
  BYTE StayLocked = 0;
  CallScreen CallScreenState = CallScreen::None;
  BYTE CallScreenPosted = 0;
  BYTE CallScreenPending = 0;
  BYTE CallerScreenUnidentified = 0;
  BYTE CallerNameForwarded = 0;
  // Counters as the broker gives them; a negative value means "not known".
  LONG MissedCalls = 0;
  LONG UnreadSMS = 0;
  LONG UnreadMMS = 0;
  LONG UnreadVoiceMails = 0;
  LONG UnreadEmails = 0;
  LONG MailStorageUnread = 0;
  LONG WindowsLiveUnread = 0;
  LONG ActiveTasks = 0;
  LONG ActiveReminders = 0;
  LONG LastPostedReminders = 0;
  LONG ActiveSyncState = 0;
  LONG CellSystemIndex = 0;
  DWORD ConnectionCount = 0;
  BYTE HeadsetState = 0;  // bit 2 stereo headphones, bit 4 hands-free, or the wired headset
  BYTE BluetoothOn = 0;   // bit 0 of the Bluetooth state
  DWORD PondleStatus = 0;
  DWORD PondleVolume = 0;
  Shared<bool> PondlePlaying;  // read by the power thread's music test
  Shared<BYTE> VolumeControlOpen;
  Shared<BYTE> ShutdownSliderOpen;
  BYTE DialPadOpen = 0;
  BYTE EmailCountGrew = 0;       // the last e-mail count was greater than the one before
  DWORD PromptKind = 0;          // the lock screen's prompt, from WM_ShowNotification
  Shared<DWORD> LastUnlockTick;  // 0: no unlock since the start
  HWND ListenerWindows[ListenerSlots] = {};
  bool TaskBarHidden = false;     // moved out of sight by the service
  Shared<HWND> LockScreenWindow;  // cached, checked with IsWindow before each use
};
extern ServiceState Service;

LRESULT ServiceWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The lock-screen window: the cached handle while it is valid, else a new search.
HWND FindLockScreen();
bool LockScreenInFront();
// lParam is the display-off flag. 0 when there is no lock-screen window.
BOOL PostToLockScreen(UINT message, WPARAM wparam);
LRESULT SendToLockScreen(UINT message, WPARAM wparam);
void BroadcastState(UINT message, WPARAM wparam);
void BroadcastBattery();
void PostAndRepeatLock(UINT message, LONG count);
void RunCaller(BYTE pending);

// The listener list: the first free slot; the first slot equal to the window.
void AddListener(HWND window);
void RemoveListener(HWND window);

// The task bar out of sight (y = -height) and back.
void HideTaskBar();
void ShowTaskBar();
// The suite is closing: the task bar back in place and shown, also where the lock screen's full
// screen hid it.
void RestoreTaskBar();
// The last unlock since the start was fewer than `ms` ago (never true before the first unlock).
bool UnlockedWithin(DWORD ms);

// The index 1..7 of the highest set bit of the low 7 bits, 0 for none.
LONG CellSystemIndexOf(WPARAM mask);
