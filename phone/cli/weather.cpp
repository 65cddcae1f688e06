// phone weather SOURCE: lays down a weather program's data on the device as that program keeps it
// (registry values, a forecast file, a library, SQLite databases), with a forecast for today and
// tomorrow, so that the lock screen's weather source of the same number has something to read.
// The temperatures are in Celsius and the program's settings say so.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "phone/cli/cli.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/time.h"
#include "platform/registry/registry.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// One forecast, filled from the command line by Weather and written by each source function in its
// own format. The same numbers serve today and tomorrow, and not every source uses every field.
struct WeatherFixture {
  int icon = -1;  // the source's own condition code; -1 the source's sunny one
  // Degrees Celsius; Manila also derives Fahrenheit from them.
  int high = 24, low = 12, current = 19;
  bool onlyTomorrow = false;  // today has no forecast (TouchFLO 3D then shows tomorrow's)
  bool bareLibrary = false;   // Pocket Weather's library without its entry points
  std::string text;           // UserWeather's text as it stands
};

std::u16string W(const std::string& text) { return utf::ToUtf16(text); }

// Creates the key if needed and writes one value, with bytes as the exact size of data. False
// means that either step failed.
bool SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
              const void* data, DWORD bytes) {
  HKEY opened = nullptr;
  if (RegCreateKeyEx(root, W(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                     nullptr))
    return false;
  const bool set =
      RegSetValueEx(opened, W(name).c_str(), 0, type, static_cast<const BYTE*>(data), bytes) == 0;
  RegCloseKey(opened);
  return set;
}

// The size counts bytes and includes the terminating zero: "24" is two characters, so (2 + 1) * 2
// = 6 bytes.
bool SetText(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
  std::u16string wide = W(text);
  return SetValue(root, key, name, REG_SZ, wide.c_str(), DWORD((wide.size() + 1) * 2));
}

bool SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
  return SetValue(root, key, name, REG_DWORD, &value, 4);
}

// The host path of a device file about to be written, its folders made.
fs::path HostFile(const std::string& device_path) {
  std::u16string path = W(device_path);
  // Starts at 1 to skip the leading backslash, then makes each parent in turn: for "\Program
  // Files\Pocket Weather\PWUtils.txt" first "\Program Files", then "\Program Files\Pocket
  // Weather". The results are ignored because a folder may already exist.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == u'\\') CreateDirectory(path.substr(0, i).c_str(), nullptr);
  std::string host;
  // A path that cannot be mapped comes back empty, and opening or copying to it then fails in the
  // caller.
  return device_fs::ToHostPath(path.c_str(), &host, true) ? fs::path(host) : fs::path();
}

// Today's local date moved by offset days, at midnight. A variant time counts days in its whole
// part and the time of day in its fraction, so cutting the fraction and adding 1 to 31 January
// gives 1 February without any calendar code.
SYSTEMTIME Day(int offset) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  double variant = 0;
  SystemTimeToVariantTime(&now, &variant);
  VariantTimeToSystemTime(double(long(variant) + offset), &now);
  return now;
}

std::string Format(const SYSTEMTIME& day, const char16_t* picture,
                   LCID locale = LOCALE_SYSTEM_DEFAULT) {
  WCHAR text[40];
  GetDateFormat(locale, 0, &day, picture, text, 40);
  return utf::ToUtf8(text);
}

// The whole days of the variant time, counted from 30 December 1899. The copy is there because the
// conversion takes a pointer to a non-const time.
long DayNumber(const SYSTEMTIME& day) {
  double variant = 0;
  SYSTEMTIME copy = day;
  SystemTimeToVariantTime(&copy, &variant);
  return long(variant);
}

// Where the day loops start. They run while d < 2, so 0 writes today and tomorrow and 1 writes
// tomorrow alone.
int FirstDay(const WeatherFixture& f) { return f.onlyTomorrow ? 1 : 0; }

bool Spb(const WeatherFixture& f) {
  const std::string settings = "Software\\Spb Software House\\Spb Weather\\Settings";
  const std::string city = settings + "\\Cities\\0";
  // The city ID under Clients and the ID under Cities\0 must be the same number, here 7, to refer
  // to one city.
  bool ok = SetDword(HKEY_CURRENT_USER, settings, "Views Options", 0) &&
            SetDword(HKEY_CURRENT_USER, settings, "Units", 0) &&
            SetDword(HKEY_CURRENT_USER, settings + "\\Clients\\Spb Weather\\0", "City ID", 7) &&
            SetDword(HKEY_CURRENT_USER, city, "ID", 7);
  // d is the day offset and j the entry number. They are separate so that the entries start at
  // Day0 even when today is left out: Day0 then carries tomorrow's date.
  for (int d = FirstDay(f), j = 0; d < 2; ++d, ++j) {
    const std::string entry = "fd=" + Format(Day(d), u"yyyyMMdd") +
                              ";fhr=15;thi=" + std::to_string(f.high) +
                              ";tlo=" + std::to_string(f.low) +
                              ";sc=" + std::to_string(f.icon < 0 ? 30 : f.icon) + ";un=1;";
    // Once a write has failed, ok keeps the later ones from being tried.
    ok = ok && SetText(HKEY_CURRENT_USER, city, "Day" + std::to_string(j), entry);
  }
  return ok;
}

bool WeatherPanel(const WeatherFixture& f) {
  const std::string key = "Software\\MarsWare\\WeatherPanel";
  const std::string folder = "\\Program Files\\WeatherPanel";
  bool ok = SetText(HKEY_CURRENT_USER, key, "ProgramPath", folder) &&
            SetDword(HKEY_CURRENT_USER, key, "options", 0) &&
            SetDword(HKEY_CURRENT_USER, key + "\\Cities\\Home", "order", 0);
  std::ofstream out(HostFile(folder + "\\data\\Home-forecast"), std::ios::trunc);
  for (int d = FirstDay(f); d < 2; ++d) {
    out << DayNumber(Day(d)) << "\r\n"
        << f.high << "\r\n"
        << f.low << "\r\n0\r\n0\r\n0\r\n"
        << (f.icon < 0 ? 32 : f.icon) << "\r\n";
    for (int line = 8; line <= 17; ++line) out << "0\r\n";
  }
  return ok && bool(out);
}

// The program's library comes from the build folder and is stored under the DLL's name, with the
// numbers in a text file beside it. That file has no date, so onlyTomorrow changes nothing here.
bool PocketWeather(const WeatherFixture& f) {
  const std::string folder = "\\Program Files\\Pocket Weather";
  const fs::path library = fs::path(BuildDir()) / "phone" / "weather" /
                           (f.bareLibrary ? "PWUtilsBare.so" : "PWUtils.so");
  std::error_code ec;
  // With an error code the copy reports a missing library or an empty target path through ec
  // rather than throwing.
  fs::copy_file(library, HostFile(folder + "\\PWUtils.dll"), fs::copy_options::overwrite_existing,
                ec);
  std::ofstream out(HostFile(folder + "\\PWUtils.txt"), std::ios::trunc);
  out << (f.icon < 0 ? 32 : f.icon) << " " << f.high << " " << f.low << " " << f.current << "\n";
  // The path is registered last, and only when both files were written, so a failed run does not
  // newly point the registry at them.
  return !ec && bool(out) &&
         SetText(HKEY_CURRENT_USER, "Software\\SBSH\\PocketWeather", "PWUtilsPath",
                 folder + "\\PWUtils.dll");
}

// The icon as text of at least two digits: 1 becomes "01", 12 stays "12". A negative icon stands
// for 1.
std::string HtcIcon(const WeatherFixture& f) {
  const std::string number = std::to_string(f.icon < 0 ? 1 : f.icon);
  return number.size() < 2 ? "0" + number : number;
}

// Forecast0 (and Forecast1) under `weather`, as HTC's programs keep them.
bool HtcForecasts(const std::string& weather, const WeatherFixture& f) {
  bool ok = true;
  // Keys are numbered from Forecast0 whichever day comes first, so with onlyTomorrow Forecast0 is
  // tomorrow and Forecast1 is not written. An older Forecast1 is not removed.
  for (int d = FirstDay(f), i = 0; d < 2; ++d, ++i) {
    const std::string key = weather + "\\Forecast" + std::to_string(i);
    // Locale 1033 is US English, which keeps the short weekday name, such as "Mon", independent of
    // the device's language.
    ok = ok && SetText(HKEY_LOCAL_MACHINE, key, "DayCode", Format(Day(d), u"ddd", 1033)) &&
         SetText(HKEY_LOCAL_MACHINE, key, "Icon", HtcIcon(f)) &&
         SetText(HKEY_LOCAL_MACHINE, key, "HighTemp", std::to_string(f.high)) &&
         SetText(HKEY_LOCAL_MACHINE, key, "LowTemp", std::to_string(f.low));
  }
  return ok;
}

bool HtcHome(const WeatherFixture& f) {
  const std::string weather = "Software\\HTC\\HTCHome\\Weather";
  return SetDword(HKEY_LOCAL_MACHINE, weather + "\\Settings", "Celsius", 0) &&
         HtcForecasts(weather, f);
}

bool UserWeather(const WeatherFixture& f) {
  // Text given with --text wins and is stored unchanged, whatever its form. Otherwise the fields
  // are joined, by default as "P|32|24|12"; current and onlyTomorrow play no part.
  const std::string text = !f.text.empty()
                               ? f.text
                               : "P|" + std::to_string(f.icon < 0 ? 32 : f.icon) + "|" +
                                     std::to_string(f.high) + "|" + std::to_string(f.low);
  return SetText(HKEY_CURRENT_USER, "Software\\Tolvane\\Varnel", "UserWeather", text);
}

// Uses the forecast layout of HtcHome, but one level deeper, under the key of city 0.
// CurrentCountryIndex is 0 to match that key, so the two must change together.
bool Manila2D(const WeatherFixture& f) {
  const std::string weather = "Software\\HTC\\Manila2D\\Weather";
  return SetDword(HKEY_LOCAL_MACHINE, weather + "\\Settings", "Celsius", 0) &&
         SetDword(HKEY_LOCAL_MACHINE, weather + "\\Settings", "CurrentCountryIndex", 0) &&
         SetText(HKEY_LOCAL_MACHINE, weather + "\\0", "Icon", HtcIcon(f)) &&
         SetText(HKEY_LOCAL_MACHINE, weather + "\\0", "CurrentTemp", std::to_string(f.current)) &&
         HtcForecasts(weather + "\\0", f);
}

// A new database at the device path with `sql` run in it.
bool WriteDatabase(const std::string& device_path, const std::string& sql) {
  const fs::path file = HostFile(device_path);
  std::error_code ec;
  // An old database has to go first: its tables would make CREATE TABLE fail and its rows would
  // mix with the new ones.
  fs::remove(file, ec);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  // Closing is needed even after a failed open, since sqlite3_open usually still hands out a
  // handle; closing null does nothing.
  sqlite3_close(db);
  return ok;
}

bool Manila(const WeatherFixture& f) {
  const std::string key = "Software\\HTC\\Manila";
  // Quoted here for direct use in the SQL below. As text the icon keeps its leading zero, '01'.
  const std::string icon = "'" + HtcIcon(f) + "'";
  std::string points =
      "CREATE TABLE forecastPoints (cityId TEXT, dayOfWeek TEXT, conditionIcon TEXT, highF TEXT, "
      "lowF TEXT,"
      " highC TEXT, lowC TEXT);"
      "CREATE TABLE forecasts (cityId TEXT, currentConditionIcon TEXT, currentTemperatureF TEXT,"
      " currentTemperatureC TEXT);";
  // Rows are told apart by the full English weekday name, not by a date. Fahrenheit is
  // whole-number arithmetic that multiplies before it divides: 24 gives 216 / 5 = 43, plus 32 is
  // 75, and 12 gives 53.
  for (int d = FirstDay(f); d < 2; ++d) {
    points += "INSERT INTO forecastPoints VALUES ('12', '" + Format(Day(d), u"dddd", 1033) + "', " +
              icon + ", '" + std::to_string(f.high * 9 / 5 + 32) + "', '" +
              std::to_string(f.low * 9 / 5 + 32) + "', '" + std::to_string(f.high) + "', '" +
              std::to_string(f.low) + "');";
  }
  points += "INSERT INTO forecasts VALUES ('12', " + icon + ", '" +
            std::to_string(f.current * 9 / 5 + 32) + "', '" + std::to_string(f.current) + "');";
  // The databases join on the city id: "EUR|DE|BE|BERLIN" from the list is id 12 in cities, and
  // all forecast rows carry 12. City 13 has no forecast. The chain stops at the first failure, so
  // the forecast database is written only when all else succeeded.
  return SetText(HKEY_CURRENT_USER, key, "Weather.CityList", "EUR|DE|BE|BERLIN,EUR|FR|PA|PARIS") &&
         SetDword(HKEY_CURRENT_USER, key, "WorldClock.LocalIndex", 1) &&
         SetDword(HKEY_CURRENT_USER, key, "Weather.Fahrenheit", 0) &&
         WriteDatabase("\\Windows\\2330fc3c_manila",
                       "CREATE TABLE cities (id TEXT, accuweatherCode TEXT);"
                       "INSERT INTO cities VALUES ('12', 'EUR|DE|BE|BERLIN');"
                       "INSERT INTO cities VALUES ('13', 'EUR|FR|PA|PARIS');") &&
         WriteDatabase("\\Application Data\\HTC\\databases\\forecast_cache.db", points);
}

bool Elecont(const WeatherFixture& f) {
  const std::string key = "Software\\Elecont\\Weather\\Exchange";
  const DWORD icon = DWORD(f.icon < 0 ? 1 : f.icon);
  // The degree sign is given as its two UTF-8 bytes. The literal is split before the C because C
  // is a hex digit and would otherwise be read as part of the \xB0 escape.
  return SetText(HKEY_CURRENT_USER, key, "TemperatureUnit",
                 "\xC2\xB0"
                 "C") &&
         SetText(HKEY_CURRENT_USER, key, "TodayTempLow", std::to_string(f.low)) &&
         SetText(HKEY_CURRENT_USER, key, "TodayTempHigh", std::to_string(f.high)) &&
         SetText(HKEY_CURRENT_USER, key, "CurrentTemp", std::to_string(f.current)) &&
         SetDword(HKEY_CURRENT_USER, key, "CurrentIcon", icon) &&
         SetDword(HKEY_CURRENT_USER, key, "TodayIcon", icon);
}

// An absent option counts as success and leaves *value at its default. Only text that stoi cannot
// convert, or a number too large for int, gives false.
bool TakeNumber(Args& args, const std::string& name, int* value) {
  std::string text;
  if (!TakeOption(args, name, &text)) return true;
  try {
    *value = std::stoi(text);
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

int Weather(Args args) {
  WeatherFixture f;
  // Options are taken out of args first, so that just SOURCE should remain for the count check
  // below, wherever the options stood.
  f.onlyTomorrow = TakeFlag(args, "--only-tomorrow");
  f.bareLibrary = TakeFlag(args, "--bare");
  TakeOption(args, "--text", &f.text);
  if (!TakeNumber(args, "--icon", &f.icon) || !TakeNumber(args, "--high", &f.high) ||
      !TakeNumber(args, "--low", &f.low) || !TakeNumber(args, "--current", &f.current))
    return Fail("weather: a number is expected");
  if (args.size() != 1)
    return Fail("weather SOURCE (1..8) [--icon N] [--high N] [--low N] [--current N] ...");
  if (!ConnectAsTool()) return Fail("the device is not booted");
  // The order of this table is the meaning of SOURCE: 1 is Spb and 8 is Elecont. A new entry also
  // needs the range check and the usage text changed.
  bool (*const sources[])(const WeatherFixture&) = {
      Spb, WeatherPanel, PocketWeather, HtcHome, UserWeather, Manila2D, Manila, Elecont};
  // Text that is no number gives 0, which the range check refuses before it can index the table.
  const int source = std::atoi(args[0].c_str());
  if (source < 1 || source > 8) return Fail("weather: a source is 1..8");
  // A source that fails midway is not rolled back; what it wrote until then stays on the device.
  return sources[source - 1](f) ? 0 : Fail("weather: could not lay down source " + args[0]);
}

}  // namespace cli
