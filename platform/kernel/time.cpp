/*
 * Converts between the device's time forms and formats them as text. Conversions meet at a day
 * count from 1970-01-01: DaysFromCivil and CivilFromDays translate it to and from calendar dates,
 * and constant offsets move it to the 1601 or 1899 epoch. Formatting cuts the picture into tokens,
 * drops the time fields the flags leave out, renders each token and hands the text to CopyOut.
 * Nothing here keeps state; the current time and the zone bias come from device_clock at each
 * call.
 */
#include "platform/kernel/time.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/kernel/device_clock.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// 369 years of 365 days plus 89 leap days.
constexpr int64_t kDays1601To1970 = 134774;
constexpr int64_t kDays1899To1970 = 25569;  // from 30 December 1899, the variant dates' day 0
// Largest tick count that still fits int64_t, which the signed arithmetic below relies on.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  // Days since 1 March: the month term gives 0 for March, 31 for April, 61 for May.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and
  // doe 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out of the day of the era before dividing, so the last day of a leap year
  // does not spill into the next year.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0; 10 and 11 are January and February, which belong to the next
  // calendar year.
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

// The month must be 1 to 12, as it indexes the table; ValidDate tests that first.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ValidTimeOfDay(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

bool ValidDate(const SYSTEMTIME& t, unsigned first_year, unsigned last_year) {
  return t.wYear >= first_year && t.wYear <= last_year && t.wMonth >= 1 && t.wMonth <= 12 &&
         t.wDay >= 1 && t.wDay <= DaysInMonth(t.wYear, t.wMonth);
}

// Day of the week (0 = Sunday) of a day counted from 1970-01-01, a Thursday.
WORD DayOfWeek(int64_t days_since_1970) { return WORD(((days_since_1970 % 7) + 11) % 7); }

void SetDate(int64_t days_since_1970, SYSTEMTIME* t) {
  int64_t y;
  unsigned m;
  unsigned d;
  CivilFromDays(days_since_1970, &y, &m, &d);
  t->wYear = WORD(y);
  t->wMonth = WORD(m);
  t->wDay = WORD(d);
  t->wDayOfWeek = DayOfWeek(days_since_1970);
}

uint64_t Ticks(const FILETIME& ft) {
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

int64_t BiasTicks() { return int64_t(device_clock::TimezoneBiasMin()) * 60 * kTicksPerSecond; }

void TimeFromUnixMs(int64_t ms, SYSTEMTIME* t) {
  // Milliseconds are moved to the 1601 epoch, then turned into 100 ns units, 10000 to each.
  FILETIME ft = FromTicks(uint64_t((ms + kDays1601To1970 * 86400 * 1000) * 10000));
  FileTimeToSystemTime(&ft, t);
}

BOOL ShiftFileTime(const FILETIME* from, int64_t delta, FILETIME* to) {
  if (!from || !to) return Fail(ERROR_INVALID_PARAMETER);
  int64_t ticks = int64_t(Ticks(*from)) + delta;
  // Refuses an input beyond the signed range and a result before 1601.
  if (Ticks(*from) > kMaxFileTime || ticks < 0) return Fail(ERROR_INVALID_PARAMETER);
  *to = FromTicks(uint64_t(ticks));
  return TRUE;
}

// A picture split into fields (a letter and its repeat count) and literal text.
struct Token {
  WCHAR letter;  // 0 for literal text
  int count;
  std::u16string text;
};

// The second argument holds the letters that count as fields; other characters are literal. The
// picture h:mm becomes h once, a literal colon and m twice.
std::vector<Token> Tokenize(const std::u16string& picture, const std::u16string& fields) {
  std::vector<Token> tokens;
  auto literal = [&tokens](WCHAR c) {
    // Extends a preceding literal, so two literal tokens never stand side by side; DropField
    // relies on this to remove a whole separator.
    if (tokens.empty() || tokens.back().letter) tokens.push_back(Token{0, 0, u""});
    tokens.back().text += c;
  };
  for (size_t i = 0; i < picture.size();) {
    WCHAR c = picture[i];
    if (c == u'\'') {
      size_t j = i + 1;
      if (j < picture.size() && picture[j] == u'\'') {  // '' stands for one quote
        literal(u'\'');
        i = j + 1;
        continue;
      }
      // Within quotes a doubled quote is one quote, so 'o''clock' gives o'clock. A missing closing
      // quote makes the rest literal.
      for (; j < picture.size(); ++j) {
        if (picture[j] != u'\'') {
          literal(picture[j]);
        } else if (j + 1 < picture.size() && picture[j + 1] == u'\'') {
          literal(u'\'');
          ++j;
        } else {
          break;
        }
      }
      i = j + 1;
    } else if (fields.find(c) != std::u16string::npos) {
      size_t j = i;
      while (j < picture.size() && picture[j] == c) ++j;
      tokens.push_back(Token{c, int(j - i), u""});
      i = j;
    } else {
      literal(c);
      ++i;
    }
  }
  return tokens;
}

// Leaves out the fields of `letter` with the literal text that joins them to the field before
// (or, for a leading field, to the field after): "h:mm:ss tt" without seconds is "h:mm tt".
void DropField(std::vector<Token>* tokens, WCHAR letter) {
  for (size_t i = 0; i < tokens->size();) {
    if ((*tokens)[i].letter != letter) {
      ++i;
      continue;
    }
    bool joined_before = i > 0 && (*tokens)[i - 1].letter == 0;
    bool joined_after = i + 1 < tokens->size() && (*tokens)[i + 1].letter == 0;
    if (joined_before) {
      // Removes the separator and the field, then steps back so i names the token after them. In
      // h:mm:ss tt the seconds are token 4: tokens 3 and 4 go and i becomes 3, the space.
      tokens->erase(tokens->begin() + long(i) - 1, tokens->begin() + long(i) + 1);
      --i;
    } else {
      // With no literal before it the field takes the one after: tt h:mm becomes h:mm.
      tokens->erase(tokens->begin() + long(i), tokens->begin() + long(i) + (joined_after ? 2 : 1));
    }
  }
}

std::u16string Number(unsigned value, int min_digits) {
  std::u16string text;
  do {
    text.insert(text.begin(), char16_t(u'0' + value % 10));
    value /= 10;
  } while (value);
  while (int(text.size()) < min_digits) text.insert(text.begin(), u'0');
  return text;
}

std::u16string TimeField(const Token& token, const SYSTEMTIME& t) {
  int count = token.count > 2 ? 2 : token.count;
  switch (token.letter) {
    case u'h':
      // Hours 0 and 12 both show as 12, and 13 as 1.
      return Number(t.wHour % 12 ? t.wHour % 12 : 12, count);
    case u'H':
      return Number(t.wHour, count);
    case u'm':
      return Number(t.wMinute, count);
    case u's':
      return Number(t.wSecond, count);
    case u't':
      return std::u16string(t.wHour < 12 ? u"AM" : u"PM").substr(0, size_t(count));
    default:
      return token.text;
  }
}

// Uses the weekday and the month as table indexes, so both must be valid; GetDateFormatW checks
// the date and recomputes the weekday before calling.
std::u16string DateField(const Token& token, const SYSTEMTIME& t) {
  int count = token.count > 4 ? 4 : token.count;
  switch (token.letter) {
    case u'd':
      if (count >= 3) {
        std::u16string name = kDayNames[t.wDayOfWeek];
        return count == 3 ? name.substr(0, 3) : name;
      }
      return Number(t.wDay, count);
    case u'M':
      if (count >= 3) {
        std::u16string name = kMonthNames[t.wMonth - 1];
        return count == 3 ? name.substr(0, 3) : name;
      }
      return Number(t.wMonth, count);
    case u'y':
      // For 2005, y gives 5, yy gives 05, and yyy or longer gives 2005.
      return count >= 3 ? Number(t.wYear, 4) : Number(t.wYear % 100, count);
    case u'g':
      return u"A.D.";
    default:
      return token.text;
  }
}

// Lengths are in characters with the terminator: "5:07 PM" needs 8. The buffer is left untouched
// when the size is only asked for or the text does not fit.
int CopyOut(const std::u16string& text, LPWSTR out, int capacity) {
  int needed = int(text.size()) + 1;
  if (capacity == 0) return needed;
  if (capacity < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
  return needed;
}

}  // namespace

DWORD GetTickCount() { return DWORD(device_clock::NowMs()); }

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) TimeFromUnixMs(device_clock::WallNowMs(), time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (time)
    TimeFromUnixMs(device_clock::WallNowMs() - int64_t(device_clock::TimezoneBiasMin()) * 60000,
                   time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME file_time) {
  // The year limits keep the tick count from going below 0 or above kMaxFileTime.
  if (!time || !file_time || !ValidDate(*time, 1601, 30827) || !ValidTimeOfDay(*time))
    return Fail(ERROR_INVALID_PARAMETER);
  int64_t days = DaysFromCivil(time->wYear, time->wMonth, time->wDay) + kDays1601To1970;
  int64_t seconds = days * 86400 + time->wHour * 3600 + time->wMinute * 60 + time->wSecond;
  *file_time = FromTicks(uint64_t(seconds * kTicksPerSecond + time->wMilliseconds * 10000));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME time) {
  if (!file_time || !time || Ticks(*file_time) > kMaxFileTime) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t ticks = Ticks(*file_time);
  SetDate(int64_t(ticks / kTicksPerDay) - kDays1601To1970, time);
  uint64_t in_day = ticks % kTicksPerDay;
  time->wHour = WORD(in_day / (3600 * kTicksPerSecond));
  time->wMinute = WORD(in_day / (60 * kTicksPerSecond) % 60);
  time->wSecond = WORD(in_day / kTicksPerSecond % 60);
  time->wMilliseconds = WORD(in_day / 10000 % 1000);
  return TRUE;
}

// Local = UTC - bias, with the bias the device has now.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_file_time) {
  return ShiftFileTime(file_time, -BiasTicks(), local_file_time);
}

BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, LPFILETIME file_time) {
  return ShiftFileTime(local_file_time, BiasTicks(), file_time);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t ta = Ticks(*a);
  uint64_t tb = Ticks(*b);
  return ta < tb ? -1 : ta > tb ? 1 : 0;
}

INT SystemTimeToVariantTime(LPSYSTEMTIME time, double* variant_time) {
  if (!time || !variant_time || !ValidDate(*time, 100, 9999) || !ValidTimeOfDay(*time))
    return FALSE;
  int64_t days = DaysFromCivil(time->wYear, time->wMonth, time->wDay) + kDays1899To1970;
  // 29 December 1899 at 06:00 has days -1 and fraction 0.25, stored as -1.25.
  double fraction = (time->wHour * 3600 + time->wMinute * 60 + time->wSecond) / 86400.0;
  // Before day 0 the whole part counts back and the fraction still counts forward in the day.
  *variant_time = days >= 0 ? double(days) + fraction : double(days) - fraction;
  return TRUE;
}

INT VariantTimeToSystemTime(double variant_time, LPSYSTEMTIME time) {
  // Written as a negated range test so that a NaN fails too.
  if (!time || !(variant_time >= -657434.0 && variant_time < 2958466.0)) return FALSE;
  // Truncation goes toward zero, so -1.25 splits into day -1 and 0.25 of a day, 06:00.
  double whole = std::trunc(variant_time);
  int64_t days = int64_t(whole);
  int64_t seconds = std::llround(std::fabs(variant_time - whole) * 86400.0);
  // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes midnight of day 2.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  // The carry can step past the last supported day.
  if (days - kDays1899To1970 > DaysFromCivil(9999, 12, 31)) return FALSE;
  SetDate(days - kDays1899To1970, time);
  time->wHour = WORD(seconds / 3600);
  time->wMinute = WORD(seconds / 60 % 60);
  time->wSecond = WORD(seconds % 60);
  time->wMilliseconds = 0;
  return TRUE;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                   int capacity) {
  (void)locale;
  constexpr DWORD kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                           TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
  if (flags & ~kKnown) return Fail(ERROR_INVALID_FLAGS);
  if (capacity < 0 || (capacity > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME t;
  if (time)
    t = *time;
  else
    GetLocalTime(&t);
  if (!ValidTimeOfDay(t)) return Fail(ERROR_INVALID_PARAMETER);

  std::vector<Token> tokens = Tokenize(format ? format : u"h:mm:ss tt", u"hHmst");
  if (flags & TIME_NOTIMEMARKER) DropField(&tokens, u't');
  if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) DropField(&tokens, u's');
  // Seconds go before minutes: h:mm:ss tt becomes h:mm tt, then h tt.
  if (flags & TIME_NOMINUTESORSECONDS) DropField(&tokens, u'm');
  std::u16string text;
  for (Token& token : tokens) {
    if (token.letter == u'h' && (flags & TIME_FORCE24HOURFORMAT)) token.letter = u'H';
    text += TimeField(token, t);
  }
  return CopyOut(text, out, capacity);
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                   int capacity) {
  (void)locale;
  DWORD kind = flags & (DATE_SHORTDATE | DATE_LONGDATE);
  // A picture of the caller's cannot be combined with a long or short choice, nor those two with
  // each other.
  if ((flags & ~(DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE)) ||
      kind == (DATE_SHORTDATE | DATE_LONGDATE) || (format && kind))
    return Fail(ERROR_INVALID_FLAGS);
  if (capacity < 0 || (capacity > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME t;
  if (time)
    t = *time;
  else
    GetLocalTime(&t);
  if (!ValidDate(t, 1601, 30827)) return Fail(ERROR_INVALID_PARAMETER);
  // The caller's weekday is replaced, so a wrong or unset one cannot mislabel the date or index
  // past the names.
  t.wDayOfWeek = DayOfWeek(DaysFromCivil(t.wYear, t.wMonth, t.wDay));

  const WCHAR* picture = format                  ? format
                         : kind == DATE_LONGDATE ? u"dddd, MMMM d, yyyy"
                                                 : u"M/d/yyyy";
  std::u16string text;
  for (const Token& token : Tokenize(picture, u"dMyg")) text += DateField(token, t);
  return CopyOut(text, out, capacity);
}
