// The service window's timers: every delayed or repeated action runs as one of them, so that it
// runs on the UI thread whichever thread asked for it.
#pragma once

#include "platform/platform.h"

// The timer ids of the service window (1028, 1048 and 1052 are never armed).
enum class ServiceTimer : UINT_PTR {
  LockScreenLookup = 1025,
  TelephonyInit = 1026,
  RefreshRestart = 1027,
  UnknownCaller = 1029,
  TopmostOff = 1030,
  TelephonyReset = 1031,
  Wallpaper = 1032,
  Closing = 1033,
  WakeUpDelay = 1034,
  LockLater = 1035,
  Appointments = 1036,
  DelayUnlock = 1037,
  HookLater = 1038,
  BootHooks = 1039,
  Relock = 1040,
  ManilaLost = 1041,
  ReminderLater = 1042,
  AskPassword = 1043,
  Email = 1044,
  BGAutoStart = 1045,
  BootLock = 1046,
  Sleep = 1047,
  StopUnattended = 1049,
  PowerOffLater = 1050,
  StartMenu = 1051,
  BlankOnTalk = 1053,
  ProximityUnlock = 1054,
  IncomingSearch = 1061,  // the phone's incoming dialog looked for while a call rings
};

// On the service window from any thread; nothing when there is no window (a one-shot start).
void StartServiceTimer(ServiceTimer id, DWORD ms);
void StopServiceTimer(ServiceTimer id);

// Counters of the timers that retry.
struct TimerState {
  BYTE RelockRetryCounter = 0;     // timer 1035, from 0 at each arming path
  BYTE StartMenuRetryCounter = 0;  // timer 1051
};
extern TimerState Timers;

void OnServiceTimer(UINT_PTR id);
