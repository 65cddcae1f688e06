/*
 * Runs the rows for date and time formats, clock folders, reminder times and the sleep timer,
 * along with the hour and minute wheels. ReadPickerTexts has to fill the lists before a row is
 * set. Each picker setter goes through ApplyPicker, which stores the chosen entry in Settings and
 * its index in the row, and then renders the row's text. RefreshTimeTexts compares the clock texts
 * with those it drew last and renders them when they changed. The wheels are kept as pixel
 * offsets, 0 for the first value and negative for later ones, which RollerSpan turns into a length
 * of time.
 */
#include "settings/time_rows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/langfile.h"
#include "graphics/text.h"
#include "settings/layout.h"
#include "settings/motion.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "settings/words.h"

TimeRowsState TimeRows;
Surface TitleClock;

namespace {

// FILETIME counts in units of 100 ns. An hour is 36,000,000,000 of them, too many for 32 bits, so
// the sums are made in int64_t.
constexpr int64_t kHundredNsPerSecond = 10'000'000;
constexpr int64_t kHundredNsPerMinute = 60 * kHundredNsPerSecond;
constexpr int64_t kHundredNsPerHour = 60 * kHundredNsPerMinute;
constexpr int kPictureCompareChars = 60;
constexpr int kPreviewChars = 260;

// The second number is the row's place on its page, so these have to follow the order in which the
// pages list their rows.
constexpr RowRef kDateRow{Page_Information, 0};
constexpr RowRef kTimeRow{Page_Information, 1};
constexpr RowRef kClockRow{Page_Information, 2};
constexpr RowRef kTime2Row{Page_Information, 3};
constexpr RowRef kClock2Row{Page_Information, 4};
constexpr RowRef kAptDateRow{Page_Appointment, 6};
constexpr RowRef kAptTimeRow{Page_Appointment, 7};

struct PickerText {
  const WCHAR* key;
  const WCHAR* english;
};

// The quotes enclose literal text: "dddd', 'd MMMM" gives "Monday, 5 May" in English.
constexpr PickerText kDateTexts[] = {{u"s_DefaultDateFormat1=", u"dddd', 'd MMMM"},
                                     {u"s_DefaultDateFormat2=", u"dddd', 'MMMM d"},
                                     {u"s_DefaultDateFormat3=", u"d MMMM', 'dddd"}};
// H counts 24 hours, h counts 12, and tt is the AM or PM mark. The third entry shows seconds, so
// with it the clock text changes every second.
constexpr PickerText kTimeTexts[] = {{u"s_DefaultTimeFormat1=", u"H':'mm"},
                                     {u"s_DefaultTimeFormat2=", u"h':'mm tt"},
                                     {u"s_DefaultTimeFormat3=", u"h':'mm':'ss tt"}};
// The empty first entry stands for the user's short date, as RenderAptDatePreview shows.
constexpr PickerText kAptDateTexts[] = {{u"s_DefaultAptDateFormat1=", u""},
                                        {u"s_DefaultAptDateFormat2=", u"ddd', 'd' 'MMM"},
                                        {u"s_DefaultAptDateFormat3=", u"d'/'M"}};
constexpr PickerText kAptTimeTexts[] = {{u"s_DefaultAptTimeFormat1=", u"h':'mmt"},
                                        {u"s_DefaultAptTimeFormat2=", u"h':'mmtt"},
                                        {u"s_DefaultAptTimeFormat3=", u"H':'mm"}};
// The last entry is empty by default; LookUp puts a folder of the user's own there.
constexpr PickerText kClockTexts[] = {
    {u"s_DefaultClockPath1=", u"clock\\"},  {u"s_DefaultClockPath2=", u"clockH\\"},
    {u"s_DefaultClockPath3=", u"clockA\\"}, {u"s_DefaultClockPath4=", u"clockD\\"},
    {u"s_DefaultClockPath5=", u"clockS\\"}, {u"s_DefaultClockPath6=", u""}};

// Count is taken from both arrays, so a table and a list of different lengths do not compile.
template <size_t Count, size_t Chars>
void ReadList(const LangFile& lang, const PickerText (&texts)[Count],
              WCHAR (&entries)[Count][Chars]) {
  for (size_t i = 0; i < Count; ++i)
    ReadLangValue(lang, texts[i].key, entries[i], texts[i].english, int(Chars));
}

// A copy that always fits and ends in its zero.
void CopyCut(WCHAR* out, size_t chars, const WCHAR* text) {
  // chars must be at least 1, or chars - 1 wraps around. With room for 20, a text of 25 characters
  // keeps its first 19.
  size_t n = std::min(wcslen(text), chars - 1);
  std::copy(text, text + n, out);
  out[n] = 0;
}

// One picker: its row, its entries, its setting, how its entries compare with the setting.
struct Picker {
  // Holds pointers into TimeRows.lists and Settings, not copies, so writing through a Picker
  // changes the real list and setting. entries is the first character of the list, and entryChars
  // is the distance from one entry to the next.
  RowRef ref;
  WCHAR* entries;
  size_t entryChars;
  int count;
  WCHAR* setting;
  size_t settingChars;
  size_t settingLimit;  // the store's limit of the value
  bool ignoreCase;
};

// Gives the first entry equal to the setting. With none, the setting replaces the last entry, so a
// row of three gets index 2 and the user's own text can be chosen again after trying the others.
int LookUp(const Picker& p) {
  for (int i = 0; i < p.count; ++i) {
    const WCHAR* entry = p.entries + i * p.entryChars;
    int diff = p.ignoreCase ? _wcsnicmp(entry, p.setting, kPictureCompareChars)
                            : wcsncmp(entry, p.setting, kPictureCompareChars);
    if (diff == 0) return i;
  }
  // The user's own picture or folder takes the last entry for the whole run.
  CopyCut(p.entries + (p.count - 1) * p.entryChars, p.entryChars, p.setting);
  return p.count - 1;
}

int ApplyPicker(const Picker& p, int index) {
  // Has to come before the clamp, which would turn the look-up mark into an ordinary index.
  if (index == kPickerLookUp) index = LookUp(p);
  index = std::clamp(index, 0, p.count - 1);
  // Cut to the smaller of the array and the store's limit plus the closing zero: an array of 50
  // with a limit of 40 takes 40 characters and the zero.
  CopyCut(p.setting, std::min(p.settingChars, p.settingLimit + 1),
          p.entries + index * p.entryChars);
  RowAt(p.ref).value = index;
  return index;
}

// The name must be one the store knows, since the result is used without a test for null.
size_t Limit(const WCHAR* name) { return FindSettingValue(name)->max; }

// In this and the other pickers the entry size and count must equal the array's dimensions in
// TimeRows.lists, because LookUp and ApplyPicker step through it with them.
Picker DatePicker() {
  return {kDateRow, &TimeRows.lists.date[0][0], 60,   3, Settings.DateFormat,
          50,       Limit(u"DateFormat"),       false};
}
Picker TimePicker() {
  return {kTimeRow, &TimeRows.lists.time[0][0], 20,   3, Settings.TimeFormat,
          20,       Limit(u"TimeFormat"),       false};
}
Picker Time2Picker() {
  return {kTime2Row, &TimeRows.lists.time2[0][0], 20,   3, Settings.Time2Format,
          20,        Limit(u"Time2Format"),       false};
}
// Pictures compare with their case: "h" is a 12-hour and "H" a 24-hour clock.
Picker AptTimePicker() {
  return {kAptTimeRow, &TimeRows.lists.aptTime[0][0],   20,   3, Settings.AppointmentTimeFormat,
          20,          Limit(u"AppointmentTimeFormat"), false};
}
Picker AptDatePicker() {
  return {kAptDateRow, &TimeRows.lists.aptDate[0][0],   60,   3, Settings.AppointmentDateFormat,
          50,          Limit(u"AppointmentDateFormat"), false};
}
// Folder names are compared without case, as the file system does.
Picker ClockPicker() {
  return {kClockRow, &TimeRows.lists.clock[0][0], 60,  6, Settings.ClockPath,
          50,        Limit(u"ClockPath"),         true};
}
Picker Clock2Picker() {
  return {kClock2Row, &TimeRows.lists.clock2[0][0], 60,  6, Settings.Clock2Path,
          50,         Limit(u"Clock2Path"),         true};
}

void Now(SYSTEMTIME* now) { GetLocalTime(now); }

int64_t FileTimeValue(const FILETIME& t) {
  // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
  return int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

FILETIME FromValue(int64_t value) { return {DWORD(uint64_t(value)), DWORD(uint64_t(value) >> 32)}; }

// Local time, not UTC, so it may only be compared with moments that were made from local time too,
// as SleepTimer is in SetSleepTimerFromRoller.
int64_t LocalNow() {
  SYSTEMTIME now;
  Now(&now);
  FILETIME t{};
  SystemTimeToFileTime(&now, &t);
  return FileTimeValue(t);
}

// Two lines: the picture and a sample of now.
void RenderPreview(RowRef ref, const WCHAR* picture, const WCHAR* sample) {
  WCHAR text[kPreviewChars + 64];
  _snwprintf(text, std::size(text), u"%s\n%s", picture, sample);
  Surface& out = RowTexts.text[ref.page][ref.row];
  // Before the display has its back buffer there is nothing to render for, and the row keeps its
  // old text.
  if (!Display.backBuffer) return;
  int width = Layout.W - 2 * Layout.margin;
  // Two lines, each with two scaled pixels to spare: a text size of 14 and a pixel of 1 give 32.
  int height = 2 * (Layout.smallText + Layout.pixel * 2);
  DrawPlainText(out, Display, Layout.smallText, 400, kWhiteText, text, DT_CENTER, width, height, 0,
                kTextKey);
}

void RenderTimePreview(RowRef ref, const WCHAR* picture) {
  // Zeroed, so a picture that cannot be formatted leaves an empty second line.
  WCHAR sample[20] = {};
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, picture, sample, 20);
  RenderPreview(ref, picture, sample);
}

void RenderAptDatePreview() {
  WCHAR sample[kPreviewChars] = {};
  // An empty picture means the user's own short date, which needs a null format together with
  // DATE_SHORTDATE.
  if (Settings.AppointmentDateFormat[0])
    GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, Settings.AppointmentDateFormat, sample,
                  kPreviewChars);
  else
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, sample, kPreviewChars);
  RenderPreview(kAptDateRow, Settings.AppointmentDateFormat, sample);
}

// The wheel under x: the minutes on the right half, the hours on the left.
int& WheelAt(int x, int* values) {
  // Returns the offset itself by reference, so callers move the wheel by changing it. On a screen
  // 480 wide, x = 239 is the hours and x = 240 the minutes.
  bool minutes = x >= Layout.W / 2;
  *values = minutes ? 60 : 24;
  return minutes ? TimeRows.minuteOffset : TimeRows.hourOffset;
}

// Builds the whole text in its own buffer and then copies it cut to size. "In 2 hours" with 5 and
// "mins" becomes "In 2 hours 5 mins".
void AppendCount(WCHAR* text, int chars, const WCHAR* prefix, int count, const WCHAR* unit) {
  WCHAR part[64];
  _snwprintf(part, std::size(part), u"%s %d %s", prefix, count, unit);
  CopyCut(text, size_t(chars), part);
}

}  // namespace

void ReadPickerTexts(const LangFile& lang) {
  ReadList(lang, kDateTexts, TimeRows.lists.date);
  ReadList(lang, kTimeTexts, TimeRows.lists.time);
  // The second clock gets its own copy of the same texts, because LookUp may overwrite the last
  // entry of one list and must not change the other.
  ReadList(lang, kTimeTexts, TimeRows.lists.time2);
  ReadList(lang, kAptDateTexts, TimeRows.lists.aptDate);
  ReadList(lang, kAptTimeTexts, TimeRows.lists.aptTime);
  ReadList(lang, kClockTexts, TimeRows.lists.clock);
  ReadList(lang, kClockTexts, TimeRows.lists.clock2);
}

// Any mode but the look-up one puts the rows back to their default entries.
void SetPickerRows(int mode) {
  bool lookUp = mode == kPickerLookUp;
  SetDateFormatRow(lookUp ? kPickerLookUp : 0);
  SetTimeFormatRow(lookUp ? kPickerLookUp : 0);
  SetTime2FormatRow(lookUp ? kPickerLookUp : 0);
  SetAptTimeFormatRow(lookUp ? kPickerLookUp : 0);
  SetAptDateFormatRow(lookUp ? kPickerLookUp : 0);
  SetClockPathRow(lookUp ? kPickerLookUp : 0);
  // The second clock's default is the second folder, so the two clocks do not start out alike.
  SetClock2PathRow(lookUp ? kPickerLookUp : 1);
}

void SetPickerRow(RowRef ref, int index) {
  // The row's kind picks the setter, and rows of other kinds are left alone.
  switch (RowAt(ref).kind) {
    case Kind_DatePicture:
      SetDateFormatRow(index);
      break;
    case Kind_TimePicture:
      SetTimeFormatRow(index);
      break;
    case Kind_Time2Picture:
      SetTime2FormatRow(index);
      break;
    case Kind_AptTimePicture:
      SetAptTimeFormatRow(index);
      break;
    case Kind_AptDatePicture:
      SetAptDateFormatRow(index);
      break;
    case Kind_ClockFolder:
      SetClockPathRow(index);
      break;
    case Kind_Clock2Folder:
      SetClock2PathRow(index);
      break;
    default:
      break;
  }
}

// Like the other setters, returns the index really taken, after look-up and clamping: 7 in a list
// of three gives 2.
int SetDateFormatRow(int index) {
  index = ApplyPicker(DatePicker(), index);
  UpdateDatePreview();
  return index;
}

int SetTimeFormatRow(int index) {
  index = ApplyPicker(TimePicker(), index);
  // Emptied to force a new rendering. Two pictures can give the same time, such as H and h in the
  // morning, yet the preview also shows the picture itself.
  TimeRows.lastClockText[0] = 0;
  RefreshTimeTexts();
  return index;
}

int SetTime2FormatRow(int index) {
  index = ApplyPicker(Time2Picker(), index);
  TimeRows.lastClock2Text[0] = 0;
  RefreshTimeTexts();
  return index;
}

// This preview is also renewed by RefreshTimeTexts when the main clock's text changes.
int SetAptTimeFormatRow(int index) {
  index = ApplyPicker(AptTimePicker(), index);
  RenderTimePreview(kAptTimeRow, Settings.AppointmentTimeFormat);
  return index;
}

int SetAptDateFormatRow(int index) {
  index = ApplyPicker(AptDatePicker(), index);
  RenderAptDatePreview();
  return index;
}

int SetClockPathRow(int index) {
  index = ApplyPicker(ClockPicker(), index);
  RenderRowText(kClockRow, Settings.ClockPath);
  return index;
}

int SetClock2PathRow(int index) {
  index = ApplyPicker(Clock2Picker(), index);
  RenderRowText(kClock2Row, Settings.Clock2Path);
  return index;
}

void UpdateDatePreview() {
  WCHAR sample[kPreviewChars] = {};
  GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, Settings.DateFormat, sample, kPreviewChars);
  RenderPreview(kDateRow, Settings.DateFormat, sample);
}

void UpdateRemindTimeRows() {
  // The rows can be written only once the pages exist.
  if (!Pages.built) return;
  SYSTEMTIME start{}, end{};
  FileTimeToSystemTime(&Settings.RemindStartTime, &start);
  FileTimeToSystemTime(&Settings.RemindEndTime, &end);
  // Equal hours and minutes mean no reminder period; seconds do not count. A start and end both at
  // 22:15 become 00:00, and both rows are switched off with no text.
  if (start.wHour == end.wHour && start.wMinute == end.wMinute) {
    start.wHour = 0;
    start.wMinute = 0;
    SystemTimeToFileTime(&start, &Settings.RemindStartTime);
    // Both get the same value, so the next call finds them equal again and the rows stay off.
    Settings.RemindEndTime = Settings.RemindStartTime;
    RowAt(Row_RemindStart).value = 0;
    RowAt(Row_RemindEnd).value = 0;
    RenderRowText(Row_RemindStart, u"");
    RenderRowText(Row_RemindEnd, u"");
    return;
  }
  const struct {
    RowRef ref;
    const SYSTEMTIME* time;
  } rows[] = {{Row_RemindStart, &start}, {Row_RemindEnd, &end}};
  for (const auto& row : rows) {
    WCHAR text[20] = {};
    GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, row.time, Settings.TimeFormat, text, 20);
    RowAt(row.ref).value = 1;
    if (Display.backBuffer)
      DrawPlainText(RowTexts.text[row.ref.page][row.ref.row], Display, Scaled(16), 500, kWhiteText,
                    text, 0, 0, 0, 0, kTextKey);
  }
}

// Rounds down, and shows seconds only in the last minute. A rest of 75,000,000,000 units is 125
// minutes: 2 hours and 125 % 60 = 5 minutes. Less than a second gives an empty text, as does a
// moment that has passed.
void FormatSleepTimerText(int64_t remaining, WCHAR* text, int chars) {
  text[0] = 0;
  if (remaining <= 0) return;
  // The limit keeps a far-off moment within the range of int.
  int hours = int(std::min<int64_t>(remaining / kHundredNsPerHour, 99999));
  int minutes = int((remaining / kHundredNsPerMinute) % 60);
  int seconds = int((remaining / kHundredNsPerSecond) % 60);
  if (hours >= 1) {
    WCHAR hoursPart[64];
    AppendCount(hoursPart, 64, Words.s_In, hours, hours == 1 ? Words.s_Hour : Words.s_Hours);
    // A full hour is shown without "0" minutes.
    if (minutes > 0)
      AppendCount(text, chars, hoursPart, minutes, minutes == 1 ? Words.s_Min : Words.s_Mins);
    else
      CopyCut(text, size_t(chars), hoursPart);
  } else if (minutes > 0) {
    AppendCount(text, chars, Words.s_In, minutes, minutes == 1 ? Words.s_Min : Words.s_Mins);
  } else if (seconds > 0) {
    _snwprintf(text, size_t(chars), u"%s %d s", Words.s_In, seconds);
  }
}

void UpdateSleepTimerRow() {
  if (!Pages.built) return;
  SettingsRow& row = RowAt(Row_SleepTimer);
  WCHAR text[64] = {};
  int64_t moment = FileTimeValue(Settings.SleepTimer);
  // A moment of 0 means that no timer is set.
  if (moment != 0) FormatSleepTimerText(moment - LocalNow(), text, 64);
  // The row is on just while there is a text, so a timer that has run out shows as off although
  // Settings.SleepTimer keeps its value.
  row.value = text[0] != 0;
  RenderRowText(Row_SleepTimer, text);
}

// Each value lies one row height further up: with rows of 30, 7:45 gives offsets of -210 and
// -1350. rollerRowHeight has to be set before.
void TimeToRoller(const FILETIME& time) {
  SYSTEMTIME t{};
  FileTimeToSystemTime(&time, &t);
  TimeRows.hourOffset = -(t.wHour * TimeRows.rollerRowHeight);
  TimeRows.minuteOffset = -(t.wMinute * TimeRows.rollerRowHeight);
}

namespace {

// The wheels' hours and minutes, each only when above 0.
int64_t RollerSpan() {
  int r = TimeRows.rollerRowHeight;
  // Without a row height there is nothing to divide by, and the span counts as empty.
  if (r <= 0) return 0;
  // The division drops the part of a row, so -44 with rows of 30 still reads as 1. Offsets of -210
  // and -1350 read as 7 and 45, which is 465 minutes or 279,000,000,000 units.
  int64_t h = -(TimeRows.hourOffset / r), m = -(TimeRows.minuteOffset / r);
  int64_t span = 0;
  // A wheel pulled past its first value would read as negative, and counts as 0.
  if (h > 0) span += h * kHundredNsPerHour;
  if (m > 0) span += m * kHundredNsPerMinute;
  return span;
}

}  // namespace

// Reads the wheels as a time of day: today's local midnight plus their span.
void RollerToTime(FILETIME* time) {
  SYSTEMTIME now;
  Now(&now);
  now.wHour = now.wMinute = now.wSecond = 0;
  FILETIME midnight{};
  SystemTimeToFileTime(&now, &midnight);
  *time = FromValue(FileTimeValue(midnight) + RollerSpan());
}

bool SetSleepTimerFromRoller() {
  // Reads the wheels as a duration from now, unlike RollerToTime. Both at 0 is no duration, so
  // false is returned and the setting stays as it was.
  int64_t span = RollerSpan();
  if (span == 0) return false;
  Settings.SleepTimer = FromValue(LocalNow() + span);
  return true;
}

HRESULT SaveSleepTimer() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, const_cast<LPWSTR>(u""), 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  // The eight bytes of the FILETIME as they lie in memory, low half first.
  LONG written = RegSetValueEx(key, u"SleepTimer", 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(&Settings.SleepTimer), 8);
  // Pushes the value out to storage at once; the result still depends on the write alone.
  RegFlushKey(key);
  RegCloseKey(key);
  // A value that was not written arms nothing in the service.
  return written == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT DeleteSleepTimer() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return E_FAIL;
  // A value that is not there counts as deleted, so failure means only that the key could not be
  // opened. Settings.SleepTimer is left to the caller.
  RegDeleteValue(key, u"SleepTimer");
  RegCloseKey(key);
  return S_OK;
}

void DragRoller(int x, int dy) {
  int values = 0;
  int& offset = WheelAt(x, &values);
  int r = TimeRows.rollerRowHeight;
  // The offset at which the last value is shown: -690 for 24 hours with rows of 30.
  int last = -(values - 1) * r;
  offset -= dy;
  if (TimeRows.wrap && r > 0) {
    // Brings the offset into one turn, above -720 and up to 0 for hours with rows of 30. The order
    // matters: -700 becomes 20 here, and the next line returns it to -700, between the last value
    // and the first. Only one turn is corrected, so dy has to be shorter than that.
    if (offset < last) offset += values * r;
    if (offset > 0) offset -= values * r;
    TimeRows.beyondEnd = false;
    return;
  }
  bool beyond = offset > 0 || offset < last;
  // While the pen holds the wheel it may be pulled past its ends.
  if (!Motion.penHeld && beyond) {
    // After the pen is lifted, the first call past an end turns the velocity around further down.
    // If the wheel is still outside on the next call, it is set on the end value and stopped: -700
    // becomes -690.
    if ((Motion.velocity >= 0 && offset < last) || (Motion.velocity < 0 && offset > 0)) {
      offset = offset < last ? last : 0;
      Motion.velocity = 0;
      Motion.accumulatedTime = 0;
      TimeRows.beyondEnd = false;
      return;
    }
  }
  TimeRows.beyondEnd = beyond;
  if (beyond && !Motion.penHeld) Motion.velocity = -Motion.velocity;
}

void ClampRoller(int x, int dy) {
  int values = 0;
  int& offset = WheelAt(x, &values);
  int r = TimeRows.rollerRowHeight;
  // Lets the wheel go half a row past either end and no further: hours with rows of 30 stay
  // between -705 and 15. Wrapping plays no part here.
  offset = std::clamp(offset - dy, -(values - 1) * r - r / 2, r / 2);
}

void RefreshTimeTexts() {
  WCHAR text[20] = {};
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, Settings.TimeFormat, text, 20);
  // Draws only when the text changed, once a minute for a picture without seconds. An empty
  // remembered text always draws, which is how SetTimeFormatRow forces it.
  if (_wcsnicmp(text, TimeRows.lastClockText, wcslen(text)) != 0 ||
      TimeRows.lastClockText[0] == 0) {
    CopyCut(TimeRows.lastClockText, 20, text);
    Program.redraw = true;
    if (Display.backBuffer)
      DrawPlainText(TitleClock, Display, Layout.smallText, 400, kStatusText, text, 0, 0, 0, 0,
                    kStatusTextKey);
    // The title's clock is needed before the pages are built, the rows' previews only after.
    if (Pages.built) {
      RenderTimePreview(kTimeRow, Settings.TimeFormat);
      // The appointment time has no remembered text of its own, so it follows the main clock.
      RenderTimePreview(kAptTimeRow, Settings.AppointmentTimeFormat);
    }
  }
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, nullptr, Settings.Time2Format, text, 20);
  if (_wcsnicmp(text, TimeRows.lastClock2Text, wcslen(text)) != 0 ||
      TimeRows.lastClock2Text[0] == 0) {
    CopyCut(TimeRows.lastClock2Text, 20, text);
    Program.redraw = true;
    if (Pages.built) RenderTimePreview(kTime2Row, Settings.Time2Format);
  }
  // Outside the tests above, because the time left changes even when neither clock text does.
  UpdateSleepTimerRow();
}
