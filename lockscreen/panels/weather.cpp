#include "lockscreen/panels/weather.h"
#include "lockscreen/program/startup.h"

WeatherThreadState Weather;

// Stand-in: nothing drawn until the weather panel is built.
void DrawWeather(int, BYTE) {}

// Stand-in: the thread only waits for its quit event until the weather sources are built.
DWORD WeatherThreadProc(LPVOID) {
  HANDLE events[2] = {Program.WeatherQuitEvent, Weather.WeatherWakeEvent};
  DWORD count = Weather.WeatherWakeEvent ? 2 : 1;
  while (WaitForMultipleObjects(count, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
  }
  return 0;
}

// Stand-in: nothing to read until the weather panel is built.
void UpdateWeather() {}

// Stand-in: nothing to lay out until the weather panel is built.
void LayoutWeather(WPARAM) {}

void WakeWeather() {
  if (!Weather.WeatherBusy && Weather.WeatherWakeEvent) SetEvent(Weather.WeatherWakeEvent);
}
