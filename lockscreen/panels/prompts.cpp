/*
 * Each prompt of the lock screen is composed onto one shared box picture in Prompts. A loader
 * reads its data from the registry, the call log or the appointment functions, then loads the box,
 * renders its texts into separate surfaces and adds up their heights. Only then does it grow the
 * box, put the texts on it and set the screen state. The growing has to come before the first
 * text, because it repeats a row of the box. Drawing and pen handling for the busy-SMS question
 * share one rectangle function, and the caller pictures at the end also serve the message and
 * missed-call prompts.
 */
#include "lockscreen/panels/prompts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/langfile.h"
#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "graphics/blit.h"
#include "graphics/decode.h"
#include "graphics/helpers.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "platform/kernel/heap.h"
#include "platform/power/power.h"
#include "platform/telephony/call_log.h"

// There is one box, so one prompt at a time: loading the next replaces the picture of the last.
PromptState Prompts;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr UINT kWrapped = DT_WORDBREAK | DT_WORD_ELLIPSIS;
constexpr UINT kOneLine = DT_SINGLELINE | DT_WORD_ELLIPSIS;
constexpr int FitSquare = 4;  // Surface::LoadFile's fit mode: into the box, keeping the aspect
// The size of a text field, its closing zero included.
constexpr int kFieldChars = 260;
// Bounds both the rows shown and the array they are read into, so a larger count from the service
// cannot run past it.
constexpr int kMissedRows = 5;
// A message text past this cannot show in 20 lines of the box: the rest is not rendered.
constexpr size_t kLongestShownText = 4096;
// The call-log's sort: the call time, newest first.
constexpr DWORD kBusySmsCloseMs = 12000;
// Frames of notice.png.
constexpr int kMissedCallFrame = 0, kReminderFrame = 7, kTaskFrame = 8, kMessageFrameBase = 2;

// Scales a base measure to the resolution: at shift 0 Sh(10) is 10 pixels, at shift 1 it is 20.
int Sh(int base) { return base << LayoutShift(); }
int TextSize() { return Settings.TextHeight; }
int BoxWidth() { return Prompts.BoxPicture.width; }
// Leaves a margin of 8 shifted on either side: a box of 220 at shift 0 has lines of 204.
int TextWidth() { return BoxWidth() - Sh(16); }

// `text` white over its black shadow, at most `lines` text lines high.
bool RenderPromptText(Surface& out, LPCWSTR text, UINT flags, int width, int lines,
                      int weight = 400) {
  // The half line added to the height leaves room for descenders and the shadow: 3 lines of 12
  // pixels get a height of 42. DT_NOPREFIX keeps an ampersand in a name or message from turning
  // into an underline.
  out.Release(false);
  const int height = lines * TextSize() + TextSize() / 2;
  return out.RenderText(Display, TextSize(), weight, kWhite, text && text[0] ? text : u" ",
                        flags | DT_NOPREFIX, std::max(width, 1), height, 0, 0, true,
                        1 << LayoutShift()) != 0;
}

// A text picture onto the box at (x, y), its background keyed out.
void PutText(const Surface& text, int x, int y) {
  // A surface that was not rendered has width 0 and is passed over, so callers may put optional
  // texts without a test of their own.
  if (text.width > 0)
    Surface::Compose(Prompts.BoxPicture, Display, text, x, y, 0, 0, 0, 0, DRAW_COLORKEY, 32);
}

// A picture onto the box at (x, y): by its alpha, or whole (a photo has none).
void PutPicture(const Surface& picture, int x, int y) {
  if (picture.width == 0) return;
  const DWORD rop = picture.HasAlpha() ? DRAW_OPACITY : SRCCOPY;
  Surface::Compose(Prompts.BoxPicture, Display, picture, x, y, 0, 0, 0, 0, rop, 32);
}

// A text wider than the space starts at `left` instead of running out on that side. A text of 60
// in a width of 200 starts 70 in.
int Centred(const Surface& text, int left, int width) {
  return left + std::max(0, (width - int(text.width)) / 2);
}

// The hint line, centred 10 shifted above the box's lower edge.
void PutHint(const Surface& hint) {
  // Measured from the lower edge, so the box must have its final height by now.
  PutText(hint, Centred(hint, 0, BoxWidth()), Prompts.BoxPicture.height - Sh(10) - hint.height);
}

// The hint's share of the needed height: its picture and 8 shifted, none without a hint.
int HintHeight(const Surface& hint) { return s_CancelHints[0] ? hint.height + Sh(8) : 0; }

// Without a hint text the surface stays empty: PutHint then draws nothing and HintHeight adds
// nothing.
void RenderHint(Surface& hint) {
  if (s_CancelHints[0]) RenderPromptText(hint, s_CancelHints, DT_CENTER | kWrapped, TextWidth(), 2);
}

// Drops the button picture of an earlier busy-SMS question first. A box of 40 shifted or less is
// refused, since the margins would leave hardly any width for text; after a failure the box has
// width 0, which the drawing code takes as no prompt.
bool LoadBox() {
  Prompts.ButtonPicture.Release(false);
  if (!LoadPicture(Prompts.BoxPicture, u"ptbox.png") || Prompts.BoxPicture.width <= Sh(40)) {
    Prompts.BoxPicture.Release(false);
    LogMessage(u"ptbox.png cannot be loaded");
    return false;
  }
  return true;
}

// The box grown to `needed`, but never into the slider.
void GrowBoxTo(int needed) {
  // A box already tall enough keeps its height. With the slider at 250, a box of 120 that needs
  // 300 becomes 250 high.
  needed = std::min(needed, Layout.SliderRowTop);
  if (needed > Prompts.BoxPicture.height) BuildPromptBox(needed);
}

// The box centred, above the slider's top when it would reach it; the corner icon on its corner.
void PlaceBox(int iconFrame) {
  // PlacePromptBox takes no arguments, so the sizes are handed over in Sizes before the call, and
  // after the box has grown. The icon's source x is its frame times the icon width, frame 7 of
  // 32-pixel icons at 224; -1 stands for no icon.
  Sizes.promptBoxWidth = Prompts.BoxPicture.width;
  Sizes.promptBoxHeight = Prompts.BoxPicture.height;
  Sizes.promptIconWidth = Sizes.iconWidth;
  Sizes.promptIconRowHeight = Sizes.iconHeight;
  PlacePromptBox();
  Prompts.IconSourceX = iconFrame < 0 ? -1 : iconFrame * Sizes.iconWidth;
}

// What every prompt but the busy-SMS question does once its content is on the box.
void ShowPrompt(ScreenStateValue state, int iconFrame) {
  // Called last by the loaders, so a loader that gives up early leaves the screen state as it was.
  PlaceBox(iconFrame);
  State.ScreenState = state;
  SetLockMode(state);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
}

// Changes the letters A to Z only; accented and other letters stay as they are.
void LowerCase(LPWSTR text) {
  for (WCHAR* c = text; *c; ++c)
    if (*c >= u'A' && *c <= u'Z') *c = WCHAR(*c + (u'a' - u'A'));
}

// "date time" of a UTC file time in the device's local time.
void MessageTimeLine(const FILETIME& utc, LPWSTR out, int chars) {
  FILETIME local{};
  SYSTEMTIME st{};
  out[0] = 0;
  // A time that cannot be converted gives an empty line, which still renders as a blank.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return;
  WCHAR date[64] = {}, time[64] = {};
  // An empty DateFormat is passed as null, which selects the user's own short date format.
  GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, Settings.DateFormat[0] ? Settings.DateFormat : nullptr,
                date, 64);
  GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, &st, Settings.AppointmentTimeFormat, time, 64);
  // Done before the two are joined, so that an AM or PM is lowered but a month's name in the date
  // keeps its capitals. Each part has at most 63 characters, so with the blank and the closing
  // zero they fit the 128 of the caller.
  LowerCase(time);
  _snwprintf(out, chars, u"%s %s", date, time);
}

// A string value of any length; false when it is missing or no string.
bool ReadLongText(HKEY key, LPCWSTR name, std::u16string& text, DWORD* bytesOut = nullptr) {
  // The first query asks only for the type and size, the second fetches the text. Every early
  // return leaves `text` empty.
  DWORD type = 0, bytes = 0;
  text.clear();
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  if (bytesOut) *bytesOut = bytes;
  // One character more than stored, because a registry string need not end in a zero: a value of
  // 10 bytes gets a buffer of 6 characters.
  std::u16string buffer(bytes / 2 + 1, u'\0');
  DWORD got = DWORD(buffer.size() * 2);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &got) !=
      ERROR_SUCCESS)
    return false;
  buffer.resize(std::min<size_t>(got / 2, buffer.size()));
  // Assigning from c_str() cuts the text at its first zero, so the stored terminator does not
  // count in size().
  text.assign(buffer.c_str());
  return true;
}

bool ReadFixedText(HKEY key, LPCWSTR name, LPWSTR text, DWORD chars) {
  text[0] = 0;
  // One character is held back for the closing zero, 518 bytes for a field of 260. A value too
  // long for that makes the query fail, so the text comes out empty, not cut short.
  DWORD type = 0, bytes = (chars - 1) * 2;
  const bool read = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                    &bytes) == ERROR_SUCCESS &&
                    type == REG_SZ;
  text[read ? std::min<DWORD>(bytes / 2, chars - 1) : 0] = 0;
  return read;
}

template <typename T>
bool ReadBinary(HKEY key, LPCWSTR name, DWORD type, T& value) {
  // Both the type and the exact size must match. A missing value leaves `value` untouched, so
  // callers set their default before the call.
  DWORD got = 0, bytes = sizeof(T);
  return RegQueryValueEx(key, name, nullptr, &got, reinterpret_cast<BYTE*>(&value), &bytes) ==
             ERROR_SUCCESS &&
         got == type && bytes == sizeof(T);
}

// ---- The reminder.

void ReadReminder(LPWSTR time, LPWSTR location, LPWSTR description) {
  constexpr WCHAR kReminders[] = u"System\\State\\Shell\\Reminders";
  // All three are emptied first, as the loader uses them even when no reminder is found.
  time[0] = location[0] = description[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kReminders, 0, 0, &key) != ERROR_SUCCESS) return;
  // "Active" holds the name of the subkey with the reminder's details. The name is kept in
  // Prompts, so it outlasts this call.
  ReadFixedText(key, u"Active", Prompts.ShownReminder, kReminderNameChars);
  HKEY active = nullptr;
  if (Prompts.ShownReminder[0] &&
      RegOpenKeyEx(key, Prompts.ShownReminder, 0, 0, &active) == ERROR_SUCCESS) {
    ReadFixedText(active, u"Time", time, kFieldChars);
    ReadFixedText(active, u"Location", location, kFieldChars);
    ReadFixedText(active, u"Description", description, kFieldChars);
    RegCloseKey(active);
  }
  RegCloseKey(key);
}

// ---- The message.

struct MessageTexts {
  // Email and Account are optional and may be empty. For an SMS or MMS, the sender's number is
  // taken from the angle brackets in Email.
  std::u16string Subject, Sender, Email, Account;
  FILETIME Time{};
};

// Kind 0 reads the SMS cache, 1 the MMS cache, and 2 or more the message cache. Subject and Sender
// must both exist for the message to count as found; the other fields are extras whose absence
// changes only what is drawn.
bool ReadMessage(BYTE kind, MessageTexts& m) {
  static constexpr LPCWSTR keys[3] = {SmsCacheSubkey, MmsCacheSubkey, MessageCacheSubkey};
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, keys[kind < 3 ? kind : 2]);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, 0, &key) != ERROR_SUCCESS) return false;
  DWORD length = 0;
  bool found = ReadLongText(key, u"Subject", m.Subject, &length);
  DebugLog(u"Content length %d", int(length));
  found = found && ReadLongText(key, u"Sender", m.Sender);
  if (found) {
    ReadLongText(key, u"Email", m.Email);
    if (kind == 2) ReadLongText(key, u"Account", m.Account);
    ReadBinary(key, u"Time", REG_BINARY, m.Time);
  }
  RegCloseKey(key);
  // Cut only after the reading, so the length in the log is that of the stored value in bytes.
  if (m.Subject.size() > kLongestShownText) m.Subject.resize(kLongestShownText);
  return found;
}

// An e-mail sender is looked up by address alone. For the other kinds the name is tried first and
// the number second.
bool LoadSenderPicture(Surface& picture, BYTE kind, const MessageTexts& m, int size) {
  if (kind == 2) return LoadCallerPicture(picture, m.Email.c_str(), size, 2, 0);
  if (LoadCallerPicture(picture, m.Sender.c_str(), size, 4, 0)) return true;
  // Zeroed because ExtractAngleAddress leaves its output alone when the text has no "<"; the empty
  // number then ends the search.
  WCHAR number[kFieldChars] = {};
  ExtractAngleAddress(m.Email.c_str(), number, kFieldChars);
  // Who wrote stays out of the log: only the lengths.
  DebugLog(u"Msg No: %d(%d)", int(wcslen(number)), int(m.Email.size()));
  return number[0] && LoadCallerPicture(picture, number, size, 1, 0);
}

// ---- The missed calls.

struct MissedCallRow {
  FILETIME Time{};
  WCHAR Number[64] = {}, Name[kFieldChars] = {}, Tag[16] = {};
};

// The string lies in the record's property block, which the next read reuses, so it has to be
// copied. A missing property leaves `out` as the caller filled it, apart from the closing zero.
void CopyProperty(const CEPROPVAL& value, LPWSTR out, int chars) {
  if (!(value.wFlags & CEDB_PROPNOTFOUND) && value.val.lpwstr)
    wcsncpy(out, value.val.lpwstr, size_t(chars - 1));
  out[chars - 1] = 0;
}

bool MountCallLog() {
  // The volume stays mounted after the first success and later prompts reuse it; a failed mount is
  // tried again next time.
  if (Prompts.CallLogMounted) return true;
  WCHAR volume[] = CALLLOG_VOLUME;
  if (!CeMountDBVolEx(&Prompts.CallLogVolume, volume, nullptr, OPEN_EXISTING)) return false;
  Prompts.CallLogMounted = 1;
  return true;
}

// The newest missed calls, at most `wanted`; -1 when the call log cannot be opened.
int ReadMissedCalls(MissedCallRow* rows, int wanted) {
  DebugLog(u"MissedCall loading gfx 1");
  SORTORDERSPECEX sort{};
  sort.wVersion = 2;
  sort.wNumProps = 1;
  sort.rgPropID[0] = CALLLOG_PROP_START;
  sort.rgdwFlags[0] = CEDB_SORT_DESCENDING;
  WCHAR name[] = CALLLOG_DATABASE;
  CEOID oid = 0;
  HANDLE db = MountCallLog() ? CeOpenDatabaseInSession(nullptr, &Prompts.CallLogVolume, &oid, name,
                                                       &sort, CEDB_AUTOINCREMENT, nullptr)
                             : INVALID_HANDLE_VALUE;
  if (db == INVALID_HANDLE_VALUE) {
    DebugLog(u"MissedCall loading %d", int(GetLastError()));
    return -1;
  }
  DebugLog(u"MissedCall loading gfx 2");
  LPBYTE buffer = nullptr;
  DWORD size = 0;
  int n = 0;
  // CEDB_AUTOINCREMENT moves on one record with each read. The loop passes over calls of other
  // kinds until enough missed ones are found or a read fails, as it does at the end of the log.
  while (n < wanted) {
    WORD count = 0;
    if (!CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr))
      break;
    const CEPROPVAL* values = reinterpret_cast<const CEPROPVAL*>(buffer);
    MissedCallRow row;
    // Starts as outgoing, so that a record lacking the flags property is not read as flags of 0.
    LONG flags = CALLLOG_OUTGOING;
    for (WORD i = 0; i < count; ++i) {
      const CEPROPVAL& v = values[i];
      if (v.wFlags & CEDB_PROPNOTFOUND) continue;
      switch (v.propid) {
        case CALLLOG_PROP_START:
          row.Time = v.val.filetime;
          break;
        case CALLLOG_PROP_FLAGS:
          flags = v.val.lVal;
          break;
        case CALLLOG_PROP_NUMBER:
          CopyProperty(v, row.Number, 64);
          break;
        case CALLLOG_PROP_NAME:
          CopyProperty(v, row.Name, kFieldChars);
          break;
        case CALLLOG_PROP_NUMBER_TAG:
          CopyProperty(v, row.Tag, 16);
          break;
        default:
          break;
      }
    }
    // Only the two lowest bits decide: flags of 0 or 4 are taken as missed, flags of 1, 2 or 3 are
    // not.
    if ((flags & 3) == 0) rows[n++] = row;
  }
  // The database hands its property block out from the process heap.
  HeapFree(GetProcessHeap(), 0, buffer);
  CloseHandle(db);
  return n;
}

// The call's time when it was today, "Yesterday", else its date.
void MissedCallTime(const FILETIME& utc, double today, LPWSTR out, int chars) {
  FILETIME local{};
  SYSTEMTIME st{};
  double day = 0;
  out[0] = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st) ||
      !SystemTimeToVariantTime(&st, &day))
    return;
  // The whole part of a variant time is the day and the fraction the time of day: 45000.75 becomes
  // 45000. Whole numbers of this size are exact in a double, so comparing them with == works.
  const double date = double(int64_t(day));
  if (date == today) {
    GetTimeFormat(LOCALE_SYSTEM_DEFAULT, 0, &st, Settings.AppointmentTimeFormat, out, chars);
    LowerCase(out);
  } else if (date == today - 1.0) {
    wcsncpy(out, s_Yesterday, size_t(chars - 1));
    out[chars - 1] = 0;
  } else {
    FormatAppointmentDate(st, out);
  }
}

// The row's picture (p x p) and caption.
void MissedCallPicture(const MissedCallRow& row, Surface& picture, LPWSTR caption, int chars,
                       int p) {
  LPCWSTR file = u"nopic.png";
  // Without a number the call shows unknown.png, with the name if the log has one. With a name,
  // the contact's picture is tried and nopic.png stands in for it. A bare number gets nopic.png
  // without any lookup.
  if (!row.Number[0]) {
    file = u"unknown.png";
    _snwprintf(caption, chars, u"%s", row.Name[0] ? row.Name : s_Unknown);
  } else if (row.Name[0]) {
    // A null `file` marks that the picture is already there and no theme file is needed.
    if (LoadCallerPicture(picture, row.Name, p, 4, 0)) file = nullptr;
    if (row.Tag[0])
      _snwprintf(caption, chars, u"%s %s", row.Name, row.Tag);
    else
      _snwprintf(caption, chars, u"%s", row.Name);
  } else {
    _snwprintf(caption, chars, u"%s", row.Number);
  }
  if (!file) return;
  WCHAR path[MAX_PATH];
  ThemePath(file, path);
  // After a failed load the surface is emptied, so PutPicture leaves the place blank.
  if (!picture.LoadFile(Display, path, FitSquare, p, p)) picture.Release(false);
}

// ---- The tasks.

// 1 January 4501 00:00: the file time of a task without a due date.
constexpr uint64_t kNoDueDate = 0x0ABE20A75EE0C000ull;

bool NoDueDate(const FILETIME& due) {
  return due.dwHighDateTime == DWORD(kNoDueDate >> 32) || due.dwLowDateTime == DWORD(kNoDueDate);
}

// Task i lies in a subkey named by its number, counted from 1. If it cannot be opened, the line
// stays empty at normal weight.
void TaskLine(HKEY tasks, int i, LPWSTR line, int chars, int& weight) {
  WCHAR name[12];
  _snwprintf(name, 12, u"%d", i);
  line[0] = 0;
  weight = 400;
  HKEY key = nullptr;
  if (RegOpenKeyEx(tasks, name, 0, 0, &key) != ERROR_SUCCESS) return;
  WCHAR subject[kFieldChars];
  ReadFixedText(key, u"Subject", subject, kFieldChars);
  FILETIME due{};
  DWORD importance = 0;
  const bool dated = ReadBinary(key, u"DueDate", REG_BINARY, due) && !NoDueDate(due);
  ReadBinary(key, u"Importance", REG_DWORD, importance);
  RegCloseKey(key);
  // Importance 2 is shown in bold; a missing value counts as 0.
  weight = importance == 2 ? 700 : 400;
  SYSTEMTIME st{};
  if (dated && FileTimeToSystemTime(&due, &st)) {
    WCHAR date[64];
    FormatAppointmentDate(st, date);
    _snwprintf(line, chars, u"%s: %s", date, subject);
  } else {
    _snwprintf(line, chars, u"%s", subject);
  }
}

// ---- The busy-SMS question.

void RenderButtonLabels() {
  // One picture holds both buttons, Send in the left half and Cancel in the right. The labels are
  // drawn into it once, so they fade together with the buttons. With halves of 80, labels 40 wide
  // start at 20 and 100.
  Surface& buttons = Prompts.ButtonPicture;
  const int half = buttons.width / 2;
  LPCWSTR labels[2] = {s_Send, s_Cancel};
  for (int i = 0; i < 2; ++i) {
    Surface label;
    if (!RenderPromptText(label, labels[i], DT_CENTER | kOneLine, half - Sh(4), 1, 700)) continue;
    Surface::Compose(buttons, Display, label, i * half + Centred(label, 0, half),
                     (buttons.height - label.height) / 2, 0, 0, 0, 0, DRAW_COLORKEY, 32);
  }
}

// The darkened capture of the program in front becomes the question's background.
void DarkenProgramInFront() {
  // The window in front has to be noted and captured before the lock window is shown, or the lock
  // window itself would be in front.
  Prompts.BusySmsForeground = GetForegroundWindow();
  Surface& background = WallpaperImages.Picture;
  if (background.CaptureScreen(Display, Prompts.BusySmsForeground)) {
    background.CopyToBackBuffer(Display, 11);
    background.Load(Display, nullptr, 0, 0, 0, false);
  }
  Display.Resume();
  SetScreenTimer(0);
  ShowWindow(Program.LockWindow, SW_SHOW);
  SetForegroundWindow(Program.LockWindow);
}

}  // namespace

Surface& PromptBoxPicture() { return Prompts.BoxPicture; }

void DrawPromptDecorations(BYTE opacity) {
  // Draws what lies over the box: the corner icon and, for the busy-SMS question, its two buttons.
  if (Prompts.BoxPicture.width == 0) return;
  if (Prompts.IconSourceX >= 0 && Sizes.iconWidth > 0) {
    Pictures.NoticePicture.DrawPart(Display, Layout.PromptIconX, Layout.PromptIconY,
                                    Sizes.iconWidth, 0, Prompts.IconSourceX, 0, DRAW_OPACITY,
                                    opacity);
  }
  if (State.ScreenState != SCREEN_BUSY_SMS_LOCK && State.ScreenState != SCREEN_BUSY_SMS_APP) return;
  const int half = Prompts.ButtonPicture.width / 2;
  for (int i = 0; i < 2 && half > 0; ++i) {
    // The same rectangle that BusySmsPenUp tests, so the visible button and its touch area agree.
    // A pressed button is drawn at half opacity, 127 of 255.
    const RECT r = BusySmsButtonRect(i);
    Prompts.ButtonPicture.DrawPart(Display, r.left, r.top, half, 0, i * half, 0, DRAW_OPACITY,
                                   Prompts.ButtonPressed[i] ? BYTE(opacity / 2) : opacity);
  }
}

RECT BusySmsButtonRect(int button) {
  const Surface& buttons = Prompts.ButtonPicture;
  // With either picture missing the rectangle is empty, and no point lies inside it.
  if (buttons.width == 0 || Prompts.BoxPicture.width == 0) return RECT{};
  const int half = buttons.width / 2;
  // The gap is used left of, between and right of the buttons. In a box of 220 with halves of 80
  // it is 20: the buttons start at 20 and 120, and the second ends at 200.
  const int left = Layout.PromptBoxX + Prompts.ButtonGap + button * (half + Prompts.ButtonGap);
  const int top = Layout.PromptBoxY + Prompts.BoxPicture.height - Sh(10) - buttons.height;
  return RECT{left, top, left + half, top + buttons.height};
}

void BusySmsPenUp(int x, int y) {
  auto inside = [x, y](const RECT& r) {
    // The right and bottom edges belong to the outside, as is usual for a RECT.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  if (inside(BusySmsButtonRect(0))) {
    // Read before BusySms2Normal, so that the choice below does not depend on what that call does
    // to the state.
    const bool overProgram = State.ScreenState == SCREEN_BUSY_SMS_APP;
    BusySms2Normal();
    if (overProgram) {
      // The phone was in use: nothing to unlock, the composer opens over the program.
      ShowWindow(Program.LockWindow, SW_HIDE);
      SendBusySms();
    } else {
      // The composer opens only once the unlock, with its PIN when one is due, has passed.
      Prompts.SendOnUnlock = 1;
      RequestUnlock(0);
    }
  } else if (inside(BusySmsButtonRect(1))) {
    // Cancel uses the timer that also limits how long the question stays, with 0 in place of the
    // 12000 ms.
    SetLockTimer(LockTimer::BusySmsClose, 0);
  }
  // Reached by a pen-up anywhere: one beside both buttons only clears the pressed look and the
  // question stays.
  Prompts.ButtonPressed[0] = Prompts.ButtonPressed[1] = 0;
}

void ReleasePromptPictures() {
  Prompts.BoxPicture.Release(false);
  Prompts.ButtonPicture.Release(false);
  Prompts.IconSourceX = -1;
}

void BuildPromptBox(int height) {
  Surface& box = Prompts.BoxPicture;
  const int w = box.width, old = box.height;
  // Only grows. With nothing loaded, or no gain in height, the box stays as it is.
  if (height <= old || w <= 0 || old <= 0) return;
  // Pixels and alpha are copied out first, because growing may replace the buffers and the rows
  // below the middle move down.
  const std::vector<WORD> pixels(box.pixels, box.pixels + int64_t(w) * old);
  std::vector<BYTE> alpha;
  if (box.HasAlpha()) alpha.assign(box.alpha, box.alpha + int64_t(w) * old);
  if (!box.GrowPixels(int64_t(w) * height) ||
      (!alpha.empty() && !box.GrowAlpha(int64_t(w) * height))) {
    box.Release(false);
    return;
  }
  // The upper and lower parts keep their shape and the middle row fills the space between. From 10
  // to 14 rows: 0 to 4 are copied, row 5 is repeated in 5 to 9, and 10 to 13 come from 6 to 9.
  // Content already drawn on the middle row would be smeared the same way.
  const int upper = old / 2, lower = old - upper - 1;  // rows above and below the middle row
  for (int y = 0; y < height; ++y) {
    const int from = y < upper ? y : y >= height - lower ? y - (height - old) : upper;
    std::copy_n(&pixels[size_t(from) * w], w, box.pixels + int64_t(y) * w);
    // The alpha follows the same rows, so the transparent edges stay in line with the pixels.
    if (!alpha.empty()) std::copy_n(&alpha[size_t(from) * w], w, box.alpha + int64_t(y) * w);
  }
  box.width = w;
  box.height = height;
}

void ExtractAngleAddress(LPCWSTR text, LPWSTR out, int chars) {
  const WCHAR* open = text ? wcschr(text, u'<') : nullptr;
  // Without a "<" the output is left untouched, so the caller must have set it.
  if (!open || chars <= 0) return;
  int n = 0;
  // "Ann <555>" gives "555". A missing ">" takes the rest of the text, up to chars - 1 characters.
  for (const WCHAR* c = open + 1; *c && *c != u'>' && n < chars - 1; ++c) out[n++] = *c;
  out[n] = 0;
}

void LoadBusySmsPrompt(ScreenStateValue state) {
  DebugLog(u"Pt loading gfx");
  // Without the box nothing is asked: neither the state nor the timer is touched.
  if (!LoadBox()) return;
  if (!LoadPicture(Prompts.ButtonPicture, u"ptbutton.png")) Prompts.ButtonPicture.Release(false);
  Surface title;
  RenderPromptText(title, s_SendSMS, DT_CENTER | DT_WORDBREAK, BoxWidth() - Sh(20), 4, 700);
  // 10 shifted above the title, 8 between title and buttons, and 10 below them, the same distance
  // that BusySmsButtonRect keeps from the lower edge.
  GrowBoxTo(Sh(10) + title.height + Sh(8) + Prompts.ButtonPicture.height + Sh(10));
  PutText(title, Sh(10) + Centred(title, 0, BoxWidth() - Sh(20)), Sh(10));
  // Must be set before BusySmsButtonRect is used; the three gaps share the width the buttons
  // leave.
  Prompts.ButtonGap = (BoxWidth() - Prompts.ButtonPicture.width) / 3;
  RenderButtonLabels();
  PlaceBox(-1);
  // Replaces the height PlaceBox chose: this question sits in the middle of the screen, a box of
  // 120 on a screen of 320 at 100.
  Layout.PromptBoxY = (Layout.ScreenHeight - Prompts.BoxPicture.height) / 2;
  State.ScreenState = state;
  Prompts.ButtonPressed[0] = Prompts.ButtonPressed[1] = 0;
  // Over a running program the lock window must first be brought to the front; on the lock screen
  // it is already there.
  if (state == SCREEN_BUSY_SMS_APP) DarkenProgramInFront();
  SetSystemPowerState(nullptr, POWER_STATE_ON, 0);
  SetLockTimer(LockTimer::BusySmsClose, kBusySmsCloseMs);
}

void LoadReminderPrompt() {
  DebugLog(u"Nt loading gfx");
  if (!LoadBox()) return;
  WCHAR time[kFieldChars], location[kFieldChars], description[kFieldChars],
      title[2 * kFieldChars + 8];
  ReadReminder(time, location, description);
  // With both fields the location goes in brackets under the time; otherwise whichever is present
  // stands alone. The title buffer holds two full fields and the characters around them.
  if (!time[0])
    _snwprintf(title, 2 * kFieldChars + 8, u"%s", location);
  else if (location[0])
    _snwprintf(title, 2 * kFieldChars + 8, u"%s\r\n(%s)", time, location);
  else
    _snwprintf(title, 2 * kFieldChars + 8, u"%s", time);
  Surface titleText, descriptionText, hint;
  RenderPromptText(titleText, title, DT_CENTER | kWrapped, TextWidth(), 10);
  RenderPromptText(descriptionText, description, DT_LEFT | kWrapped, TextWidth(), 10);
  RenderHint(hint);
  // The 30 shifted are 10 above the title, 8 between title and description, and 12 below.
  GrowBoxTo(titleText.height + Sh(30) + descriptionText.height + HintHeight(hint));
  PutText(titleText, Sh(8) + Centred(titleText, 0, TextWidth()), Sh(10));
  PutText(descriptionText, Sh(8), titleText.height + Sh(18));
  PutHint(hint);
  ShowPrompt(SCREEN_REMINDER, kReminderFrame);
}

bool LoadMessagePrompt(BYTE kind) {
  DebugLog(u"Message loading gfx %d", int(kind));
  MessageTexts m;
  // The message is read before the box is loaded, so without a message the present box picture
  // stays as it is.
  if (!ReadMessage(kind, m) || !LoadBox()) return false;
  // The photo is a square two text lines high plus 8 shifted: 32 pixels for text of 12 at shift 0.
  const int p = Sh(8) + 2 * TextSize();
  Surface picture;
  const bool withPicture = LoadSenderPicture(picture, kind, m, p);
  WCHAR dateLine[128];
  MessageTimeLine(m.Time, dateLine, 128);
  DebugLog(u"Msg %d(%d)", int(m.Sender.size()), int(m.Subject.size()));
  // The name and date give up the photo's width and a gap of 6 shifted, and are aligned left
  // instead of centred when there is a photo.
  const int nameWidth = withPicture ? TextWidth() - Sh(6) - p : TextWidth();
  const UINT align = withPicture ? DT_LEFT : DT_CENTER;
  Surface sender, date, subject, account, hint;
  RenderPromptText(sender, m.Sender.c_str(), align | kWrapped, nameWidth, 3, 700);
  RenderPromptText(date, dateLine, align | DT_WORDBREAK, nameWidth, 2);
  const bool withAccount = kind == 2 && !m.Account.empty();
  if (withAccount)
    RenderPromptText(account, m.Account.c_str(), DT_RIGHT | kOneLine, TextWidth(), 1, 700);
  RenderHint(hint);
  // At most 20 lines of text, fewer when the box would reach into the slider.
  const int around = sender.height + date.height +
                     (withAccount ? account.height + Sh(46) : Sh(40)) + HintHeight(hint);
  // With the slider at 260, 100 taken by the rest and text of 12, 160 / 12 gives 13, less one 12.
  // The line taken off covers the half line RenderPromptText adds. At least one line is kept,
  // however little room there is.
  const int lines = std::clamp((Layout.SliderRowTop - around) / std::max(TextSize(), 1) - 1, 1, 20);
  RenderPromptText(subject, m.Subject.c_str(), DT_LEFT | kWrapped, TextWidth(), lines);
  DebugLog(u"h1=%d h2=%d h3=%d h4=%d", int(sender.height), int(date.height), int(subject.height),
           int(account.height));
  GrowBoxTo(around + subject.height);
  int y = Sh(10);
  const int senderX = withPicture ? Sh(8) : Sh(8) + Centred(sender, 0, nameWidth);
  PutText(sender, senderX, y);
  // The photo follows the name's real width, not the width set aside for it, and is centred on the
  // name's height. A photo taller than the name stays at the top margin instead of rising above
  // it.
  if (withPicture)
    PutPicture(picture, Sh(8) + sender.width + Sh(3),
               std::max(y, y + int(sender.height) / 2 - p / 2));
  y += sender.height + Sh(8);
  PutText(date, withPicture ? Sh(8) : Sh(8) + Centred(date, 0, nameWidth), y);
  y += date.height + Sh(8);
  PutText(subject, Sh(8), y);
  y += subject.height + Sh(8);
  if (withAccount) PutText(account, Sh(8) + TextWidth() - account.width, y);
  PutHint(hint);
  // Kinds 0, 1 and 2 give frames 2, 3 and 4, the numbers of the SMS, MMS and e-mail counters.
  ShowPrompt(SCREEN_MESSAGE, kMessageFrameBase + std::min<int>(kind, 2));
  return true;
}

void LoadMissedCallPrompt(DWORD count) {
  DebugLog(u"MissedCall loading gfx %d", int(count));
  if (!LoadBox()) return;
  const int rows = int(std::min<DWORD>(count, kMissedRows));
  const int p = 2 * TextSize() + Sh(8);
  // Takes off the photo's width and three margins of 8 shifted: left, between and right.
  const int textWidth = BoxWidth() - 2 * TextSize() - Sh(32);
  MissedCallRow calls[kMissedRows];
  // `count` is the caller's and sets the box's height, while `found` is what the log really holds
  // and sets the rows drawn. The two may differ.
  const int found = ReadMissedCalls(calls, rows);
  if (found < 0) return;
  Surface hint, more;
  RenderHint(hint);
  GrowBoxTo((TextSize() + Sh(5)) * rows * 2 + Sh(20) + HintHeight(hint) +
            (count >= 6 ? TextSize() / 2 : 0));
  const SYSTEMTIME now = [] {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return st;
  }();
  // With the time of day cleared, the variant time is a whole number that MissedCallTime can
  // compare with a call's day.
  SYSTEMTIME midnight = now;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  double today = 0;
  SystemTimeToVariantTime(&midnight, &today);
  int y = Sh(10);
  for (int i = 0; i < found; ++i) {
    Surface picture, caption, time;
    WCHAR captionText[kFieldChars + 20], timeText[64];
    MissedCallPicture(calls[i], picture, captionText, kFieldChars + 20, p);
    MissedCallTime(calls[i].Time, today, timeText, 64);
    RenderPromptText(caption, captionText, DT_LEFT | kOneLine, textWidth, 1);
    RenderPromptText(time, timeText, DT_LEFT | kOneLine, textWidth, 1);
    PutText(caption, Sh(8), y + Sh(1));
    PutText(time, Sh(8), y + Sh(1) + caption.height);
    const int bottom = y + Sh(1) + caption.height + time.height;
    // The photo is centred on its two lines of text, at the right margin.
    PutPicture(picture, BoxWidth() - p - Sh(8), (y + bottom) / 2 - p / 2);
    y = bottom + Sh(6) + 1;
  }
  // Rows past the fifth are only hinted at with dots.
  if (count > kMissedRows && RenderPromptText(more, u"...", DT_LEFT | kOneLine, textWidth, 1))
    PutText(more, Sh(8), y - Sh(2));
  PutHint(hint);
  DebugLog(u"MissedCall loading gfx 3");
  ShowPrompt(SCREEN_MISSED_CALL, kMissedCallFrame);
}

bool LoadTaskPrompt() {
  DebugLog(u"Task loading gfx");
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\Tasks", SettingsKeyPath);
  HKEY tasks = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, 0, &tasks) != ERROR_SUCCESS) return false;
  DWORD count = 0;
  ReadBinary(tasks, u"TaskCount", REG_DWORD, count);
  // A count larger than any box can show is the cache's fault: as many lines as fit.
  count = std::min<DWORD>(count, 64);
  // Either way out has to close the key; a false result tells the caller that no prompt was shown.
  if (count == 0 || !LoadBox()) {
    RegCloseKey(tasks);
    return false;
  }
  Surface hint, more;
  RenderHint(hint);
  // Goes by the service's counter, not by the number of cached tasks, so the dots can appear even
  // if every cached line is shown.
  const bool moreTasks = Notices.NotifyCount[NOTIFY_TASKS] > 5;
  const int lineStep = TextSize() + Sh(5);
  const int needed =
      int(count) * lineStep + Sh(20) + HintHeight(hint) + (moreTasks ? TextSize() : 0);
  GrowBoxTo(std::min(needed, std::max<int>(Layout.SliderRowTop, Prompts.BoxPicture.height)));
  int y = Sh(10);
  // Checked against the real height of the box, which the slider may have kept below what was
  // needed; lines that would not fit are left out.
  for (DWORD i = 1; i <= count && y + lineStep < Prompts.BoxPicture.height; ++i) {
    WCHAR line[kFieldChars + 64];
    int weight = 400;
    TaskLine(tasks, int(i), line, kFieldChars + 64, weight);
    Surface text;
    RenderPromptText(text, line, DT_LEFT | kOneLine, TextWidth(), 1, weight);
    PutText(text, Sh(8), y);
    y += text.height + Sh(5);
  }
  RegCloseKey(tasks);
  if (moreTasks && RenderPromptText(more, u"...", DT_LEFT | kOneLine, TextWidth(), 1))
    PutText(more, Sh(8), y - Sh(2));
  PutHint(hint);
  ShowPrompt(SCREEN_TASK, kTaskFrame);
  return true;
}

void LoadAppPrompt(int index) {
  DebugLog(u"AppPrompt loading gfx %d", index);
  if (!LoadBox()) return;
  const AppointmentDays days = AppointmentDaysNow();
  AppointmentFlags flags{};
  WCHAR timeLine[300], subjectLine[300], body[kFieldChars * 4] = {}, header[64] = {};
  // Has to run before the subject is formatted, which takes the Tomorrow flag that this call sets.
  const bool timed = FormatAppointmentTime(index, days, true, flags, timeLine, 300);
  const bool titled = FormatAppointmentSubject(index, flags.Tomorrow, flags, subjectLine, 300);
  BYTE reminder = 0;
  double start = 0;
  ReadAppointmentPromptValues(index, body, kFieldChars * 4, reminder, start);
  SYSTEMTIME st{};
  // The header is the date on which the appointment starts; if it cannot be converted, the header
  // stays a blank line.
  if (VariantTimeToSystemTime(start, &st))
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &st,
                  Settings.DateFormat[0] ? Settings.DateFormat : nullptr, header, 64);
  Surface headerText, subject, time, bodyText, hint, recurring;
  RenderPromptText(headerText, header, DT_CENTER | DT_WORDBREAK, TextWidth(), 2, 700);
  if (titled) RenderPromptText(subject, subjectLine, DT_LEFT | kWrapped, TextWidth(), 3, 700);
  if (timed) RenderPromptText(time, timeLine, DT_LEFT | kWrapped, TextWidth(), 3);
  if (body[0]) RenderPromptText(bodyText, body, DT_LEFT | kWrapped, TextWidth(), 5);
  RenderHint(hint);
  GrowBoxTo(headerText.height + Sh(24) + (titled ? subject.height + Sh(8) : 0) +
            (timed ? time.height + Sh(8) : 0) + (body[0] ? bodyText.height + Sh(5) : 0) +
            HintHeight(hint));
  int x = Sh(8);
  int y = Sh(10);
  // The two small icons, reminder and recurrence, stand side by side before the header, and x
  // moves on past each one drawn.
  if (reminder) {
    Surface::Compose(Prompts.BoxPicture, Display, Pictures.SystemPicture, x, y, 11, 0, 140, 0,
                     DRAW_OPACITY, 32);
    x += 11 + Sh(2);
  }
  if (flags.Recurring && LoadPicture(recurring, u"recursive.png")) {
    PutPicture(recurring, x, y);
    x += recurring.width + Sh(2);
  }
  // The header is centred unless the icons reach that far: with icons ending at 40, a header
  // centred at 60 stays there, while one centred at 20 moves to 40.
  PutText(headerText, std::max(x, Sh(8) + Centred(headerText, 0, TextWidth())), y);
  y += headerText.height + Sh(8);
  for (const Surface* line : {&subject, &time, &bodyText}) {
    // A part without text takes no space, so the ones below move up.
    if (line->width == 0) continue;
    PutText(*line, Sh(8), y);
    y += line->height + Sh(8);
  }
  PutHint(hint);
  ShowPrompt(SCREEN_APPOINTMENT, -1);
}

// Only writes the log; the pictures are freed by ReleasePromptPictures.
void UnloadPrompt(BYTE state) {
  switch (state) {
    case SCREEN_REMINDER:
      DebugLog(u"Nt Unloading gfx");
      break;
    case SCREEN_MESSAGE:
      DebugLog(u"Msg Unloading gfx");
      break;
    case SCREEN_MISSED_CALL:
      DebugLog(u"MissedCall Unloading gfx");
      break;
    case SCREEN_TASK:
      DebugLog(u"Task Unloading gfx");
      break;
    case SCREEN_APPOINTMENT:
      DebugLog(u"AppPrompt Unloading gfx");
      break;
    case SCREEN_BUSY_SMS_LOCK:
    case SCREEN_BUSY_SMS_APP:
      DebugLog(u"Pt Unloading gfx");
      break;
    default:
      break;
  }
}

namespace {

// The picture \Windows\FBContacts\<id>.jpg for the id between "id:" and "/" in `text`.
bool LoadFacebookPicture(Surface& surface, LPCWSTR text, int size, int mode) {
  const WCHAR* start = text ? wcsstr(text, u"id:") : nullptr;
  const WCHAR* end = start ? wcschr(start + 3, u'/') : nullptr;
  // "id:123/" names the file 123.jpg. An id must have 1 to 64 characters, which leaves the zeroed
  // array of 68 a terminator.
  if (!end || end - start - 3 <= 0 || end - start - 3 > 64) return false;
  WCHAR id[68] = {};
  wcsncpy(id, start + 3, size_t(end - start - 3));
  // The id names a file of the folder, nothing outside it.
  if (wcschr(id, u'\\') || wcschr(id, u'.')) return false;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"\\Windows\\FBContacts\\%s.jpg", id);
  if (!FileExists(path)) return false;
  DebugLog(u"RunCaller:%d, %s", mode, path);
  int w = size, h = size;
  // In modes 0 and 5 the picture may fill the screen, or half of it each way for layout 3: 120 x
  // 160 on a screen of 240 x 320. Layout 2 and the other modes stay within the square of `size`.
  if (Settings.CallerID != 2 && (mode == 0 || mode == 5)) {
    w = Layout.ScreenWidth;
    h = Layout.ScreenHeight;
    if (Settings.CallerID == 3) {
      w /= 2;
      h /= 2;
    }
  }
  return surface.LoadFile(Display, path, FitSquare, w, h) != 0;
}

}  // namespace

bool LoadCallerPicture(Surface& surface, LPCWSTR key, int size, int mode, LONG id) {
  // Filled in by the contact lookups and then searched for an "id:" when they brought no picture.
  // If they found no contact either, it stays empty and the last attempt fails at once.
  WCHAR found[kContactNameChars] = {};
  bool loaded = false;
  // The contact's own box: the square for layout 2, half the screen for 3, else the screen.
  const int box = Settings.CallerID == 2 ? 2 : Settings.CallerID == 3 ? 3 : 0;
  // Mode 0 looks for the contact by `key` and mode 5 by `id`. The other modes go straight to the
  // lookup by number, where the mode itself is passed on as the search flag.
  if (mode == 0) loaded = surface.LoadContactPicture(Display, box, key, size, found, 0);
  if (mode == 5) loaded = surface.LoadContactPicture(Display, box, nullptr, size, found, id);
  // Also the second try of mode 0, then as a phone number. Mode 5 is left out, as it has only an
  // id to search by.
  if (!loaded && mode != 5 && key)
    loaded = surface.LoadContactPictureByNumber(Display, key, size,
                                                mode == 0 ? FMCF_FINDPHONE : DWORD(mode), found);
  return loaded || LoadFacebookPicture(surface, found, size, mode);
}
