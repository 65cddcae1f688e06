/*
 * Shows the appointments stored in the registry as pairs of pre-rendered lines, a subject and a
 * time line. GetAP reads the numbered entries and renders them into Appointments.Entries;
 * DrawAppointments, HitTestAppointment and the counting functions then work from those surfaces
 * without touching the registry. An entry whose subject has width 0 counts as absent and takes no
 * space. Appointments.Shown is 1 for the collapsed panel or the full limit, and Fade restarts
 * whenever the content or the view changes. Drawing and hit testing must add up the same heights,
 * or taps land on the wrong entry.
 */
#include "lockscreen/panels/appointments.h"

#include <algorithm>
#include <cmath>

#include "common/langfile.h"
#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"

AppointmentPanel Appointments;

namespace {

constexpr WCHAR kAppointmentsKey[] = u"Software\\Tolvane\\Varnel\\Appointments";
constexpr int kPartChars = 64, kLineChars = 300, kDateChars = 50;
// On the 0..32 opacity scale this reaches full opacity in four steps: 0, 8, 16, 24, 32.
constexpr BYTE kFadeStep = 8;
constexpr WORD kLineGrey = 200;

// The fonts of one rebuild: bold and regular, each upright and italic (an ended appointment).
struct EntryFonts {
  HFONT Subject[2], TimeLine[2];
};

// Caps the setting at the size of the Entries array; the loops that index it rely on this.
int ShownLimit() { return std::min<int>(Settings.ShowAppointment, kAppointmentEntries); }

// Entries are subkeys named by their number. On success the caller owns the key and must close it.
bool OpenEntry(int n, HKEY& key) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%d", kAppointmentsKey, n);
  return RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, 0, &key) == ERROR_SUCCESS;
}

// A value of the entry's exact size and type; false when it is missing or of another shape.
bool ReadEntryValue(HKEY key, LPCWSTR name, DWORD type, void* data, DWORD size) {
  DWORD got = 0, bytes = size;
  return RegQueryValueEx(key, name, nullptr, &got, static_cast<BYTE*>(data), &bytes) ==
             ERROR_SUCCESS &&
         got == type && bytes == size;
}

// On failure the text is left empty, so a caller may use it without checking the result.
bool ReadEntryText(HKEY key, LPCWSTR name, LPWSTR text, int chars) {
  text[0] = 0;
  // Asks for one character less than the buffer holds, because a registry string may be stored
  // without its terminator. With 64 characters at most 126 bytes are read, and the zero set below
  // fits at index 63 at the latest. A longer value fails instead of being cut.
  DWORD type = 0, bytes = DWORD(chars - 1) * 2;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    text[0] = 0;
    return false;
  }
  text[std::min<DWORD>(bytes / 2, DWORD(chars - 1))] = 0;
  return true;
}

// A file time of local time as a variant time; false when it is no date.
bool ReadEntryTime(HKEY key, LPCWSTR name, double& day) {
  FILETIME time{};
  SYSTEMTIME st{};
  return ReadEntryValue(key, name, REG_BINARY, &time, sizeof(time)) &&
         FileTimeToSystemTime(&time, &st) && SystemTimeToVariantTime(&st, &day);
}

SYSTEMTIME ToSystemTime(double day) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(day, &st);
  return st;
}

void TimeText(double day, LPWSTR out) {
  const SYSTEMTIME st = ToSystemTime(day);
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, &st, Settings.AppointmentTimeFormat, out, kPartChars);
  // Only A to Z are lowered, so "PM" becomes "pm" while other letters stay as the format gave
  // them.
  for (WCHAR* c = out; *c; ++c)
    if (*c >= u'A' && *c <= u'Z') *c = WCHAR(*c + (u'a' - u'A'));
}

void DateText(double day, LPWSTR out) { FormatAppointmentDate(ToSystemTime(day), out); }

// "date time" of a moment.
void DateAndTime(double day, LPWSTR out) {
  WCHAR date[kDateChars], time[kPartChars];
  DateText(day, date);
  TimeText(day, time);
  _snwprintf(out, kPartChars, u"%s %s", date, time);
}

void AllDayText(double start, double end, bool shortText, LPWSTR text, int chars) {
  WCHAR from[kDateChars], to[kDateChars];
  // Stays empty for a single day with shortText, where the day is already clear from the subject
  // line or the prompt.
  text[0] = 0;
  // A single day (exactly one day long) is no span.
  if (end - start > 1.0 + 1e-6) {
    // The end is the midnight after the last day, so one day is taken off: start 45000 and end
    // 45003 show the dates of 45000 and 45002. The small tolerance above absorbs rounding in the
    // fractional days.
    DateText(start, from);
    DateText(end - 1.0, to);
    _snwprintf(text, chars, u"%s-%s", from, to);
  } else if (!shortText) {
    DateText(start, text);
  }
}

// Reads flags.Tomorrow, so the flags must be filled in before the call.
void TimedText(int n, double start, double end, const AppointmentDays& days, bool promptMode,
               const AppointmentFlags& flags, LPWSTR text, int chars) {
  WCHAR from[kPartChars], to[kPartChars];
  const SYSTEMTIME st = ToSystemTime(start), et = ToSystemTime(end);
  if (std::floor(start) == std::floor(end)) {
    // Within one day the date is added only for later days. With today at 45000, a start of
    // 45002.25 gets its date, while 45001.25 shows the time alone because the subject line says it
    // is tomorrow.
    if (!promptMode && start > days.DayAfter) {
      DateAndTime(start, from);
    } else {
      TimeText(start, from);
    }
    TimeText(end, to);
    DebugLog(u"AP%d ST:%d/%d/%d", n, int(st.wMonth), int(st.wDay), int(st.wYear));
  } else {
    if (flags.Tomorrow) {
      TimeText(start, from);
    } else {
      DateAndTime(start, from);
    }
    DateAndTime(end, to);
  }
  DebugLog(u"AP%d ET:%d/%d/%d", n, int(et.wMonth), int(et.wDay), int(et.wYear));
  // An appointment without length shows one moment instead of the same time twice.
  if (start == end) {
    wcscpy_s(text, chars, from);
  } else {
    _snwprintf(text, chars, u"%s-%s", from, to);
  }
}

UINT AlignFlags() {
  // Values above 2 count as right-aligned.
  const BYTE align = std::min<BYTE>(Settings.AlignAppointment, 2);
  const UINT base = DT_WORDBREAK | DT_WORD_ELLIPSIS;
  return base | (align == 0 ? DT_LEFT : align == 1 ? DT_CENTER : DT_RIGHT);
}

// One line in the panel's width, shadowed when the shadow is in force.
void RenderEntryLine(Surface& out, HFONT font, LPCWSTR text) {
  const int width = GetAppointmentWidth(),
            height = Settings.TextHeight + (Settings.TextHeight >> 2);
  if (Settings.ShadowShown) {
    DrawShadowTextFont(out, Display, Settings.TextShadow, font, Settings.TextColour, text,
                       AlignFlags(), width, height, 0, 0);
  } else {
    DrawPlainTextFont(out, Display, font, Settings.TextColour, text, AlignFlags(), width, height, 0,
                      0);
  }
}

// The index is 1 for an ended appointment. Each set must be handed to DeleteFonts, since the font
// handles are not freed by the struct.
void CreateFonts(EntryFonts& fonts) {
  for (BYTE italic = 0; italic < 2; ++italic) {
    fonts.Subject[italic] = CreateTahomaFont(Settings.TextHeight, 700, italic);
    fonts.TimeLine[italic] = CreateTahomaFont(Settings.TextHeight, 400, italic);
  }
}

void DeleteFonts(EntryFonts& fonts) {
  for (int italic = 0; italic < 2; ++italic) {
    DeleteObject(fonts.Subject[italic]);
    DeleteObject(fonts.TimeLine[italic]);
  }
}

// Leaves an entry with both lines or with none: a missing time returns before anything is
// rendered, and a missing subject releases the time line again. The time is formatted first
// because it sets the flags that choose the fonts and the tomorrow prefix.
void BuildEntry(int n, const AppointmentDays& days, const EntryFonts& fonts) {
  AppointmentEntry& entry = Appointments.Entries[n];
  WCHAR text[kLineChars];
  AppointmentFlags& flags = entry.Flags;
  if (!FormatAppointmentTime(n, days, false, flags, text, kLineChars)) return;
  RenderEntryLine(entry.TimeLine, fonts.TimeLine[flags.Ended ? 1 : 0], text);
  if (FormatAppointmentSubject(n, flags.Tomorrow, flags, text, kLineChars))
    RenderEntryLine(entry.Subject, fonts.Subject[flags.Ended ? 1 : 0], text);
  else
    entry.TimeLine.Release(false);
}

// The gap between a subject and its time line, and after an entry.
int TimeLineOffset() {
  if (!Settings.TextShadow) return 0;
  // Negative values pull the time line up towards the subject. With text height 20 and shift 0,
  // TextShadow 2 gives -5 and 3 gives -7.
  return -(Settings.TextHeight / 4) - (2 << LayoutShift()) * (Settings.TextShadow - 2);
}
int EntryGap() { return Settings.TextShadow ? 0 : 3 << LayoutShift(); }

// Must equal the distance DrawEntry moves y, as HitTestAppointment finds the rows with it.
int EntryHeight(const AppointmentEntry& entry) {
  return entry.Subject.height + TimeLineOffset() + entry.TimeLine.height + EntryGap();
}

// The line span: the screen's width, or the curtain's when it is the narrow one.
void LineSpan(int& left, int& right) {
  const int margin = 6 << LayoutShift(), w = Layout.ScreenWidth;
  left = margin;
  // With a screen of 480, a curtain of 400 and shift 1, the margin is 12 and the span runs from 52
  // to 428.
  if (Settings.TopCurtain == 2) left = (w - Pictures.CurtainPicture.width) / 2 + margin;
  right = w - left;
}

// Counts entries hidden by a collapsed panel too, which is how DrawClosing knows that there are
// more to show.
int LoadedEntries() {
  int loaded = 0;
  for (int n = 0; n < ShownLimit(); ++n)
    if (Appointments.Entries[n].Subject.width > 0) ++loaded;
  return loaded;
}

void DrawLine(int left, int right, int y, BYTE opacity) {
  Display.DrawHLine(left, y, right, y, Display.MakeColor(kLineGrey, kLineGrey, kLineGrey), opacity);
}

void DrawPressedEntry(int left, int right, int top, int bottom, BYTE opacity) {
  Brush* previous = Display.Select(&Pictures.GreyBrush);
  // Laid over the finished text at no more than half opacity, so the entry stays readable.
  Display.FillRect(left, top, right, bottom, std::min<BYTE>(opacity, 16), true);
  Display.Select(previous);
}

// Draws at y and moves y to the top of the next entry. The surfaces are centred on the screen;
// left or right alignment is already inside them from rendering.
void DrawEntry(int n, int& y, int left, int right, BYTE opacity) {
  AppointmentEntry& entry = Appointments.Entries[n];
  const int top = y;
  if (Settings.AppointmentLine)
    DrawLine(left, right, n == 0 ? y - (1 << LayoutShift()) : y, opacity);
  entry.Subject.DrawPart(Display, (Layout.ScreenWidth - entry.Subject.width) / 2, y, 0, 0, 0, 0,
                         DRAW_COLORKEY, opacity);
  y += entry.Subject.height + TimeLineOffset();
  entry.TimeLine.DrawPart(Display, (Layout.ScreenWidth - entry.TimeLine.width) / 2, y, 0, 0, 0, 0,
                          DRAW_COLORKEY, opacity);
  y += entry.TimeLine.height + EntryGap();
  if (Pressed.TappedAppointmentRow == n) DrawPressedEntry(left, right, top, y, opacity);
}

void DrawClosing(int y, int left, int right, int drawn, BYTE opacity) {
  // Both cases put the line one unit below the last text: without a shadow y already includes the
  // gap of 3, with a shadow there is no gap.
  const int closing = Settings.TextShadow ? y + (1 << LayoutShift()) : y - (2 << LayoutShift());
  // In call-block mode the line is drawn even when AppointmentLine is off or no entry was drawn.
  // Otherwise a collapsed panel with more entries gets the triangle, and a plain closing line
  // appears only without a curtain.
  if (State.CallBlockMode != 0) {
    DrawLine(left, right, closing, opacity);
  } else if (drawn == 1 && LoadedEntries() > 1) {
    if (Settings.AppointmentLine) DrawLine(left, right, closing, opacity);
    Surface& triangle = Pictures.TrianglePicture;
    triangle.DrawPart(Display, (Layout.ScreenWidth - triangle.width) / 2, closing + 1, 0, 0, 0, 0,
                      DRAW_OPACITY, opacity);
  } else if (Settings.AppointmentLine && Settings.TopCurtain == 0 && drawn > 0) {
    DrawLine(left, right, closing, opacity);
  }
}

}  // namespace

// Whole numbers are midnights in local time: Now 45000.75 gives Today 45000, Tomorrow 45001 and
// DayAfter 45002.
AppointmentDays AppointmentDaysNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  AppointmentDays days{};
  SystemTimeToVariantTime(&now, &days.Now);
  days.Today = std::floor(days.Now);
  days.Tomorrow = days.Today + 1.0;
  days.DayAfter = days.Today + 2.0;
  return days;
}

// The buffer must hold at least 50 characters, as no size is passed. Without a format in the
// settings the user's short date is used.
void FormatAppointmentDate(const SYSTEMTIME& date, LPWSTR out) {
  out[0] = 0;
  if (Settings.AppointmentDateFormat[0]) {
    GetDateFormat(LOCALE_SYSTEM_DEFAULT, 0, &date, Settings.AppointmentDateFormat, out, kDateChars);
  } else {
    GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, out, kDateChars);
  }
}

int GetAppointmentWidth() {
  const int screen = Settings.TopCurtain == 2 ? Pictures.CurtainPicture.width : Layout.ScreenWidth;
  // Left and right alignment keep 6 units free on each side, the same margin as LineSpan: 480 at
  // shift 1 gives 456, which DrawEntry centres at x 12.
  return Settings.AlignAppointment == 1 ? screen : screen - (12 << LayoutShift());
}

// Needs the start, the end and the all-day value; without any one of them it returns false with
// empty text and untouched flags. The location is optional.
bool FormatAppointmentTime(int n, const AppointmentDays& days, bool promptMode,
                           AppointmentFlags& flags, LPWSTR text, int chars) {
  text[0] = 0;
  HKEY key = nullptr;
  if (!OpenEntry(n, key)) return false;
  double start = 0, end = 0;
  BYTE allDay = 0;
  const bool timed = ReadEntryTime(key, u"StartTime", start) &&
                     ReadEntryTime(key, u"EndTime", end) &&
                     ReadEntryValue(key, u"AllDayEvent", REG_BINARY, &allDay, 1);
  WCHAR location[kPartChars * 2];
  const bool located =
      timed && ReadEntryText(key, u"Location", location, kPartChars * 2) && location[0];
  RegCloseKey(key);
  if (!timed) return false;
  flags.Today = std::floor(start) == days.Today;
  flags.Tomorrow = !flags.Today && std::floor(start) == days.Tomorrow;
  flags.Ended = end < days.Now;
  flags.AllDay = allDay != 0;
  DebugLog(u"AP%d CD=%g ST=%g TT=%g Tmr?%d Tdy?%d P?%d", n, days.Now, start, days.Today,
           int(flags.Tomorrow), int(flags.Today), int(promptMode));
  if (flags.AllDay) {
    AllDayText(start, end, flags.Today || flags.Tomorrow || promptMode, text, chars);
  } else {
    TimedText(n, start, end, days, promptMode, flags, text, chars);
  }
  if (located) {
    // The text is copied first because it is both a source and the target of the print below.
    const std::u16string line = text;
    _snwprintf(text, chars, u"%s (%s)", line.c_str(), location);
  }
  if (promptMode) {
    const SYSTEMTIME st = ToSystemTime(start);
    // The 20 characters are exactly filled: "calendar -d" takes 11, the date 8 and the terminator
    // 1, given a four-digit year.
    _snwprintf(Appointments.CalendarParameters, 20, u"calendar -d%04d%02d%02d", int(st.wYear),
               int(st.wMonth), int(st.wDay));
  }
  DebugLog(u"AP%d %s", n, text);
  return true;
}

bool FormatAppointmentSubject(int n, bool tomorrow, AppointmentFlags& flags, LPWSTR text,
                              int chars) {
  text[0] = 0;
  HKEY key = nullptr;
  if (!OpenEntry(n, key)) return false;
  WCHAR subject[kLineChars];
  DWORD occurred = 0;
  const bool found = ReadEntryText(key, u"Subject", subject, kLineChars);
  // Recurring means that the value exists; a stored 0 still sets the flag but adds no count to the
  // text.
  flags.Recurring = ReadEntryValue(key, u"OccurredTimes", REG_DWORD, &occurred, sizeof(occurred));
  RegCloseKey(key);
  if (!found) return false;
  if (tomorrow) {
    _snwprintf(text, chars, u"%s: %s", s_Tomorrow, subject);
  } else {
    wcscpy_s(text, chars, subject);
  }
  if (flags.Recurring && occurred != 0) {
    const std::u16string line = text;
    _snwprintf(text, chars, u"%s (%d)", line.c_str(), int(occurred));
  }
  DebugLog(u"AP%d %s", n, text);
  return true;
}

// The outputs are cleared first, so a missing entry or value reads as empty text, no reminder and
// start 0.
void ReadAppointmentPromptValues(int n, LPWSTR body, int chars, BYTE& reminder, double& start) {
  body[0] = 0;
  reminder = 0;
  start = 0;
  HKEY key = nullptr;
  if (!OpenEntry(n, key)) return;
  ReadEntryText(key, u"Body", body, chars);
  ReadEntryValue(key, u"Reminder", REG_BINARY, &reminder, 1);
  if (!ReadEntryTime(key, u"StartTime", start)) start = 0;
  RegCloseKey(key);
}

// Rebuilds every entry from the registry. The old surfaces and flags are dropped first, so an
// entry that has since gone does not linger.
void GetAP() {
  DebugLog(u"GetAP");
  Appointments.Fade = 0;
  const AppointmentDays days = AppointmentDaysNow();
  for (AppointmentEntry& entry : Appointments.Entries) {
    entry.Subject.Release(false);
    entry.TimeLine.Release(false);
    entry.Flags = {};
  }
  // A collapsed panel stays collapsed; an expanded one shows every entry.
  if (Appointments.Shown != 1) Appointments.Shown = ShownLimit();
  EntryFonts fonts;
  CreateFonts(fonts);
  for (int n = 0; n < ShownLimit(); ++n) BuildEntry(n, days, fonts);
  DeleteFonts(fonts);
  const AppointmentEntry& first = Appointments.Entries[0];
  Sizes.appointmentLineHeight = std::max(first.Subject.height, first.TimeLine.height);
  // Falls back to the text height when entry 0 is empty, as the line height is taken from that
  // entry alone.
  if (Sizes.appointmentLineHeight == 0) Sizes.appointmentLineHeight = Settings.TextHeight;
}

int AppointmentsShown() {
  if (!Settings.ShowAppointment) return 0;
  int shown = 0;
  for (int n = 0; n < std::min(Appointments.Shown, ShownLimit()); ++n)
    if (Appointments.Entries[n].Subject.width > 0) ++shown;
  return shown;
}

// Returns the entry's number, not its place on the screen, which is what DrawEntry compares with
// TappedAppointmentRow. A tap exactly on a border between entries hits neither.
int HitTestAppointment(int y) {
  int top = Layout.AppointmentTop;
  for (int n = 0; n < std::min(Appointments.Shown, ShownLimit()); ++n) {
    const AppointmentEntry& entry = Appointments.Entries[n];
    if (entry.Subject.width == 0) continue;
    const int bottom = top + EntryHeight(entry);
    if (top < y && y < bottom) return n;
    top = bottom;
  }
  return -1;
}

void ToggleAppointmentView() {
  const bool allShown = Appointments.Shown >= ShownLimit();
  Appointments.Shown = allShown ? 1 : ShownLimit();
  Appointments.Fade = 0;
  if (Settings.TopCurtain == 1 || Settings.TopCurtain == 2) {
    // The curtain goes halfway toward its new height for one frame.
    const int before = Layout.CurtainHeight;
    LayoutTopBar();
    // From a height of 132 to 200 this frame shows 166; the LayoutTopBar call below then sets the
    // final height.
    SetTopBarHeight((before + Layout.CurtainHeight) / 2);
    DrawScreen(32, 32);
  }
  LayoutTopBar();
  DebugLog(u"Appointment shown pressed.");
  SetScreenTimer(0);
}

void DrawAppointments(BYTE a) {
  if (!Settings.ShowAppointment) return;
  // The fade is read before it is advanced, so the first draw after GetAP or a toggle has opacity
  // 0. The passed opacity can only lower the result.
  const BYTE opacity = std::min(Appointments.Fade, a);
  Appointments.Fade = BYTE(std::min(Appointments.Fade + kFadeStep, 32));
  int left = 0, right = 0;
  LineSpan(left, right);
  int y = Layout.AppointmentTop, drawn = 0;
  for (int n = 0; n < std::min(Appointments.Shown, ShownLimit()); ++n) {
    if (Appointments.Entries[n].Subject.width == 0) continue;
    DrawEntry(n, y, left, right, opacity);
    ++drawn;
  }
  DrawClosing(y, left, right, drawn, opacity);
}
