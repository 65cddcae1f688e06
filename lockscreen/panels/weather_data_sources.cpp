// The weather sources that keep their weather in files of their own: Weather Panel's forecast text
// file (2), Pocket Weather's library (3) and TouchFLO 3D's SQLite databases (7).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/log.h"
#include "graphics/helpers.h"
#include "graphics/resolution.h"
#include "platform/weather/pocket_weather.h"
#include "lockscreen/panels/sqlite_query.h"
#include "lockscreen/panels/weather_sources.h"
#include "lockscreen/program/settings.h"

namespace {

// Each reader finds where another weather program keeps its data, picks out today's entry and puts
// the form, icon and texts into the caller's staging; nothing is drawn here. Weather Panel goes
// from the registry to a city name, a text file, its lines and one record. Pocket Weather goes
// from a registry path through a check to a library that stays loaded for one read. TouchFLO 3D
// goes from a city index to a city id and then to forecast rows. A false result means that the
// source could not be used, while Weather Panel also returns true with an empty staging when its
// city has no forecast for today.
constexpr WCHAR kWeatherPanel[] = u"Software\\MarsWare\\WeatherPanel";
constexpr WCHAR kWeatherPanelCities[] = u"Software\\MarsWare\\WeatherPanel\\Cities";
constexpr DWORD kWeatherPanelCityKeys = 11;
constexpr int kRecordLines = 17;
constexpr long kMissingValue = -9999;
// Only the start of a forecast file is read: a few years of days.
constexpr DWORD kForecastFileBytes = 1 << 20;

constexpr WCHAR kPocketWeather[] = u"Software\\SBSH\\PocketWeather";
constexpr WCHAR kProgramFiles[] = u"\\Program Files\\";
constexpr WCHAR kPocketWeatherLibrary[] = u"PWUtils.dll";
constexpr int kIconSide = 32;
constexpr LONG kLargestIconSide = 256;

constexpr WCHAR kManila[] = u"Software\\HTC\\Manila";
constexpr WCHAR kManilaCities[] = u"Windows\\2330fc3c_manila";
constexpr WCHAR kManilaForecasts[] = u"Application Data\\HTC\\databases\\forecast_cache.db";
constexpr int kCityIdChars = 5;  // 4 characters
constexpr int kManilaIconChars = 4;
constexpr int kManilaTemperatureChars = 8;
constexpr int kCityListChars = 2048;

// ---- Weather Panel.

bool IsPlainName(LPCWSTR name) {
  // The name becomes one component of a path, so dot names, separators and a drive colon are
  // refused: "Paris" passes, while "..\\Paris" would lead to another folder.
  if (!name[0] || wcscmp(name, u".") == 0 || wcscmp(name, u"..") == 0) return false;
  return !wcschr(name, u'\\') && !wcschr(name, u'/') && !wcschr(name, u':');
}

// The city whose "order" is 0, else the last of the first eleven; false without any.
bool FindWeatherPanelCity(LPWSTR city) {
  HKEY cities = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kWeatherPanelCities, 0, 0, &cities) != ERROR_SUCCESS)
    return false;
  bool found = false;
  for (DWORD i = 0; i < kWeatherPanelCityKeys; ++i) {
    WCHAR name[MAX_PATH];
    // RegEnumKeyEx replaces this with the length of the name it found, so the full capacity has to
    // be set again for every key.
    DWORD chars = MAX_PATH;
    if (RegEnumKeyEx(cities, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // The name is copied before its order is looked at, so the last one copied stands when no
    // order is 0: A with order 2 and B with order 1 give B. A key without a readable order does
    // not end the search.
    wcscpy_s(city, MAX_PATH, name);
    found = true;
    DWORD order = 1;
    if (ReadWeatherDword(cities, name, u"order", order) && order == 0) break;
  }
  RegCloseKey(cities);
  return found;
}

bool ReadForecastFile(LPCWSTR path, std::string& text) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // ReadFile writes straight into the string, so it gets its full size first and is cut to the
  // bytes read afterwards. A file of 300 bytes leaves 300 characters, and one longer than 1048576
  // bytes loses its end.
  text.assign(kForecastFileBytes, '\0');
  DWORD read = 0;
  const bool ok = ReadFile(file, text.data(), kForecastFileBytes, &read, nullptr) != 0;
  CloseHandle(file);
  text.resize(ok ? read : 0);
  return ok;
}

// The file's lines without their line ends.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines inside the text are kept, because records are found by counting lines.
  // "a\r\n\r\nb\n" gives "a", "" and "b"; the line end at the very end adds no further line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Reading stops at the first character that does not belong to the number, so "12 x" gives 12 and
// an empty line gives 0.
long LineNumber(const std::string& line) { return std::strtol(line.c_str(), nullptr, 10); }

// "-" for a missing value.
void TemperatureText(long value, bool fromFahrenheit, LPWSTR out) {
  // The missing mark is tested before the conversion, which would otherwise turn -9999 into an
  // ordinary looking temperature. The buffer behind `out` must hold 16 characters.
  if (value == kMissingValue)
    wcscpy_s(out, 16, u"-");
  else
    _snwprintf(out, 16, u"%d%s", fromFahrenheit ? FahrenheitToCelsius(double(value)) : int(value),
               kDegree);
}

// Today's record: 17 lines, the first the day number; then high, low, three more and the condition.
bool ReadWeatherPanelRecord(const std::vector<std::string>& lines, long today, bool fromFahrenheit,
                            WeatherStaging& out) {
  // The seventh line is the last one used, so a final record may be cut off after it. With 24
  // lines the record at 17 is still looked at (17 + 6 = 23), with 23 lines it is not.
  for (size_t first = 0; first + 6 < lines.size(); first += kRecordLines) {
    if (LineNumber(lines[first]) != today) continue;
    WCHAR high[16], low[16];
    TemperatureText(LineNumber(lines[first + 1]), fromFahrenheit, high);
    TemperatureText(LineNumber(lines[first + 2]), fromFahrenheit, low);
    _snwprintf(out.Forecast, kWeatherTextChars, u"%s/%s", high, low);
    // The file may hold any number here, so it is limited before it is narrowed to int and mapped:
    // 300 goes in as 48 and -9999 as -1.
    const int icon = MapWeatherIcon(int(std::clamp(LineNumber(lines[first + 6]), -1L, 48L)));
    _snwprintf(out.IconName, MAX_PATH, u"%d.png", icon);
    out.IconId = icon;
    return true;
  }
  return false;
}

// The day number that forecast records start with. The variant time counts days with the time of
// day as the fraction, so noon of day 2 is 2.5 and the cut to long gives 2. Local time is used, so
// the record changes at local midnight.
long TodayDayNumber() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  double day = 0;
  SystemTimeToVariantTime(&now, &day);
  return long(day);
}

// ---- Pocket Weather.

// The library only from its program's own folder, "\Program Files\<folder>\PWUtils.dll".
bool IsPocketWeatherLibrary(LPCWSTR path) {
  if (!WcsStartsWithNoCase(path, kProgramFiles)) return false;
  const WCHAR* folder = path + wcslen(kProgramFiles);
  // The first backslash after the prefix must be the one before the library's name. "\\Program
  // Files\\X\\PWUtils.dll" passes, but with "X\\Y" the rest is "Y\\PWUtils.dll" and the path is
  // refused.
  const WCHAR* slash = wcschr(folder, u'\\');
  if (!slash || _wcsicmp(slash + 1, kPocketWeatherLibrary) != 0) return false;
  WCHAR name[MAX_PATH] = {};
  // wcsncpy adds no terminator when it copies the full count; the zeroed array and the limit of
  // MAX_PATH - 1 supply it. The folder name is then checked so that ".." cannot stand in for it.
  wcsncpy(name, folder, size_t(std::min<ptrdiff_t>(slash - folder, MAX_PATH - 1)));
  return IsPlainName(name);
}

// Four planes from the library, released with the C heap as its contract says.
struct IconPlanes {
  // Null until the library fills them, so the destructor also works after a failed or partial
  // call, as free ignores null. The struct owns the planes and must not be copied, or they would
  // be freed twice.
  BYTE* plane[4] = {};
  PocketWeatherSize size{kIconSide << ResolutionShift, kIconSide << ResolutionShift};
  ~IconPlanes() {
    for (BYTE* p : plane) std::free(p);
  }
  // The library gets the address of `size`, so the size is checked again before it is used to
  // copy. The limit of 256 a side keeps the four planes together at 262144 bytes or less.
  bool Complete() const {
    const bool sized = size.width > 0 && size.height > 0 && size.width <= kLargestIconSide &&
                       size.height <= kLargestIconSide;
    return sized && plane[0] && plane[1] && plane[2] && plane[3];
  }
};

// Copies the planes so that the staging does not depend on the library's memory. A 64 by 64 icon
// has 4096 bytes a plane, so the second plane starts at 4096 and the whole takes 16384. An
// incomplete icon stages nothing and leaves the text to stand alone.
void StagePlanes(const IconPlanes& icon, WeatherStaging& out) {
  if (!icon.Complete()) return;
  const size_t bytes = size_t(icon.size.width) * size_t(icon.size.height);
  out.Planes.resize(4 * bytes);
  for (int i = 0; i < 4; ++i)
    std::copy(icon.plane[i], icon.plane[i] + bytes, out.Planes.begin() + i * bytes);
  out.PlaneWidth = icon.size.width;
  out.PlaneHeight = icon.size.height;
}

bool ReadCurrentWeather(GetCurrentWeatherProc current, IconPlanes& icon, LONG& temperature) {
  // The library may lack this function, and the setting may switch it off; either way the caller
  // falls back to the forecast's icon.
  if (!Settings.CurrentWeather || !current) return false;
  PocketWeatherCurrent record{};
  record.size = kPocketWeatherCurrentSize;
  if (!current(&icon.plane[0], &icon.plane[1], &icon.plane[2], &icon.plane[3], &icon.size, &record))
    return false;
  temperature = record.temperature;
  return true;
}

// Each update is a new icon: the id counts on, past -1 to 1.
int NextPocketWeatherIcon() {
  // Counting as unsigned wraps past the largest int, where signed addition would be undefined. The
  // result 0 is skipped because that id means no weather.
  const int next = int(unsigned(Weather.IconId.load()) + 1u);
  return next == 0 ? 1 : next;
}

bool ReadPocketWeatherLibrary(HMODULE library, WeatherStaging& out) {
  const auto forDate =
      ProcAs<GetWeatherIconForDateProc>(GetProcAddress(library, kGetWeatherIconForDate));
  const auto current = ProcAs<GetCurrentWeatherProc>(GetProcAddress(library, kGetCurrentWeather));
  if (!forDate) return false;
  SYSTEMTIME today;
  GetLocalTime(&today);
  IconPlanes forecast, now;
  LONG a = 0, b = 0, temperature = 0;
  if (!forDate(&today, &forecast.plane[0], &forecast.plane[1], &forecast.plane[2],
               &forecast.plane[3], &forecast.size, &a, &b))
    return false;
  // The two values are written in the reverse of their order in the call: a = 12 and b = 20 give
  // 20 before the slash and 12 after it.
  _snwprintf(out.Forecast, kWeatherTextChars, u"%d%s/%d%s", int(b), kDegree, int(a), kDegree);
  if (ReadCurrentWeather(current, now, temperature)) {
    _snwprintf(out.Current, kWeatherTextChars, u"%d%s", int(temperature), kDegree);
    // Both operands are lvalues of one type, so the choice is passed by reference and no planes
    // are copied or freed here. An incomplete current icon still leaves the current temperature
    // beside the forecast's icon.
    StagePlanes(now.Complete() ? now : forecast, out);
  } else {
    StagePlanes(forecast, out);
  }
  out.Form = WeatherForm::Corner;
  out.IconId = NextPocketWeatherIcon();
  return true;
}

// ---- TouchFLO 3D.

struct ManilaCity {
  bool hwc;  // the local city (index 0): the "_HWC" tables
  WCHAR id[kCityIdChars];
};

// The city id of the list's index-th city code, from the cities database.
void ReadManilaCityId(LPCWSTR cityList, DWORD index, ManilaCity& city) {
  WCHAR code[kSqliteTextChars];
  // Index 0 is the local city and never gets here, so the index already fits the count from 1:
  // index 2 takes the second code of the list.
  GetListField(cityList, int(index), code, kSqliteTextChars);
  DebugLog(u"City Code: %s", code);
  if (!FileExists(kManilaCities)) return;
  SqliteQuery query;
  query.Init();
  if (!query.Open(kManilaCities)) {
    DebugLog(u"SQL error: %s", query.ErrorText());
    return;
  }
  if (query.Run(u"SELECT id FROM cities WHERE accuweatherCode = ?", {code}) != 0)
    DebugLog(u"SQL error: %s", query.ErrorText());
  // This appends, so the caller must have emptied the id; at most 4 characters are taken. The
  // returns above leave it empty.
  wcsncat(city.id, query.Cell(0, 1), kCityIdChars - 1);
  DebugLog(u"id %s", city.id);
  query.Close();
}

bool ReadManilaCity(ManilaCity& city) {
  DWORD index = 0;
  // The world clock's index has precedence, and the weather's own is read only when that one is
  // absent.
  if (!ReadWeatherDword(HKEY_CURRENT_USER, kManila, u"WorldClock.LocalIndex", index) &&
      !ReadWeatherDword(HKEY_CURRENT_USER, kManila, u"Weather.CurrentCity", index))
    return false;
  city.hwc = index == 0;
  city.id[0] = 0;
  if (city.hwc) {
    wcscpy_s(city.id, kCityIdChars, u"0");
  } else {
    auto list = std::make_unique<WCHAR[]>(kCityListChars);
    ReadWeatherText(HKEY_CURRENT_USER, kManila, u"Weather.CityList", list.get(), kCityListChars);
    ReadManilaCityId(list.get(), index, city);
  }
  DebugLog(u"CityID %s", city.id);
  return true;
}

bool ManilaFahrenheit() {
  DWORD value = 0;
  // A stored Fahrenheit value decides alone. Without it a Celsius value of 0 means Fahrenheit, and
  // with neither value the temperatures are Celsius.
  if (ReadWeatherDword(HKEY_CURRENT_USER, kManila, u"Weather.Fahrenheit", value)) return value != 0;
  return ReadWeatherDword(HKEY_CURRENT_USER, kManila, u"Weather.Celsius", value) && value == 0;
}

bool OpenForecasts(SqliteQuery& query) {
  if (!FileExists(kManilaForecasts) || !query.Open(kManilaForecasts)) {
    DebugLog(u"SQL error: %s", query.ErrorText());
    return false;
  }
  // In this mode SQLite gives up its file locks when a transaction ends, so the database is not
  // held between the queries. The next query reads the mode back just for the log.
  query.Run(u"PRAGMA locking_mode = NORMAL;", {});
  DebugLog(u"QResult %d %d", query.RowCount, query.ColumnCount);
  query.Run(u"PRAGMA locking_mode;", {});
  DebugLog(u"QResult %s", query.Cell(0, 1));
  return true;
}

// Today's forecast row of the city, or tomorrow's when today has none.
bool QueryForecastPoint(SqliteQuery& query, const ManilaCity& city, bool fahrenheit) {
  WCHAR text[kSqliteTextChars];
  // Only fixed words are formatted into the statement, since table and column names cannot be
  // bound; the city id and the day are bound as parameters. The local city in Fahrenheit reads
  // highF and lowF from forecastPoints_HWC.
  _snwprintf(text, kSqliteTextChars,
             u"SELECT conditionIcon, %s FROM forecastPoints%s WHERE cityId = ? AND dayOfWeek = ?",
             fahrenheit ? u"highF, lowF" : u"highC, lowC", city.hwc ? u"_HWC" : u"");
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (query.Run(text, {city.id, WeekdayName(now.wDayOfWeek)}) != 0)
    DebugLog(u"SQL error: %s", query.ErrorText());
  DebugLog(u"QResult %d %d", query.RowCount, query.ColumnCount);
  if (query.RowCount > 0) return true;
  // On Saturday this passes 7, which WeekdayName wraps round to Sunday.
  if (query.Run(text, {city.id, WeekdayName(now.wDayOfWeek + 1)}) != 0)
    DebugLog(u"SQL error: %s", query.ErrorText());
  DebugLog(u"2nd QResult %d %d", query.RowCount, query.ColumnCount);
  return query.RowCount > 0;
}

// The current conditions: the icon text and the temperature with its degree sign.
bool QueryCurrent(SqliteQuery& query, const ManilaCity& city, bool fahrenheit, LPWSTR icon,
                  LPWSTR current) {
  WCHAR text[kSqliteTextChars];
  _snwprintf(
      text, kSqliteTextChars, u"SELECT currentConditionIcon, %s FROM forecasts%s WHERE cityId = ?",
      fahrenheit ? u"currentTemperatureF" : u"currentTemperatureC", city.hwc ? u"_HWC" : u"");
  if (query.Run(text, {city.id}) != 0) DebugLog(u"SQL error: %s", query.ErrorText());
  if (query.RowCount == 0) return false;
  // The caller's buffer still holds the forecast's icon, which has to survive when there is no
  // row, so it is emptied only now. It must be empty because wcsncat adds to what is there.
  icon[0] = current[0] = 0;
  wcsncat(icon, query.Cell(0, 1), kManilaIconChars - 1);
  _snwprintf(current, kWeatherTextChars, u"%s%s", query.Cell(1, 1), kDegree);
  DebugLog(u"Current: %s, %s", icon, current);
  return true;
}

bool ReadManilaForecast(SqliteQuery& query, const ManilaCity& city, WeatherStaging& out) {
  const bool fahrenheit = ManilaFahrenheit();
  if (!QueryForecastPoint(query, city, fahrenheit)) return false;
  WCHAR icon[kManilaIconChars] = {}, high[kManilaTemperatureChars] = {},
        low[kManilaTemperatureChars] = {};
  // The cells are copied out before QueryCurrent runs another statement on the same query object.
  // The arrays start zeroed because wcsncat appends.
  wcsncat(icon, query.Cell(0, 1), kManilaIconChars - 1);
  wcsncat(high, query.Cell(1, 1), kManilaTemperatureChars - 1);
  wcsncat(low, query.Cell(2, 1), kManilaTemperatureChars - 1);
  DebugLog(u"Forecast: %s, %s, %s", icon, high, low);
  _snwprintf(out.Forecast, kWeatherTextChars, u"%s%s/%s%s", high, kDegree, low, kDegree);
  // Without a row of current conditions the forecast stands alone.
  if (Settings.CurrentWeather) QueryCurrent(query, city, fahrenheit, icon, out.Current);
  out.Form = WeatherForm::Offset;
  out.IconId = _wtoi(icon);
  // The text becomes part of a file name, so only letters and digits are let through. One
  // character gets a leading zero: "7" gives HH_WEATHER_07.png and "12" gives HH_WEATHER_12.png.
  if (IsPlainIconText(icon))
    _snwprintf(out.IconName, MAX_PATH,
               wcslen(icon) >= 2 ? u"HH_WEATHER_%s.png" : u"HH_WEATHER_0%s.png", icon);
  return true;
}

bool ReadManilaDatabases(WeatherStaging& out) {
  ManilaCity city;
  if (!ReadManilaCity(city)) return false;
  SqliteQuery query;
  query.Init();
  if (!OpenForecasts(query)) return false;
  // The result is kept so that the database is closed whether or not a forecast was found.
  const bool read = ReadManilaForecast(query, city, out);
  query.Close();
  return read;
}

}  // namespace

// When no record carries the number `today` the result is false and `out` stays as it was.
bool ParseWeatherPanelForecast(const std::string& text, long today, bool fromFahrenheit,
                               WeatherStaging& out) {
  return ReadWeatherPanelRecord(SplitLines(text), today, fromFahrenheit, out);
}

bool ReadWeatherPanel(WeatherStaging& out) {
  WCHAR city[MAX_PATH], folder[MAX_PATH], path[MAX_PATH];
  if (!FindWeatherPanelCity(city)) return false;
  DWORD options = 0, custom = 0;
  ReadWeatherText(HKEY_CURRENT_USER, kWeatherPanel, u"ProgramPath", folder, MAX_PATH);
  ReadWeatherDword(HKEY_CURRENT_USER, kWeatherPanel, u"options", options);
  ReadWeatherDword(HKEY_CURRENT_USER, kWeatherPanel, u"customConversions", custom);
  // The unit is in bits 5 to 7 of the options: 0x80 gives 4, which converts from Fahrenheit, and
  // 0x20 gives 1, which does so only together with a custom value of 1.
  const DWORD units = (options >> 5) & 7;
  const bool fromFahrenheit = units == 4 || (units == 1 && custom == 1);
  out.Form = WeatherForm::Centred;
  std::string text;
  _snwprintf(path, MAX_PATH, u"%s\\data\\%s-forecast", folder, city);
  // The city is checked before the file is opened. A missing file still counts as read: the
  // staging goes back with its form but no icon or text.
  if (!IsPlainName(city) || !ReadForecastFile(path, text)) return true;
  ParseWeatherPanelForecast(text, TodayDayNumber(), fromFahrenheit, out);
  return true;
}

bool ReadPocketWeather(WeatherStaging& out) {
  WCHAR path[MAX_PATH];
  if (!ReadWeatherText(HKEY_CURRENT_USER, kPocketWeather, u"PWUtilsPath", path, MAX_PATH))
    return false;
  DebugLog(u"Pocket Weather:%s", path);
  // The check has to come before LoadLibrary, because loading already runs the library's own start
  // code.
  if (!IsPocketWeatherLibrary(path) || !FileExists(path)) return false;
  HMODULE library = LoadLibrary(path);
  if (!library) return false;
  const bool read = ReadPocketWeatherLibrary(library, out);
  // By now the planes have been copied and freed, since their owners went out of scope in the call
  // above. Unloading earlier would pull the functions away while they are still needed.
  FreeLibrary(library);
  return read;
}

bool ReadManilaWeather(WeatherStaging& out) {
  const bool read = ReadManilaDatabases(out);
  DebugLog(u"SQL End");
  return read;
}
