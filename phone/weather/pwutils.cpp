// A stand-in for Pocket Weather's utility library (PWUtils.dll), with the two entry points the
// lock screen calls. Its forecast is the text file "PWUtils.txt" beside the library: four numbers,
// the condition code, the day's high, its low and the current temperature ("phone weather 3" writes
// it). The icon is a disc in the colour of the condition; the planes come from malloc.
// Built without PWUTILS_ENTRY_POINTS it exports the same functions under other names, as a library
// of another version would.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/weather/pocket_weather.h"

namespace {

struct Forecast {
  int condition = 32, high = 24, low = 12, current = 19;
};

Forecast ReadForecast() {
  Forecast forecast;
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&ReadForecast), &self) || !self.dli_fname) return forecast;
  std::string path = self.dli_fname;
  path = path.substr(0, path.find_last_of('/') + 1) + "PWUtils.txt";
  std::ifstream in(path);
  in >> forecast.condition >> forecast.high >> forecast.low >> forecast.current;
  return forecast;
}

// Sunny codes yellow, cloudy grey, wet blue, the rest white.
void ConditionColour(int condition, BYTE rgb[3]) {
  const BYTE sun[3] = {250, 200, 40}, cloud[3] = {190, 195, 205}, wet[3] = {70, 140, 230},
             other[3] = {240, 240, 240};
  const BYTE* c = other;
  if (condition >= 31 && condition <= 36)
    c = sun;
  else if (condition >= 19 && condition <= 30)
    c = cloud;
  else if (condition <= 18 || condition >= 37)
    c = wet;
  std::memcpy(rgb, c, 3);
}

bool DrawDisc(int condition, BYTE** red, BYTE** green, BYTE** blue, BYTE** alpha,
              PocketWeatherSize* size) {
  if (!size || size->width <= 0 || size->height <= 0 || size->width > 256 || size->height > 256)
    return false;
  const size_t bytes = size_t(size->width) * size_t(size->height);
  BYTE* planes[4];
  for (BYTE*& p : planes) p = static_cast<BYTE*>(std::malloc(bytes));
  BYTE rgb[3];
  ConditionColour(condition, rgb);
  const double cx = size->width / 2.0, cy = size->height / 2.0, r = size->width * 0.42;
  for (int y = 0; y < size->height; ++y) {
    for (int x = 0; x < size->width; ++x) {
      const size_t i = size_t(y) * size_t(size->width) + size_t(x);
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const bool inside = dx * dx + dy * dy <= r * r;
      for (int c = 0; c < 3; ++c) planes[c][i] = rgb[c];
      planes[3][i] = inside ? 255 : 0;
    }
  }
  *red = planes[0];
  *green = planes[1];
  *blue = planes[2];
  *alpha = planes[3];
  return true;
}

}  // namespace

#ifdef PWUTILS_ENTRY_POINTS
#define PWUTILS_ICON_FOR_DATE GetWeatherIconForDate
#define PWUTILS_CURRENT GetCurrentWeather
#else
#define PWUTILS_ICON_FOR_DATE WeatherIconForDay
#define PWUTILS_CURRENT CurrentWeather
#endif

extern "C" __attribute__((visibility("default"))) BOOL PWUTILS_ICON_FOR_DATE(
    const SYSTEMTIME* day, BYTE** red, BYTE** green, BYTE** blue, BYTE** alpha,
    PocketWeatherSize* size, LONG* valueA, LONG* valueB) {
  if (!day || !valueA || !valueB) return FALSE;
  const Forecast forecast = ReadForecast();
  *valueA = forecast.low;
  *valueB = forecast.high;
  return DrawDisc(forecast.condition, red, green, blue, alpha, size);
}

extern "C" __attribute__((visibility("default"))) BOOL PWUTILS_CURRENT(
    BYTE** red, BYTE** green, BYTE** blue, BYTE** alpha, PocketWeatherSize* size,
    PocketWeatherCurrent* current) {
  if (!current || current->size != sizeof(PocketWeatherCurrent)) return FALSE;
  const Forecast forecast = ReadForecast();
  current->temperature = forecast.current;
  return DrawDisc(forecast.condition, red, green, blue, alpha, size);
}
