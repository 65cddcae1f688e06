// Until the weather panel is built: nothing is shown.
#include "lockscreen/panels/weather.h"
#include "lockscreen/program/startup.h"

WeatherThreadState Weather;

void DrawWeather(int, BYTE) {}


DWORD WeatherThreadProc(LPVOID) {
  HANDLE events[2] = {Program.WeatherQuitEvent, Weather.WeatherWakeEvent};
  DWORD count = Weather.WeatherWakeEvent ? 2 : 1;
  while (WaitForMultipleObjects(count, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
  }
  return 0;
}

void UpdateWeather() {}
void LayoutWeather(WPARAM) {}

void WakeWeather() {
  if (!Weather.WeatherBusy && Weather.WeatherWakeEvent) SetEvent(Weather.WeatherWakeEvent);
}
