// The settings store shown as 16 pages of rows: the page and row tables, the row kinds, every
// row's label, kind, setting and range, the availability rule, and the renderers of the choice
// and path rows.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

constexpr int kPageCount = 16;
constexpr int kRowsPerPage = 22;
constexpr int kLabelChars = 60;  // labels and titles hold at most 59 characters

enum SettingsPageIndex : BYTE {
  Page_General,
  Page_Password,
  Page_Power,
  Page_Information,
  Page_Appointment,
  Page_Phone,
  Page_Wallpaper,
  Page_Appearance,
  Page_Pondle,
  Page_Feedback,
  Page_Reminder,
  Page_Theme,
  Page_Language,
  Page_Others,
  Page_Advanced,
  Page_About,
};

// What a row is and how it is edited.
enum RowKind : BYTE {
  Kind_Heading = 0,
  Kind_Switch = 1,
  Kind_OffSeconds = 2,   // 0, 5..20, 25 .. 60
  Kind_CallerId = 3,     // off, "Full Screen", "Thumbnail", "Framed"
  Kind_SlideAnswer = 4,  // off, "Only Locked", "Always"
  Kind_FullBattery = 5,  // off, "Charging", "Always"
  Kind_Tenths = 6,       // 0..40 x 100 ms
  Kind_PowerAction = 7,  // off, "Unlock", "Lock"
  Kind_PondleClose = 8,  // off, "Pondle", "Pondle & BT"
  Kind_Pin = 9,          // opens the PIN keypad
  Kind_Seconds = 10,     // 0..60 s
  Kind_Number = 11,      // min..max
  Kind_Minutes = 12,     // 0..5, 10, 15, 20, 30 .. 60
  Kind_AppointmentCount = 13,
  Kind_Days = 14,  // 0..7, 14, 21, 30, 40 .. 100
  Kind_Led = 15,
  Kind_Shadow = 16,  // off, "Normal", "Glow"
  Kind_Opacity = 17,
  Kind_CountryCode = 18,     // 1..998, wrapping
  Kind_TaskCount = 19,       // off, "Active", "Due Today"
  Kind_DisplayMode = 20,     // "RawBuffer", "DirectDraw", "GDI"
  Kind_Alignment = 21,       // "Left", "Center", "Right"
  Kind_TextSize = 22,        // "Smallest" .. "Largest"
  Kind_Curtain = 23,         // off, "Normal", "Float"
  Kind_InCallLock = 24,      // off, "Always", "BT only", "Headset"
  Kind_SliderPosition = 25,  // "Left", "Center"
  Kind_SlideTextSize = 26,
  Kind_Snooze = 27,       // 5, 10, 15, 60 minutes
  Kind_RemindAlert = 28,  // off, "Vibrate", "Sound only"
  Kind_Exceptions = 29,
  Kind_DatePicture = 30,
  Kind_TimePicture = 31,
  Kind_AptTimePicture = 32,
  Kind_AptDatePicture = 34,
  Kind_Time2Picture = 35,
  Kind_ClockAlignment = 36,
  Kind_RemindStart = 38,
  Kind_RemindEnd = 39,
  Kind_Weather = 50,
  Kind_ClockFolder = 53,
  Kind_PinDelay = 54,
  Kind_Clock2Folder = 55,
  Kind_Wallpaper = 61,
  Kind_WallpaperL = 62,
  Kind_LockSound = 63,
  Kind_UnlockSound = 64,
  Kind_SleepTimer = 65,
  Kind_UnlockProgram = 66,
  Kind_RemindSound = 67,
  Kind_PageContent = 98,
  Kind_Button = 99,
};

constexpr int kRowKinds = 100;

// Masters: 0 always available, 1..22 the 1-based row of the same page that must be on.
constexpr BYTE MasterAlways = 0;
constexpr BYTE MasterUnavailable = 255;

// The device feature a row needs (unavailable without it).
enum RowProbe : BYTE {
  Probe_None,
  Probe_ProximitySensor,
  Probe_Stylus,
  Probe_SlideKeyboard,
  Probe_Manila,
  Probe_HtcLongEndKey,
  Probe_StartMenu,
};

// How a row value becomes its setting at a save.
enum RowValueMap : BYTE {
  Map_None,       // the row's editor sets the setting itself (texts, paths, times)
  Map_Byte,       // a plain copy
  Map_Dword,      // the row value as a 32-bit number
  Map_PinDelay,   // PasswordTime: the seconds of the index
  Map_Hundreds,   // milliseconds / 100
  Map_Thousands,  // milliseconds / 1000
};

struct RowDefinition {
  const WCHAR* labelKey;  // with its '='; null for a row without a label
  const WCHAR* english;
  RowKind kind;
  const WCHAR* setting;  // the store value the row edits; null for none
  RowValueMap map;
  int max;  // 0: no upper bound
  int min;
  BYTE master;
  RowProbe probe;
};

struct PageDefinition {
  const WCHAR* titleKey;  // with its '='; null: the fixed title
  const WCHAR* english;
  const RowDefinition* rows;
  BYTE rowCount;
};

const PageDefinition& PageDefinitionOf(int page);

struct SettingsPage {
  WCHAR title[kLabelChars];
  BYTE rowCount;
};

struct SettingsRow {
  WCHAR label[kLabelChars];
  BYTE kind;
  int value;
  int max;  // 0: no upper bound
  int min;
  BYTE master;
  BYTE pressHighlight;  // 0 none, 1 the left part shown pressed, 2 the right part
};

struct PageTables {
  SettingsPage pages[kPageCount];
  SettingsRow rows[kPageCount][kRowsPerPage];
  BYTE RowHeightUnits[kRowKinds];
  bool built;  // BuildSettingsRows has run
};

extern PageTables Pages;

// The rendered second line or value text of each row (choice text, preview, path, time).
struct RowTextPictures {
  Surface text[kPageCount][kRowsPerPage];
};
extern RowTextPictures RowTexts;

// Rows whose value is written from elsewhere, by page and 0-based row.
struct RowRef {
  BYTE page;
  BYTE row;
};
constexpr RowRef Row_DisablePreview{Page_General, 4};
constexpr RowRef Row_PasswordLock{Page_Password, 0};
constexpr RowRef Row_PasswordDelay{Page_Password, 1};
constexpr RowRef Row_CurrentWeather{Page_Information, 11};
constexpr RowRef Row_Weather{Page_Information, 10};
constexpr RowRef Row_GifSpeed{Page_Wallpaper, 4};
constexpr RowRef Row_Wallpaper{Page_Wallpaper, 0};
constexpr RowRef Row_WallpaperL{Page_Wallpaper, 1};
constexpr RowRef Row_SleepTimer{Page_Pondle, 5};
constexpr RowRef Row_LockSound{Page_Feedback, 0};
constexpr RowRef Row_UnlockSound{Page_Feedback, 1};
constexpr RowRef Row_VibrationLed{Page_Feedback, 3};
constexpr RowRef Row_HapticFeedback{Page_Feedback, 4};
constexpr RowRef Row_RemindSound{Page_Reminder, 1};
constexpr RowRef Row_RemindStart{Page_Reminder, 5};
constexpr RowRef Row_RemindEnd{Page_Reminder, 6};
constexpr RowRef Row_UnlockProgram{Page_Others, 8};
constexpr RowRef Row_UnlockToHome{Page_Others, 9};

inline SettingsRow& RowAt(RowRef ref) { return Pages.rows[ref.page][ref.row]; }

// The row's height in rows (2 for the rows with a second line).
int RowUnits(const SettingsRow& row);

void BuildSettingsRows();
void ClampRowValues();
// Row `row` of the page `page` (the current page by default) is dimmed and ignores the pen.
bool IsRowDisabled(int row);
bool IsRowDisabledOn(int page, int row);
void UpdatePreviewRows();
void UpdateGifRows();

// Copies every row value into its setting (SaveSettings) and back (ResetToDefaults).
void CopyRowsToSettings();
void RefillRowsAfterReset();

// Value maps.
DWORD PasswordDelayToSeconds(int index);
int SecondsToPasswordDelay(DWORD seconds);
int SnoozeIndexToMinutes(int index);

// Choice renderers: each stores the value into its setting and renders the row's current text.
void SetDisplayModeRow(int index);
void SetTextSizeRow(int index);
void SetSlideTextSizeRow(int index);
void SetAlignAppointmentRow(int index);
void SetAlignClockRow(int index);
void SetSliderPositionRow(int index);
void SetPasswordDelayRow(int index);
void SetSnoozeRow(int index);
void SetWeatherRow(int index);
// The renderer of a list or source row by kind (the row editor's action after a step).
void RenderChoiceRow(int page, int row);

// Path rows: each reads its value (at most 260 characters) into the setting and renders it.
void ReadWallpaperRow();
void ReadWallpaperLRow();
void ReadLockSoundRow();
void ReadUnlockSoundRow();
void ReadUnlockRunExeRow();
void ReadRemindSoundRow();
void ReadAllPathRows();

// A text for a row's second line or value, rendered small (13 << shift, weight 400).
void RenderRowText(RowRef ref, LPCWSTR text);
