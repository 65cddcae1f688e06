/*
 * Holds the table of each settings page and turns it into the rows on the screen.
 * BuildSettingsRows joins a row's definition with its label from the language file and its value
 * from the bound settings variable; CopyRowsToSettings carries the values back through the same
 * table. Rows shown as a word or a path have their own setters, which keep the row's value, the
 * setting and the rendered text in step. Rows are addressed by position, so the order of the
 * tables is part of the logic.
 */
#include "settings/pages.h"

#include <algorithm>
#include <iterator>

#include "common/langfile.h"
#include "common/log.h"
#include "graphics/text.h"
#include "settings/layout.h"
#include "settings/program.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/time_rows.h"
#include "settings/words.h"

PageTables Pages;
RowTextPictures RowTexts;

namespace {

// The defaults make a plain byte row: max 0 sets no upper bound, MasterAlways needs no other row
// and Probe_None no device feature. min stands last, so a row with a lower bound has to spell out
// the master and the probe too.
constexpr RowDefinition R(const WCHAR* key, const WCHAR* english, RowKind kind,
                          const WCHAR* setting, RowValueMap map = Map_Byte, int max = 0,
                          BYTE master = MasterAlways, RowProbe probe = Probe_None, int min = 0) {
  return {key, english, kind, setting, map, max, min, master, probe};
}
// A switch, with its master row.
constexpr RowDefinition S(const WCHAR* key, const WCHAR* english, const WCHAR* setting,
                          BYTE master = MasterAlways, RowProbe probe = Probe_None) {
  return {key, english, Kind_Switch, setting, Map_Byte, 0, 0, master, probe};
}
constexpr RowDefinition H(const WCHAR* key, const WCHAR* english) {
  return {key, english, Kind_Heading, nullptr, Map_None, 0, 0, MasterAlways, Probe_None};
}

// The master column counts the page's rows from 1: the 4 here is "Lock System Notification", at
// index 3. UpdatePreviewRows changes the master of the last three rows at run time and finds them
// by the indexes 5 to 7, so a row put in before them shifts both kinds of number.
const RowDefinition kGeneral[] = {
    S(u"s_Autostart=", u"Lock when device wakes up", u"Autostart"),
    S(u"s_AutoSnooze=", u"Auto snooze an active Alarm when power off", u"AutoSnooze"),
    R(u"s_SnoozeTime=", u"Snooze time (min)", Kind_Snooze, u"SnoozeTime", Map_Byte, 3),
    S(u"s_LockNotification=", u"Lock System Notification", u"LockNotification"),
    S(u"s_DisableMsgPreview=", u"Disable all Message preview", u"LockMsgPreview", 4),
    S(u"s_ShowSMSPreview=", u"Auto show new SMS preview", u"ShowSMSPreview", 4),
    S(u"s_ShowMMSPreview=", u"Auto show new MMS preview", u"ShowMMSPreview", 4),
    S(u"s_ShowEmailPreview=", u"Auto show new Email preview", u"ShowEmailPreview", 4),
};

const RowDefinition kPassword[] = {
    R(u"s_PasswordLock=", u"Password Lock", Kind_Pin, u"PasswordLock"),
    R(u"s_RequirePassword=", u"Require Password", Kind_PinDelay, u"PasswordTime", Map_PinDelay, 6,
      1),
    S(u"s_ShufflePassword=", u"Shuffle Password keypad", u"ShufflePassword", 1),
};

// Two blocks with the same label keys: the first binds the battery settings, the second those with
// the AC prefix. Masters can't be copied from block to block, as they are positions on the whole
// page: the last row depends on 19 (index 18) and that one on 18 (index 17), where the first block
// has 9 and 8.
const RowDefinition kPower[] = {
    H(u"s_OnBattery=", u"On Battery Power:"),
    S(u"s_Blankstart=", u"Lock when Screen is Blank", u"BlankStart"),
    S(u"s_Idlestart=", u"Lock when Backlight turns off", u"IdleStart"),
    R(u"s_OffLCD=", u"Power Off in", Kind_OffSeconds, u"OffLCD"),
    S(u"s_BlankScreen=", u"but only Blank Screen", u"BlankScreen", 4),
    S(u"s_BlankOnTalk=", u"Blank Screen on Talk", u"BlankOnTalk"),
    R(u"s_InCallLock=", u"Lock on Talk", Kind_InCallLock, u"InCallLock", Map_Byte, 3),
    S(u"s_ProximityOff=", u"When locked, turn off if Proximity Sensor is blocked", u"ProximityOff",
      MasterAlways, Probe_ProximitySensor),
    S(u"s_ProximityUnlock=", u"On wake-up, unlock if Proximity Sensor not blocked",
      u"ProximityUnlock", 8),
    S(u"s_ProximityUnlockCheck=", u"but don't unlock if any Notification exists",
      u"ProximityUnlockCheck", 9),
    H(u"s_OnExternal=", u"On External Power:"),
    S(u"s_Blankstart=", u"Lock when Screen is Blank", u"ACBlankStart"),
    S(u"s_Idlestart=", u"Lock when Backlight turns off", u"ACIdleStart"),
    R(u"s_OffLCD=", u"Power Off in", Kind_OffSeconds, u"ACOffLCD"),
    S(u"s_BlankScreen=", u"but only Blank Screen", u"ACBlankScreen", 14),
    S(u"s_BlankOnTalk=", u"Blank Screen on Talk", u"ACBlankOnTalk"),
    R(u"s_InCallLock=", u"Lock on Talk", Kind_InCallLock, u"ACInCallLock", Map_Byte, 3),
    S(u"s_ProximityOff=", u"When locked, turn off if Proximity Sensor is blocked",
      u"ACProximityOff", MasterAlways, Probe_ProximitySensor),
    S(u"s_ProximityUnlock=", u"On wake-up, unlock if Proximity Sensor not blocked",
      u"ACProximityUnlock", 18),
    S(u"s_ProximityUnlockCheck=", u"but don't unlock if any Notification exists",
      u"ACProximityUnlockCheck", 19),
};

// The format and folder rows use Map_None, so the general copying in both directions passes them
// by and their settings are left to their own setters.
const RowDefinition kInformation[] = {
    R(u"s_DateFormat=", u"Date Format", Kind_DatePicture, u"DateFormat", Map_None, 2),
    R(u"s_TimeFormat=", u"Time Format", Kind_TimePicture, u"TimeFormat", Map_None, 2),
    R(u"s_ClockPath=", u"Clock Font Folder", Kind_ClockFolder, u"ClockPath", Map_None, 5),
    R(u"s_Time2Format=", u"Time Format of 2nd Clock", Kind_Time2Picture, u"Time2Format", Map_None,
      2),
    R(u"s_Clock2Path=", u"2nd Clock Font Folder", Kind_Clock2Folder, u"Clock2Path", Map_None, 5),
    R(u"s_AlignClock=", u"Clock/Date Alignment", Kind_ClockAlignment, u"AlignClock", Map_Byte, 2),
    S(u"s_ShowAlarm=", u"Next Alarm Info", u"ShowAlarm"),
    R(u"s_ShowTask=", u"Task Count", Kind_TaskCount, u"ShowTask", Map_Byte, 2),
    S(u"s_ShowMMS=", u"Unread MMS", u"ShowMMS"),
    S(u"s_NoSyncEmailUnread=", u"Exclude ActiveSync email from unread email", u"NoSyncEmailUnread"),
    R(u"s_ShowWeather=", u"Today's Weather Forecast from", Kind_Weather, u"ShowWeather", Map_Byte,
      8),
    S(u"s_CurrentWeather=", u"Show current weather", u"CurrentWeather", 11),
    S(u"s_ShowOwnerInfo=", u"Owner Information", u"ShowOwnerInfo"),
    S(u"s_DigitalBattery=", u"Digital Battery", u"DigitalBattery"),
};

const RowDefinition kAppointment[] = {
    R(u"s_ShowAppointment=", u"Show no. of Appointments", Kind_AppointmentCount, u"ShowAppointment",
      Map_Byte, 6),
    R(u"s_AppointmentDays=", u"No. of days to look ahead", Kind_Days, u"AppointmentDays", Map_Byte,
      0, 1),
    S(u"s_ShowAllDay=", u"Show All-Day Appointment", u"ShowAllDay", 1),
    S(u"s_ShowTodayPast=", u"Show today past Appointment", u"ShowTodayPast", 1),
    S(u"s_AppointmentLine=", u"Appointment line", u"AppointmentLine", 1),
    R(u"s_AlignAppointment=", u"Appointment Alignment", Kind_Alignment, u"AlignAppointment",
      Map_Byte, 2, 1),
    R(u"s_AppointmentDateFormat=", u"Appointment Date Format", Kind_AptDatePicture,
      u"AppointmentDateFormat", Map_None, 2, 1),
    R(u"s_AppointmentTimeFormat=", u"Alarm/Appointment Time Format", Kind_AptTimePicture,
      u"AppointmentTimeFormat", Map_None, 2),
};

// Masters form a chain here: "Slide to End" needs row 2, and row 2 needs the caller ID in row 1.
// The country code runs from 1 to 998, too large for a byte, hence Map_Dword.
const RowDefinition kPhone[] = {
    R(u"s_CallerID=", u"Caller ID", Kind_CallerId, u"CallerID", Map_Byte, 3),
    R(u"s_Slide2Answer=", u"Slide to Answer (S2A)", Kind_SlideAnswer, u"Slide2Answer", Map_Byte, 2,
      1),
    S(u"s_Slide2End=", u"Slide to End", u"Slide2End", 2),
    S(u"s_S2AAnsKey=", u"S2A Hard Answer Key", u"S2AAnsKey", 2),
    S(u"s_S2AEndKey=", u"S2A Hard End Key", u"S2AEndKey", 2),
    S(u"s_PowerButtonEndCall=", u"Power Button to end an incoming call", u"PowerButtonEndCall", 1),
    S(u"s_SendBusySMS=", u"Ask to send a busy SMS", u"SendBusySMS", 1),
    S(u"s_CanonicalFormat=", u"Canonical number format", u"CanonicalFormat", 1),
    R(u"s_CountryCode=", u"Country/Region Code", Kind_CountryCode, u"CanonicalPrefix", Map_Dword,
      998, 8, Probe_None, 1),
    S(u"s_VolumeControl=", u"Volume Control", u"VolumeControl"),
    S(u"s_TransparentVC=", u"Volume Control with Transparent BG", u"TransparentVC", 10),
    S(u"s_NoVolumeKeyLock=", u"Don't lock Volume Keys", u"NoVolumeKeyLock", 10),
    S(u"s_InCallVC=", u"InCall Volume Control", u"InCallVolumeControl", 10),
};

// The three GIF rows have no master in the table; UpdateGifRows sets it at run time according to
// the two wallpaper paths.
const RowDefinition kWallpaper[] = {
    R(u"s_FileDirectoryPortrait=", u"File/Directory (Portrait)", Kind_Wallpaper, u"Wallpaper",
      Map_None),
    R(u"s_FileDirectoryLandscape=", u"File/Directory (Landscape)", Kind_WallpaperL, u"WallpaperL",
      Map_None),
    R(u"s_ShowBattery=", u"Full-screen Battery", Kind_FullBattery, u"ShowBattery", Map_Byte, 2),
    S(u"s_BatteryOnTop=", u"Full-screen Battery on top of wallpaper", u"BatteryOnTop", 3),
    R(u"s_GifSpeed=", u"Override GIF Speed: 1-slow; 10-fast", Kind_Number, u"GifSpeed", Map_Byte,
      10),
    S(u"s_GifEndless=", u"Endless GIF Animation", u"GifEndless"),
    S(u"s_CacheGif=", u"Cache GIF frames by device memory", u"CacheGIF"),
    R(u"s_WallpaperChangeTime=", u"Change JPG wallpaper every", Kind_Minutes,
      u"WallpaperChangeTime"),
    S(u"s_WallpaperRandom=", u"Change JPG wallpaper randomly", u"WallpaperRandom", 8),
};

const RowDefinition kAppearance[] = {
    R(u"s_SliderPosition=", u"Slider Position", Kind_SliderPosition, u"SliderPosition", Map_Byte,
      1),
    S(u"s_SlideTextMirror=", u"Slide text mirror", u"SlideTextMirror", 1),
    R(u"s_SlideTextSize=", u"Slide text size", Kind_SlideTextSize, u"SlideTextSize", Map_Byte, 4),
    S(u"s_Slide2Ring=", u"Slide to toggle ringer/vibrate", u"Slide2Ring", 1),
    S(u"s_TopmostCurtain=", u"Topmost Curtain", u"TopmostCurtain"),
    R(u"s_TopCurtain=", u"Top Curtain", Kind_Curtain, u"TopCurtain", Map_Byte, 2),
    S(u"s_BottomCurtain=", u"Bottom Curtain", u"BottomCurtain"),
    R(u"s_CurtainAlpha=", u"Curtain Opacity: 0-clear; 32-opaque", Kind_Opacity, u"CurtainAlpha",
      Map_Byte, 32),
    R(u"s_TextShadow=", u"Text Shadow", Kind_Shadow, u"TextShadow", Map_Byte, 2),
    R(u"s_TextSize=", u"Text Size", Kind_TextSize, u"TextSize", Map_Byte, 4),
};

const RowDefinition kPondle[] = {
    S(u"s_PondleControl=", u"Pondle Control buttons", u"PondleControl"),
    S(u"s_HPstartPondle=", u"When Headphone is connected, start Pondle", u"HPstartPondle"),
    R(u"s_HPclosePondle=", u"When Headphone is disconnected, close:", Kind_PondleClose,
      u"HPclosePondle", Map_Byte, 2, 2),
    S(u"s_NoPondle=", u"When unlock, don't call the running Pondle", u"NoPondle"),
    S(u"s_PondleAlbum=", u"Change wallpaper as Pondle current album pic", u"PondleAlbum"),
    R(u"s_SleepPondle=", u"Sleep Pondle", Kind_SleepTimer, nullptr, Map_None),
};

// The LED row's upper bound is 0 only in the table; FillSpecialRows puts in the bound held in
// Status.
const RowDefinition kFeedback[] = {
    R(u"s_LockSound=", u"Lock Sound", Kind_LockSound, u"LockSound", Map_None),
    R(u"s_UnlockSound=", u"Unlock Sound", Kind_UnlockSound, u"UnlockSound", Map_None),
    R(u"s_SliderInertia=", u"Inertia of Slider: 1-heavy; 10-light", Kind_Number, u"SliderInertia",
      Map_Byte, 10),
    R(u"s_VibrationLED=", u"Vibration LED", Kind_Led, u"VibrationLED"),
    S(u"s_HapticFeedback=", u"Haptic Feedback", u"HapticFeedback"),
    S(u"s_VibrateOnConnect=", u"Vibrate on connect", u"VibrateOnConnect"),
};

// The first row is master of all the others, so alert mode 0 disables the rest of the page. The
// snooze starts at 1; the repeat may be 0, which its label calls forever.
const RowDefinition kReminder[] = {
    R(u"s_Alert=", u"Alert", Kind_RemindAlert, u"RemindMode", Map_Byte, 2),
    R(u"s_RemindSound=", u"Reminder Sound", Kind_RemindSound, u"RemindSound", Map_None, 0, 1),
    R(u"s_RemindSnooze=", u"Reminder Snooze (min)", Kind_Number, u"RemindSnooze", Map_Byte, 60, 1,
      Probe_None, 1),
    R(u"s_RemindRepeat=", u"How Long to Remind (hour; off = forever)", Kind_Number,
      u"RemindRepeatHour", Map_Byte, 12, 1),
    S(u"s_RemindWakeup=", u"Wake up device on Remind", u"RemindWakeup", 1),
    R(u"s_StartTime=", u"Start Time", Kind_RemindStart, u"RemindStartTime", Map_None, 0, 1),
    R(u"s_EndTime=", u"End Time", Kind_RemindEnd, u"RemindEndTime", Map_None, 0, 1),
    S(u"s_ReminderAlarm=", u"Reminder/Alarm", u"RemindReminder", 1),
    S(u"s_MissedCall=", u"Missed Call", u"RemindMissedCall", 1),
    S(u"s_UnreadSMS=", u"Unread SMS", u"RemindUnreadSMS", 1),
    S(u"s_UnreadMMS=", u"Unread MMS", u"RemindUnreadMMS", 1),
    S(u"s_UnreadEmail=", u"Unread Email", u"RemindUnreadEmail", 1),
    S(u"s_UnreadVmail=", u"Unread Voice Mail", u"RemindUnreadVmail", 1),
};

const RowDefinition kTheme[] = {
    R(u"s_SaveTheme=", u"Save Theme", Kind_Button, nullptr, Map_None),
    R(u"s_LoadTheme=", u"Load Theme", Kind_Button, nullptr, Map_None),
};

const RowDefinition kLanguage[] = {
    R(nullptr, u"", Kind_PageContent, nullptr, Map_None),
};

// The stylus and keyboard pairs carry the probe on both rows, so a missing device makes both
// unavailable, whatever value the first one holds. "Unlock to Home screen" has no master here, but
// becomes unavailable while a program to run is set.
const RowDefinition kOthers[] = {
    S(u"s_DpadOrBack=", u"Unlock by DPAD or Back key", u"DpadOn"),
    S(u"s_UnlockOnRotate=", u"Unlock after screen rotated", u"UnlockOnRotate"),
    R(u"s_ActionOnAC=", u"Action when connect to power", Kind_PowerAction, u"ActionOnAC", Map_Byte,
      2),
    R(u"s_ActionOnCradle=", u"Action when connect to cradle", Kind_PowerAction, u"ActionOnCradle",
      Map_Byte, 2),
    S(u"s_StylusOutUnlock=", u"Unlock when Stylus is pulled out", u"StylusOutUnlock", MasterAlways,
      Probe_Stylus),
    S(u"s_StylusInLock=", u"Lock when Stylus is put back", u"StylusInLock", 5, Probe_Stylus),
    S(u"s_KeyboardOpenUnlock=", u"Unlock when Keyboard is opened", u"KeyboardOpenUnlock",
      MasterAlways, Probe_SlideKeyboard),
    S(u"s_KeyboardCloseLock=", u"Lock when Keyboard is closed", u"KeyboardCloseLock", 7,
      Probe_SlideKeyboard),
    R(u"s_UnlockRunEXE=", u"Run another app when unlock", Kind_UnlockProgram, u"UnlockRunEXE",
      Map_None),
    S(u"s_Unlock2Home=", u"Unlock to Home screen", u"Unlock2Home"),
    S(u"s_IgnoreScreenRotation=", u"Ignore screen rotation", u"IgnoreScreenRotation"),
};

// The delay rows count in larger units than their settings: 40 in a Map_Hundreds row is 4000 ms,
// and 60 in the Map_Thousands row is 60000 ms.
const RowDefinition kAdvanced[] = {
    S(u"s_NoPowerSuspend=", u"Don't Suspend Power", u"NoPowerSuspend"),
    R(u"s_DisplayMode=", u"Display Mode", Kind_DisplayMode, u"DisplayMode", Map_Byte, 2),
    S(u"s_KoreanSMSpatch=", u"SMS patch for devices in Korea", u"KoreanSMSpatch"),
    S(u"s_NoKeyBoardHook=", u"Don't use KeyBoard Hook", u"NoKeyBoardHook"),
    S(u"s_NoManilaLock=", u"Don't lock TouchFLO 3D", u"NoManilaLock", MasterAlways, Probe_Manila),
    S(u"s_NoSystemLock=", u"Don't lock system", u"NoSystemLock"),
    S(u"s_NoHTCLongEndLock=", u"Don't lock HTC long End key press", u"NoHTCLongEndLock",
      MasterAlways, Probe_HtcLongEndKey),
    S(u"s_Replace65Lock=", u"Replace WM6.5 system manual lock", u"Replace65Lock", MasterAlways,
      Probe_StartMenu),
    S(u"s_ExceptionEXEFG=", u"Check Exceptional EXEs run in foreground only", u"ExceptionEXEisFG"),
    R(u"s_ExceptionEXE=", u"Exceptional EXEs List", Kind_Exceptions, nullptr, Map_None),
    R(u"s_WakeUpDelayMS=", u"On wake up, delay (ms) start of Varnel", Kind_Tenths, u"WakeupDelayMS",
      Map_Hundreds, 40),
    R(u"s_BlankOnTalkDelayMS=", u"Delay (ms) Blank Screen on Talk", Kind_Tenths,
      u"BlankOnTalkDelayMS", Map_Hundreds, 40),
    R(u"s_DelayBootUpMS=", u"Boot-up Delay", Kind_Seconds, u"DelayBootUpMS", Map_Thousands, 60),
};

const RowDefinition kAbout[] = {
    R(nullptr, u"", Kind_PageContent, nullptr, Map_None),
    R(u"s_Donate=", u"Donate", Kind_Button, nullptr, Map_None),
};

// Takes the row count from the array itself, so it needs a real array, not a pointer, and at most
// 255 rows.
#define PAGE(key, english, rows) \
  { key, english, rows, BYTE(std::size(rows)) }
// The position is the page number used by the Page_ constants, Pages.rows and the RowRefs; a new
// page has to go in at the same place in all of them.
const PageDefinition kPages[kPageCount] = {
    PAGE(u"m_General=", u"General", kGeneral),
    PAGE(u"m_Password=", u"Password", kPassword),
    PAGE(u"m_Power=", u"Power", kPower),
    PAGE(u"m_Information=", u"Information", kInformation),
    PAGE(u"m_Appointment=", u"Appointment", kAppointment),
    PAGE(u"m_Phone=", u"Phone", kPhone),
    PAGE(u"m_Wallpaper=", u"Wallpaper", kWallpaper),
    PAGE(u"m_Appearance=", u"Appearance", kAppearance),
    PAGE(nullptr, u"Pondle", kPondle),
    PAGE(u"m_Feedback=", u"Feedback", kFeedback),
    PAGE(u"m_Reminder=", u"Reminder", kReminder),
    PAGE(u"m_Theme=", u"Theme", kTheme),
    PAGE(u"m_Language=", u"Language", kLanguage),
    PAGE(u"m_Others=", u"Others", kOthers),
    PAGE(u"m_Advanced=", u"Advanced", kAdvanced),
    PAGE(u"m_About=", u"About", kAbout),
};
#undef PAGE

// Row counts are pinned because masters and RowRefs are bare positions: adding a row stops the
// build here until those numbers have been looked through. A mere swap of two rows isn't caught.
static_assert(std::size(kGeneral) == 8 && std::size(kPassword) == 3 && std::size(kPower) == 20);
static_assert(std::size(kInformation) == 14 && std::size(kAppointment) == 8);
static_assert(std::size(kPhone) == 13 && std::size(kWallpaper) == 9 &&
              std::size(kAppearance) == 10);
static_assert(std::size(kPondle) == 6 && std::size(kFeedback) == 6 && std::size(kReminder) == 13);
static_assert(std::size(kOthers) == 11 && std::size(kAdvanced) == 13);

// The order has to be ascending, as SecondsToPasswordDelay searches from the end. The index is the
// row's value, 0 to 6.
constexpr DWORD kPinDelaySeconds[] = {0, 60, 300, 900, 3600, 14400, 43200};
constexpr int kSnoozeMinutes[] = {5, 10, 15, 60};
constexpr const WCHAR* kWeatherSources[] = {
    u"",
    u"Spb Weather 1.x",
    u"Weather Panel",
    u"Pocket Weather",
    u"HTC Home Weather",
    u"UserWeather",
    u"TouchFLO 2D Weather",
    u"TouchFLO 3D Weather",
    u"Elecont Weather",
};

// The answer is taken when the rows are built; a feature that comes or goes later isn't noticed
// until they are built again. An unlisted probe counts as missing.
bool DeviceHas(RowProbe probe) {
  switch (probe) {
    case Probe_None:
      return true;
    case Probe_ProximitySensor:
      return HasProximitySensor();
    case Probe_Stylus:
      return IsStylusPresent();
    case Probe_SlideKeyboard:
      return HasSlideKeyboard();
    case Probe_Manila:
      return HasManila();
    case Probe_HtcLongEndKey:
      return HasHtcLongEndKey();
    case Probe_StartMenu:
      return HasStartMenu();
  }
  return false;
}

// Goes from the setting's name to its table entry and on to the bound variable. Null comes back
// when there is no name, entry or binding, and both callers take that as nothing to load or store.
// The pointer is untyped: the row's map decides whether a byte or a DWORD is accessed, so it has
// to match the variable's size.
void* SettingVariable(const RowDefinition& def) {
  if (!def.setting) return nullptr;
  const SettingValue* entry = FindSettingValue(def.setting);
  const SettingBinding* binding = entry ? FindSettingBinding(*entry) : nullptr;
  return binding ? binding->variable : nullptr;
}

int ValueOfSetting(const RowDefinition& def) {
  void* variable = SettingVariable(def);
  if (!variable) return 0;
  switch (def.map) {
    case Map_Byte:
      return *static_cast<const BYTE*>(variable);
    case Map_Dword:
      // A DWORD above 0x7FFFFFFF would turn negative as an int, and StoreRowValue ignores negative
      // values.
      return int(std::min<DWORD>(*static_cast<const DWORD*>(variable), 0x7FFFFFFF));
    case Map_PinDelay:
      return SecondsToPasswordDelay(*static_cast<const DWORD*>(variable));
    case Map_Hundreds:
      // Whole hundreds only: 250 ms becomes 2 and is stored back as 200.
      return int(*static_cast<const DWORD*>(variable) / 100);
    case Map_Thousands:
      return int(*static_cast<const DWORD*>(variable) / 1000);
    case Map_None:
      return 0;
  }
  return 0;
}

void StoreRowValue(const RowDefinition& def, int value) {
  void* variable = SettingVariable(def);
  if (!variable || value < 0) return;
  switch (def.map) {
    // Capped, as a plain cast of 300 would store 44.
    case Map_Byte:
      *static_cast<BYTE*>(variable) = BYTE(std::min(value, 255));
      break;
    case Map_Dword:
      *static_cast<DWORD*>(variable) = DWORD(value);
      break;
    case Map_PinDelay:
      *static_cast<DWORD*>(variable) = PasswordDelayToSeconds(value);
      break;
    case Map_Hundreds:
      *static_cast<DWORD*>(variable) = DWORD(value) * 100;
      break;
    case Map_Thousands:
      *static_cast<DWORD*>(variable) = DWORD(value) * 1000;
      break;
    case Map_None:
      break;
  }
}

void FillRowHeights() {
  std::fill(std::begin(Pages.RowHeightUnits), std::end(Pages.RowHeightUnits), BYTE(1));
  // These numbers are RowKind values of rows two units high; the list has to follow if the kinds
  // are renumbered.
  for (int kind : {9, 30, 31, 32, 34, 35, 50, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67})
    Pages.RowHeightUnits[kind] = 2;
}

void BuildRow(const LangFile& lang, int page, int r) {
  const RowDefinition& def = kPages[page].rows[r];
  SettingsRow& row = Pages.rows[page][r];
  if (def.labelKey)
    ReadLangValue(lang, def.labelKey, row.label, def.english, kLabelChars);
  else
    wcscpy_s(row.label, kLabelChars, def.english);
  row.kind = def.kind;
  row.max = def.max;
  row.min = def.min;
  // A missing device feature overrides the table's master, and MasterUnavailable keeps the row
  // disabled whatever the other rows hold.
  row.master = DeviceHas(def.probe) ? def.master : MasterUnavailable;
  row.value = ValueOfSetting(def);
  row.pressHighlight = 0;
}

// The path rows as the settings hold them now (after the defaults, before the save).
void ShowPathRowsFromSettings() {
  // Works on the strings in memory. Reading the registry instead would bring back the paths saved
  // there and undo the defaults before they are saved.
  const struct {
    RowRef ref;
    const WCHAR* path;
    bool switchable;
  } rows[] = {{Row_Wallpaper, Settings.Wallpaper, false},
              {Row_WallpaperL, Settings.WallpaperL, false},
              {Row_LockSound, Settings.LockSound, true},
              {Row_UnlockSound, Settings.UnlockSound, true},
              {Row_UnlockProgram, Settings.UnlockRunEXE, true},
              {Row_RemindSound, Settings.RemindSound, true}};
  for (const auto& row : rows) {
    // A path row with a switch has no stored on/off value: it is on while its path isn't empty.
    if (row.switchable) RowAt(row.ref).value = row.path[0] != 0;
    RenderRowText(row.ref, row.path);
  }
  // Running a program on unlock excludes going to the home screen, so a set path takes that row
  // away.
  RowAt(Row_UnlockToHome).master = Settings.UnlockRunEXE[0] ? MasterUnavailable : MasterAlways;
  UpdateGifRows();
}

// The rows whose values and texts come from their own readers.
void FillSpecialRows(bool readPaths) {
  RowAt(Row_VibrationLed).max = Status.vibrationLedBound;
  UpdatePreviewRows();
  SetWeatherRow(Settings.ShowWeather);
  SetDisplayModeRow(Settings.DisplayMode);
  SetTextSizeRow(Settings.TextSize);
  SetSlideTextSizeRow(Settings.SlideTextSize);
  SetAlignAppointmentRow(Settings.AlignAppointment);
  SetAlignClockRow(Settings.AlignClock);
  SetSliderPositionRow(Settings.SliderPosition);
  // The seconds are brought down to a step of the table and written back: a setting of 1000
  // becomes index 3 and then 900.
  SetPasswordDelayRow(SecondsToPasswordDelay(Settings.PasswordTime));
  SetSnoozeRow(Settings.SnoozeTime);
  if (readPaths)
    ReadAllPathRows();
  else
    ShowPathRowsFromSettings();
  SetPickerRows(kPickerLookUp);
  UpdateRemindTimeRows();
  UpdateSleepTimerRow();
}

// The list row that a list kind stands on, for the named renderers.
void RenderList(RowRef ref, int index, int count) {
  SettingsRow& row = RowAt(ref);
  // The clamped index goes into the row first and the callers copy the setting from there, so an
  // index out of range never reaches the settings.
  row.value = std::clamp(index, 0, count - 1);
  RenderRowText(ref, ListWord(row.kind, row.value));
}

// Zero-based positions, unlike the master column, which starts at 1. Each has to name the right
// row of the tables above; the size checks don't notice a swap.
constexpr RowRef kDisplayModeRow{Page_Advanced, 1};
constexpr RowRef kTextSizeRow{Page_Appearance, 9};
constexpr RowRef kSlideTextSizeRow{Page_Appearance, 2};
constexpr RowRef kAlignAppointmentRow{Page_Appointment, 5};
constexpr RowRef kAlignClockRow{Page_Information, 5};
constexpr RowRef kSliderPositionRow{Page_Appearance, 0};
constexpr RowRef kSnoozeRow{Page_General, 2};

}  // namespace

const PageDefinition& PageDefinitionOf(int page) {
  return kPages[std::clamp(page, 0, kPageCount - 1)];
}

int RowUnits(const SettingsRow& row) { return Pages.RowHeightUnits[row.kind % kRowKinds]; }

// Needs the settings loaded: BuildRow copies the values from the settings variables, and
// FillSpecialRows writes clamped ones back into them. Calling it again rebuilds the rows and drops
// edits not yet copied to the settings.
void BuildSettingsRows() {
  const LangFile lang = ReadLangFile();
  FillRowHeights();
  ReadOptionWords(lang);
  ReadPickerTexts(lang);
  for (int page = 0; page < kPageCount; ++page) {
    Pages.pages[page].rowCount = kPages[page].rowCount;
    for (int r = 0; r < kPages[page].rowCount; ++r) BuildRow(lang, page, r);
  }
  // Set before FillSpecialRows, because ReadPathRow fills only the setting while this is false and
  // would leave the path rows without value and text.
  Pages.built = true;
  FillSpecialRows(true);
  for (int page = 0; page < kPageCount; ++page)
    DebugLog(u"%s (%d)", Pages.pages[page].title, int(Pages.pages[page].rowCount));
}

void ClampRowValues() {
  for (int page = 0; page < kPageCount; ++page) {
    for (int r = 0; r < Pages.pages[page].rowCount; ++r) {
      SettingsRow& row = Pages.rows[page][r];
      // Switch rows are built with max 0, which the general test below takes as unbounded, so
      // their limit of 1 stands here.
      if (row.kind == Kind_Switch) {
        if (row.value > 1) row.value = 1;
        continue;
      }
      // 255 is the "no vibration" mark of a device whose LEDs cannot be counted.
      if (row.kind == Kind_Led && row.value == 255) continue;
      // The minimum is applied last and so wins over the maximum. A country code of 1200 becomes
      // 998, one of 0 becomes 1.
      if (row.max != 0 && row.value > row.max) row.value = row.max;
      if (row.value < row.min) row.value = row.min;
    }
  }
}

// Places out of range count as disabled. Otherwise two links of masters are followed: "Slide to
// End", row 2 of Phone, has master 2, which is rows[1]; that one has master 1, so rows[0] is asked
// too. With the caller ID at 0 the row is disabled even if slide to answer is on. A third link
// would go unasked, so the tables must not have one.
bool IsRowDisabledOn(int page, int r) {
  if (page < 0 || page >= kPageCount || r < 0 || r >= kRowsPerPage) return true;
  const SettingsRow* rows = Pages.rows[page];
  int m = rows[r].master;
  if (m == MasterAlways) return false;
  if (m > kRowsPerPage) return true;
  const SettingsRow& master = rows[m - 1];
  int mm = master.master;
  if (mm > kRowsPerPage) return true;
  if (mm != MasterAlways && rows[mm - 1].value == 0) return true;
  return master.value == 0;
}

bool IsRowDisabled(int r) { return IsRowDisabledOn(Program.currentPage, r); }

void UpdatePreviewRows() {
  // The 4 is the table's own master for these rows, put back once previews are allowed again.
  BYTE master = RowAt(Row_DisablePreview).value ? MasterUnavailable : 4;
  for (int r = 5; r <= 7; ++r) Pages.rows[Page_General][r].master = master;
}

void UpdateGifRows() {
  bool gif = WcsEndsWithNoCase(Settings.Wallpaper, u".gif") ||
             WcsEndsWithNoCase(Settings.WallpaperL, u".gif");
  for (int r = Row_GifSpeed.row; r < Row_GifSpeed.row + 3; ++r)
    Pages.rows[Page_Wallpaper][r].master = gif ? MasterAlways : MasterUnavailable;
}

// Values go out as they stand, apart from StoreRowValue's dropping of negatives and its cap at 255
// for bytes; the rows' limits are ClampRowValues' work. Map_None rows are passed over, so their
// settings must already be up to date.
void CopyRowsToSettings() {
  for (int page = 0; page < kPageCount; ++page)
    for (int r = 0; r < kPages[page].rowCount; ++r)
      StoreRowValue(kPages[page].rows[r], Pages.rows[page][r].value);
}

void RefillRowsAfterReset() {
  for (int page = 0; page < kPageCount; ++page) {
    for (int r = 0; r < kPages[page].rowCount; ++r) {
      const RowDefinition& def = kPages[page].rows[r];
      // Map_None rows are left alone: ValueOfSetting would answer 0 and wipe the value they have.
      if (def.map != Map_None) Pages.rows[page][r].value = ValueOfSetting(def);
    }
  }
  FillSpecialRows(false);
  // Comes last, since FillSpecialRows has just called SetPickerRows with kPickerLookUp, and the
  // defaults have to have the final word.
  SetPickerRows(kPickerDefaults);
}

DWORD PasswordDelayToSeconds(int index) {
  return index >= 0 && index < int(std::size(kPinDelaySeconds)) ? kPinDelaySeconds[index] : 0;
}

int SecondsToPasswordDelay(DWORD seconds) {
  // Takes the highest step not above the given time: 1000 seconds pass over 43200, 14400 and 3600
  // and stop at 900, index 3. Under 60 seconds the loop runs out and 0 is returned.
  for (int i = int(std::size(kPinDelaySeconds)) - 1; i > 0; --i)
    if (seconds >= kPinDelaySeconds[i]) return i;
  return 0;
}

int SnoozeIndexToMinutes(int index) {
  return index >= 1 && index <= 3 ? kSnoozeMinutes[index] : kSnoozeMinutes[0];
}

void SetDisplayModeRow(int index) {
  // The count 3 is the row's max of 2 plus one. The same holds for the other setters that use
  // RenderList, so a longer word list means changing both numbers.
  RenderList(kDisplayModeRow, index, 3);
  Settings.DisplayMode = BYTE(RowAt(kDisplayModeRow).value);
}

void SetTextSizeRow(int index) {
  RenderList(kTextSizeRow, index, 5);
  Settings.TextSize = BYTE(RowAt(kTextSizeRow).value);
}

void SetSlideTextSizeRow(int index) {
  RenderList(kSlideTextSizeRow, index, 5);
  Settings.SlideTextSize = BYTE(RowAt(kSlideTextSizeRow).value);
}

void SetAlignAppointmentRow(int index) {
  RenderList(kAlignAppointmentRow, index, 3);
  Settings.AlignAppointment = BYTE(RowAt(kAlignAppointmentRow).value);
}

void SetAlignClockRow(int index) {
  RenderList(kAlignClockRow, index, 3);
  Settings.AlignClock = BYTE(RowAt(kAlignClockRow).value);
}

void SetSliderPositionRow(int index) {
  RenderList(kSliderPositionRow, index, 2);
  Settings.SliderPosition = BYTE(RowAt(kSliderPositionRow).value);
}

void SetPasswordDelayRow(int index) {
  SettingsRow& row = RowAt(Row_PasswordDelay);
  row.value = std::clamp(index, 0, 6);
  Settings.PasswordTime = PasswordDelayToSeconds(row.value);
  RenderRowText(Row_PasswordDelay, PinDelayWord(row.value));
}

void SetSnoozeRow(int index) {
  SettingsRow& row = RowAt(kSnoozeRow);
  row.value = std::clamp(index, 0, 3);
  // The setting keeps the index while the row shows the minutes: index 3 is stored as 3 and
  // rendered as 60.
  Settings.SnoozeTime = BYTE(row.value);
  WCHAR minutes[8];
  _snwprintf(minutes, 8, u"%d", SnoozeIndexToMinutes(row.value));
  RenderRowText(kSnoozeRow, minutes);
}

void SetWeatherRow(int index) {
  SettingsRow& row = RowAt(Row_Weather);
  row.value = std::clamp(index, 0, 8);
  Settings.ShowWeather = BYTE(row.value);
  // Sources 1, 2, 4 and 5 make the current-weather row unavailable. With the others it goes back
  // to master 11, this weather row at index 10, and is then disabled only by source 0.
  bool noCurrent = row.value == 1 || row.value == 2 || row.value == 4 || row.value == 5;
  RowAt(Row_CurrentWeather).master = noCurrent ? MasterUnavailable : 11;
  RenderRowText(Row_Weather, kWeatherSources[row.value]);
}

// Passing a row's own value to its setter clamps it, writes the setting and renders the text. The
// kinds named here each stand for one fixed row: their setters take no page or row, so a second
// row of such a kind would update the first one instead.
void RenderChoiceRow(int page, int r) {
  int value = Pages.rows[page][r].value;
  switch (Pages.rows[page][r].kind) {
    case Kind_DisplayMode:
      return SetDisplayModeRow(value);
    case Kind_Alignment:
      return SetAlignAppointmentRow(value);
    case Kind_TextSize:
      return SetTextSizeRow(value);
    case Kind_SliderPosition:
      return SetSliderPositionRow(value);
    case Kind_SlideTextSize:
      return SetSlideTextSizeRow(value);
    case Kind_Snooze:
      return SetSnoozeRow(value);
    case Kind_ClockAlignment:
      return SetAlignClockRow(value);
    case Kind_Weather:
      return SetWeatherRow(value);
    case Kind_PinDelay:
      return SetPasswordDelayRow(value);
    default:
      SetPickerRow(RowRef{BYTE(page), BYTE(r)}, value);
  }
}

namespace {

// Reads one path value into its setting and renders it as the row's second line; a switchable
// row is on while a path is set.
void ReadPathRow(RowRef ref, WCHAR* setting, const WCHAR* name, bool switchable) {
  // MAX_PATH is passed as the capacity, so a buffer handed in must hold that many characters. The
  // setting is read even before the rows exist; only the row's part is skipped then.
  RegistryGetString(HKEY_CURRENT_USER, SettingsKeyPath, name, setting, MAX_PATH);
  if (!Pages.built) return;
  if (switchable) RowAt(ref).value = setting[0] != 0;
  RenderRowText(ref, setting);
}

}  // namespace

// Reading one wallpaper alone doesn't refresh the GIF rows; UpdateGifRows has to follow once both
// paths are current.
void ReadWallpaperRow() { ReadPathRow(Row_Wallpaper, Settings.Wallpaper, u"Wallpaper", false); }
void ReadWallpaperLRow() { ReadPathRow(Row_WallpaperL, Settings.WallpaperL, u"WallpaperL", false); }
void ReadLockSoundRow() { ReadPathRow(Row_LockSound, Settings.LockSound, u"LockSound", true); }
void ReadUnlockSoundRow() {
  ReadPathRow(Row_UnlockSound, Settings.UnlockSound, u"UnlockSound", true);
}
void ReadRemindSoundRow() {
  ReadPathRow(Row_RemindSound, Settings.RemindSound, u"RemindSound", true);
}

void ReadUnlockRunExeRow() {
  ReadPathRow(Row_UnlockProgram, Settings.UnlockRunEXE, u"UnlockRunEXE", true);
  if (Pages.built)
    RowAt(Row_UnlockToHome).master = Settings.UnlockRunEXE[0] ? MasterUnavailable : MasterAlways;
}

void ReadAllPathRows() {
  ReadWallpaperRow();
  ReadWallpaperLRow();
  ReadLockSoundRow();
  ReadUnlockSoundRow();
  ReadUnlockRunExeRow();
  ReadRemindSoundRow();
  if (Pages.built) UpdateGifRows();
}

void RenderRowText(RowRef ref, LPCWSTR text) {
  Surface& out = RowTexts.text[ref.page][ref.row];
  // With no text, or no back buffer to render for, the old picture has to go, or the row would
  // keep showing its former text.
  if (!text || text[0] == 0 || !Display.backBuffer) {
    out.Release(false);
    out.width = out.height = 0;
    return;
  }
  DrawPlainText(out, Display, Layout.smallText, 400, kWhiteText, text, 0, 0, 0, 0, kTextKey);
}
