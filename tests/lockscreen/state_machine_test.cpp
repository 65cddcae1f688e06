// The screen-state machine, the timers and the show and unlock road, driven by messages posted to
// the real lock window; the stand-in service window shows what the lock screen posted.
#include <gtest/gtest.h>

#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/status_bar.h"
#include "common/protocol.h"
#include "tests/lockscreen/program_fixture.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/program/startup.h"

namespace lockscreen_test {
namespace {

// Posts messages to the real lock window, pumps the message loop and checks what came of them in
// the program's shared objects (State, Timers, Display, Unlocking, StatusBar, Notices) and in the
// log of posts the service window received. Tests of what happens under lock begin with Lock(),
// which brings the screen up and then empties the log, so later counts start from zero. Because
// those objects outlive a single case, the loops that lock per case call ResetLockScreen first.
// Some tests write State.ScreenState directly to meet a message in a given state without opening
// that screen.
class StateMachineTest : public ProgramTest {
 protected:
  // PostMessage only queues, so the short pump lets the window procedure run before the caller
  // looks at the result. What a handler leaves to a timer is not done yet on return and needs a
  // further Pump.
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    ASSERT_TRUE(PostMessage(Program.LockWindow, message, wParam, lParam));
    PumpFor(2);
  }
  // Shows the lock screen as the service does after the display went off.
  void Lock() {
    // Without the backdating, a lock soon after an unlock would be taken for the wake that follows
    // the unlock, and the window would be hidden again, as
    // FocusJustAfterAnUnlockHandsTheForegroundBack shows.
    Unlocking.UnlockTick = GetTickCount() - 600000;  // long after the last unlock
    Post(WM_SETFOCUS, 0);
    ASSERT_TRUE(
        Pump([] { return State.LockScreenUp == 1 && !ServiceMessages(WM_Locked).empty(); }));
    // Emptied once WM_Locked has arrived, not before, so that this post cannot be counted as a
    // later one.
    ServiceLog().clear();
  }
  size_t Count(UINT message) { return ServiceMessages(message).size(); }
};

TEST_F(StateMachineTest, WakeFadesInAndTellsTheService) {
  Post(WM_SETFOCUS, 0);
  ASSERT_TRUE(Pump([&] { return Count(WM_Locked) == 1; }));
  EXPECT_EQ(State.LockScreenUp, 1);
  EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(GetForegroundWindow(), Program.LockWindow);
  EXPECT_FALSE(Display.suspended);
  // A lock time of zero stands for "not locked"; the unlock test checks that it returns to zero.
  EXPECT_NE(GetLastLockTime(), 0u);
}

TEST_F(StateMachineTest, FocusJustAfterAnUnlockHandsTheForegroundBack) {
  const DWORD usual = Settings.WakeupDelayMS;
  Settings.WakeupDelayMS = 60000;  // "just after" however long a busy host takes between the two
  Lock();
  Post(WM_Unlock, 0);
  ASSERT_EQ(Count(WM_Unlock), 1u);
  ASSERT_EQ(State.LockScreenUp, 0);
  // The unlock has already hidden the window; were it not shown here, the wait below would succeed
  // at once and prove nothing.
  ShowWindow(Program.LockWindow, SW_SHOW);  // the platform brings it up with the wake
  Post(WM_SETFOCUS, 0);
  EXPECT_TRUE(Pump([] { return !IsWindowVisible(Program.LockWindow); }));  // timer 1030
  // Gives a wrongly sent WM_Locked time to arrive before the count of zero is taken.
  PumpFor(20);
  EXPECT_EQ(Count(WM_Locked), 0u);
  EXPECT_EQ(State.LockScreenUp, 0);
  Settings.WakeupDelayMS = usual;
}

// With wParam 2 the focus message must leave a hidden lock screen alone while another program's
// window is in front.
TEST_F(StateMachineTest, FocusTwoActsOnlyWhileInFront) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"OtherProgram";
  // Static, because registering the same class name a second time in one process fails, for
  // instance when the test is repeated.
  static const bool registered = RegisterClass(&wc) != 0;
  ASSERT_TRUE(registered);
  HWND other = CreateWindowEx(0, u"OtherProgram", u"", WS_VISIBLE, 0, 0, 480, 800, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  Post(WM_SETFOCUS, 2);
  PumpFor(30);
  EXPECT_FALSE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(Count(WM_Locked), 0u);
  DestroyWindow(other);
}

// SCREEN_LOCK without the lock screen up has nothing to unlock; a call, the PIN keypad, the dial
// pad and the shutdown slider must survive the request, while a reminder gives way to it.
TEST_F(StateMachineTest, ServiceUnlockIsRefusedWhereItWouldCutAScreenShort) {
  struct Case {
    ScreenStateValue state;
    BYTE lockScreenUp;
    bool unlocks;
  };
  const Case cases[] = {
      {SCREEN_LOCK, 1, true},     {SCREEN_LOCK, 0, false},     {SCREEN_INCOMING_CALL, 1, false},
      {SCREEN_PIN, 1, false},     {SCREEN_DIAL_PAD, 1, false}, {SCREEN_SHUTDOWN, 1, false},
      {SCREEN_REMINDER, 1, true},
  };
  for (const Case& c : cases) {
    ResetLockScreen();
    if (c.lockScreenUp) Lock();
    // Set after Lock(), which brings the screen up through its usual road first.
    State.ScreenState = c.state;
    Post(WM_Unlock, 1);
    EXPECT_EQ(Count(WM_Unlock), c.unlocks ? 1u : 0u) << "state " << int(c.state);
    // A refused request has to leave LockScreenUp as it was, whether 1 or 0.
    EXPECT_EQ(State.LockScreenUp, c.unlocks ? 0 : c.lockScreenUp) << "state " << int(c.state);
  }
}

// Covers the whole result of one unlock: a single post to the service, the render timer stopped,
// the display suspended, the window hidden, the lock time cleared and the knob no longer latched.
TEST_F(StateMachineTest, UnlockStopsTheTimersSuspendsAndHides) {
  Lock();
  Post(WM_Unlock, 0);
  EXPECT_EQ(Count(WM_Unlock), 1u);
  EXPECT_EQ(Timers.RenderTimerOn, 0);
  EXPECT_TRUE(Display.suspended);
  EXPECT_FALSE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(GetLastLockTime(), 0u);
  EXPECT_EQ(Input.KnobLatched, 0);
}

// The grace is counted from the lock and not from the last unlock: Lock() puts the unlock tick 600
// s back, far beyond the 3 s, and the first unlock still passes without a PIN.
TEST_F(StateMachineTest, PinIsAskedOncePasswordTimeHasPassed) {
  SetSettingByte(u"PasswordLock", 1);
  Settings.PasswordTime = 3;  // device seconds: 0.3 s of real time on this device
  Lock();
  Post(WM_Unlock, 0);
  EXPECT_EQ(Count(WM_Unlock), 1u) << "within the grace no PIN is due";

  Lock();
  // 400 ms of real time are 4 s on a device that runs ten times as fast, past the grace of 3 s.
  PumpFor(400);
  Post(WM_Unlock, 0);
  EXPECT_EQ(Count(WM_Unlock), 0u);
  EXPECT_EQ(State.ScreenState, SCREEN_PIN);
  // While the PIN is asked the lock screen counts as up; only the keypad has replaced the slider.
  EXPECT_EQ(State.LockScreenUp, 1);
}

TEST_F(StateMachineTest, EveryUnlockPathAsksThePinWhenNoGraceIsSet) {
  SetSettingByte(u"PasswordLock", 1);
  Settings.PasswordTime = 0;
  for (ScreenStateValue state : {SCREEN_LOCK, SCREEN_OUTGOING_CALL, SCREEN_REMINDER}) {
    ResetLockScreen();
    // Set after ResetLockScreen, so that the reset has no say in whether a PIN is due.
    SetSettingByte(u"PasswordLock", 1);
    Lock();
    State.ScreenState = state;
    // WM_RunCaller sets the screen and the call kind together, so a state written by hand needs
    // its kind as well.
    if (state == SCREEN_OUTGOING_CALL) State.LastCallKind = CALL_OUTGOING;
    Post(WM_Unlock, 0);
    EXPECT_EQ(Count(WM_Unlock), 0u) << "state " << int(state);
    EXPECT_EQ(State.ScreenState, SCREEN_PIN) << "state " << int(state);
  }
}

// A grace of a whole day would let a slide right after the lock through, so the PIN asked at the
// end can come only from WM_LOCK_PASSWORD.
TEST_F(StateMachineTest, LockPasswordMakesTheNextSlideAskThePin) {
  SetSettingByte(u"PasswordLock", 1);
  Settings.PasswordTime = 86400;
  SetSettingDword(u"PasswordTime", 86400);
  Lock();
  Post(WM_LOCK_PASSWORD);
  ASSERT_TRUE(Pump([&] { return Count(WM_Locked) == 1; }));  // shown again through timer 1032
  Post(WM_Unlock, 0);
  EXPECT_EQ(Count(WM_Unlock), 0u);
  EXPECT_EQ(State.ScreenState, SCREEN_PIN);
}

// PinAccepted lets one unlock pass from the keypad and is cleared by it; left set, it would let a
// later unlock through without a PIN.
TEST_F(StateMachineTest, AcceptedPinUnlocksAndClearsTheFlag) {
  SetSettingByte(u"PasswordLock", 1);
  Lock();
  State.ScreenState = SCREEN_PIN;
  Unlocking.PinAccepted = 1;
  RequestUnlock(0);
  PumpFor(2);
  EXPECT_EQ(Count(WM_Unlock), 1u);
  EXPECT_EQ(Unlocking.PinAccepted, 0);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
}

// Opening is reported to the service once, and a second request while open posts nothing. Closing
// goes through a timer, hence the Pump instead of a direct check.
TEST_F(StateMachineTest, VolumeControlOpensOnceAndClosesThroughItsTimer) {
  Post(WM_VolumeControl, 1);
  EXPECT_EQ(State.ScreenState, SCREEN_VOLUME);
  Post(WM_VolumeControl, 1);
  EXPECT_EQ(Count(WM_VolumeControl), 1u) << "already open: nothing";
  Post(WM_VolumeControl, 0);
  EXPECT_TRUE(Pump([] { return State.ScreenState == SCREEN_LOCK; }));
  // These screens are not covered by the volume control: the request must leave the state
  // untouched.
  for (ScreenStateValue state : {SCREEN_PIN, SCREEN_DIAL_PAD, SCREEN_SHUTDOWN}) {
    State.ScreenState = state;
    Post(WM_VolumeControl, 1);
    EXPECT_EQ(State.ScreenState, state);
  }
}

// wParam 0 opens the slider and 1 closes it, bringing back the state it covered. Over an incoming
// call the request to open is ignored.
TEST_F(StateMachineTest, ShutDownSliderCoversAndRestoresTheState) {
  Post(WM_ShutDown, 0);
  EXPECT_EQ(State.ScreenState, SCREEN_SHUTDOWN);
  Post(WM_ShutDown, 1);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  State.ScreenState = SCREEN_INCOMING_CALL;
  Post(WM_ShutDown, 0);
  EXPECT_EQ(State.ScreenState, SCREEN_INCOMING_CALL);
}

// lParam carries the call kind. The call screen replaces an open volume control or shutdown slider
// instead of waiting for it to close.
TEST_F(StateMachineTest, RunCallerClosesOverlaysAndOpensTheCallScreen) {
  Post(WM_VolumeControl, 1);
  ASSERT_EQ(State.ScreenState, SCREEN_VOLUME);
  Post(WM_RunCaller, 0, CALL_OUTGOING);
  EXPECT_EQ(State.ScreenState, SCREEN_OUTGOING_CALL);
  EXPECT_EQ(State.LastCallKind, CALL_OUTGOING);

  ResetLockScreen();
  Post(WM_ShutDown, 0);
  Post(WM_RunCaller, 0, CALL_INCOMING_LOCKED);
  EXPECT_EQ(State.ScreenState, SCREEN_INCOMING_CALL);
  EXPECT_EQ(State.LastCallKind, CALL_INCOMING_LOCKED);
}

TEST_F(StateMachineTest, EndCallerRelocksOrLeavesNoStaleCall) {
  Lock();
  Post(WM_RunCaller, 0, CALL_INCOMING_LOCKED);
  // Drops what the call itself may have posted, so that the count below is the relock's alone.
  ServiceLog().clear();
  Post(WM_EndCaller, 1);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  EXPECT_EQ(State.LastCallKind, CALL_NONE);
  EXPECT_TRUE(Pump([&] { return Count(WM_Locked) == 1; })) << "relocked through timer 1032";

  // A call that ends under the volume control leaves no call kind behind.
  Post(WM_RunCaller, 0, CALL_OUTGOING);
  // While dialing, the volume control opens as SCREEN_VOLUME_IN_CALL. The state then no longer
  // names the call screen, and the end of the call has to clear LastCallKind all the same.
  State.CallDialing = 1;
  Post(WM_VolumeControl, 1);
  ASSERT_EQ(State.ScreenState, SCREEN_VOLUME_IN_CALL);
  Post(WM_EndCaller, 0);
  EXPECT_EQ(State.LastCallKind, CALL_NONE);
}

// wParam is the service's lock state and lParam says that the display is off. Locked with the
// display on keeps the frames running; locked with it off stops them.
TEST_F(StateMachineTest, LockStateStopsTimersOnlyWhenLockedWithTheDisplayOff) {
  Lock();
  Post(WM_LockState, 1, 0);
  EXPECT_EQ(State.ServiceLocked, 1);
  EXPECT_EQ(Timers.RenderTimerOn, 1);
  Post(WM_LockState, 1, 1);
  EXPECT_EQ(Timers.RenderTimerOn, 0);
  Post(WM_LockState, 0, 0);
  EXPECT_EQ(State.ServiceLocked, 0);
  State.ScreenState = SCREEN_SHUTDOWN;
  Post(WM_LockState, 1, 0);
  EXPECT_EQ(State.ServiceLocked, 0) << "ignored over the shutdown slider";
}

// The value comes in wParam. For the status messages lParam 1 says that the display is off,
// whereas for WM_Battery it is the power source.
TEST_F(StateMachineTest, StatusForwardsStoreTheirValue) {
  struct Case {
    UINT message;
    WPARAM value;
    const BYTE* icon;
    BYTE expected;
  };
  const Case cases[] = {
      {WM_CHANGE_SN_BLUETOOTH, 1, &StatusBar.StatusIcons[SLOT_BLUETOOTH], 4},
      {WM_CHANGE_SN_BLUETOOTH, 2, &StatusBar.StatusIcons[SLOT_BLUETOOTH], 0},
      {WM_CHANGE_SN_WIFI, 2, &StatusBar.StatusIcons[SLOT_WIFI], 5},
      {WM_CHANGE_SN_WIFI, 1, &StatusBar.StatusIcons[SLOT_WIFI], 0},
      {WM_CHANGE_CONNECTIONSCOUNT, 3, &StatusBar.StatusIcons[SLOT_CONNECTIONS], 7},
      {WM_CHANGE_HEADPHONE, 1, &StatusBar.StatusIcons[SLOT_HEADSET], 6},
      {WM_CHANGE_BT_MSHEADPHONE, 0x14, &StatusBar.StatusIcons[SLOT_HEADSET], 9},
      {WM_CHANGE_BT_MSHEADPHONE, 0x10, &StatusBar.StatusIcons[SLOT_HEADSET], 8},
      {WM_CHANGE_BT_MSHEADPHONE, 0, &StatusBar.StatusIcons[SLOT_HEADSET], 0},
  };
  for (const Case& c : cases) {
    Post(c.message, c.value, 1);
    EXPECT_EQ(*c.icon, c.expected) << c.message << " " << c.value;
  }
  // 95 + 5 = 100 lights all five bars. The sum is kept in a byte, so 255 wraps to a value too
  // small for even one bar.
  Post(WM_CHANGE_SIGNALSTRENGTH, 95, 1);
  EXPECT_EQ(StatusBar.SignalBars, 5);
  Post(WM_CHANGE_SIGNALSTRENGTH, 255, 1);  // (255 + 5) mod 256 = 4
  EXPECT_EQ(StatusBar.SignalBars, 0);
  Post(WM_CHANGE_PHONEMISSEDCALLS, 3, 1);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_MISSED_CALLS], 3u);
  DWORD mms = Notices.NotifyCount[NOTIFY_MMS];
  // Five more than the present count, so that a value stored by mistake would differ from it.
  Post(WM_CHANGE_MESSAGINGMMSUNREAD, mms + 5, 1);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_MMS], mms) << "MMS counted only with ShowMMS";
  Post(WM_Battery, 80, 1);
  EXPECT_EQ(StatusBar.BatteryPercent, 80);
  EXPECT_EQ(StatusBar.PowerSource, ON_AC);
  // Puts the power source back to battery, since StatusBar outlives this test.
  Post(WM_Battery, 80, 0);
}

TEST_F(StateMachineTest, DisplayOffFlagKeepsTheRenderTimerOff) {
  Lock();
  KillAllTimer(0);
  // With the display resumed, the flag in lParam is all that differs between the two WiFi
  // messages: 1 leaves the render timer off, 0 starts it.
  Display.Resume();
  Post(WM_CHANGE_SN_WIFI, 2, 1);
  EXPECT_EQ(Timers.RenderTimerOn, 0);
  Post(WM_CHANGE_SN_WIFI, 2, 0);
  EXPECT_EQ(Timers.RenderTimerOn, 1);
  // KillAllTimer(1) also suspends the display, so the redraw is refused although its lParam of 0
  // would allow frames.
  KillAllTimer(1);
  Post(WM_Redraw, 0, 0);
  EXPECT_EQ(Timers.RenderTimerOn, 0) << "a suspended display arms nothing";
}

TEST_F(StateMachineTest, ReminderCountOfZeroEndsTheReminderMode) {
  State.LockMode = SCREEN_REMINDER;
  Post(WM_CHANGE_REMINDER, 0);
  EXPECT_EQ(State.LockMode, LOCKMODE_NONE);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  // Asserted before back(), which is undefined on an empty list.
  ASSERT_FALSE(ServiceMessages(WM_ShowNotification).empty());
  EXPECT_EQ(ServiceMessages(WM_ShowNotification).back().wParam, 0u);
}

TEST_F(StateMachineTest, ReminderPromptIsBuiltOnlyWhileLocked) {
  Post(WM_ShowNotification, 1);
  // 150 ms are 1.5 s of device time, enough for a delayed prompt to have appeared.
  PumpFor(150);
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK) << "unlocked: no prompt";

  Lock();
  Post(WM_ShowNotification, 1);
  EXPECT_TRUE(Pump([] { return State.ScreenState == SCREEN_REMINDER; }));
  EXPECT_TRUE(Pump([&] { return Count(WM_Locked) >= 1; })) << "brought to the front again";
}

TEST_F(StateMachineTest, RepeatLockShowsTheScreenNineTimesAtMost) {
  Lock();
  Post(WM_REPEAT_LOCK);
  // Nine rounds take 3600 device ms, 360 ms of real time; the rest of the wait would reveal a
  // tenth.
  PumpFor(600);  // 9 x 400 device ms
  EXPECT_EQ(Count(WM_Locked), 9u);

  ServiceLog().clear();
  Post(WM_REPEAT_LOCK);
  ASSERT_TRUE(Pump([&] { return Count(WM_Locked) == 1; }));
  // A counter past its limit ends the series, but the round already under way still shows the
  // screen once. The count stops at 2, although 200 ms would hold five more rounds.
  Timers.RepeatCounter = 10;  // a call was answered
  PumpFor(200);
  EXPECT_EQ(Count(WM_Locked), 2u);
}

TEST_F(StateMachineTest, IdleTimeoutTurnsTheDisplayOffOnlyWhereScreensTimeOut) {
  struct Case {
    ScreenStateValue state;
    bool turnsOff;
  };
  for (const Case& c : {Case{SCREEN_LOCK, true}, Case{SCREEN_SHUTDOWN, false},
                        Case{SCREEN_VOLUME, false}, Case{SCREEN_VOLUME_IN_CALL, true}}) {
    ResetLockScreen();
    Lock();
    State.ScreenState = c.state;
    StatusBar.PowerSource = ON_BATTERY;
    BYTE seconds = Settings.OffLCD;
    // 5 s of device time are 0.5 s here, so the pump of 700 ms outlasts the timeout. The state and
    // the power source are set before SetOffLCD arms it.
    Settings.OffLCD = 5;
    SetOffLCD(Settings.OffLCD, 0);
    PumpFor(700);
    Settings.OffLCD = seconds;
    EXPECT_EQ(Count(WM_IdleOff), c.turnsOff ? 1u : 0u) << "state " << int(c.state);
  }
}

}  // namespace
}  // namespace lockscreen_test
