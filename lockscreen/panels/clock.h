// The big clock (digit pictures, digit pictures on a background, an analogue clock of hand
// pictures, or the time as text when the theme has neither), the small clock of the status bar,
// the date line with the lunar date, and the next-alarm line with its countdown. Pictures and
// texts are prepared here when the time changes; the frame draws them.
#pragma once

#include <cstdint>

#include "graphics/surface.h"
#include "platform/platform.h"

enum ClockKind : BYTE {
  CLOCK_ANALOGUE = 0,
  CLOCK_DIGITS = 1,
  CLOCK_DIGITS_ON_BACKGROUND = 2,
  CLOCK_TEXT = 3,  // the clock folder has neither digits nor a face
};

constexpr int kClockDigits = 15;
constexpr int kClockTextChars = 20;
constexpr BYTE kNoPosition = 255;

// A hand of the analogue clock: one of 15 pictures a quarter of the dial, turned by quarter turns.
struct ClockHand {
  int X;
  BYTE LastPosition = kNoPosition;  // 0..59
};

struct ClockState {
  ClockKind Kind = CLOCK_TEXT;
  WCHAR Folder[30];  // the active pair: ClockPath and its format, or the second
  WCHAR Format[kClockTextChars];
  BYTE SecondClockShown;
  WCHAR LastTimeText[kClockTextChars];
  WCHAR ShownDigits[kClockDigits + 1];  // the characters whose pictures are loaded
  int DigitCount;
  BYTE BlankDigit;     // <folder>b.png exists
  BYTE AmPmIndicator;  // digits on a background with a 12-hour format
  int ClockX, ClockWidth;
  ClockHand SecondHand, MinuteHand, HourHand;
  int AmPmX;
  BYTE LastHour = kNoPosition;
  WCHAR DateText[50];
  WCHAR AlarmText[kClockTextChars];
  uint64_t AlarmTime;  // local file time of the next alarm
  WCHAR MinuteText[10];
  WCHAR SmallClockText[kClockTextChars];
};
extern ClockState Clock;

struct ClockPictures {
  // One picture a character.
  Surface Digits[kClockDigits];
  Surface Face, Background;  // cc.png, bg.png
  Surface SecondHand, MinuteHand, HourHand, AmPm;
  Surface TextClock;
  // The date line, or the music panel's title block while that takes its place.
  Surface Date;
  Surface Alarm;
  Surface SmallClock;
  Surface Scratch;  // a hand picture before it is turned
};
extern ClockPictures ClockImages;

// The clock kind and pictures of the active clock folder (its size, its place).
void LoadClock();
// LoadClock again after the folder's pictures or the screen changed; the next UpdateTime
// renders everything anew.
void ReloadClock();
bool IsHourFormat24(LPCWSTR format);
// <gfx>\<folder>0.png or <gfx>\<folder>cc.png exists.
bool ClockThemeExists(LPCWSTR folder);
// The picture letter of one character of the time text.
WCHAR ClockCharClass(WCHAR character);

void UpdateTime(bool noServicePost);
void UpdateTime2();
void UpdateDateOnly();
void DrawDateLine(LPCWSTR dateText);
void UpdateNextAlarm();
void FormatAlarmCountdown();
// The countdown to `alarm` from `now` (both local file times), " (in 1 day 1 hour)" or empty.
void AlarmCountdownText(uint64_t alarm, uint64_t now, LPWSTR text, int chars);

// A still tap on the clock swaps the two clock folders; true when it did.
bool SwapClockOnTap();

// The frame's parts: the clock block at its top, the date picture, the alarm line below the date.
void DrawClockBlock(int y, BYTE opacity);
void DrawDatePicture(int x, int y, BYTE opacity);
void DrawAlarmLine(BYTE opacity);
