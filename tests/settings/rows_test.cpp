// Every row of every page on the test device: its label, kind, range and availability, and the
// registry value it writes, whose type and size come from the store's table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/settings_store_values.h"
#include "settings/pages.h"
#include "settings/settings_store.h"
#include "settings/status.h"
#include "settings/words.h"
#include "tests/settings/program_fixture.h"

namespace settings_test {
namespace {

// Used in the master field, where a small number names a row. The longest page has 20 rows, so 255
// cannot be mistaken for one of them.
constexpr int kDev = 255;  // unavailable on the test device (qvga: no proximity sensor)

// The page counts from 0 but the row from 1, so a lookup is Pages.rows[page][row - 1]: "Snooze
// time (min)" is page 0, row 3 and stands at Pages.rows[0][2].
struct ExpectedRow {
  int page;
  int row;  // 1-based
  const char16_t* label;
  int kind;
  // Null for rows that store nothing under a name of their own, such as headings and buttons.
  // Check it before building a string from it or looking it up in the store's table.
  const char16_t* setting;
  // A switch has 0 here although it takes the value 1, so 0 means that the table gives no upper
  // limit, not that the row is fixed at 0.
  int max;
  int min;
  // The row on the same page that this one depends on, counted from 1; 0 means none, kDev means
  // unavailable whatever the other rows say. "Snooze time (min)" has 0, "Require Password" has 1
  // and so depends on "Password Lock".
  int master;  // after building the rows from the defaults
};

// clang-format off
const ExpectedRow kRows[] = {
    {0, 1, u"Lock when device wakes up", 1, u"Autostart", 0, 0, 0},
    {0, 2, u"Auto snooze an active Alarm when power off", 1, u"AutoSnooze", 0, 0, 0},
    {0, 3, u"Snooze time (min)", 27, u"SnoozeTime", 3, 0, 0},
    {0, 4, u"Lock System Notification", 1, u"LockNotification", 0, 0, 0},
    {0, 5, u"Disable all Message preview", 1, u"LockMsgPreview", 0, 0, 4},
    {0, 6, u"Auto show new SMS preview", 1, u"ShowSMSPreview", 0, 0, 4},
    {0, 7, u"Auto show new MMS preview", 1, u"ShowMMSPreview", 0, 0, 4},
    {0, 8, u"Auto show new Email preview", 1, u"ShowEmailPreview", 0, 0, 4},
    {1, 1, u"Password Lock", 9, u"PasswordLock", 0, 0, 0},
    {1, 2, u"Require Password", 54, u"PasswordTime", 6, 0, 1},
    {1, 3, u"Shuffle Password keypad", 1, u"ShufflePassword", 0, 0, 1},
    {2, 1, u"On Battery Power:", 0, nullptr, 0, 0, 0},
    {2, 2, u"Lock when Screen is Blank", 1, u"BlankStart", 0, 0, 0},
    {2, 3, u"Lock when Backlight turns off", 1, u"IdleStart", 0, 0, 0},
    {2, 4, u"Power Off in", 2, u"OffLCD", 0, 0, 0},
    {2, 5, u"but only Blank Screen", 1, u"BlankScreen", 0, 0, 4},
    {2, 6, u"Blank Screen on Talk", 1, u"BlankOnTalk", 0, 0, 0},
    {2, 7, u"Lock on Talk", 24, u"InCallLock", 3, 0, 0},
    {2, 8, u"When locked, turn off if Proximity Sensor is blocked", 1, u"ProximityOff", 0, 0, kDev},
    {2, 9, u"On wake-up, unlock if Proximity Sensor not blocked", 1, u"ProximityUnlock", 0, 0, 8},
    {2, 10, u"but don't unlock if any Notification exists", 1, u"ProximityUnlockCheck", 0, 0, 9},
    {2, 11, u"On External Power:", 0, nullptr, 0, 0, 0},
    {2, 12, u"Lock when Screen is Blank", 1, u"ACBlankStart", 0, 0, 0},
    {2, 13, u"Lock when Backlight turns off", 1, u"ACIdleStart", 0, 0, 0},
    {2, 14, u"Power Off in", 2, u"ACOffLCD", 0, 0, 0},
    {2, 15, u"but only Blank Screen", 1, u"ACBlankScreen", 0, 0, 14},
    {2, 16, u"Blank Screen on Talk", 1, u"ACBlankOnTalk", 0, 0, 0},
    {2, 17, u"Lock on Talk", 24, u"ACInCallLock", 3, 0, 0},
    {2, 18, u"When locked, turn off if Proximity Sensor is blocked", 1, u"ACProximityOff", 0, 0, kDev},
    {2, 19, u"On wake-up, unlock if Proximity Sensor not blocked", 1, u"ACProximityUnlock", 0, 0, 18},
    {2, 20, u"but don't unlock if any Notification exists", 1, u"ACProximityUnlockCheck", 0, 0, 19},
    {3, 1, u"Date Format", 30, u"DateFormat", 2, 0, 0},
    {3, 2, u"Time Format", 31, u"TimeFormat", 2, 0, 0},
    {3, 3, u"Clock Font Folder", 53, u"ClockPath", 5, 0, 0},
    {3, 4, u"Time Format of 2nd Clock", 35, u"Time2Format", 2, 0, 0},
    {3, 5, u"2nd Clock Font Folder", 55, u"Clock2Path", 5, 0, 0},
    {3, 6, u"Clock/Date Alignment", 36, u"AlignClock", 2, 0, 0},
    {3, 7, u"Next Alarm Info", 1, u"ShowAlarm", 0, 0, 0},
    {3, 8, u"Task Count", 19, u"ShowTask", 2, 0, 0},
    {3, 9, u"Unread MMS", 1, u"ShowMMS", 0, 0, 0},
    {3, 10, u"Exclude ActiveSync email from unread email", 1, u"NoSyncEmailUnread", 0, 0, 0},
    {3, 11, u"Today's Weather Forecast from", 50, u"ShowWeather", 8, 0, 0},
    {3, 12, u"Show current weather", 1, u"CurrentWeather", 0, 0, 11},
    {3, 13, u"Owner Information", 1, u"ShowOwnerInfo", 0, 0, 0},
    {3, 14, u"Digital Battery", 1, u"DigitalBattery", 0, 0, 0},
    {4, 1, u"Show no. of Appointments", 13, u"ShowAppointment", 6, 0, 0},
    {4, 2, u"No. of days to look ahead", 14, u"AppointmentDays", 0, 0, 1},
    {4, 3, u"Show All-Day Appointment", 1, u"ShowAllDay", 0, 0, 1},
    {4, 4, u"Show today past Appointment", 1, u"ShowTodayPast", 0, 0, 1},
    {4, 5, u"Appointment line", 1, u"AppointmentLine", 0, 0, 1},
    {4, 6, u"Appointment Alignment", 21, u"AlignAppointment", 2, 0, 1},
    {4, 7, u"Appointment Date Format", 34, u"AppointmentDateFormat", 2, 0, 1},
    {4, 8, u"Alarm/Appointment Time Format", 32, u"AppointmentTimeFormat", 2, 0, 0},
    {5, 1, u"Caller ID", 3, u"CallerID", 3, 0, 0},
    {5, 2, u"Slide to Answer (S2A)", 4, u"Slide2Answer", 2, 0, 1},
    {5, 3, u"Slide to End", 1, u"Slide2End", 0, 0, 2},
    {5, 4, u"S2A Hard Answer Key", 1, u"S2AAnsKey", 0, 0, 2},
    {5, 5, u"S2A Hard End Key", 1, u"S2AEndKey", 0, 0, 2},
    {5, 6, u"Power Button to end an incoming call", 1, u"PowerButtonEndCall", 0, 0, 1},
    {5, 7, u"Ask to send a busy SMS", 1, u"SendBusySMS", 0, 0, 1},
    {5, 8, u"Canonical number format", 1, u"CanonicalFormat", 0, 0, 1},
    {5, 9, u"Country/Region Code", 18, u"CanonicalPrefix", 998, 1, 8},
    {5, 10, u"Volume Control", 1, u"VolumeControl", 0, 0, 0},
    {5, 11, u"Volume Control with Transparent BG", 1, u"TransparentVC", 0, 0, 10},
    {5, 12, u"Don't lock Volume Keys", 1, u"NoVolumeKeyLock", 0, 0, 10},
    {5, 13, u"InCall Volume Control", 1, u"InCallVolumeControl", 0, 0, 10},
    {6, 1, u"File/Directory (Portrait)", 61, u"Wallpaper", 0, 0, 0},
    {6, 2, u"File/Directory (Landscape)", 62, u"WallpaperL", 0, 0, 0},
    {6, 3, u"Full-screen Battery", 5, u"ShowBattery", 2, 0, 0},
    {6, 4, u"Full-screen Battery on top of wallpaper", 1, u"BatteryOnTop", 0, 0, 3},
    {6, 5, u"Override GIF Speed: 1-slow; 10-fast", 11, u"GifSpeed", 10, 0, kDev},  // no GIF
    {6, 6, u"Endless GIF Animation", 1, u"GifEndless", 0, 0, kDev},
    {6, 7, u"Cache GIF frames by device memory", 1, u"CacheGIF", 0, 0, kDev},
    {6, 8, u"Change JPG wallpaper every", 12, u"WallpaperChangeTime", 0, 0, 0},
    {6, 9, u"Change JPG wallpaper randomly", 1, u"WallpaperRandom", 0, 0, 8},
    {7, 1, u"Slider Position", 25, u"SliderPosition", 1, 0, 0},
    {7, 2, u"Slide text mirror", 1, u"SlideTextMirror", 0, 0, 1},
    {7, 3, u"Slide text size", 26, u"SlideTextSize", 4, 0, 0},
    {7, 4, u"Slide to toggle ringer/vibrate", 1, u"Slide2Ring", 0, 0, 1},
    {7, 5, u"Topmost Curtain", 1, u"TopmostCurtain", 0, 0, 0},
    {7, 6, u"Top Curtain", 23, u"TopCurtain", 2, 0, 0},
    {7, 7, u"Bottom Curtain", 1, u"BottomCurtain", 0, 0, 0},
    {7, 8, u"Curtain Opacity: 0-clear; 32-opaque", 17, u"CurtainAlpha", 32, 0, 0},
    {7, 9, u"Text Shadow", 16, u"TextShadow", 2, 0, 0},
    {7, 10, u"Text Size", 22, u"TextSize", 4, 0, 0},
    {8, 1, u"Pondle Control buttons", 1, u"PondleControl", 0, 0, 0},
    {8, 2, u"When Headphone is connected, start Pondle", 1, u"HPstartPondle", 0, 0, 0},
    {8, 3, u"When Headphone is disconnected, close:", 8, u"HPclosePondle", 2, 0, 2},
    {8, 4, u"When unlock, don't call the running Pondle", 1, u"NoPondle", 0, 0, 0},
    {8, 5, u"Change wallpaper as Pondle current album pic", 1, u"PondleAlbum", 0, 0, 0},
    {8, 6, u"Sleep Pondle", 65, nullptr, 0, 0, 0},
    {9, 1, u"Lock Sound", 63, u"LockSound", 0, 0, 0},
    {9, 2, u"Unlock Sound", 64, u"UnlockSound", 0, 0, 0},
    {9, 3, u"Inertia of Slider: 1-heavy; 10-light", 11, u"SliderInertia", 10, 0, 0},
    {9, 4, u"Vibration LED", 15, u"VibrationLED", 1, 0, 0},  // two LEDs: the second vibrates
    {9, 5, u"Haptic Feedback", 1, u"HapticFeedback", 0, 0, 0},
    {9, 6, u"Vibrate on connect", 1, u"VibrateOnConnect", 0, 0, 0},
    {10, 1, u"Alert", 28, u"RemindMode", 2, 0, 0},
    {10, 2, u"Reminder Sound", 67, u"RemindSound", 0, 0, 1},
    {10, 3, u"Reminder Snooze (min)", 11, u"RemindSnooze", 60, 1, 1},
    {10, 4, u"How Long to Remind (hour; off = forever)", 11, u"RemindRepeatHour", 12, 0, 1},
    {10, 5, u"Wake up device on Remind", 1, u"RemindWakeup", 0, 0, 1},
    {10, 6, u"Start Time", 38, u"RemindStartTime", 0, 0, 1},
    {10, 7, u"End Time", 39, u"RemindEndTime", 0, 0, 1},
    {10, 8, u"Reminder/Alarm", 1, u"RemindReminder", 0, 0, 1},
    {10, 9, u"Missed Call", 1, u"RemindMissedCall", 0, 0, 1},
    {10, 10, u"Unread SMS", 1, u"RemindUnreadSMS", 0, 0, 1},
    {10, 11, u"Unread MMS", 1, u"RemindUnreadMMS", 0, 0, 1},
    {10, 12, u"Unread Email", 1, u"RemindUnreadEmail", 0, 0, 1},
    {10, 13, u"Unread Voice Mail", 1, u"RemindUnreadVmail", 0, 0, 1},
    {11, 1, u"Save Theme", 99, nullptr, 0, 0, 0},
    {11, 2, u"Load Theme", 99, nullptr, 0, 0, 0},
    {12, 1, u"", 98, nullptr, 0, 0, 0},
    {13, 1, u"Unlock by DPAD or Back key", 1, u"DpadOn", 0, 0, 0},
    {13, 2, u"Unlock after screen rotated", 1, u"UnlockOnRotate", 0, 0, 0},
    {13, 3, u"Action when connect to power", 7, u"ActionOnAC", 2, 0, 0},
    {13, 4, u"Action when connect to cradle", 7, u"ActionOnCradle", 2, 0, 0},
    {13, 5, u"Unlock when Stylus is pulled out", 1, u"StylusOutUnlock", 0, 0, 0},
    {13, 6, u"Lock when Stylus is put back", 1, u"StylusInLock", 0, 0, 5},
    {13, 7, u"Unlock when Keyboard is opened", 1, u"KeyboardOpenUnlock", 0, 0, 0},
    {13, 8, u"Lock when Keyboard is closed", 1, u"KeyboardCloseLock", 0, 0, 7},
    {13, 9, u"Run another app when unlock", 66, u"UnlockRunEXE", 0, 0, 0},
    {13, 10, u"Unlock to Home screen", 1, u"Unlock2Home", 0, 0, 0},
    {13, 11, u"Ignore screen rotation", 1, u"IgnoreScreenRotation", 0, 0, 0},
    {14, 1, u"Don't Suspend Power", 1, u"NoPowerSuspend", 0, 0, 0},
    {14, 2, u"Display Mode", 20, u"DisplayMode", 2, 0, 0},
    {14, 3, u"SMS patch for devices in Korea", 1, u"KoreanSMSpatch", 0, 0, 0},
    {14, 4, u"Don't use KeyBoard Hook", 1, u"NoKeyBoardHook", 0, 0, 0},
    {14, 5, u"Don't lock TouchFLO 3D", 1, u"NoManilaLock", 0, 0, kDev},
    {14, 6, u"Don't lock system", 1, u"NoSystemLock", 0, 0, 0},
    {14, 7, u"Don't lock HTC long End key press", 1, u"NoHTCLongEndLock", 0, 0, kDev},
    {14, 8, u"Replace WM6.5 system manual lock", 1, u"Replace65Lock", 0, 0, 0},  // 6.5 start menu
    {14, 9, u"Check Exceptional EXEs run in foreground only", 1, u"ExceptionEXEisFG", 0, 0, 0},
    {14, 10, u"Exceptional EXEs List", 29, nullptr, 0, 0, 0},
    {14, 11, u"On wake up, delay (ms) start of Varnel", 6, u"WakeupDelayMS", 40, 0, 0},
    {14, 12, u"Delay (ms) Blank Screen on Talk", 6, u"BlankOnTalkDelayMS", 40, 0, 0},
    {14, 13, u"Boot-up Delay", 10, u"DelayBootUpMS", 60, 0, 0},
    {15, 1, u"", 98, nullptr, 0, 0, 0},
    {15, 2, u"Donate", 99, nullptr, 0, 0, 0},
};
// clang-format on

const int kRowCounts[kPageCount] = {8, 3, 20, 14, 8, 13, 9, 10, 6, 6, 13, 2, 1, 11, 13, 2};

// Picks the rows whose registry value can be compared as one number. Texts and the 8-byte times
// are left out, and so are settings the table does not mark as saved. Both loops of the writing
// test use it, so they must agree on the rows.
bool WrittenBySave(const ExpectedRow& e) {
  if (!e.setting) return false;
  // An unknown name gives null here and counts as not written. The label test reports such a name
  // separately, so it does not go unnoticed.
  const SettingValue* entry = FindSettingValue(e.setting);
  return entry && (entry->flags & SettingSaved) && entry->type != REG_SZ && entry->size != 8;
}

// The row value a test sets and the number it must become in the registry.
int RowValueFor(const ExpectedRow& e, int current) {
  // Each choice should be a value the row can hold, because the test later compares the stored
  // number with the limits in the store's table. A switch is turned over, so the value written
  // differs from the one that was loaded.
  switch (e.kind) {
    case Kind_Switch:
      return current ? 0 : 1;
    case Kind_OffSeconds:
      // This kind has a max of 0 in the table, so the default branch would choose 1, and the load
      // raises an off time of 1 to 5. 25 lies above that lower limit.
      return 25;
    case Kind_Minutes:
      return 30;
    case Kind_Days:
      return 14;
    case Kind_CountryCode:
      // Inside the 1 to 998 that the table gives for "Country/Region Code", and different from
      // both ends.
      return 44;
    default:
      // The upper end is the most telling value where there is one: "Snooze time (min)" gets 3 and
      // "Reminder Snooze (min)" gets 60. Rows without a max get 1.
      return e.max > 0 ? e.max : 1;
  }
}

// Turns a row's value into the unit its setting is stored in, since some rows count steps or list
// positions while the registry holds seconds or milliseconds.
DWORD StoredNumberFor(const ExpectedRow& e, int value) {
  // The setting must not be null here, because a string cannot be built from a null pointer. The
  // caller makes sure of this by asking WrittenBySave first.
  const std::u16string name = e.setting;
  if (name == u"PasswordTime") return PasswordDelayToSeconds(value);
  // The row counts steps of 100 ms: its highest value, 40, is stored as 4000.
  if (name == u"WakeupDelayMS" || name == u"BlankOnTalkDelayMS") return DWORD(value) * 100;
  // The row counts whole seconds: its highest value, 60, is stored as 60000.
  if (name == u"DelayBootUpMS") return DWORD(value) * 1000;
  return DWORD(value);
}

// Names the row in failure messages with the same numbers as the table, so a failing row can be
// found there directly.
std::string Name(const ExpectedRow& e) {
  return "page " + std::to_string(e.page) + " row " + std::to_string(e.row);
}

class RowsTest : public SettingsProgramTest {};

// Compares the table with two sources: the built rows for label, kind, range and master, and the
// page definitions for the name of the setting, which the built row is not asked for.
TEST_F(RowsTest, EveryRowHasItsLabelKindRangeAndAvailability) {
  for (int page = 0; page < kPageCount; ++page)
    EXPECT_EQ(Pages.pages[page].rowCount, kRowCounts[page]) << "page " << page;
  // Counts the table's rows as they are checked. Without the comparison at the end, a row missing
  // from the table would go untested and nothing would fail.
  int seen = 0;
  for (const ExpectedRow& e : kRows) {
    SCOPED_TRACE(Name(e));
    const SettingsRow& row = Pages.rows[e.page][e.row - 1];
    EXPECT_EQ(std::u16string(row.label), e.label);
    EXPECT_EQ(row.kind, e.kind);
    EXPECT_EQ(row.max, e.max);
    EXPECT_EQ(row.min, e.min);
    EXPECT_EQ(row.master, e.master);
    // The definition uses the same position as the built row, so a difference in order between the
    // two shows up as a wrong setting name.
    const RowDefinition& def = PageDefinitionOf(e.page).rows[e.row - 1];
    if (e.setting) {
      // Fatal, unlike the checks around it, because the next line builds a string from this
      // pointer.
      ASSERT_NE(def.setting, nullptr);
      EXPECT_EQ(std::u16string(def.setting), e.setting);
      // A name that the page and the table agree on is still useless if the store does not know
      // it, so the entry has to exist too.
      EXPECT_NE(FindSettingValue(e.setting), nullptr);
    } else {
      EXPECT_EQ(def.setting, nullptr);
    }
    ++seen;
  }
  int rows = 0;
  // The counts add up to 139, which is also the number of entries the table must have.
  for (int count : kRowCounts) rows += count;
  EXPECT_EQ(seen, rows);
}

// Works in two passes around a single save: first all rows get new values, then all of them are
// read back. A setting that overwrote another one's value would show up in the second pass.
TEST_F(RowsTest, EveryRowWritesItsValueWithTheStoresTypeAndSize) {
  for (const ExpectedRow& e : kRows) {
    // The PIN switch keeps its loaded value. The second loop has to use the same condition, or it
    // would expect numbers for rows that were never set.
    if (!WrittenBySave(e) || e.kind == Kind_Pin) continue;
    SettingsRow& row = Pages.rows[e.page][e.row - 1];
    // Availability plays no part: "Override GIF Speed" is unavailable on this device and still
    // gets 10, which must reach the registry.
    row.value = RowValueFor(e, row.value);
  }
  // Fatal, because after a failed save the values read below would say nothing about the rows.
  ASSERT_TRUE(SaveSettings());
  int checked = 0;
  for (const ExpectedRow& e : kRows) {
    if (!WrittenBySave(e) || e.kind == Kind_Pin) continue;
    SCOPED_TRACE(Name(e));
    const SettingValue& entry = *FindSettingValue(e.setting);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(ReadValue(e.setting, &type, &data));
    EXPECT_EQ(type, entry.type);
    EXPECT_EQ(data.size(), entry.size);
    // The row is read again after the save instead of calling RowValueFor a second time. For a
    // switch that function would turn the new value back into the old one.
    DWORD expected = StoredNumberFor(e, Pages.rows[e.page][e.row - 1].value);
    EXPECT_EQ(ReadNumber(e.setting), expected);
    // The entry's limits are in stored units, so for "WakeupDelayMS" it is 4000 and not the row's
    // 40 that is compared with them.
    EXPECT_GE(expected, entry.min);
    EXPECT_LE(expected, entry.max);
    ++checked;
  }
  // From the 139 rows, 9 have no setting, 13 hold texts, 2 hold 8-byte times and 1 is the PIN
  // switch, which leaves 114. The fixed number also stops the filter from quietly skipping more
  // rows than intended.
  EXPECT_EQ(checked, 114);  // the 110 bytes of the pages but the PIN switch, and 5 DWORDs
}

// Row positions in this test count from 0, unlike those in the table: position 3 is row 4, "Lock
// System Notification".
TEST_F(RowsTest, DependentRowsFollowTheirMasters) {
  // "Disable all Message preview" on: rows 6 to 8 are unavailable at once; off: they follow row 4.
  RowAt(Row_DisablePreview).value = 1;
  // Setting the switch's value alone is not enough here; this call carries the change over to the
  // three preview rows.
  UpdatePreviewRows();
  for (int r = 5; r <= 7; ++r) EXPECT_TRUE(IsRowDisabledOn(Page_General, r));
  RowAt(Row_DisablePreview).value = 0;
  UpdatePreviewRows();
  Pages.rows[Page_General][3].value = 1;
  // No update call is needed after changing row 4: it is the master of these rows, and its value
  // is looked at when availability is asked for.
  for (int r = 5; r <= 7; ++r) EXPECT_FALSE(IsRowDisabledOn(Page_General, r));
  Pages.rows[Page_General][3].value = 0;
  // Starts at 4 and not at 5, because "Disable all Message preview" itself depends on row 4 as
  // well.
  for (int r = 4; r <= 7; ++r) EXPECT_TRUE(IsRowDisabledOn(Page_General, r));
  // Weather sources 1, 2, 4 and 5 have no current weather.
  for (int source = 0; source <= 8; ++source) {
    // Position 11 is row 12, "Show current weather", whose master is the weather row. Source 0
    // therefore makes it unavailable too, and only sources 3, 6, 7 and 8 leave it available.
    SetWeatherRow(source);
    RowAt(Row_CurrentWeather).value = 1;
    bool none = source == 1 || source == 2 || source == 4 || source == 5;
    EXPECT_EQ(IsRowDisabledOn(Page_Information, 11), none || source == 0) << source;
  }
  // The GIF rows are offered for a GIF wallpaper in either orientation, letters in any case.
  SetText(u"Wallpaper", u"\\My Pictures\\ANIM.GIF");
  // The path has to be read from the registry before the GIF rows are updated, since they are
  // judged by the wallpaper that was read.
  ReadWallpaperRow();
  UpdateGifRows();
  EXPECT_FALSE(IsRowDisabledOn(Page_Wallpaper, 5));
  SetText(u"Wallpaper", u"\\My Pictures\\a.jpg");
  SetText(u"WallpaperL", u"\\My Pictures\\b.jpg", true);
  // Both wallpapers are JPG files by now. This one call must also withdraw the GIF rows, as no
  // separate update follows it.
  ReadAllPathRows();
  EXPECT_TRUE(IsRowDisabledOn(Page_Wallpaper, 5));
  // A program run after unlocking makes "Unlock to Home screen" unavailable.
  SetText(u"UnlockRunEXE", u"\\Windows\\calc.exe");
  ReadUnlockRunExeRow();
  EXPECT_TRUE(IsRowDisabledOn(Page_Others, 9));
  // The row's own setting is a text, yet the row holds 1 once a program is chosen. That number is
  // what a dependent row can test.
  EXPECT_EQ(RowAt(Row_UnlockProgram).value, 1);
}

// Uses a language file with three lines to cover a replaced label, a label that is too long, a
// missing key and a page title, and then loads again without the file.
TEST_F(RowsTest, LabelsComeFromLangIniCutToTheirBuffers) {
  // UTF-16LE lines "key=text": one label replaced, one far too long, the rest missing.
  std::u16string lines = u"s_Autostart=Verrouiller au r\u00e9veil\r\ns_AutoSnooze=" +
                         std::u16string(300, u'x') + u"\r\nm_General=G\u00e9n\u00e9ral\r\n";
  // No byte order mark is written in front, so the first key begins at the first byte and must
  // still be found. Each character takes two bytes, hence the doubled size.
  std::string bytes(reinterpret_cast<const char*>(lines.data()), lines.size() * 2);
  const std::string lang = HostPath("\\Program Files\\Varnel\\lang.ini");
  { std::ofstream(lang, std::ios::binary) << bytes; }
  // The language has to be loaded before the rows are built, because building is what puts the
  // texts into the labels.
  LoadLanguage();
  BuildSettingsRows();
  // Removed before the checks, which need only the labels already built. A failing check then
  // leaves no language file behind for other tests.
  std::remove(lang.c_str());
  EXPECT_EQ(std::u16string(Pages.rows[Page_General][0].label), u"Verrouiller au r\u00e9veil");
  // Of the 300 letters 59 remain, which with the terminating zero makes 60 characters.
  EXPECT_EQ(std::u16string(Pages.rows[Page_General][1].label), std::u16string(59, u'x'));
  EXPECT_EQ(std::u16string(Pages.rows[Page_General][2].label), u"Snooze time (min)");
  EXPECT_EQ(std::u16string(Pages.pages[Page_General].title), u"G\u00e9n\u00e9ral");
  // With the file gone, loading must bring back the built-in texts and not keep the earlier ones.
  // It also leaves the original labels in place for the tests that follow.
  LoadLanguage();
  BuildSettingsRows();
  EXPECT_EQ(std::u16string(Pages.rows[Page_General][0].label), u"Lock when device wakes up");
}

}  // namespace
}  // namespace settings_test
