// The weather block: today's weather as one of eight other weather programs reports it, an icon
// and a line of temperatures above the slider. A worker thread of its own runs the reader of the
// source that ShowWeather names; the reader stages what the icon and the text are, and the UI
// thread, on WM_USER+29, makes the shown pictures of what was staged (the worker draws nothing).
#pragma once

#include <atomic>
#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"

// ShowWeather: the source of the weather.
enum class WeatherSource : BYTE {
  None = 0,
  SpbWeather = 1,
  WeatherPanel = 2,
  PocketWeather = 3,
  HtcHomeWeather = 4,
  UserWeather = 5,
  Manila2DWeather = 6,
  ManilaWeather = 7,
  ElecontWeather = 8,
};

// How the icon and the text stand to each other (the rows of the placement table).
enum class WeatherForm : BYTE {
  Strip,    // a cell of weather.png at 6 shifted, the text centred on 44 shifted (sources 1, 5 "S")
  Centred,  // icon and text centred on 50 shifted (sources 2, 5)
  Corner,   // both at the left edge (source 3)
  Below,    // the text centred under the icon (sources 4, 6)
  Offset,   // as Below, one shifted pixel further left (sources 7, 8)
};

constexpr int kWeatherStripIcons = 31;  // weather.png: 31 equal icons side by side
constexpr int kWeatherTextChars = 260;

// What a reader found: the icon id, the icon (a picture of gfx\weather, a cell of weather.png or
// four byte planes) and the texts. A Current text draws both as DrawWeatherText2 does.
struct WeatherStaging {
  int IconId = 0;  // 0: no weather
  WeatherForm Form = WeatherForm::Centred;
  WCHAR IconName[MAX_PATH] = {};  // under gfx\weather, or empty
  int StripIcon = -1;             // icon n of weather.png, -1 none
  std::vector<BYTE> Planes;       // red, green, blue and alpha planes one after another
  int PlaneWidth = 0, PlaneHeight = 0;
  WCHAR Current[kWeatherTextChars] = {};
  WCHAR Forecast[kWeatherTextChars] = {};
};

// The weather state. The worker writes the icon id, the fade counter (0 when there is no weather)
// and the staging it hands over; everything else is the UI thread's.
struct WeatherData {
  std::atomic<WeatherStaging*> Staging{nullptr};  // handed over, taken by the UI thread
  Surface ShownIcon, ShownText;
  std::atomic<int> IconId{0};
  int IconX, TextX;                  // the icon y is the layout's WeatherTop
  int IconSourceX, IconWidth;        // the part of ShownIcon that is the icon
  std::atomic<BYTE> FadeCounter{0};  // 0..32, +4 a frame
  std::atomic<BYTE> WeatherBusy{0};  // the worker is inside UpdateWeather
  std::atomic<HANDLE> WeatherWakeEvent{nullptr};
};
extern WeatherData Weather;

// ---- The worker and the hand-over.
DWORD WeatherThreadProc(LPVOID parameter);
// Runs the reader of ShowWeather and hands what it found over to the lock window.
void UpdateWeather();
// WM_USER+29: the fade counter from wParam; the staging made into the shown pictures.
void LayoutWeather(WPARAM fadeCounter);
// Sets the thread's wake event unless it is busy (timer 1052).
void WakeWeather();
// WM_CHANGE_WEATHER: sets the wake event whether or not the thread is busy, so that the reader
// runs once more after the current run.
void RefreshWeather();

// ---- Drawing (UI thread).
// The icon at y and the text below it, at min(opacity, fade counter).
void DrawWeather(int y, BYTE opacity);
// One line at 12 shifted, weight 600, into `out`.
void DrawWeatherText(Surface& out, LPCWSTR text);
// The current temperature in the date's font and the forecast at 12 shifted side by side,
// bottom-aligned, into `out`.
void DrawWeatherText2(Surface& out, LPCWSTR current, LPCWSTR forecast);
// Still fading in: frames must go on.
bool WeatherFading();

// ---- Conversions and the readers' text helpers.
int CelsiusToFahrenheit(double celsius);
int FahrenheitToCelsius(double fahrenheit);
// The number after the first `key` in `text`, read from at most 30 characters up to ";"; 0 when
// the key is absent.
int GetKeyNumber(LPCWSTR text, LPCWSTR key);
// The same text into `out` (31 characters); empty when the key is absent.
void GetKeyText(LPCWSTR text, LPCWSTR key, LPWSTR out);
// The n-th (from 1) comma-separated field of `list` into `out` of `capacity` characters, cut to
// fit; empty when there is none.
void GetListField(LPCWSTR list, int n, LPWSTR out, int capacity);
// A condition code of the common 48-code set reduced to the theme's icon numbers.
int MapWeatherIcon(int code);

constexpr int kKeyTextChars = 31;
