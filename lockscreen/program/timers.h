// The lock window's timers: ids, the operations that arm and kill them together, the render
// timer's stop rule, the display-off timeout and the saved lock time.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The lock window's timer ids; 1026, 1028, 1033, 1036, 1038, 1047 and 1053 have no tick.
enum class LockTimer : UINT_PTR {
  OffLcd = 1025,          // display off on battery
  AcOffLcd = 1027,        // display off on external power
  Render = 1029,          // 66 ms frames while anything moves
  ForegroundBack = 1030,  // hand the foreground back after an unlock
  Clock = 1031,
  WM_Starting = 1032,  // fade-in with fly-in
  CallClock = 1034,
  WM_ResetLastCall = 1035,
  VolumeClose = 1037,
  Answer = 1039,
  EndKey = 1040,
  WM_StartingNoFade = 1041,
  BusySmsOverApp = 1042,
  BusySmsClose = 1043,
  ReminderPrompt = 1044,
  ReminderClose = 1045,
  WM_StartMessage = 1046,
  WM_StartRepeatLock = 1048,
  WM_StartRepeatCallerLock = 1049,
  DialPad = 1050,
  ShutdownClose = 1051,
  Weather = 1052,
  InCall = 1054,
  EndGuard = 1055,
};
constexpr UINT_PTR kFirstLockTimer = 1025, kLastLockTimer = 1055;

// A timer of the lock window, armed again from now; killed.
void SetLockTimer(LockTimer id, UINT ms);
void KillLockTimer(LockTimer id);

// The timers' counters and the render timer's flag.
struct TimerState {
  DWORD LastActivityTick;
  BYTE RenderTimerOn;
  BYTE RepeatCounter;       // timers 1048 and 1049
  BYTE PromptTickCounter;   // timer 1044
  BYTE MessageTickCounter;  // timer 1046
  BYTE EndActionGuard;
};
extern TimerState Timers;

constexpr UINT RenderPeriodMs = 66;

void SetOffLCD(DWORD seconds, DWORD acSeconds);
void SetScreenTimer(BYTE displayOff);
// Stops the render timer (a blocking transition draws its own frames).
void KillScreenTimer();
void SetAllTimer();
void ResetAnimLCD();
void KillAllTimer(BYTE suspend);
void PowerOff();
void UpdateRenderTimer();
void OnTimer(UINT_PTR id);

// LastLockTime: seconds of local time, 0 when not locked.
void SaveLastLockTime(uint64_t seconds);
uint64_t GetLastLockTime();
uint64_t LocalTimeSeconds();
