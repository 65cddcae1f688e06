// The weather block on the 240 x 320 device: the conversions and the readers' text helpers, each
// of the eight sources reading the data `phone weather` lays down as its program keeps it, bad and
// hostile data, and the hand-over from the worker to the lock window.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/weather.h"
#include "lockscreen/panels/weather_sources.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "platform/base/utf.h"
#include "platform/database/sqlite_files.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

namespace fs = std::filesystem;

// Checks the weather readers and parsers by laying down a program's data with the phone command,
// calling one of them directly and comparing the WeatherStaging it fills. The later tests go one
// step further: UpdateWeather or the worker thread leaves a staging in Weather.Staging, and Pump
// runs until the lock window has taken it and the pointer is null again. The tests share the
// globals Settings and Weather, so the fixture puts Settings back and empties the staging after
// each one. A test that needs a certain earlier icon sets Weather.IconId itself before the update.
constexpr WCHAR kManila[] = u"Software\\HTC\\Manila";
// A device path: the tests pass it through HostPath before they lock, remove or overwrite the
// file.
constexpr char kForecastDb[] = "\\Application Data\\HTC\\databases\\forecast_cache.db";

std::u16string Text(LPCWSTR text) { return text; }
std::string U8(LPCWSTR text) { return utf::ToUtf8(text); }

class WeatherTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Lets the readers open databases by device path, which the two HTC sources need here as much
    // as in the program.
    UseDeviceFilesInSqlite();  // as the program's main does
    // Saved before the next line changes it, so that TearDown restores the settings as the test
    // found them.
    saved_ = Settings;
    // Off by default, so that a reader must leave Current empty; the tests of the current
    // temperature switch it on.
    Settings.CurrentWeather = 0;
  }
  void TearDown() override {
    Settings = saved_;
    // Takes the pointer and leaves null in one step, then frees what no window took over. Without
    // this a staging would leak into the next test; deleting null does nothing.
    delete Weather.Staging.exchange(nullptr);
    Weather.IconId = 0;
  }
  // The source's data laid down by the phone command, then its reader.
  WeatherStaging Read(int source, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"weather", std::to_string(source)};
    args.insert(args.end(), options.begin(), options.end());
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_EQ(TheDevice().Phone(args), 0);
    WeatherStaging staging;
    Settings.ShowWeather = BYTE(source);
    // Keeps the reader's result beside the staging that is returned. The next Read overwrites it,
    // so a test looks at read_ straight after the call.
    read_ = ReadFor(source, staging);
    return staging;
  }
  // Picks the reader by position: source 1 is the first entry and 8 the last. There is no range
  // check, so a source of 0 or 9 would index outside the table.
  static bool ReadFor(int source, WeatherStaging& out) {
    bool (*const readers[])(WeatherStaging&) = {
        ReadSpbWeather,  ReadWeatherPanel,    ReadPocketWeather, ReadHtcHomeWeather,
        ReadUserWeather, ReadManila2DWeather, ReadManilaWeather, ReadElecontWeather};
    return readers[source - 1](out);
  }
  LockSettings saved_;
  bool read_ = false;
};

// One number goes through both conversions. 2.5 degrees Celsius is exactly 36.5 Fahrenheit and
// must give 37, where rounding to even would give 36; 31 Fahrenheit is -0.56 Celsius and must give
// -1, where cutting off the fraction would give 0.
TEST_F(WeatherTest, ConversionsRoundHalvesAwayFromZero) {
  struct Case {
    double in;
    int celsiusToFahrenheit, fahrenheitToCelsius;
  } cases[] = {
      {21.5, 71, -6}, {33, 91, 1},     {31, 88, -1},   {32, 90, 0},
      {0, 32, -18},   {-40, -40, -40}, {2.5, 37, -16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CelsiusToFahrenheit(c.in), c.celsiusToFahrenheit) << c.in;
    EXPECT_EQ(FahrenheitToCelsius(c.in), c.fahrenheitToCelsius) << c.in;
  }
}

// Several codes share one picture: 4, 17, 35 and 47 all become 3. Codes outside the set, here -1
// and 48, become 0, which stands for no icon, while 12 and 32 pass unchanged.
TEST_F(WeatherTest, ConditionCodesReduceToTheThemesIcons) {
  const int in[] = {0,  2,  4,  17, 35, 47, 18, 24, 27, 29, 44, 31,
                    33, 38, 39, 40, 41, 42, 45, 46, 48, -1, 12, 32};
  const int out[] = {0,  1,  3,  3,  3,  3,  6,  23, 28, 30, 30, 32,
                     34, 37, 12, 12, 16, 16, 11, 14, 0,  0,  12, 32};
  // The two arrays are read in step, so a code added to one needs its result at the same place in
  // the other.
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(MapWeatherIcon(in[i]), out[i]) << in[i];
}

TEST_F(WeatherTest, KeyAndListFieldsAreCutToTheirLengths) {
  LPCWSTR entry = u"fd=20260305;thi=24;tlo=-3;sc=30";
  EXPECT_EQ(GetKeyNumber(entry, u"thi="), 24);
  EXPECT_EQ(GetKeyNumber(entry, u"tlo="), -3);
  EXPECT_EQ(GetKeyNumber(entry, u"sc="), 30);  // up to the end
  // A key that is not in the entry gives 0, so the caller can't tell it from a real 0.
  EXPECT_EQ(GetKeyNumber(entry, u"un="), 0);
  WCHAR out[kKeyTextChars];
  GetKeyText(entry, u"fd=", out);
  EXPECT_EQ(Text(out), u"20260305");
  const std::u16string longValue = u"k=" + std::u16string(100, u'7');
  GetKeyText(longValue.c_str(), u"k=", out);
  // The 100 digits are cut to the 30 that fit the buffer, and the text still ends properly.
  EXPECT_EQ(Text(out), std::u16string(30, u'7'));

  WCHAR field[8];
  // Fields count from 1, so 2 is "bb" and 3 is the empty field between the two commas.
  GetListField(u"a,bb,,dddddddddd", 2, field, 8);
  EXPECT_EQ(Text(field), u"bb");
  GetListField(u"a,bb,,dddddddddd", 3, field, 8);
  EXPECT_EQ(Text(field), u"");
  GetListField(u"a,bb,,dddddddddd", 4, field, 8);
  // Ten letters into a buffer of 8 leave 7 and the terminator.
  EXPECT_EQ(Text(field), u"ddddddd");
  // A field past the end, like field 0 below, clears the buffer instead of leaving the text of the
  // call before.
  GetListField(u"a,bb", 5, field, 8);
  EXPECT_EQ(Text(field), u"");
  GetListField(u"a,bb", 0, field, 8);
  EXPECT_EQ(Text(field), u"");
}

// The first letter chooses the form. P and W reduce the code to a theme icon (33 to 34, 47 to 3),
// C keeps 33 and takes the rest as text, and S uses a strip cell and names no picture. An unknown
// letter keeps the number but shows nothing, and fields left out count as 0.
TEST_F(WeatherTest, UserWeatherFormsPickTheirPictures) {
  struct Case {
    LPCWSTR text;
    int iconId;
    LPCWSTR iconName;
    int stripIcon;
    LPCWSTR forecast;
  } cases[] = {
      {u"P|33|20|11", 34, u"34.png", -1, u"20\u00B0/11\u00B0"},
      {u"W|47|5|-2", 3, u"3.png", -1, u"5\u00B0/-2\u00B0"},
      {u"C|33|Sunny \"and\" warm", 33, u"33.png", -1, u"Sunny \"and\" warm"},
      {u"S|12|8|1", 12, u"", 12, u"8\u00B0/1\u00B0"},
      {u"X|12|8|1", 12, u"", -1, u""},
      {u"P", 0, u"0.png", -1, u"0\u00B0/0\u00B0"},
  };
  for (const Case& c : cases) {
    WeatherStaging out;
    ParseUserWeather(c.text, out);
    EXPECT_EQ(out.IconId, c.iconId) << U8(c.text);
    EXPECT_EQ(Text(out.IconName), c.iconName) << U8(c.text);
    EXPECT_EQ(out.StripIcon, c.stripIcon) << U8(c.text);
    EXPECT_EQ(Text(out.Forecast), c.forecast) << U8(c.text);
  }
}

// A day record of Weather Panel's forecast file: 17 lines.
std::string Record(long day, long high, long low, long condition) {
  std::string text = std::to_string(day) + "\r\n" + std::to_string(high) + "\r\n" +
                     std::to_string(low) + "\r\n1\r\n2\r\n3\r\n" + std::to_string(condition) +
                     "\r\n";
  // Ten more lines bring the record to 17. A record of another length would shift all the records
  // after it.
  for (int i = 8; i <= 17; ++i) text += "0\r\n";
  return text;
}

TEST_F(WeatherTest, WeatherPanelFindsTodaysRecordAndDashesMissingValues) {
  WeatherStaging out;
  // Yesterday's record comes first, so the parser must step over it whole to reach day 46001.
  // There -9999 means no value and becomes a dash, and condition 33 becomes icon 34.
  ASSERT_TRUE(ParseWeatherPanelForecast(Record(46000, 20, 10, 30) + Record(46001, -9999, 12, 33),
                                        46001, false, out));
  EXPECT_EQ(Text(out.Forecast), u"-/12\u00B0");
  EXPECT_EQ(out.IconId, 34);
  EXPECT_EQ(Text(out.IconName), u"34.png");

  WeatherStaging fahrenheit;
  // The flag says that the file holds Fahrenheit: 68 becomes (68 - 32) * 5 / 9 = 20. The missing
  // low must be recognised before the conversion, or it would show as -5573.
  ASSERT_TRUE(ParseWeatherPanelForecast(Record(46001, 68, -9999, 99), 46001, true, fahrenheit));
  EXPECT_EQ(Text(fahrenheit.Forecast), u"20\u00B0/-");
  EXPECT_EQ(fahrenheit.IconId, 0);  // a code past the set is no icon

  WeatherStaging none;
  // With no record for today the parser returns false and does not fall back on the day before.
  EXPECT_FALSE(ParseWeatherPanelForecast(Record(46000, 20, 10, 30), 46001, false, none));
  EXPECT_EQ(none.IconId, 0);
}

TEST_F(WeatherTest, WeatherPanelSurvivesTruncatedAndBinaryFiles) {
  const std::string record = Record(46001, 20, 10, 30);
  // Steps of 3 make the cuts fall inside numbers and between the two characters of a line end. The
  // result is not checked, only that the parser comes back.
  for (size_t cut = 0; cut < record.size(); cut += 3) {
    WeatherStaging out;
    ParseWeatherPanelForecast(record.substr(0, cut), 46001, false, out);
  }
  std::string binary(4096, '\0');
  // As 131 is odd, the bytes run through all 256 values in every 256 places, zeros and line ends
  // included.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 131 + 7);
  WeatherStaging out;
  EXPECT_FALSE(ParseWeatherPanelForecast(binary, 46001, false, out));
  // Numbers far outside every range stay numbers.
  ASSERT_TRUE(ParseWeatherPanelForecast(Record(46001, 99999999999L, -99999999999L, -99999999999L),
                                        46001, false, out));
  EXPECT_EQ(out.IconId, 0);
}

// Source 3 is not in the table, because its picture comes as planes and not by name; it has its
// own test. Only source 2 changes its code here, from 33 to 34, and source 8 writes the unit after
// each degree sign.
TEST_F(WeatherTest, EverySourceReadsItsProgramsData) {
  struct Case {
    int source;
    std::vector<std::string> options;
    int iconId;
    LPCWSTR iconName;
    LPCWSTR forecast;
    WeatherForm form;
  } cases[] = {
      {1,
       {"--icon", "12", "--high", "24", "--low", "8"},
       12,
       u"",
       u"24\u00B0/8\u00B0",
       WeatherForm::Strip},
      {2,
       {"--icon", "33", "--high", "21", "--low", "9"},
       34,
       u"34.png",
       u"21\u00B0/9\u00B0",
       WeatherForm::Centred},
      {4,
       {"--icon", "7", "--high", "18", "--low", "6"},
       7,
       u"HH_WEATHER_07.png",
       u"18\u00B0/6\u00B0",
       WeatherForm::Below},
      {5, {"--text", "P|33|20|11"}, 34, u"34.png", u"20\u00B0/11\u00B0", WeatherForm::Centred},
      {6,
       {"--icon", "12", "--high", "17", "--low", "4"},
       12,
       u"HH_WEATHER_12.png",
       u"17\u00B0/4\u00B0",
       WeatherForm::Below},
      {7,
       {"--icon", "3", "--high", "22", "--low", "11"},
       3,
       u"HH_WEATHER_03.png",
       u"22\u00B0/11\u00B0",
       WeatherForm::Offset},
      {8,
       {"--icon", "14", "--high", "25", "--low", "13"},
       14,
       u"HH_WEATHER_14.png",
       u"25\u00B0C/13\u00B0C",
       WeatherForm::Offset},
  };
  for (const Case& c : cases) {
    WeatherStaging out = Read(c.source, c.options);
    EXPECT_TRUE(read_) << c.source;
    EXPECT_EQ(out.IconId, c.iconId) << c.source;
    EXPECT_EQ(Text(out.IconName), c.iconName) << c.source;
    EXPECT_EQ(Text(out.Forecast), c.forecast) << c.source;
    // CurrentWeather is 0 from SetUp, so no reader may fill this.
    EXPECT_EQ(Text(out.Current), u"") << c.source;
    EXPECT_EQ(out.Form, c.form) << c.source;
  }
  // The loop above does not look at the strip cell, so source 1 is read once more for it.
  EXPECT_EQ(Read(1, {"--icon", "12"}).StripIcon, 12);
}

TEST_F(WeatherTest, CurrentTemperatureComesWithTheForecast) {
  Settings.CurrentWeather = 1;
  struct Case {
    int source;
    LPCWSTR current, forecast;
  } cases[] = {
      {3, u"19\u00B0", u"24\u00B0/12\u00B0"},
      {6, u"19\u00B0", u"24\u00B0/12\u00B0"},
      {7, u"19\u00B0", u"24\u00B0/12\u00B0"},
      {8, u"19\u00B0C", u"24\u00B0C/12\u00B0C"},
  };
  for (const Case& c : cases) {
    Settings.CurrentWeather = 1;
    WeatherStaging out = Read(c.source, {"--high", "24", "--low", "12", "--current", "19"});
    EXPECT_TRUE(read_) << c.source;
    // No --icon is given, so the code is whatever the phone command lays down by default; it only
    // has to be a real one.
    EXPECT_NE(out.IconId, 0) << c.source;
    EXPECT_EQ(Text(out.Current), c.current) << c.source;
    EXPECT_EQ(Text(out.Forecast), c.forecast) << c.source;
  }
}

TEST_F(WeatherTest, PocketWeatherIconComesFromTheLibrarysPlanes) {
  // This reader numbers its icon by counting on from the last IconId, not by the 32 given below.
  // From -1 the next number would be 0, the value for no weather, so it must step over it.
  Weather.IconId = -1;
  WeatherStaging out = Read(3, {"--icon", "32", "--high", "24", "--low", "12"});
  ASSERT_TRUE(read_);
  EXPECT_EQ(out.IconId, 1);  // counted on past -1 to 1: each update a new icon
  EXPECT_EQ(out.Form, WeatherForm::Corner);
  EXPECT_EQ(Text(out.Forecast), u"24\u00B0/12\u00B0");
  EXPECT_GT(out.PlaneWidth, 0);
  // Four bytes for each pixel, so the size must agree with the width and height the reader
  // reports.
  EXPECT_EQ(out.Planes.size(), size_t(4 * out.PlaneWidth * out.PlaneHeight));

  // A library without the entry points, or none at all: the weather stays as it was.
  Read(3, {"--bare"});
  EXPECT_FALSE(read_);
  SetText(HKEY_CURRENT_USER, u"Software\\SBSH\\PocketWeather", u"PWUtilsPath",
          u"\\Program Files\\Pocket Weather\\Missing\\PWUtils.dll");
  WeatherStaging missing;
  // The reader is called directly, since Read would first run the phone command again over the
  // changed path.
  EXPECT_FALSE(ReadPocketWeather(missing));
  // Only the program's own library in its own folder is loaded.
  for (LPCWSTR path : {u"\\Windows\\PWUtils.dll", u"\\Program Files\\..\\PWUtils.dll",
                       u"\\Program Files\\Pocket Weather\\other.dll"}) {
    // Each path breaks one rule: the wrong folder, a step up through "..", and the wrong file
    // name.
    SetText(HKEY_CURRENT_USER, u"Software\\SBSH\\PocketWeather", u"PWUtilsPath", path);
    WeatherStaging refused;
    EXPECT_FALSE(ReadPocketWeather(refused)) << U8(path);
  }
}

TEST_F(WeatherTest, TouchFloShowsTomorrowWhenTodayHasNoRow) {
  WeatherStaging out = Read(7, {"--only-tomorrow", "--icon", "15", "--high", "3", "--low", "-4"});
  ASSERT_TRUE(read_);
  EXPECT_EQ(out.IconId, 15);
  EXPECT_EQ(Text(out.Forecast), u"3\u00B0/-4\u00B0");
  // Fahrenheit columns when the program says so.
  SetDword(HKEY_CURRENT_USER, kManila, u"Weather.Fahrenheit", 1);
  WeatherStaging fahrenheit;
  // Called directly to read the same data again with only the setting changed. The row holds 3 and
  // -4 Celsius, which are 37.4 and 24.8 Fahrenheit and show as 37 and 25.
  ASSERT_TRUE(ReadManilaWeather(fahrenheit));
  EXPECT_EQ(Text(fahrenheit.Forecast), u"37\u00B0/25\u00B0");
}

TEST_F(WeatherTest, TouchFloDatabasesMissingLockedOrHostileLeaveNoWeather) {
  // A good read first, so that the failures below come from what is changed and not from the data.
  Read(7, {"--icon", "3"});
  ASSERT_TRUE(read_);
  // A city code made of SQL is only a value: no city matches and the cities are still there.
  SetText(HKEY_CURRENT_USER, kManila, u"Weather.CityList",
          u"x' OR '1'='1; DROP TABLE cities; --,y");
  WeatherStaging hostile;
  ReadManilaWeather(hostile);
  // The return value is left unchecked; an IconId of 0 is what says that there is no weather.
  EXPECT_EQ(hostile.IconId, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(HostPath("\\Windows\\2330fc3c_manila").c_str(), &db), SQLITE_OK);
  // Preparing this statement fails if the table is gone, so SQLITE_OK proves that the DROP never
  // ran.
  EXPECT_EQ(sqlite3_exec(db, "SELECT id FROM cities", nullptr, nullptr, nullptr), SQLITE_OK);
  // Locked exclusively by its program: no row read, nothing shown, no hang.
  Read(7, {"--icon", "3"});
  sqlite3* cache = nullptr;
  ASSERT_EQ(sqlite3_open(HostPath(kForecastDb).c_str(), &cache), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(cache, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  WeatherStaging locked;
  EXPECT_FALSE(ReadManilaWeather(locked));
  EXPECT_EQ(locked.IconId, 0);
  // Closing rolls back the open transaction and frees the lock before the file is removed below.
  sqlite3_close(cache);
  sqlite3_close(db);
  // A database that is gone, or is no database.
  fs::remove(HostPath(kForecastDb));
  WeatherStaging missing;
  EXPECT_FALSE(ReadManilaWeather(missing));
  // The stream is a temporary, closed at the end of the statement, so the reader finds all 5000
  // bytes on disk.
  std::ofstream(HostPath(kForecastDb), std::ios::binary) << std::string(5000, '\x7f');
  WeatherStaging garbage;
  EXPECT_FALSE(ReadManilaWeather(garbage));
}

TEST_F(WeatherTest, WeatherPanelFileThatIsHugeOrBinaryShowsNothing) {
  Read(2, {"--icon", "33"});
  ASSERT_TRUE(read_);
  const fs::path file = HostPath("\\Program Files\\WeatherPanel\\data\\Home-forecast");
  {
    // The inner block closes the stream, and so writes out the rest, before the reader opens the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string junk(1 << 16, '\x01');
    for (int i = 0; i < 64; ++i) out << junk;  // 4 MB without a line end
  }
  WeatherStaging huge;
  // True here only means that the reader got through the file. No record was found, so the icon
  // stays 0, and a caller has to look at that too.
  EXPECT_TRUE(ReadWeatherPanel(huge));
  EXPECT_EQ(huge.IconId, 0);
  // A city name that would leave the program's data folder is not followed.
  SetDword(HKEY_CURRENT_USER, u"Software\\MarsWare\\WeatherPanel\\Cities\\..", u"order", 0);
  WeatherStaging outside;
  ReadWeatherPanel(outside);
  EXPECT_EQ(outside.IconId, 0);
}

TEST_F(WeatherTest, TheLockWindowTakesOverWhatTheWorkerStaged) {
  Read(5, {"--text", "P|33|20|11"});
  Settings.ShowWeather = 5;
  // Makes 34 a new icon for the lock window, which is what starts the fade.
  Weather.IconId = 0;
  UpdateWeather();
  // The lock window takes the staging while Pump runs; nothing below may be checked before the
  // pointer is null.
  ASSERT_TRUE(Pump([] { return Weather.Staging.load() == nullptr; }, 5000));
  EXPECT_EQ(Weather.IconId.load(), 34);
  // Only an upper bound, because the fade may already have moved on while Pump ran.
  EXPECT_EQ(Weather.FadeCounter.load() <= 12, true);  // a new icon fades in from 12
  Surface file;
  ASSERT_TRUE(LoadPicture(file, u"weather\\34.png"));
  EXPECT_TRUE(SamePicture(Weather.ShownIcon, file));
  // The picture is centred in a box 50 wide, and its lower edge stands 60 above the bottom of the
  // screen.
  EXPECT_EQ(Weather.IconX, (50 - file.width) / 2);
  EXPECT_GT(Weather.ShownText.width, 0);
  EXPECT_EQ(Layout.WeatherTop, Layout.ScreenHeight - 60 - file.height);

  // The strip: a cell of weather.png; a code past its 31 cells is no picture, and no read outside.
  Read(5, {"--text", "S|40|20|11"});
  UpdateWeather();
  ASSERT_TRUE(Pump([] { return Weather.Staging.load() == nullptr; }, 5000));
  EXPECT_EQ(Weather.ShownIcon.width, 0);
  Read(5, {"--text", "S|3|20|11"});
  UpdateWeather();
  ASSERT_TRUE(Pump([] { return Weather.Staging.load() == nullptr; }, 5000));
  // Cell 3 begins three icon widths into the strip.
  EXPECT_EQ(Weather.IconSourceX, 3 * Weather.IconWidth);
  EXPECT_EQ(Weather.IconX, 6);
}

TEST_F(WeatherTest, NoWeatherLeavesTheBlockEmpty) {
  Read(8, {"--icon", "5"});
  // Without today's high the reader has no forecast to give.
  DeleteValue(HKEY_CURRENT_USER, u"Software\\Elecont\\Weather\\Exchange", u"TodayTempHigh");
  // Set as if an icon were on show, so that the zeros below prove that the update cleared them.
  Weather.IconId = 7;
  Weather.FadeCounter = 32;
  Settings.ShowWeather = 8;
  UpdateWeather();
  // No Pump is needed: with nothing to stage, UpdateWeather clears the block itself before it
  // returns.
  EXPECT_EQ(Weather.IconId.load(), 0);
  EXPECT_EQ(Weather.FadeCounter.load(), 0);
  EXPECT_EQ(Weather.Staging.load(), nullptr);
}

TEST_F(WeatherTest, TheWorkerEndsAtOnceAtExit) {
  Read(5, {"--text", "P|33|20|11"});
  Settings.ShowWeather = 5;
  HANDLE quit = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE savedQuit = Program.WeatherQuitEvent;
  // The worker gets an event of the test's own, so ending it does not signal the program's. It
  // must be in place before the thread starts.
  Program.WeatherQuitEvent = quit;
  HANDLE thread = CreateThread(nullptr, 0, WeatherThreadProc, nullptr, 0, nullptr);
  // The thread makes its wake event itself, so a WakeWeather before this point would have nothing
  // to signal.
  ASSERT_TRUE(Pump([] { return Weather.WeatherWakeEvent.load() != nullptr; }, 5000));
  WakeWeather();
  ASSERT_TRUE(Pump([] { return Weather.IconId.load() == 34; }, 5000));
  const auto start = std::chrono::steady_clock::now();
  SetEvent(quit);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  // The worker must be waiting on the quit event too: 300 ms leaves no room for it to finish a
  // long sleep first.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(Weather.WeatherWakeEvent.load(), nullptr);
  CloseHandle(thread);
  CloseHandle(quit);
  // Put back only after the thread has ended, as the worker uses the global.
  Program.WeatherQuitEvent = savedQuit;
  // Lets the window take a last staging the worker may have left behind.
  Pump([] { return Weather.Staging.load() == nullptr; }, 5000);
}

}  // namespace
}  // namespace lockscreen_test
