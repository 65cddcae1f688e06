/*
 * Turns the current time, date and next alarm into prepared pictures that the draw functions place
 * on the frame. LoadClock picks the clock kind from the picture files in the active folder and
 * forgets what was shown. UpdateTime then formats the time and date, compares them with the texts
 * kept in Clock and rebuilds what differs. Results go to ClockImages, and their measurements to
 * Sizes for the layout code. A folder change needs LoadClock and then UpdateTime, in that order,
 * as ReloadClock does.
 */
#include "lockscreen/panels/clock.h"

#include <algorithm>
#include <utility>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "graphics/blit.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/lunar_date.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"

ClockState Clock;
ClockPictures ClockImages;

namespace {

constexpr LCID kEnglishUS = 1033;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kTextClockBase = 64;  // the time as text: 64 << shift high
// File times count 100 ns units: 60 s * 10,000,000 = 600,000,000 a minute.
constexpr uint64_t kTicksPerMinute = 600000000ull, kTicksPerHour = 36000000000ull,
                   kTicksPerDay = 864000000000ull;

// Scales a base length by a power of two: 6 stays 6 at shift 0 and becomes 12 at shift 1.
int Shifted(int base) { return base << LayoutShift(); }

BYTE Min(BYTE a, BYTE b) { return a < b ? a : b; }

// The folder and ending are joined with no separator between them, so the folder text must bring
// its own trailing backslash.
bool ClockFileExists(LPCWSTR folder, LPCWSTR ending) {
  WCHAR name[64];
  _snwprintf(name, 64, u"%s%s", folder, ending);
  return ThemeFileExists(name);
}

bool LoadClockFile(Surface& picture, LPCWSTR ending) {
  WCHAR name[64];
  _snwprintf(name, 64, u"%s%s", Clock.Folder, ending);
  return LoadPicture(picture, name);
}

uint64_t FileTimeValue(const FILETIME& time) {
  // The high half is widened before the shift; a 32-bit value can't be shifted by 32.
  return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The local clock time is packed as a file time with no time zone conversion. It can therefore be
// subtracted directly from Clock.AlarmTime, which is local too.
uint64_t LocalFileTimeNow() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  FILETIME file = {};
  SystemTimeToFileTime(&now, &file);
  return FileTimeValue(file);
}

// Makes the next ApplyTime load its pictures again. Clearing the first character of ShownDigits is
// enough, because ApplyDigits reloads all digits when the length differs. 255 lies outside the
// hand positions 0..59 and the hours 0..23, so it matches no real time.
void ForgetShownTime() {
  Clock.LastTimeText[0] = 0;
  Clock.ShownDigits[0] = 0;
  Clock.SecondHand.LastPosition = Clock.MinuteHand.LastPosition = Clock.HourHand.LastPosition =
      kNoPosition;
  Clock.LastHour = kNoPosition;
}

// Releases what depends on the clock folder or kind. The date, alarm and small clock pictures
// stay, as they don't come from the folder. With DigitCount at 0, DrawDigitClock draws no digits
// until ApplyDigits has run.
void ReleaseClockPictures() {
  for (Surface& digit : ClockImages.Digits) digit.Release(true);
  for (Surface* s :
       {&ClockImages.Face, &ClockImages.Background, &ClockImages.SecondHand,
        &ClockImages.MinuteHand, &ClockImages.HourHand, &ClockImages.AmPm, &ClockImages.TextClock})
    s->Release(true);
  Clock.DigitCount = 0;
}

// AlignClock 0 is left and 1 is centred; other values mean right. The left and right cases keep a
// margin of 6 << shift.
int AlignedX(int width) {
  const int w = Layout.ScreenWidth;
  switch (Settings.AlignClock) {
    case 0:
      return Shifted(6);
    case 1:
      return (w - width) / 2;
    default:
      return w - Shifted(6) - width;
  }
}

// Expects 0.png to exist, which LoadClock has checked. The clock's height comes from bg.png if
// there is one, otherwise from the 0 picture.
void ChooseDigitKind() {
  Clock.BlankDigit = ClockFileExists(Clock.Folder, u"b.png");
  Surface zero;
  LoadClockFile(zero, u"0.png");
  if (ClockFileExists(Clock.Folder, u"bg.png")) {
    Clock.Kind = CLOCK_DIGITS_ON_BACKGROUND;
    LoadClockFile(ClockImages.Background, u"bg.png");
    Sizes.clockHeight = ClockImages.Background.height;
    // Must be read before Format is overwritten below. "h:mm tt" gives "hh':'mm" with the AM/PM
    // picture, "H:mm" gives "HH':'mm" without it. The two-digit hour keeps the colon at index 2,
    // where ApplyDigits puts the D picture.
    const bool hours24 = IsHourFormat24(Clock.Format);
    wcscpy_s(Clock.Format, kClockTextChars, hours24 ? u"HH':'mm" : u"hh':'mm");
    Clock.AmPmIndicator = !hours24;
    return;
  }
  Clock.Kind = CLOCK_DIGITS;
  Sizes.clockHeight = zero.height;
}

void ChooseAnalogueKind() {
  Clock.Kind = CLOCK_ANALOGUE;
  LoadClockFile(ClockImages.Face, u"cc.png");
  Sizes.clockHeight = ClockImages.Face.height;
  Clock.ClockX = AlignedX(ClockImages.Face.width);
  // For hand pictures the format only decides how often the text changes, and so how often the
  // hands are updated: each second when there is a second hand picture, otherwise each minute.
  wcscpy_s(Clock.Format, kClockTextChars,
           ClockFileExists(Clock.Folder, u"cs0.png") ? u"Hmmss" : u"H':'mm");
}

// ---- The time applied to the pictures

void ApplyDigits(const WCHAR* text) {
  WCHAR shown[kClockDigits + 1];
  wcscpy_s(shown, kClockDigits + 1, text);
  const int length = int(wcslen(shown));
  // A leading zero becomes the blank picture: "09:05" is shown as "B9:05". In "0:05" the zero is
  // the whole hour and stays.
  if (shown[0] == u'0' && shown[1] != u':' && Clock.BlankDigit) shown[0] = u'B';
  if (Clock.Kind == CLOCK_DIGITS_ON_BACKGROUND && length > 2) shown[2] = u'D';
  // A new length reloads every picture, as characters have moved: from "9:59" to "10:00" the colon
  // goes from index 1 to 2. With the same length, only the changed characters are loaded, such as
  // the last one from "10:00" to "10:01".
  const bool lengthChanged = int(wcslen(Clock.ShownDigits)) != length;
  int width = 0;
  for (int i = 0; i < length; ++i) {
    if (lengthChanged || shown[i] != Clock.ShownDigits[i]) {
      const WCHAR file[] = {ClockCharClass(shown[i]), u'.', u'p', u'n', u'g', 0};
      LoadClockFile(ClockImages.Digits[i], file);
    }
    // A missing picture adds nothing.
    if (ClockImages.Digits[i].width != 0) width += ClockImages.Digits[i].width + Shifted(3);
  }
  wcscpy_s(Clock.ShownDigits, kClockDigits + 1, shown);
  Clock.DigitCount = length;
  Clock.ClockWidth = width;
  // The summed width includes a gap after the last picture, so the centred and right cases add one
  // gap back. At shift 0 on a 240 wide screen, a width of 145 gives (240 + 3 - 145) / 2 = 49; the
  // visible 142 then leave 49 on the right as well.
  const int w = Layout.ScreenWidth;
  switch (Settings.AlignClock) {
    case 0:
      Clock.ClockX = Shifted(6);
      break;
    case 1:
      Clock.ClockX = (w + Shifted(3) - width) / 2;
      break;
    default:
      Clock.ClockX = Shifted(3) + w - Shifted(6) - width;
      break;
  }
}

void ApplyAmPm(const SYSTEMTIME& now, LPCWSTR am, LPCWSTR pm) {
  // The picture is loaded once an hour at most; ForgetShownTime resets LastHour to force a load.
  if (now.wHour == Clock.LastHour) return;
  Clock.LastHour = BYTE(now.wHour);
  LoadClockFile(ClockImages.AmPm, now.wHour < 12 ? am : pm);
}

// Centres a picture on the face. With a centred clock the face is in the middle of the screen, so
// the screen's width serves; otherwise the face's own place and width are used.
int HandX(const Surface& hand) {
  if (Settings.AlignClock == 1) return (Layout.ScreenWidth - hand.width) / 2;
  return Clock.ClockX + (ClockImages.Face.width - hand.width) / 2;
}

// Position 0..59: picture <prefix><position mod 15>.png, turned clockwise by the position's
// quarter.
void ApplyHand(ClockHand& hand, Surface& picture, LPCWSTR prefix, int position) {
  if (position == hand.LastPosition) return;
  hand.LastPosition = BYTE(position);
  WCHAR file[16];
  _snwprintf(file, 16, u"%s%d.png", prefix, position % 15);
  // Rotation codes for 0, 90, 180 and 270 degrees; the last is 4, not 3. Position 37 uses picture
  // 37 % 15 = 7 and quarter 37 / 15 = 2, a half turn.
  static constexpr int kTurn[4] = {0, 1, 2, 4};
  const int turn = kTurn[position / 15 % 4];
  if (turn == 0) {
    LoadClockFile(picture, file);
  } else if (!LoadClockFile(ClockImages.Scratch, file) ||
             !Surface::Rotate(picture, ClockImages.Scratch, turn)) {
    // Without a turned picture the previous one is dropped, so the hand doesn't stay at its old
    // angle.
    picture.Release(false);
  }
  // Worked out after loading, as pictures of different positions may differ in width.
  hand.X = HandX(picture);
}

void ApplyHands(const SYSTEMTIME& now) {
  ApplyHand(Clock.SecondHand, ClockImages.SecondHand, u"cs", now.wSecond % 60);
  ApplyHand(Clock.MinuteHand, ClockImages.MinuteHand, u"cm", now.wMinute % 60);
  ApplyAmPm(now, u"ca.png", u"cp.png");
  Clock.AmPmX = HandX(ClockImages.AmPm);
  // The hour hand moves one position every 12 minutes. At 15:40 it is at (75 + 3) % 60 = 18:
  // picture 3, turned by one quarter.
  ApplyHand(Clock.HourHand, ClockImages.HourHand, u"ch", (now.wHour * 5 + now.wMinute / 12) % 60);
}

// The height and place of a text clock are known only once it is rendered, so they are set here
// and not in LoadClock.
void ApplyTextClock(LPCWSTR text) {
  RenderPanelText(ClockImages.TextClock, Shifted(kTextClockBase), 400, kWhite, text);
  Sizes.clockHeight = ClockImages.TextClock.height;
  Clock.ClockX = AlignedX(ClockImages.TextClock.width);
}

void ApplyTime(const SYSTEMTIME& now, LPCWSTR text) {
  switch (Clock.Kind) {
    case CLOCK_DIGITS:
    case CLOCK_DIGITS_ON_BACKGROUND:
      ApplyDigits(text);
      if (Clock.AmPmIndicator) ApplyAmPm(now, u"a.png", u"p.png");
      break;
    case CLOCK_ANALOGUE:
      ApplyHands(now);
      break;
    case CLOCK_TEXT:
      ApplyTextClock(text);
      break;
  }
}

// The time changed its text: the pictures that show it, by screen.
void OnNewTimeText(const SYSTEMTIME& now, LPCWSTR text) {
  wcscpy_s(Clock.LastTimeText, kClockTextChars, text);
  const BYTE state = State.ScreenState;
  // These screens get the small clock refreshed; of them, the PIN screen and the dial pad leave
  // out the big clock's pictures.
  if (state == SCREEN_VOLUME || state == SCREEN_SHUTDOWN || state == SCREEN_PIN ||
      state == SCREEN_DIAL_PAD)
    UpdateTime2();
  if (state == SCREEN_PIN || state == SCREEN_DIAL_PAD) return;
  ApplyTime(now, text);
  DebugLog(u"Update Time");
  SetScreenTimer(0);
}

// Has its own 24-hour text, independent of the big clock's format, so that a format with seconds
// doesn't render the alarm countdown again every second.
void OnNewMinute(const SYSTEMTIME& now) {
  WCHAR minute[10];
  if (GetTimeFormat(LOCALE_SYSTEM_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS, &now, nullptr,
                    minute, 10) <= 0 ||
      wcscmp(minute, Clock.MinuteText) == 0)
    return;
  DebugLog(u"HHmm update %s", minute);
  wcscpy_s(Clock.MinuteText, 10, minute);
  if (!Settings.ShowAlarm) return;
  FormatAlarmCountdown();
  LayoutTopBar();
}

// An empty DateFormat passes null, which makes GetDateFormat use the locale's short date. False
// means that the date couldn't be formatted.
bool FormatDate(const SYSTEMTIME& now, LPWSTR date) {
  return GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, &now,
                       Settings.DateFormat[0] ? Settings.DateFormat : nullptr, date, 50) > 0;
}

// A new date: the weather is read again, and the service re-reads its appointments.
void OnNewDate(LPCWSTR date, bool postToService) {
  wcscpy_s(Clock.DateText, 50, date);
  SetLockTimer(LockTimer::Weather, 1000);
  if (Settings.ShowAppointment && postToService) PostToService(PIM_ITEM_CHANGED_REMOTE, 0, 0);
}

// A line of the two-line date picture, placed by AlignClock.
int LineX(int lineWidth, int width) {
  switch (Settings.AlignClock) {
    case 0:
      return 0;
    case 1:
      return (width - lineWidth) / 2;
    default:
      return width - lineWidth;
  }
}

void RenderTwoLineDate(LPCWSTR date, LPCWSTR lunar) {
  // Both lines are rendered first, since the wider one sets the width of the joined picture and
  // the other is aligned within it.
  Surface first, second;
  RenderPanelText(first, Settings.TextHeight, 500, kWhite, date);
  RenderPanelText(second, Settings.TextHeight, 500, kWhite, lunar);
  const int width = std::max(first.width, second.width);
  const COLORREF shadow = Settings.ShadowColour;
  Surface& out = ClockImages.Date;
  // Clear between the lines: even an alpha of 1 takes a step of each colour off a dark wallpaper.
  if (!out.Fill(Display, width, first.height + second.height,
                Display.MakeColor(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)), true,
                0))
    return;
  Surface::Compose(out, Display, first, LineX(first.width, width), 0, 0, 0, 0, 0, DRAW_COLORKEY,
                   32);
  Surface::Compose(out, Display, second, LineX(second.width, width), first.height, 0, 0, 0, 0,
                   DRAW_COLORKEY, 32);
}

void RenderAlarmLine() {
  // The countdown is worked out anew on each call, so the line's width can change from minute to
  // minute and its x is laid out again at the end.
  WCHAR countdown[64] = {};
  AlarmCountdownText(Clock.AlarmTime, LocalFileTimeNow(), countdown, 64);
  WCHAR line[100];
  _snwprintf(line, 100, u"%s%s", Clock.AlarmText, countdown);
  RenderPanelText(ClockImages.Alarm, Settings.TextHeight, 400, kWhite, line);
  Sizes.alarmTextWidth = ClockImages.Alarm.width;
  Sizes.belowDateHeight = ClockImages.Alarm.height;
  LayoutAlarmX();
}

// " 2 days", " 1 hour": a count and its label.
void AppendCount(LPWSTR text, int chars, int64_t count, LPCWSTR one, LPCWSTR many) {
  WCHAR piece[32];
  _snwprintf(piece, 32, u" %d %s", int(count), count > 1 ? many : one);
  // The limit is the room left after the existing text, less one for the terminating zero.
  wcsncat(text, piece, size_t(chars) - wcslen(text) - 1);
}

bool StillTapOnClock() {
  // Only the height of the press is tested, so the strip from the top margin to the date counts as
  // the clock across the whole screen width.
  return IsStillPress() && Input.PenY >= Lengths.Margin && Input.PenY < Layout.DateTop;
}

// The face, the AM/PM mark and the hands, each centred on the face's height.
void DrawAnalogueClock(int y, BYTE a) {
  ClockImages.Face.DrawPart(Display, Clock.ClockX, y, 0, 0, 0, 0, DRAW_OPACITY, a);
  const int height = ClockImages.Face.height;
  ClockImages.AmPm.DrawPart(Display, Clock.AmPmX, y + (height - ClockImages.AmPm.height) / 2, 0, 0,
                            0, 0, DRAW_OPACITY, a);
  const std::pair<const ClockHand*, Surface*> hands[] = {
      {&Clock.HourHand, &ClockImages.HourHand},
      {&Clock.MinuteHand, &ClockImages.MinuteHand},
      {&Clock.SecondHand, &ClockImages.SecondHand}};
  // The second hand is drawn last and so lies on top of the minute and hour hands.
  for (auto [hand, picture] : hands)
    picture->DrawPart(Display, hand->X, y + (height - picture->height) / 2, 0, 0, 0, 0,
                      DRAW_OPACITY, a);
}

// The digits side by side (over the background picture, centred on it, for that kind), then the
// AM/PM picture.
void DrawDigitClock(int y, BYTE a) {
  int digitsTop = y;
  if (Clock.Kind == CLOCK_DIGITS_ON_BACKGROUND) {
    Surface& back = ClockImages.Background;
    back.DrawPart(Display, Clock.ClockX + (Clock.ClockWidth - back.width) / 2, y, 0, 0, 0, 0,
                  DRAW_OPACITY, a);
    // The first digit's height stands for the whole row, so digits of unequal height share its top
    // edge.
    digitsTop = y + (back.height - ClockImages.Digits[0].height) / 2;
  }
  int x = Clock.ClockX;
  for (int i = 0; i < Clock.DigitCount; ++i) {
    Surface& digit = ClockImages.Digits[i];
    // Missing pictures take no room and no gap, matching the width that ApplyDigits summed. After
    // the loop x is one gap past the last digit, where the AM/PM picture goes.
    if (digit.width == 0) continue;
    digit.DrawPart(Display, x, digitsTop, 0, 0, 0, 0, DRAW_OPACITY, a);
    x += digit.width + Shifted(3);
  }
  if (Clock.AmPmIndicator)
    ClockImages.AmPm.DrawPart(Display, x, digitsTop, 0, 0, 0, 0, DRAW_OPACITY, a);
}

}  // namespace

// The search is case-sensitive: in a time format H is the 24-hour clock and h the 12-hour one.
bool IsHourFormat24(LPCWSTR format) { return wcschr(format, u'H') != nullptr; }

bool ClockThemeExists(LPCWSTR folder) {
  return ClockFileExists(folder, u"0.png") || ClockFileExists(folder, u"cc.png");
}

// "9:05 PM" maps to 9, C, 0, 5, S, P, M. The colon gets a letter because it can't be part of a
// file name; a space and any character without a picture letter become S.
WCHAR ClockCharClass(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c;
  if (c == u':') return u'C';
  if (c != 0 && wcschr(u"ABDMPabdmp", c)) return c;
  return u'S';
}

void LoadClock() {
  DebugLog(u"Load clock");
  const bool second = Clock.SecondClockShown && Settings.Clock2Path[0];
  wcscpy_s(Clock.Folder, 30, second ? Settings.Clock2Path : Settings.ClockPath);
  // Time2Format belongs to the second clock. Clock2Format is a different setting, used by
  // UpdateTime2 for the small clock.
  wcscpy_s(Clock.Format, kClockTextChars, second ? Settings.Time2Format : Settings.ClockFormat);
  if (Clock.Format[0] == 0) wcscpy_s(Clock.Format, kClockTextChars, u"H':'mm");
  // Must come before the kind is chosen, as that step already loads the face or background
  // picture.
  ReleaseClockPictures();
  Clock.AmPmIndicator = 0;
  // Digit pictures win over a face when the folder has both.
  if (Clock.Folder[0] && ClockFileExists(Clock.Folder, u"0.png")) {
    ChooseDigitKind();
  } else if (Clock.Folder[0] && ClockFileExists(Clock.Folder, u"cc.png")) {
    ChooseAnalogueKind();
  } else {
    Clock.Kind = CLOCK_TEXT;
  }
  DebugLog(u"Time Format:%s", Clock.Format);
  // Clearing the setting keeps SwapClockOnTap from switching to a folder that has no usable
  // pictures.
  if (Settings.Clock2Path[0] && !ClockThemeExists(Settings.Clock2Path)) Settings.Clock2Path[0] = 0;
  ForgetShownTime();
}

void ReloadClock() {
  LoadClock();
  // Set before UpdateTime, which does nothing on the call screens and leaves out the big clock on
  // the PIN screen and dial pad.
  State.ScreenState = SCREEN_LOCK;
  UpdateTime(true);
}

void UpdateTime(bool noServicePost) {
  if (State.ScreenState == SCREEN_INCOMING_CALL || State.ScreenState == SCREEN_OUTGOING_CALL)
    return;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  WCHAR text[kClockTextChars] = {};
  // A fixed English locale keeps the AM/PM mark to the letters A, P and M that have pictures;
  // another locale's mark could be made of characters that ClockCharClass turns into S.
  GetTimeFormat(kEnglishUS, 0, &now, Clock.Format, text, kClockTextChars);
  DebugLog(u"time %s (%s)", text, Clock.LastTimeText);
  if (wcscmp(text, Clock.LastTimeText) != 0) OnNewTimeText(now, text);
  OnNewMinute(now);
  WCHAR date[50];
  if (!FormatDate(now, date) || wcscmp(date, Clock.DateText) == 0) return;
  DebugLog(u"Update Date: %s", date);
  // The date and the music title share one picture, so a new date mustn't overwrite a title on
  // show. OnNewDate still records the date.
  if (!MusicTitleShown()) DrawDateLine(date);
  OnNewDate(date, !noServicePost);
  SetScreenTimer(0);
}

void UpdateTime2() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  WCHAR text[kClockTextChars] = {};
  const LPCWSTR format = Settings.Clock2Format[0] ? Settings.Clock2Format : u"H':'mm";
  if (GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, &now, format, text, kClockTextChars) <= 0) return;
  // The text alone isn't enough to skip the work: an empty picture is rendered even when the time
  // is the same.
  if (wcscmp(text, Clock.SmallClockText) == 0 && ClockImages.SmallClock.width != 0) return;
  wcscpy_s(Clock.SmallClockText, kClockTextChars, text);
  RenderPanelText(ClockImages.SmallClock, Lengths.SmallText, 400, kWhite, text);
}

void UpdateDateOnly() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  WCHAR date[50];
  if (!FormatDate(now, date)) return;
  DebugLog(u"Update Date only: %s", date);
  // Unlike UpdateTime, this renders the date even when it hasn't changed and doesn't check for a
  // music title.
  DrawDateLine(date);
  if (wcscmp(date, Clock.DateText) != 0) OnNewDate(date, true);
}

void DrawDateLine(LPCWSTR date) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  // The lunar date is that of today's clock date, not parsed from the text passed in.
  const LunarDate lunar = SolarToLunar(now.wYear, now.wMonth, now.wDay);
  switch (Settings.ShowLunarDate) {
    case 1:
      RenderPanelText(ClockImages.Date, Settings.TextHeight, 500, kWhite,
                      LunarDate::ToString(lunar));
      break;
    case 2:
      RenderTwoLineDate(date, LunarDate::ToString(lunar));
      break;
    default:
      RenderPanelText(ClockImages.Date, Settings.TextHeight, 500, kWhite, date);
      break;
  }
  Sizes.dateWidth = ClockImages.Date.width;
  Sizes.dateHeight = ClockImages.Date.height;
  LayoutDateX();
}

void UpdateNextAlarm() {
  // Cleared first, so that when no alarm is found FormatAlarmCountdown and DrawAlarmLine both do
  // nothing.
  Clock.AlarmText[0] = 0;
  FILETIME next = {};
  DWORD size = sizeof(next), type = 0;
  HKEY key = nullptr;
  bool read = false;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"System\\State\\Shell\\Alarms", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    read = RegQueryValueEx(key, u"Next", nullptr, &type, reinterpret_cast<BYTE*>(&next), &size) ==
               ERROR_SUCCESS &&
           size == sizeof(next);
    RegCloseKey(key);
  }
  SYSTEMTIME when = {};
  // A failed read, a value that isn't exactly 8 bytes, a zero time and an unconvertible time all
  // count as no alarm. The line's measurements then go to 0.
  if (!read || FileTimeValue(next) == 0 || !FileTimeToSystemTime(&next, &when)) {
    ClockImages.Alarm.Release(true);
    Sizes.alarmTextWidth = Sizes.belowDateHeight = 0;
    return;
  }
  // Must be set before FormatAlarmCountdown below, which counts down to it.
  Clock.AlarmTime = FileTimeValue(next);
  WCHAR text[kClockTextChars] = {};
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, &when, Settings.AppointmentTimeFormat, text,
                kClockTextChars);
  // Lowers plain Latin capitals only: "7:30 AM" becomes "7:30 am".
  for (WCHAR* c = text; *c; ++c)
    if (*c >= u'A' && *c <= u'Z') *c = WCHAR(*c - u'A' + u'a');
  wcscpy_s(Clock.AlarmText, kClockTextChars, text);
  FormatAlarmCountdown();
}

void FormatAlarmCountdown() {
  if (Clock.AlarmText[0] == 0) return;
  RenderAlarmLine();
}

void AlarmCountdownText(uint64_t alarm, uint64_t now, LPWSTR text, int chars) {
  text[0] = 0;
  // The signed result is negative for an alarm in the past. Days, hours and minutes are then all
  // below 1 and the text stays empty, as it does with less than a minute left.
  const int64_t left = int64_t(alarm - now);
  const int64_t days = left / int64_t(kTicksPerDay), hours = left / int64_t(kTicksPerHour) % 24,
                minutes = left / int64_t(kTicksPerMinute) % 60;
  int64_t big = 0, small = 0;
  LPCWSTR bigOne = s_Day, bigMany = s_Days, smallOne = s_Hour, smallMany = s_Hours;
  // At most two units are given, the largest and the next one down. 25 h 30 min gives days 1 and
  // hours 25 % 24 = 1, so " (in 1 day 1 hour)" without the minutes. Exactly 2 h gives " (in 2
  // hours)", as a zero second unit is left out.
  if (days >= 1) {
    big = days;
    small = hours;
  } else if (hours >= 1) {
    big = hours, small = minutes;
    bigOne = s_Hour, bigMany = s_Hours, smallOne = s_Minute, smallMany = s_Minutes;
  } else if (minutes >= 1) {
    big = minutes;
    bigOne = s_Minute, bigMany = s_Minutes;
  } else {
    return;
  }
  _snwprintf(text, chars, u" (%s", s_In);
  AppendCount(text, chars, big, bigOne, bigMany);
  if (small >= 1) AppendCount(text, chars, small, smallOne, smallMany);
  wcsncat(text, u")", size_t(chars) - wcslen(text) - 1);
}

bool SwapClockOnTap() {
  if (!StillTapOnClock()) return false;
  // A swap needs a folder to go to; when the other clock's path is empty the tap isn't used and
  // false is returned.
  const bool toFirst = Clock.SecondClockShown && Settings.ClockPath[0];
  const bool toSecond = !Clock.SecondClockShown && Settings.Clock2Path[0];
  if (!toFirst && !toSecond) return false;
  Clock.SecondClockShown = !Clock.SecondClockShown;
  // Must run before DateTop is changed, as it sets the new clock height. At shift 0, a DateTop of
  // 100 and a new height of 132 give (100 + 132 + 28) / 2 = 130 for the frame in between;
  // CalcLayout runs after that frame is drawn.
  ReloadClock();
  // The blocks below the clock move halfway to their new place in this frame.
  Layout.DateTop = (Layout.DateTop + Sizes.clockHeight + Shifted(28)) / 2;
  DrawScreen(32, 32);
  CalcLayout();
  LayoutTopBar();
  return true;
}

void DrawClockBlock(int y, BYTE a) {
  switch (Clock.Kind) {
    case CLOCK_TEXT:
      ClockImages.TextClock.DrawPart(Display, Clock.ClockX, y, 0, 0, 0, 0, DRAW_COLORKEY, a);
      return;
    case CLOCK_ANALOGUE:
      DrawAnalogueClock(y, a);
      return;
    default:
      DrawDigitClock(y, a);
      return;
  }
}

void DrawDatePicture(int x, int y, BYTE a) {
  ClockImages.Date.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_COLORKEY, a);
}

void DrawAlarmLine(BYTE a) {
  // The text is tested as well as the picture, since both are empty when there is no alarm.
  if (!Settings.ShowAlarm || Clock.AlarmText[0] == 0 || ClockImages.Alarm.width == 0) return;
  const int y = Layout.DateTop + Sizes.dateHeight + DateBlockGap();
  // The icon is centred on the text's height. Its opacity is capped at 29, so it stays a little
  // fainter than the text at the full 32.
  const int iconHeight = Pictures.SystemPicture.height;
  Pictures.SystemPicture.DrawPart(Display, Layout.AlarmX,
                                  y + (ClockImages.Alarm.height - iconHeight) / 2,
                                  Lengths.AlarmIcon, 0, Shifted(140), 0, DRAW_OPACITY, Min(a, 29));
  ClockImages.Alarm.DrawPart(Display, Layout.AlarmX + Lengths.AlarmIcon + Shifted(3), y, 0, 0, 0, 0,
                             DRAW_COLORKEY, a);
}
