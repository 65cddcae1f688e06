/*
 * Loads lang.ini from the program's folder into one searchable string, then fills the global label
 * buffers from it, with the English words as fallback. ReadLangFile comes first, and its result is
 * passed to ReadFirstLabels and ReadOtherLabels. Both walk a table of rows and hand each one to
 * ReadLangValue, which searches the text and copies the value cut to the buffer's size. A missing
 * or unreadable file yields an empty text, so the lookups then end in the defaults.
 */
#include "common/langfile.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"

// Each size includes the terminator, so a WCHAR[10] label shows at most nine characters of a
// translation.
WCHAR s_In[10], s_Day[10], s_Days[10], s_Hour[10], s_Hours[10], s_Minute[10], s_Minutes[10],
    s_NoService[20], s_FlightMode[20], s_Tomorrow[10], s_Yesterday[10], s_Cancel[10],
    s_Connected[20], s_Dialing[20];
WCHAR s_EnterPw[30], s_WrongPw[30], s_Emergency[30], s_Busy[20], s_Invalid[20];
WCHAR s_S2DDismiss[20], s_S2DCancel[20], s_S2DView[20], s_S2DSnooze[20];
WCHAR s_CVelkText[20];
WCHAR s_VelkText[30], s_RimbleText[30], s_DremText[30], s_S2RText[30];
WCHAR s_Unknown[20], s_LastCall[30], s_SendSMS[30], s_BusySMSBody[260], s_Send[10], s_S2AText[30],
    s_S2EAnswer[20], s_S2EEnd[20], s_Ignore[10], s_HoldCall[20], s_EndCall[20], s_Answer[20],
    s_End[10];
WCHAR s_Vibrate[30], s_Silent[30], s_System[30], s_Ringtone[30], s_Volume[30];
WCHAR s_ringer[20], s_vibrate[20];
WCHAR s_CancelHints[30], s_Owner[30];

namespace {

// When a label is read.
enum class When { Always, SliderOn, SliderOff, CallerId, BusySms, Volume, Slide2Ring };

// One table row: where a label comes from, where it goes and under which settings it is read.
struct Label {
  LPCWSTR key;
  LPCWSTR english;
  WCHAR* buffer;
  int chars;  // the buffer's size with its terminator
  When when;
};

// Takes the buffer by array reference so that N is deduced from its declaration. Resizing a buffer
// therefore updates its row, and a plain pointer does not compile here.
template <size_t N>
constexpr Label L(LPCWSTR key, LPCWSTR english, WCHAR (&buffer)[N], When when) {
  return {key, english, buffer, int(N), when};
}

// In the order they are read.
const Label kFirstLabels[] = {
    L(u"s_In=", u"in", s_In, When::Always),
    L(u"s_Day=", u"day", s_Day, When::Always),
    L(u"s_Days=", u"days", s_Days, When::Always),
    L(u"s_Hour=", u"hour", s_Hour, When::Always),
    L(u"s_Hours=", u"hours", s_Hours, When::Always),
    L(u"s_Minute=", u"minute", s_Minute, When::Always),
    L(u"s_Minutes=", u"minutes", s_Minutes, When::Always),
    L(u"s_NoService=", u"No Service", s_NoService, When::Always),
    L(u"s_FlightMode=", u"Flight Mode", s_FlightMode, When::Always),
    L(u"s_Tomorrow=", u"Tomorrow", s_Tomorrow, When::Always),
    L(u"s_Yesterday=", u"Yesterday", s_Yesterday, When::Always),
    L(u"s_Cancel=", u"Cancel", s_Cancel, When::Always),
    L(u"s_Connected=", u"connected", s_Connected, When::Always),
    L(u"s_Dialing=", u"dialing", s_Dialing, When::Always),
};

// The '=' in a key keeps "s_Day=" from matching "s_Days=", and the search is case-sensitive, so
// "s_Vibrate=" and "s_vibrate=" are separate labels. SliderOn and SliderOff rows share buffers,
// but only one of the two groups is read in a call. s_RimbleText has no SliderOn row because
// ReadOtherLabels fills it after the loop.
const Label kOtherLabels[] = {
    L(u"s_EnterPw=", u"Enter Password", s_EnterPw, When::Always),
    L(u"s_WrongPw=", u"Wrong Password", s_WrongPw, When::Always),
    L(u"s_Emergency=", u"Emergency Call", s_Emergency, When::Always),
    L(u"s_Busy=", u"busy", s_Busy, When::Always),
    L(u"s_Invalid=", u"invalid", s_Invalid, When::Always),
    L(u"s_S2DDismiss=", u"dismiss", s_S2DDismiss, When::Always),
    L(u"s_S2DCancel=", u"cancel", s_S2DCancel, When::Always),
    L(u"s_S2DView=", u"view", s_S2DView, When::Always),
    L(u"s_S2DSnooze=", u"snooze", s_S2DSnooze, When::Always),
    L(u"s_CVelkText=", u"unlock", s_CVelkText, When::Always),
    L(u"s_CVelkText=", u"unlock", s_VelkText, When::SliderOn),
    L(u"s_CDremText=", u"power off", s_DremText, When::SliderOn),
    L(u"s_CS2RText=", u"soft reset", s_S2RText, When::SliderOn),
    L(u"s_VelkText=", u"slide to unlock", s_VelkText, When::SliderOff),
    L(u"s_RimbleText=", u"slide to view", s_RimbleText, When::SliderOff),
    L(u"s_DremText=", u"slide to power off", s_DremText, When::SliderOff),
    L(u"s_S2RText=", u"slide to soft reset", s_S2RText, When::SliderOff),
    L(u"s_Unknown=", u"unknown", s_Unknown, When::CallerId),
    L(u"s_LastCall=", u"Last Call", s_LastCall, When::CallerId),
    L(u"s_SendSMS=", u"Send a busy SMS?", s_SendSMS, When::BusySms),
    L(u"s_BusySMSBody=", u"I'm busy right now. I'll call you back later.", s_BusySMSBody,
      When::BusySms),
    L(u"s_Send=", u"Send", s_Send, When::BusySms),
    L(u"s_S2AText=", u"slide to answer", s_S2AText, When::CallerId),
    L(u"s_S2EAnswer=", u"answer", s_S2EAnswer, When::CallerId),
    L(u"s_S2EEnd=", u"ignore", s_S2EEnd, When::CallerId),
    L(u"s_Ignore=", u"Ignore", s_Ignore, When::CallerId),
    L(u"s_HoldCall=", u"Hold Call", s_HoldCall, When::CallerId),
    L(u"s_EndCall=", u"End Call", s_EndCall, When::Always),
    L(u"s_Answer=", u"Answer", s_Answer, When::CallerId),
    L(u"s_End=", u"end", s_End, When::CallerId),
    L(u"s_Vibrate=", u"Vibrate", s_Vibrate, When::Volume),
    L(u"s_Silent=", u"Silent", s_Silent, When::Volume),
    L(u"s_System=", u"System", s_System, When::Volume),
    L(u"s_Ringtone=", u"Ringtone", s_Ringtone, When::Volume),
    L(u"s_Volume=", u"Volume", s_Volume, When::Volume),
    L(u"s_ringer=", u"ringer", s_ringer, When::Slide2Ring),
    L(u"s_vibrate=", u"vibrate", s_vibrate, When::Slide2Ring),
    L(u"s_CancelHints=", u"tap to cancel", s_CancelHints, When::Always),
    L(u"s_Owner=", u"Owner:", s_Owner, When::Always),
};

// A row that is not wanted is skipped entirely: its buffer keeps what it held, which is an empty
// string before the first read.
bool Wanted(When when, const LabelSettings& s) {
  switch (when) {
    case When::Always:
      return true;
    case When::SliderOn:
      return s.sliderPosition;
    case When::SliderOff:
      return !s.sliderPosition;
    case When::CallerId:
      return s.callerId;
    case When::BusySms:
      return s.callerId && s.sendBusySms;
    case When::Volume:
      return s.volumeControl;
    case When::Slide2Ring:
      return s.slide2Ring;
  }
  return false;
}

// At most maxChars - 1 characters of `text` up to its end or a CR, terminated.
void CopyCut(LPWSTR dst, LPCWSTR text, int maxChars) {
  // Needs maxChars of at least 1, because the terminator is written in any case. With maxChars 10,
  // "Notfallanruf" becomes "Notfallan".
  int n = 0;
  while (n < maxChars - 1 && text[n] && text[n] != u'\r') {
    dst[n] = text[n];
    ++n;
  }
  dst[n] = 0;
}

// The whole file, when it is a regular file of at most kLangFileMaxBytes.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>* bytes) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  bool read = false;
  // A nonzero high half means 4 GB or more, where the low half alone could look small. The value
  // GetFileSize returns on failure is also above the limit, so such a file is refused too.
  if (high != 0 || size > kLangFileMaxBytes) {
    LogMessage(u"lang.ini is larger than %u bytes: not read", unsigned(kLangFileMaxBytes));
  } else {
    bytes->resize(size);
    DWORD got = 0;
    // An empty file counts as read without calling ReadFile; a short read counts as a failure.
    read = size == 0 || (ReadFile(file, bytes->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(file);
  return read;
}

// UTF-16LE code units into the pieces a line reader of kLangLineChars characters gives: up to and
// with a line feed, a longer line in pieces; an odd last byte is no character. Each piece's text
// ends at a NUL, and a NUL follows it, so that no key found spans two pieces.
void JoinPieces(const std::vector<BYTE>& bytes, std::u16string* text) {
  // Room for the characters, one NUL per full piece and one for the last. Short lines add more
  // NULs, and the string then grows by itself.
  text->reserve(bytes.size() / 2 + bytes.size() / 2 / kLangLineChars + 1);
  bool cut = false;  // a NUL ended the piece's text
  int units = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The low byte comes first: 0x41 0x00 gives 0x0041. A byte-order mark stays in the text as an
    // ordinary first character, which does not hinder a substring search for the first key.
    const WCHAR c = WCHAR(bytes[i] | (bytes[i + 1] << 8));
    if (!cut) text->push_back(c);  // a NUL ends the piece's text here
    if (c == 0) cut = true;
    // Units dropped after a NUL still count towards the piece length. A line of 300 units with its
    // line feed becomes pieces of 259 and 41, and a key lying across that border is not found.
    if (++units == kLangLineChars || c == u'\n') {
      if (!cut) text->push_back(0);
      cut = false;
      units = 0;
    }
  }
  // Ends a last line that has no line feed, unless a NUL already ended it.
  if (units > 0 && !cut) text->push_back(0);
}

}  // namespace

LangFile ReadLangFile() {
  LangFile lang;
  WCHAR program[MAX_PATH] = {};
  // A null module means the running executable, so the file is looked for beside the program and
  // not in a current directory.
  GetModuleFileName(nullptr, program, MAX_PATH);
  WCHAR* slash = wcsrchr(program, u'\\');
  if (slash) *slash = 0;
  WCHAR path[MAX_PATH];
  if (_snwprintf(path, MAX_PATH, u"%s\\lang.ini", program) < 0) return lang;
  std::vector<BYTE> bytes;
  if (ReadWholeFile(path, &bytes)) JoinPieces(bytes, &lang.text);
  return lang;
}

void ReadLangValue(const LangFile& file, LPCWSTR key, LPWSTR dst, LPCWSTR defaultText,
                   int maxChars) {
  // Without room for a terminator the destination is left untouched.
  if (!dst || maxChars <= 0) return;
  if (key && key[0]) {
    const std::u16string_view wanted(key);
    // The view spans the whole string with its embedded NULs; a search on a plain C string would
    // stop after the first piece.
    const size_t found = std::u16string_view(file.text).find(wanted);
    // The first match wins, wherever in a line it stands. For "s_Day=Tag" the copy starts six
    // characters after the match and gives "Tag". A key with nothing after it gives an empty
    // label, not the default.
    if (found != std::u16string_view::npos) {
      CopyCut(dst, file.text.c_str() + found + wanted.size(), maxChars);
      return;
    }
  }
  CopyCut(dst, defaultText ? defaultText : u"", maxChars);
}

void ReadFirstLabels(const LangFile& file) {
  // The settings are not needed here, since each row of this table is marked Always.
  for (const Label& label : kFirstLabels)
    ReadLangValue(file, label.key, label.buffer, label.english, label.chars);
}

void ReadOtherLabels(const LangFile& file, const LabelSettings& settings) {
  for (const Label& label : kOtherLabels) {
    if (Wanted(label.when, settings))
      ReadLangValue(file, label.key, label.buffer, label.english, label.chars);
  }
  // Must follow the loop, which fills s_S2DView from its Always row; copied earlier, the text
  // would be empty or stale.
  if (settings.sliderPosition) CopyCut(s_RimbleText, s_S2DView, int(std::size(s_RimbleText)));
}
