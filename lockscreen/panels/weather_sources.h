// The readers of the eight weather sources. Each fills `out` from its program's data and returns
// true, with an icon id of 0 when there is no weather to show; false when the data is not there at
// all, which leaves the weather as it was. They run on the weather thread.
#pragma once

#include <string>

#include "lockscreen/panels/weather.h"

bool ReadSpbWeather(WeatherStaging& out);
bool ReadWeatherPanel(WeatherStaging& out);
bool ReadPocketWeather(WeatherStaging& out);
bool ReadHtcHomeWeather(WeatherStaging& out);
bool ReadUserWeather(WeatherStaging& out);
bool ReadManila2DWeather(WeatherStaging& out);
bool ReadManilaWeather(WeatherStaging& out);
bool ReadElecontWeather(WeatherStaging& out);

// ---- The parsers of other programs' texts (any bytes may stand in them).
// Weather Panel's forecast file: records of 17 lines, today's by its day number; false when the
// file holds no record of today.
bool ParseWeatherPanelForecast(const std::string& text, long today, bool fromFahrenheit,
                               WeatherStaging& out);
// UserWeather: "C|code|text", "P|code|high|low" (or W), "S|code|high|low".
void ParseUserWeather(LPCWSTR text, WeatherStaging& out);

// ---- Shared by the readers.
constexpr WCHAR kDegree[] = u"\u00B0";
// "%d°/%d°" into the staging's forecast.
void SetHighLowText(WeatherStaging& out, int high, int low);
// A text value cut to `chars` - 1 characters; false (and empty) when it is missing.
bool ReadWeatherText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR out, int chars);
// A DWORD value; false when it is missing.
bool ReadWeatherDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD& value);
bool WeatherKeyExists(HKEY root, LPCWSTR key);
// A picture name made of another program's icon text: letters and digits only.
bool IsPlainIconText(LPCWSTR text);
// The picture "HH_WEATHER_<text>.png" of an icon text.
void SetHtcIcon(WeatherStaging& out, LPCWSTR iconText);
// Today's short English day name ("Mon") and long one ("Monday").
void TodayShortDayName(LPWSTR out, int chars);
LPCWSTR WeekdayName(int dayOfWeek);  // 0 Sunday .. 6 Saturday
