// The weather block.
#pragma once

#include <atomic>

#include "platform/platform.h"

void DrawWeather(int y, BYTE opacity);

// ---- The weather thread (until the sources are built it only waits for its quit event).

struct WeatherThreadState {
  HANDLE WeatherWakeEvent;
  std::atomic<BYTE> WeatherBusy;
};
extern WeatherThreadState Weather;

DWORD WeatherThreadProc(LPVOID parameter);
void UpdateWeather();
void LayoutWeather(WPARAM fadeCounter);
// Sets the thread's wake event unless it is busy.
void WakeWeather();
