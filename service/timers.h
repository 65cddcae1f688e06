// The service window's timers: every delayed or repeated action runs as one of them, so that it
// runs on the UI thread whichever thread asked for it.
#pragma once

#include "platform/platform.h"

constexpr UINT_PTR TimerLockScreenLookup = 1025;
constexpr UINT_PTR TimerTelephonyInit = 1026;
constexpr UINT_PTR TimerRefreshRestart = 1027;
constexpr UINT_PTR TimerUnknownCaller = 1029;
constexpr UINT_PTR TimerTopmostOff = 1030;
constexpr UINT_PTR TimerTelephonyReset = 1031;
constexpr UINT_PTR TimerWallpaper = 1032;
constexpr UINT_PTR TimerClosing = 1033;
constexpr UINT_PTR TimerWakeUpDelay = 1034;
constexpr UINT_PTR TimerLockLater = 1035;
constexpr UINT_PTR TimerAppointments = 1036;
constexpr UINT_PTR TimerDelayUnlock = 1037;
constexpr UINT_PTR TimerHookLater = 1038;
constexpr UINT_PTR TimerBootHooks = 1039;
constexpr UINT_PTR TimerRelock = 1040;
constexpr UINT_PTR TimerManilaLost = 1041;
constexpr UINT_PTR TimerReminderLater = 1042;
constexpr UINT_PTR TimerAskPassword = 1043;
constexpr UINT_PTR TimerEmail = 1044;
constexpr UINT_PTR TimerBGAutoStart = 1045;
constexpr UINT_PTR TimerBootLock = 1046;
constexpr UINT_PTR TimerSleep = 1047;
constexpr UINT_PTR TimerStopUnattended = 1049;
constexpr UINT_PTR TimerPowerOffLater = 1050;
constexpr UINT_PTR TimerStartMenu = 1051;
constexpr UINT_PTR TimerBlankOnTalk = 1053;
constexpr UINT_PTR TimerProximityUnlock = 1054;

// On the service window from any thread; nothing when there is no window (a one-shot start).
void StartServiceTimer(UINT_PTR id, DWORD ms);
void StopServiceTimer(UINT_PTR id);

void OnServiceTimer(UINT_PTR id);
