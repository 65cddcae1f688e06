// Until the weather panel is built: nothing is shown.
#include "lockscreen/panels/weather.h"

void DrawWeather(int, BYTE) {}

HANDLE WeatherWakeEvent = nullptr;
std::atomic<BYTE> WeatherBusy{0};

DWORD WeatherThreadProc(LPVOID) {
  HANDLE events[2] = {WeatherQuitEvent, WeatherWakeEvent};
  DWORD count = WeatherWakeEvent ? 2 : 1;
  while (WaitForMultipleObjects(count, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
  }
  return 0;
}

void UpdateWeather() {}
void LayoutWeather(WPARAM) {}

void WakeWeather() {
  if (!WeatherBusy && WeatherWakeEvent) SetEvent(WeatherWakeEvent);
}
