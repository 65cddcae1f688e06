// Pocket Weather's utility library (PWUtils.dll in its program folder), as the lock screen calls
// it. Both entry points are C functions that return nonzero on success. The size is passed in as
// the icon size wanted and comes back as the size of the planes: four planes (red, green, blue,
// alpha) of width x height bytes each, rows top-down, which the library allocates with malloc and
// the caller releases with free.
#pragma once

#include "platform/platform.h"

struct PocketWeatherSize {
  LONG width, height;
};

// The current conditions: `size` is set by the caller to the record's own size.
struct PocketWeatherCurrent {
  DWORD size;
  LONG temperature;
  BYTE reserved[80];
};
static_assert(sizeof(PocketWeatherCurrent) == 88);

constexpr DWORD kPocketWeatherCurrentSize = sizeof(PocketWeatherCurrent);
constexpr const char kGetWeatherIconForDate[] = "GetWeatherIconForDate";
constexpr const char kGetCurrentWeather[] = "GetCurrentWeather";

// The forecast icon of `day` with the day's two temperatures (`valueB` is shown first).
using GetWeatherIconForDateProc = BOOL (*)(const SYSTEMTIME* day, BYTE** red, BYTE** green,
                                           BYTE** blue, BYTE** alpha, PocketWeatherSize* size,
                                           LONG* valueA, LONG* valueB);
// The current conditions' icon and the record of the current temperature.
using GetCurrentWeatherProc = BOOL (*)(BYTE** red, BYTE** green, BYTE** blue, BYTE** alpha,
                                       PocketWeatherSize* size, PocketWeatherCurrent* current);
