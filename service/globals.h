// Kestrin's process-wide state. The UI thread owns everything here unless a comment says that the
// power thread (or another worker) touches it too; those are atomics, shared without locks.
#pragma once

#include <atomic>

#include "platform/platform.h"
#include "platform/window/window.h"

constexpr const WCHAR* ServiceVersionText = u"varnel v2.43";

// ---- Start-up (the program, the device, the threads).
extern HWND ServiceWindow;
extern WCHAR ProgramFolder[MAX_PATH];   // with its trailing backslash
extern WCHAR LockScreenPath[MAX_PATH];  // "<program folder>\varnel.exe"
extern WCHAR PondlePath[MAX_PATH];
extern std::atomic<BYTE> BatteryPercent;
extern std::atomic<BYTE> OnAC;
extern BYTE VibrationLedIndex;  // the last notification LED, 255 when there is none
extern HWND TaskBarWindow;
extern BYTE HeadsetState;    // bit 2 stereo headphones, bit 4 hands-free, or the wired headset
extern BYTE BluetoothOn;     // bit 0 of the Bluetooth state
extern DWORD ConnectionCount;
extern WCHAR PhoneProgramName[64];
extern bool JustBooted;  // started in the first 60 s after boot
extern HANDLE PowerThreadStopEvent;
extern HANDLE PowerThread;
extern HANDLE AppointmentEvent;
extern HANDLE AppointmentThread;
extern HANDLE DtmfEvent;

// ---- The window procedure's state.
extern std::atomic<BYTE> Locked;      // the lock screen is up
extern std::atomic<BYTE> DisplayOff;  // written by the power thread; lParam of every post to it
extern BYTE StayLocked;
extern BYTE CallScreenState;  // 0 none, 1 incoming locked, 2 incoming unlocked, 3 waiting, 4 outgoing
extern BYTE CallScreenPosted;
extern BYTE CallScreenPending;
extern BYTE CallerScreenUnidentified;
extern BYTE CallerNameForwarded;
// Counters as the broker gives them; a negative value means "not known".
extern LONG MissedCalls;
extern LONG UnreadSMS;
extern LONG UnreadMMS;
extern LONG UnreadVoiceMails;
extern LONG UnreadEmails;
extern LONG MailStorageUnread;
extern LONG WindowsLiveUnread;
extern LONG ActiveTasks;
extern LONG ActiveReminders;
extern LONG LastPostedReminders;
extern LONG ActiveSyncState;
extern LONG CellSystemIndex;
extern DWORD PondleStatus;
extern DWORD PondleVolume;
extern bool PondlePlaying;
extern std::atomic<BYTE> VolumeControlOpen;
extern std::atomic<BYTE> ShutdownSliderOpen;
extern BYTE DialPadOpen;
extern BYTE EmailCountGrew;  // the last e-mail count was greater than the one before
extern DWORD PromptKind;  // the lock screen's prompt, from WM_ShowNotification
extern std::atomic<DWORD> LastUnlockTick;
extern DWORD LastMusicTestTick;
constexpr int ListenerSlots = 10;
extern HWND ListenerWindows[ListenerSlots];
extern BYTE RelockRetryCounter;
extern BYTE StartMenuRetryCounter;
extern bool TaskBarHidden;

// ---- The road to the lock screen (shared with the power thread).
extern std::atomic<HWND> LockScreenWindow;  // cached, checked with IsWindow before each use
extern std::atomic<BYTE> BacklightOff;
extern std::atomic<BYTE> UnlockPending;
extern std::atomic<BYTE> UnlockWithoutAction;
extern std::atomic<BYTE> LockScreenStarting;
extern std::atomic<DWORD> LastOnTick;
extern std::atomic<DWORD> LastCallDisconnectTick;
extern std::atomic<DWORD> ReminderChangeTick;  // 0: not set
extern std::atomic<int> UnattendedModeCount;   // 0 or 1, never nested
extern DWORD OsMajorVersion;
extern bool DisplayEscapeSupported;
extern std::atomic<DWORD> LastWallpaperChange;  // minutes since 1601, local time
