// The lock window's timers: ids, the operations that arm and kill them together, the render
// timer's stop rule, the display-off timeout and the saved lock time.
#pragma once

#include "lockscreen/program/globals.h"

constexpr UINT_PTR TIMER_OFF_LCD = 1025;          // display off on battery
constexpr UINT_PTR TIMER_AC_OFF_LCD = 1027;       // display off on external power
constexpr UINT_PTR TIMER_RENDER = 1029;           // 66 ms frames while anything moves
constexpr UINT_PTR TIMER_FOREGROUND_BACK = 1030;  // hand the foreground back after an unlock
constexpr UINT_PTR TIMER_CLOCK = 1031;
constexpr UINT_PTR WM_Starting = 1032;            // fade-in with fly-in
constexpr UINT_PTR TIMER_CALL_CLOCK = 1034;
constexpr UINT_PTR WM_ResetLastCall = 1035;
constexpr UINT_PTR TIMER_VOLUME_CLOSE = 1037;
constexpr UINT_PTR TIMER_ANSWER = 1039;
constexpr UINT_PTR TIMER_END_KEY = 1040;
constexpr UINT_PTR WM_StartingNoFade = 1041;
constexpr UINT_PTR TIMER_BUSY_SMS_APP = 1042;
constexpr UINT_PTR TIMER_BUSY_SMS_CLOSE = 1043;
constexpr UINT_PTR TIMER_REMINDER_PROMPT = 1044;
constexpr UINT_PTR TIMER_REMINDER_CLOSE = 1045;
constexpr UINT_PTR WM_StartMessage = 1046;
constexpr UINT_PTR WM_StartRepeatLock = 1048;
constexpr UINT_PTR WM_StartRepeatCallerLock = 1049;
constexpr UINT_PTR TIMER_DIAL_PAD = 1050;
constexpr UINT_PTR TIMER_SHUTDOWN_CLOSE = 1051;
constexpr UINT_PTR TIMER_WEATHER = 1052;
constexpr UINT_PTR TIMER_IN_CALL = 1054;
constexpr UINT_PTR TIMER_END_GUARD = 1055;

constexpr UINT RenderPeriodMs = 66;

void SetOffLCD(DWORD seconds, DWORD acSeconds);
void SetScreenTimer(BYTE displayOff);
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
