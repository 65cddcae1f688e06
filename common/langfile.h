// The language file "lang.ini" in the program folder: UTF-16LE lines "key=text" that replace the
// programs' English words, and the lock screen's labels read from it.
#pragma once

#include <string>

#include "platform/base/types.h"

// A line is read with at most this many characters; a longer one is read in pieces.
constexpr int kLangLineChars = 259;
// A larger lang.ini is not read: the English words stand.
constexpr DWORD kLangFileMaxBytes = 1u << 20;

// lang.ini as read once, whole: its lines as they are searched, each up to and with its line feed
// (a longer one in pieces of kLangLineChars), each cut at a NUL and ended by one. Empty when there
// is no file, it is larger than kLangFileMaxBytes or cannot be read.
struct LangFile {
  std::u16string text;
};

// The program folder's "lang.ini".
LangFile ReadLangFile();

// The text after the first line that contains `key` (the key includes its '='), up to the line's
// CR or end, cut to maxChars - 1 characters; `defaultText` when there is no such line.
void ReadLangValue(const LangFile& file, LPCWSTR key, LPWSTR dst, LPCWSTR defaultText,
                   int maxChars);

// ---- The lock screen's labels. Each buffer is named after the key it is read from; the slider
// texts take the short keys (s_C...) when SliderPosition is on.
extern WCHAR s_In[10], s_Day[10], s_Days[10], s_Hour[10], s_Hours[10], s_Minute[10], s_Minutes[10],
    s_NoService[20], s_FlightMode[20], s_Tomorrow[10], s_Yesterday[10], s_Cancel[10],
    s_Connected[20], s_Dialing[20];
extern WCHAR s_EnterPw[30], s_WrongPw[30], s_Emergency[30], s_Busy[20], s_Invalid[20];
extern WCHAR s_S2DDismiss[20], s_S2DCancel[20], s_S2DView[20], s_S2DSnooze[20];
extern WCHAR s_CVelkText[20];  // the short unlock word
extern WCHAR s_VelkText[30], s_RimbleText[30], s_DremText[30], s_S2RText[30];  // slider texts
extern WCHAR s_Unknown[20], s_LastCall[30], s_SendSMS[30], s_BusySMSBody[260], s_Send[10],
    s_S2AText[30], s_S2EAnswer[20], s_S2EEnd[20], s_Ignore[10], s_HoldCall[20], s_EndCall[20],
    s_Answer[20], s_End[10];
extern WCHAR s_Vibrate[30], s_Silent[30], s_System[30], s_Ringtone[30], s_Volume[30];
extern WCHAR s_ringer[20], s_vibrate[20];
extern WCHAR s_CancelHints[30], s_Owner[30];

// The settings that decide which labels are read.
struct LabelSettings {
  bool sliderPosition;
  bool callerId;
  bool sendBusySms;
  bool volumeControl;
  bool slide2Ring;
};

// The PIN keypad's and the dial pad's labels are read always: the PIN can be switched on while the
// lock screen runs.
// The first fourteen labels (read always).
void ReadFirstLabels(const LangFile& file);
// The rest, as the settings ask; with SliderPosition the slide-to-view text is the "view" label.
void ReadOtherLabels(const LangFile& file, const LabelSettings& settings);
