// The weather sources that keep their weather in the registry: Spb Weather (1), HTC Home (4), the
// user's own text (5), TouchFLO 2D (6) and Elecont (8); and what every reader shares.
#include "lockscreen/panels/weather_sources.h"

#include <algorithm>
#include <string>

#include "common/log.h"
#include "lockscreen/program/settings.h"

namespace {

// Five readers turn registry values, or the user's own setting text, into the form, icon and texts
// of the caller's staging. Except for the user's text they set the form early, look for today's
// values and return true even when there are none, which leaves the staging without an icon. Spb,
// HTC Home and TouchFLO 2D return false when their settings key is missing, and the user's text
// when it is absent or empty. The registry, day name and icon text helpers also serve the readers
// of files and databases, and work on the caller's buffers alone.
constexpr WCHAR kSpbSettings[] = u"Software\\Spb Software House\\Spb Weather\\Settings";
constexpr WCHAR kHtcHomeWeather[] = u"Software\\HTC\\HTCHome\\Weather";
constexpr WCHAR kManila2DWeather[] = u"Software\\HTC\\Manila2D\\Weather";
constexpr WCHAR kElecontExchange[] = u"Software\\Elecont\\Weather\\Exchange";
constexpr int kSpbCities = 11, kSpbDays = 51;
constexpr int kForecastDays = 5;
constexpr DWORD kSpbFahrenheitUnit = 513;  // Spb's unit codes up to this one are Celsius
constexpr int kIconTextChars = 4;          // 3 characters
constexpr int kTemperatureChars = 16;
constexpr int kElecontChars = 5;  // 4 characters

// Today's entries of one Spb city: the day's extremes, the condition and its unit.
struct SpbToday {
  // The extremes start beyond real temperatures, so the first entry replaces both. A condition of
  // -1 means that no entry of today has been taken yet.
  int high = -200, low = 200;
  int condition = -1;
  int unit = 0;
};

void AddSpbEntry(LPCWSTR entry, bool first, SpbToday& today) {
  // The extremes widen over all of today's entries: 18 and 9 followed by 22 and 11 give a high of
  // 22 and a low of 9.
  today.high = std::max(today.high, GetKeyNumber(entry, u"thi="));
  today.low = std::min(today.low, GetKeyNumber(entry, u"tlo="));
  // The first entry's condition stands unless an afternoon forecast (12 to 17 o'clock) follows.
  const int hour = GetKeyNumber(entry, u"fhr=");
  // A later afternoon entry replaces an earlier one: of entries at 6, 12, 15 and 18 o'clock the
  // one at 15 stands. The unit is taken from the same entry as the condition.
  if (first || (hour >= 12 && hour <= 17)) {
    // Only the low byte counts, so 261 gives 5. It also keeps the condition from being negative,
    // which would look like no entry.
    today.condition = GetKeyNumber(entry, u"sc=") & 0xFF;
    today.unit = GetKeyNumber(entry, u"un=");
  }
}

void ReadSpbDays(LPCWSTR cityKey, LPCWSTR date, SpbToday& today) {
  for (int j = 0; j < kSpbDays; ++j) {
    WCHAR name[16], entry[kWeatherTextChars], day[kKeyTextChars];
    _snwprintf(name, 16, u"Day%d", j);
    // The days must be numbered without a gap, as the first missing or empty one ends the search.
    if (!ReadWeatherText(HKEY_CURRENT_USER, cityKey, name, entry, kWeatherTextChars) || !entry[0])
      return;
    GetKeyText(entry, u"fd=", day);
    // An entry is the first when no condition has been set yet, which makes it the first of today
    // and not simply Day0.
    if (_wcsicmp(day, date) == 0) AddSpbEntry(entry, today.condition < 0, today);
  }
}

// The first of the city keys whose ID is the city's.
bool ReadSpbCity(DWORD city, SpbToday& today) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  WCHAR date[20];
  GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, &now, u"yyyyMMdd", date, 20);
  for (int i = 0; i < kSpbCities; ++i) {
    WCHAR key[MAX_PATH];
    _snwprintf(key, MAX_PATH, u"%s\\Cities\\%d", kSpbSettings, i);
    DWORD id = 0;
    // A key without a readable ID is passed over like that of another city. The first match ends
    // the search, even if it has no entry for today.
    if (!ReadWeatherDword(HKEY_CURRENT_USER, key, u"ID", id) || id != city) continue;
    ReadSpbDays(key, date, today);
    return today.condition >= 0;
  }
  return false;
}

void ConvertSpbUnits(DWORD units, SpbToday& today) {
  // Any of the low four bits asks for Fahrenheit. Temperatures are converted only when the wanted
  // and stored units differ: unit 514 with Units 0 goes to Celsius, while unit 513 with Units 0
  // stays as it is.
  const bool wantFahrenheit = (units & 0xF) != 0;
  const bool isFahrenheit = today.unit > int(kSpbFahrenheitUnit);
  if (wantFahrenheit && !isFahrenheit) {
    today.high = CelsiusToFahrenheit(today.high);
    today.low = CelsiusToFahrenheit(today.low);
  } else if (!wantFahrenheit && isFahrenheit) {
    today.high = FahrenheitToCelsius(today.high);
    today.low = FahrenheitToCelsius(today.low);
  }
}

// The forecast key (under `weather`, "Forecast0" .. "Forecast4") whose DayCode is today's.
bool FindForecastDay(HKEY root, LPCWSTR weather, LPWSTR key) {
  WCHAR day[8];
  TodayShortDayName(day, 8);
  DebugLog(u"HTC %s", day);
  for (int i = 0; i < kForecastDays; ++i) {
    // The key found is the caller's result, from which it reads the day's values. `key` needs
    // MAX_PATH characters and must not be the same buffer as `weather`, which is read again on
    // each round.
    _snwprintf(key, MAX_PATH, u"%s\\Forecast%d", weather, i);
    WCHAR code[16];
    if (ReadWeatherText(root, key, u"DayCode", code, 16) && _wcsicmp(code, day) == 0) return true;
  }
  return false;
}

int ReadTemperature(HKEY root, LPCWSTR key, LPCWSTR name) {
  WCHAR text[kTemperatureChars];
  // A missing text counts as 0, and _wtoi ignores whatever follows the number.
  return ReadWeatherText(root, key, name, text, kTemperatureChars) ? _wtoi(text) : 0;
}

int InCelsius(int value, bool convert) { return convert ? FahrenheitToCelsius(value) : value; }

}  // namespace

void ParseUserWeather(LPCWSTR text, WeatherStaging& out) {
  // The text is split without being cut: each pointer runs on to the end of the text, and _wtoi
  // stops at the next bar by itself. "W|12|20|8" gives code 12, high 20 and low 8.
  const WCHAR* fields[4] = {text, nullptr, nullptr, nullptr};
  // Once a bar is missing the remaining fields stay null and count as 0.
  for (int i = 1; i < 4 && fields[i - 1]; ++i) {
    const WCHAR* bar = wcschr(fields[i - 1], u'|');
    fields[i] = bar ? bar + 1 : nullptr;
  }
  const int code = fields[1] ? _wtoi(fields[1]) : 0;
  const int high = fields[2] ? _wtoi(fields[2]) : 0, low = fields[3] ? _wtoi(fields[3]) : 0;
  out.IconId = code;
  switch (text[0]) {
    case u'C':
      _snwprintf(out.IconName, MAX_PATH, u"%d.png", code);
      // The third field is shown as written, including any further bars: "C|5|Sun|rain" shows
      // "Sun|rain" beside 5.png.
      if (fields[2]) wcscpy_s(out.Forecast, kWeatherTextChars, fields[2]);
      break;
    case u'P':
    case u'W':
      // These two letters carry condition codes that must be mapped to the theme's numbers; C and
      // S name their icon directly.
      out.IconId = MapWeatherIcon(code);
      _snwprintf(out.IconName, MAX_PATH, u"%d.png", out.IconId);
      SetHighLowText(out, high, low);
      break;
    case u'S':
      out.Form = WeatherForm::Strip;
      out.StripIcon = code;
      SetHighLowText(out, high, low);
      break;
    default:
      break;
  }
}

namespace {

// TouchFLO 2D's current conditions of the country's key: its icon text and temperature.
bool ReadManila2DCurrent(LPCWSTR countryKey, LPWSTR icon, int& temperature) {
  WCHAR text[kTemperatureChars];
  // Both values are needed. If either is missing the caller uses the forecast's icon and shows no
  // current temperature.
  if (!ReadWeatherText(HKEY_LOCAL_MACHINE, countryKey, u"Icon", icon, kIconTextChars) ||
      !ReadWeatherText(HKEY_LOCAL_MACHINE, countryKey, u"CurrentTemp", text, kTemperatureChars))
    return false;
  temperature = _wtoi(text);
  return true;
}

void SetElecontIcon(WeatherStaging& out, DWORD icon) {
  out.IconId = int(icon);
  // The theme's file names have at least two digits: 7 gives HH_WEATHER_07.png and 12 gives
  // HH_WEATHER_12.png.
  _snwprintf(out.IconName, MAX_PATH, int(icon) >= 10 ? u"HH_WEATHER_%d.png" : u"HH_WEATHER_0%d.png",
             int(icon));
}

}  // namespace

void SetHighLowText(WeatherStaging& out, int high, int low) {
  _snwprintf(out.Forecast, kWeatherTextChars, u"%d%s/%d%s", high, kDegree, low, kDegree);
}

bool ReadWeatherText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR out, int chars) {
  // Emptied before anything can fail, so callers that ignore the result still get a terminated
  // text. `chars` must be at least 1.
  out[0] = 0;
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key, 0, 0, &opened) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = 0;
  // The first query passes no buffer and only asks for the type and size; anything but text is
  // refused.
  bool read = RegQueryValueEx(opened, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
  // Registry text may be stored without its terminator, so one zero character more than the data
  // is kept: 6 bytes of "abc" get 4 characters.
  std::u16string text(bytes / 2 + 1, u'\0');
  if (read) {
    read = RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                           &bytes) == ERROR_SUCCESS;
  }
  RegCloseKey(opened);
  // Longer text is cut and still terminated: a buffer of 4 characters receives the first 3.
  if (read) wcsncat(out, text.c_str(), size_t(chars) - 1);
  return read;
}

bool ReadWeatherDword(HKEY root, LPCWSTR key, LPCWSTR name, DWORD& value) {
  return SUCCEEDED(RegistryGetDWORD(root, key, name, &value));
}

bool WeatherKeyExists(HKEY root, LPCWSTR key) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key, 0, 0, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

// Tells whether the text may become part of a picture's file name. Dots, separators and spaces are
// refused, and so is an empty text, which the loop alone would let through.
bool IsPlainIconText(LPCWSTR text) {
  for (const WCHAR* c = text; *c; ++c) {
    const bool letter = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z');
    if (!letter && !(*c >= u'0' && *c <= u'9')) return false;
  }
  return text[0] != 0;
}

void SetHtcIcon(WeatherStaging& out, LPCWSTR iconText) {
  // The text goes in as stored, so "07" gives HH_WEATHER_07.png. Refused text leaves the icon name
  // unchanged.
  if (IsPlainIconText(iconText)) _snwprintf(out.IconName, MAX_PATH, u"HH_WEATHER_%s.png", iconText);
}

void TodayShortDayName(LPWSTR out, int chars) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Locale 1033 is US English, so the day comes out as "Mon" or "Tue" in whatever language the
  // device runs; the DayCode values are compared with it.
  GetDateFormat(1033, 0, &now, u"ddd", out, chars);
}

LPCWSTR WeekdayName(int dayOfWeek) {
  static constexpr LPCWSTR kNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                        u"Thursday", u"Friday", u"Saturday"};
  // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 6,
  // Saturday, and 7 becomes 0, Sunday.
  return kNames[((dayOfWeek % 7) + 7) % 7];
}

bool ReadSpbWeather(WeatherStaging& out) {
  if (!WeatherKeyExists(HKEY_CURRENT_USER, kSpbSettings)) return false;
  DWORD views = 0, units = 0, city = 0;
  ReadWeatherDword(HKEY_CURRENT_USER, kSpbSettings, u"Views Options", views);
  ReadWeatherDword(HKEY_CURRENT_USER, kSpbSettings, u"Units", units);
  // The client number is in bits 8 to 11, so 0x0300 gives client 3; the value 15 stands for client
  // 0.
  DWORD client = (views >> 8) & 0xF;
  if (client == 15) client = 0;
  WCHAR key[MAX_PATH];
  _snwprintf(key, MAX_PATH, u"%s\\Clients\\Spb Weather\\%d", kSpbSettings, int(client));
  out.Form = WeatherForm::Strip;
  SpbToday today;
  if (!ReadWeatherDword(HKEY_CURRENT_USER, key, u"City ID", city) || !ReadSpbCity(city, today))
    return true;
  // The conversion must come before the text is made, as the text carries no unit that could be
  // corrected later.
  ConvertSpbUnits(units, today);
  SetHighLowText(out, today.high, today.low);
  out.StripIcon = today.condition;
  out.IconId = today.condition;
  return true;
}

bool ReadHtcHomeWeather(WeatherStaging& out) {
  WCHAR key[MAX_PATH];
  _snwprintf(key, MAX_PATH, u"%s\\Settings", kHtcHomeWeather);
  if (!WeatherKeyExists(HKEY_LOCAL_MACHINE, key)) return false;
  DWORD celsius = 0;
  // Read before FindForecastDay, which overwrites `key` with the path of a forecast.
  ReadWeatherDword(HKEY_LOCAL_MACHINE, key, u"Celsius", celsius);
  out.Form = WeatherForm::Below;
  if (!FindForecastDay(HKEY_LOCAL_MACHINE, kHtcHomeWeather, key)) return true;
  WCHAR icon[kIconTextChars];
  ReadWeatherText(HKEY_LOCAL_MACHINE, key, u"Icon", icon, kIconTextChars);
  // Only a value of 1 treats the stored temperatures as Fahrenheit and converts them; otherwise
  // they are shown as stored.
  const bool convert = celsius == 1;
  SetHighLowText(out, InCelsius(ReadTemperature(HKEY_LOCAL_MACHINE, key, u"HighTemp"), convert),
                 InCelsius(ReadTemperature(HKEY_LOCAL_MACHINE, key, u"LowTemp"), convert));
  SetHtcIcon(out, icon);
  out.IconId = _wtoi(icon);
  return true;
}

bool ReadUserWeather(WeatherStaging& out) {
  WCHAR text[kWeatherTextChars];
  if (!ReadSettingString(u"UserWeather", text, kWeatherTextChars) || !text[0]) return false;
  ParseUserWeather(text, out);
  return true;
}

bool ReadManila2DWeather(WeatherStaging& out) {
  WCHAR key[MAX_PATH], country[MAX_PATH];
  _snwprintf(key, MAX_PATH, u"%s\\Settings", kManila2DWeather);
  if (!WeatherKeyExists(HKEY_LOCAL_MACHINE, key)) return false;
  DWORD celsius = 0, index = 0;
  ReadWeatherDword(HKEY_LOCAL_MACHINE, key, u"Celsius", celsius);
  ReadWeatherDword(HKEY_LOCAL_MACHINE, key, u"CurrentCountryIndex", index);
  _snwprintf(country, MAX_PATH, u"%s\\%d", kManila2DWeather, int(index));
  WCHAR currentIcon[kIconTextChars] = {}, icon[kIconTextChars] = {};
  int current = 0;
  // The current conditions are read first but staged only after today's forecast has been found,
  // so they are not shown without one.
  const bool withCurrent =
      Settings.CurrentWeather && ReadManila2DCurrent(country, currentIcon, current);
  out.Form = WeatherForm::Below;
  if (!FindForecastDay(HKEY_LOCAL_MACHINE, country, key)) return true;
  const bool convert = celsius == 1;
  SetHighLowText(out, InCelsius(ReadTemperature(HKEY_LOCAL_MACHINE, key, u"HighTemp"), convert),
                 InCelsius(ReadTemperature(HKEY_LOCAL_MACHINE, key, u"LowTemp"), convert));
  // The current icon replaces the forecast's, so that picture and current temperature belong
  // together. The forecast's own icon is read only without them.
  if (withCurrent) {
    _snwprintf(out.Current, kWeatherTextChars, u"%d%s", InCelsius(current, convert), kDegree);
    wcscpy_s(icon, kIconTextChars, currentIcon);
  } else {
    ReadWeatherText(HKEY_LOCAL_MACHINE, key, u"Icon", icon, kIconTextChars);
  }
  SetHtcIcon(out, icon);
  out.IconId = _wtoi(icon);
  return true;
}

bool ReadElecontWeather(WeatherStaging& out) {
  const HKEY root = HKEY_CURRENT_USER;
  WCHAR unit[kElecontChars], low[kElecontChars], high[kElecontChars], current[kTemperatureChars];
  out.Form = WeatherForm::Offset;
  if (!ReadWeatherText(root, kElecontExchange, u"TemperatureUnit", unit, kElecontChars) ||
      !ReadWeatherText(root, kElecontExchange, u"TodayTempLow", low, kElecontChars) ||
      !ReadWeatherText(root, kElecontExchange, u"TodayTempHigh", high, kElecontChars))
    return true;
  // The temperatures stay text and get the stored unit unchanged: "21", "12" and the unit "C" give
  // "21C/12C".
  _snwprintf(out.Forecast, kWeatherTextChars, u"%s%s/%s%s", high, unit, low, unit);
  DWORD icon = 0;
  // With current weather switched on, both current values are needed. If one is missing the
  // forecast text stays without an icon, and TodayIcon is not tried in its place.
  if (Settings.CurrentWeather) {
    if (!ReadWeatherText(root, kElecontExchange, u"CurrentTemp", current, kTemperatureChars) ||
        !ReadWeatherDword(root, kElecontExchange, u"CurrentIcon", icon))
      return true;
    _snwprintf(out.Current, kWeatherTextChars, u"%s%s", current, unit);
  } else if (!ReadWeatherDword(root, kElecontExchange, u"TodayIcon", icon)) {
    return true;
  }
  SetElecontIcon(out, icon);
  return true;
}
