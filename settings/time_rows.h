// The rows that hold times and time pictures: the reminder window's start and end, the music
// player's sleep timer, the picture pickers with their previews and the two clock-folder pickers;
// the hour and minute wheels' conversions and dragging; the once-a-second refresh of the clock.
#pragma once

#include "common/langfile.h"
#include "graphics/surface.h"
#include "settings/pages.h"

constexpr int kPickerEntries = 3;
constexpr int kClockFolderEntries = 6;
constexpr int kPickerLookUp = 99;  // the setters' index that looks the current value up

// The language defaults of each picker. The two time rows and the two clock rows have their own
// lists, so that one row's own picture in the last slot never replaces the other's.
struct PickerLists {
  WCHAR date[kPickerEntries][60];
  WCHAR time[kPickerEntries][20];
  WCHAR time2[kPickerEntries][20];
  WCHAR aptDate[kPickerEntries][60];
  WCHAR aptTime[kPickerEntries][20];
  WCHAR clock[kClockFolderEntries][60];
  WCHAR clock2[kClockFolderEntries][60];
};

enum RollerOpener : BYTE { Roller_None, Roller_RemindStart, Roller_RemindEnd, Roller_SleepTimer };

struct TimeRowsState {
  PickerLists lists;
  WCHAR lastClockText[20];
  WCHAR lastClock2Text[20];
  // The wheels: a wheel shows value v at offset -v x rowHeight.
  int hourOffset;
  int minuteOffset;
  int rollerRowHeight;  // R
  RollerOpener opener;
  bool wrap;       // the reminder times wrap (23 is followed by 0); the sleep timer does not
  bool beyondEnd;  // a wheel lies beyond its first or last value
};

extern TimeRowsState TimeRows;

// The title bar's clock, rendered when its minute text changes.
extern Surface TitleClock;

enum PickerMode { kPickerDefaults = 0 };

void ReadPickerTexts(const LangFile& lang);
// Every picker row by the setters: kPickerLookUp for the current values, kPickerDefaults for
// the first entries (the second clock its second folder).
void SetPickerRows(int mode);
void SetPickerRow(RowRef ref, int index);

int SetDateFormatRow(int index);
int SetTimeFormatRow(int index);
int SetTime2FormatRow(int index);
int SetAptTimeFormatRow(int index);
int SetAptDateFormatRow(int index);
int SetClockPathRow(int index);
int SetClock2PathRow(int index);
void UpdateDatePreview();

void UpdateRemindTimeRows();
void UpdateSleepTimerRow();
// The sleep-timer row's text for `remaining` 100-ns units (empty when nothing remains).
void FormatSleepTimerText(int64_t remaining, WCHAR* text, int chars);

void TimeToRoller(const FILETIME& time);
void RollerToTime(FILETIME* time);
bool SetSleepTimerFromRoller();
HRESULT SaveSleepTimer();
HRESULT DeleteSleepTimer();

// Move the wheel under x (the right half the minutes, the left half the hours).
void DragRoller(int x, int dy);
void ClampRoller(int x, int dy);

void RefreshTimeTexts();
