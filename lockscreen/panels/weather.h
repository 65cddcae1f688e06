// The weather block.
#pragma once

#include <atomic>

#include "lockscreen/program/globals.h"

void DrawWeather(int y, BYTE opacity);

// ---- The weather thread (until the sources are built it only waits for its quit event).
extern HANDLE WeatherWakeEvent;
extern std::atomic<BYTE> WeatherBusy;

DWORD WeatherThreadProc(LPVOID parameter);
void UpdateWeather();
void LayoutWeather(WPARAM fadeCounter);
// Sets the thread's wake event unless it is busy.
void WakeWeather();
