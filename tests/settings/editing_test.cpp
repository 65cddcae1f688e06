// The pen on the settings window made in this process: switches, arrows held and tapped, dimmed
// rows, path rows, the bottom bar and the confirm box, and the PIN keypad with its steps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "settings/layout.h"
#include "settings/motion.h"
#include "settings/pages.h"
#include "settings/pin_keypad.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/settings_store.h"
#include "settings/time_rows.h"
#include "settings/wheels.h"
#include "tests/settings/program_fixture.h"

namespace settings_test {
namespace {

class EditingTest : public SettingsProgramTest {
 protected:
  void OpenPage(int page) {
    Program.currentPage = BYTE(page);
    ASSERT_TRUE(DrawPageBackground(page));
    Program.SettingsScreen = State_Page;
    Scroll.offset = 0;
  }
  // A press of `heldMs` at (x, y), released at (x2, y2).
  void Press(int x, int y, DWORD heldMs, int x2, int y2) {
    OnPenDown(MAKELPARAM(x, y));
    Motion.downTick -= heldMs;
    OnPenUp(MAKELPARAM(x2, y2));
  }
  void Tap(int x, int y, DWORD heldMs = 200) { Press(x, y, heldMs, x, y); }
  // The point of a row's part on the current page.
  POINT SwitchOf(int r) {
    return {Layout.switchLeft + Layout.switchWidth / 2,
            RowTop(Program.currentPage, r) + Layout.rowHeight / 2};
  }
  POINT PlusOf(int r) {
    return {Layout.arrowLeft + Layout.arrowWidth - 2,
            RowTop(Program.currentPage, r) + Layout.rowHeight / 2};
  }
  POINT MinusOf(int r) {
    return {Layout.arrowLeft + 2, RowTop(Program.currentPage, r) + Layout.rowHeight / 2};
  }
  SettingsRow& Row(int r) { return Pages.rows[Program.currentPage][r]; }
};

TEST_F(EditingTest, ASwitchTogglesOnATapAndSnapsBackAfterAShortDrag) {
  OpenPage(Page_General);
  POINT p = SwitchOf(0);
  ASSERT_EQ(Row(0).value, 1);
  Tap(p.x, p.y, 30);
  EXPECT_EQ(Row(0).value, 0);
  EXPECT_EQ(Editing.knobOffset, Layout.knobStep);  // the knob slides to its new side
  // Dragged by a quarter of its width or less: it stays.
  OnPenDown(MAKELPARAM(p.x, p.y));
  OnPenMove(MAKELPARAM(p.x + Layout.switchWidth / 4, p.y));
  OnPenUp(MAKELPARAM(p.x + Layout.switchWidth / 4, p.y));
  EXPECT_EQ(Row(0).value, 0);
  // Further: it toggles.
  OnPenDown(MAKELPARAM(p.x, p.y));
  OnPenMove(MAKELPARAM(p.x + Layout.switchWidth / 3, p.y));
  OnPenUp(MAKELPARAM(p.x + Layout.switchWidth / 3, p.y));
  EXPECT_EQ(Row(0).value, 1);
  EXPECT_TRUE(Editing.pressedSwitch.row == 0 && !Editing.switchHeld);
}

TEST_F(EditingTest, ADimmedRowIgnoresThePen) {
  OpenPage(Page_General);
  ASSERT_TRUE(IsRowDisabled(4));  // "Disable all Message preview" needs row 4
  POINT p = SwitchOf(4);
  Tap(p.x, p.y, 30);
  EXPECT_EQ(Row(4).value, 0);
  POINT master = SwitchOf(3);
  Tap(master.x, master.y, 30);
  EXPECT_EQ(Row(3).value, 1);
  Tap(p.x, p.y, 30);
  EXPECT_EQ(Row(4).value, 1);
  EXPECT_TRUE(IsRowDisabled(5));  // previews off while all previews are disabled
}

TEST_F(EditingTest, ArrowsStepOnATapAndRepeatWhileHeld) {
  OpenPage(Page_Power);
  POINT plus = PlusOf(3);  // "Power Off in" at 17
  Tap(plus.x, plus.y, 30);
  EXPECT_EQ(Row(3).value, 18);
  POINT minus = MinusOf(3);
  Tap(minus.x, minus.y, 30);
  EXPECT_EQ(Row(3).value, 17);
  // Held: nothing before 250 ms, then a step, the next after 200 ms more; the release adds none.
  OnPenDown(MAKELPARAM(plus.x, plus.y));
  Motion.downTick = GetTickCount() - 200;
  EXPECT_FALSE(RepeatPlusMinus());
  Motion.downTick = GetTickCount() - 300;
  EXPECT_TRUE(RepeatPlusMinus());
  EXPECT_EQ(Row(3).value, 18);
  EXPECT_FALSE(RepeatPlusMinus());
  Motion.downTick -= 201;
  EXPECT_TRUE(RepeatPlusMinus());
  EXPECT_EQ(Row(3).value, 19);
  OnPenUp(MAKELPARAM(plus.x, plus.y));
  EXPECT_EQ(Row(3).value, 19);
  // A choice row does not repeat.
  POINT lock = PlusOf(6);
  OnPenDown(MAKELPARAM(lock.x, lock.y));
  Motion.downTick = GetTickCount() - 1000;
  EXPECT_FALSE(RepeatPlusMinus());
  OnPenUp(MAKELPARAM(lock.x, lock.y));
}

TEST_F(EditingTest, ASoundRowSwitchedOffClearsItsValueAtOnce) {
  SetText(u"LockSound", u"\\Windows\\lock.wav");
  ResetProgram();
  OpenPage(Page_Feedback);
  ASSERT_EQ(Row(0).value, 1);
  int y = RowTop(Page_Feedback, 0) + Layout.rowHeight / 2;
  Tap(Layout.W / 2, y, 30);  // too short for a tap row
  EXPECT_EQ(Row(0).value, 1);
  Tap(Layout.W / 2, y, 200);
  EXPECT_EQ(Row(0).value, 0);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"LockSound", &type, &data));
  EXPECT_EQ(data.size(), 2u);  // the empty text with its zero
  EXPECT_EQ(Settings.LockSound[0], 0);
}

TEST_F(EditingTest, TheBarOpensTheConfirmBoxAndNoClosesIt) {
  OpenPage(Page_Power);
  Tap(Layout.W / 4 + Layout.W / 8, Layout.barTop + 10);  // slot 1: save
  EXPECT_EQ(Editing.ConfirmState, Confirm_Save);
  // While the box is up no row reacts.
  int before = Row(3).value;
  POINT plus = PlusOf(3);
  Tap(plus.x, plus.y, 30);
  EXPECT_EQ(Row(3).value, before);
  Tap(Layout.confirmNoX + 5, Layout.confirmTop + 5, 30);
  EXPECT_EQ(Editing.ConfirmState, Confirm_None);
  // Default: the defaults are shown and the program stays.
  Row(3).value = 33;
  Tap(2 * Layout.W / 4 + Layout.W / 8, Layout.barTop + 10);
  EXPECT_EQ(Editing.ConfirmState, Confirm_Default);
  Tap(Layout.confirmYesX + 5, Layout.confirmTop + 5, 30);
  EXPECT_EQ(Editing.ConfirmState, Confirm_None);
  EXPECT_EQ(Row(3).value, 17);
  EXPECT_EQ(Program.SettingsScreen, State_Page);
  EXPECT_EQ(ReadNumber(u"OffLCD"), 0xFFFFFFFFu);  // nothing written before a save
}

class PinTest : public EditingTest {
 protected:
  void Open() {
    OpenPage(Page_Password);
    ASSERT_TRUE(LoadPasswordGfx());
    Program.SettingsScreen = State_Password;
  }
  void Enter(const char* digits) {
    for (const char* d = digits; *d; ++d) PinKeyPressed(*d - '0');
  }
};

TEST_F(PinTest, ANewPinIsAskedTwiceAndKeptAsItsDigest) {
  Open();
  EXPECT_EQ(Keypad.step, Pin_EnterNew);
  Enter("1234");
  EXPECT_EQ(Keypad.step, Pin_RepeatNew);
  Enter("1243");  // a mismatch starts again, nothing kept
  EXPECT_EQ(Keypad.step, Pin_EnterNew);
  EXPECT_FALSE(Store.storedPinUsable);
  EXPECT_EQ(Program.SettingsScreen, State_Password);
  Enter("1234");
  Enter("1234");
  EXPECT_EQ(Program.SettingsScreen, State_Page);
  EXPECT_EQ(RowAt(Row_PasswordLock).value, 1);
  EXPECT_TRUE(StoredPinMatches("1234", 4));
  ASSERT_TRUE(SaveSettings());
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(ReadValue(u"SavedPassword", &type, &data));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(ReadNumber(u"PasswordLock"), 1u);
  EXPECT_EQ(std::string(data.begin(), data.end()).find("1234"), std::string::npos);
}

TEST_F(PinTest, TheStoredPinSwitchesItOffAndAWrongOneChangesNothing) {
  SetByte(u"PasswordLock", 1);
  SetRaw(u"SavedPassword", REG_BINARY, {'2', '5', '8', '0'});
  ResetProgram();
  Open();
  EXPECT_EQ(Keypad.step, Pin_CheckStored);
  Enter("0852");
  EXPECT_EQ(Keypad.step, Pin_CheckStored);
  EXPECT_TRUE(Keypad.wrongBand);
  PinKeyPressed(kPinKeyCancel);
  EXPECT_EQ(Program.SettingsScreen, State_Page);
  EXPECT_EQ(RowAt(Row_PasswordLock).value, 1);
  Open();
  Enter("2580");
  EXPECT_EQ(Program.SettingsScreen, State_Page);
  EXPECT_EQ(RowAt(Row_PasswordLock).value, 0);
  ASSERT_TRUE(SaveSettings());
  DWORD type = 0;
  std::vector<BYTE> data;
  EXPECT_FALSE(ReadValue(u"SavedPassword", &type, &data));
  EXPECT_EQ(ReadNumber(u"PasswordLock"), 0u);
}

TEST_F(PinTest, KeysAndTheBackspace) {
  Open();
  PinKeyReleased('7');
  PinKeyReleased(VK_NUMPAD0 + 3);
  PinKeyReleased('A');  // not a key of the pad
  EXPECT_EQ(std::string(Keypad.entry, 2), "73");
  EXPECT_EQ(Keypad.entry[2], 0);
  PinKeyDown();
  PinKeyReleased(VK_BACK);  // a quick backspace takes the last digit
  EXPECT_EQ(Keypad.entry[0], '7');
  EXPECT_EQ(Keypad.entry[1], 0);
  PinKeyPressed(kPinKeyBackspace);
  PinKeyPressed(kPinKeyBackspace);  // on an empty entry: nothing
  EXPECT_EQ(Keypad.entry[0], 0);
  Enter("12");
  Keypad.keyDownTick = GetTickCount() - 300;  // held: every digit goes
  PinKeyPressed(kPinKeyBackspace);
  EXPECT_EQ(Keypad.entry[0], 0);
  // A fifth digit has no slot.
  std::memcpy(Keypad.entry, "1111", 4);
  Keypad.step = Pin_EnterNew;
  PinKeyPressed(5);
  EXPECT_EQ(std::string(Keypad.entry, 4), "1111");
  // The pen: each key by its place, from the bottom row up.
  std::memset(Keypad.entry, 0, 4);
  int keyW = Keypad.keyWidth, keyH = Keypad.keyHeight;
  int x = Keypad.blockLeft + keyW / 2, y = Keypad.blockTop + keyH / 2;  // "1"
  PinPenDown(x, y);
  PinPenUp(x, y);
  PinPenDown(x + keyW, y + 3 * keyH);  // "0"
  PinPenUp(x + keyW, y + 3 * keyH);
  PinPenDown(x, y);
  PinPenUp(x + 2 * keyW, y);  // released on another key: nothing
  EXPECT_EQ(std::string(Keypad.entry, 2), "10");
  EXPECT_EQ(Keypad.entry[2], 0);
  PinKeyPressed(kPinKeyCancel);
  EXPECT_FALSE(Store.storedPinUsable);
}

TEST_F(PinTest, TenThousandKeysLeaveTheKeypadWhole) {
  // Device time fast, so that the step animations do not take minutes.
  TheDevice().Phone({"clock", "speed", "2000"});
  Open();
  std::mt19937 random(1234);
  for (int i = 0; i < 10000 && Program.SettingsScreen == State_Password; ++i) {
    int key = int(random() % 14) - 1;  // -1 and 12 are no keys; 10 is left out
    if (key == kPinKeyCancel) key = kPinKeyBackspace;
    if (random() % 3 == 0) Keypad.keyDownTick = GetTickCount();
    PinKeyPressed(key);
    for (char c : Keypad.entry) ASSERT_TRUE(c == 0 || (c >= '0' && c <= '9'));
  }
  TheDevice().Phone({"clock", "speed", "10"});
  if (Program.SettingsScreen == State_Password) PinKeyPressed(kPinKeyCancel);
  EXPECT_EQ(Program.SettingsScreen, State_Page);
}

TEST_F(EditingTest, TheMinutesWheelOfAReminderTimeWraps) {
  OpenPage(Page_Reminder);
  RowAt({Page_Reminder, 0}).value = 1;
  OpenTimeRow(Kind_RemindStart);
  ASSERT_EQ(Program.SettingsScreen, State_Timer);
  int r = TimeRows.rollerRowHeight;
  ASSERT_GT(r, 0);
  TimeRows.minuteOffset = -59 * r;
  DragRoller(Layout.W - 10, r);  // one more minute
  EXPECT_EQ(TimeRows.minuteOffset, 0);
  TimeRows.hourOffset = -22 * r;
  ApplyWheels();
  SYSTEMTIME picked{};
  FileTimeToSystemTime(&Settings.RemindStartTime, &picked);
  EXPECT_EQ(picked.wHour, 22);
  EXPECT_EQ(picked.wMinute, 0);
  EXPECT_EQ(Program.SettingsScreen, State_Page);
}

}  // namespace
}  // namespace settings_test
