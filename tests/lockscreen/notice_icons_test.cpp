// The notification icons' counts and fades on the 240 x 320 device: the service's counter
// messages to the lock window, the count pictures, and the fades of the composition.
#include <gtest/gtest.h>

#include "common/protocol.h"
#include "lockscreen/program/timers.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "tests/lockscreen/panel_fixture.h"

namespace lockscreen_test {
namespace {

// Posts the service's counter messages to the lock window and checks the counts, pictures and
// fades that follow, then what opening, snoozing and dismissing a notice sets off. Count posts a
// message and pumps so that it is handled. ResetNotifyIcons brings the fades into line with the
// counts at once while State.LockScreenUp is 0; while it is 1, a vanished count is left for
// DrawLockBody to fade, a step a frame. TearDown therefore clears the counts and that flag before
// the reset, or icons could stay lit for the next test.
class NoticeIconsTest : public PanelTest {
 protected:
  void TearDown() override {
    for (DWORD& count : Notices.NotifyCount) count = 0;
    State.LockScreenUp = 0;
    ResetNotifyIcons();
  }
  static void Count(UINT message, WPARAM count) {
    ASSERT_TRUE(PostMessage(Program.LockWindow, message, count, 1));  // display off: no frame
    PumpFor(50);
  }
};

TEST_F(NoticeIconsTest, ACounterMessageKeepsTheCountAndDrawsItsPicture) {
  Count(WM_CHANGE_MESSAGINGSMSUNREAD, 3);
  Count(WM_CHANGE_MESSAGINGTOTALEMAILUNREAD, 12);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_SMS], 3u);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_EMAIL], 12u);
  for (auto [kind, text] : {std::pair{NOTIFY_SMS, u"3"}, std::pair{NOTIFY_EMAIL, u"12"}}) {
    Surface expected;
    ASSERT_TRUE(RenderPanelText(expected, Lengths.CounterText, 600, RGB(255, 255, 255), text));
    EXPECT_TRUE(SamePicture(Notices.CountPicture[kind], expected)) << kind;
  }
}

TEST_F(NoticeIconsTest, IconsFadeInWithACountAndOutWithoutOne) {
  Count(WM_CHANGE_MESSAGINGSMSUNREAD, 2);
  State.LockScreenUp = 0;
  ResetNotifyIcons();
  EXPECT_EQ(Frame.NoticeFade[NOTIFY_SMS], kNoticeIconFade);
  EXPECT_EQ(Frame.CounterFade[NOTIFY_SMS], 32);
  EXPECT_EQ(Frame.NoticeFade[NOTIFY_MMS], 0);

  // While the lock screen is up a count that falls to 0 fades out over three frames.
  State.LockScreenUp = 1;
  Count(WM_CHANGE_MESSAGINGSMSUNREAD, 0);
  ResetNotifyIcons();
  EXPECT_EQ(Frame.NoticeFade[NOTIFY_SMS], kNoticeIconFade);
  // The reset has left the fade alone; from 16 on, each frame takes 8 off until 0.
  for (BYTE expected : {16, 8, 0}) {
    DrawLockBody(32);
    EXPECT_EQ(Frame.NoticeFade[NOTIFY_SMS], expected);
  }
  // Otherwise it goes at once; a new count rises to the icon's fade and stays there.
  Count(WM_CHANGE_MESSAGINGSMSUNREAD, 1);
  // More frames than the rise needs, which shows that the fade stops at kNoticeIconFade and does
  // not run past it.
  for (int frame = 0; frame < 5; ++frame) DrawLockBody(32);
  EXPECT_EQ(Frame.NoticeFade[NOTIFY_SMS], kNoticeIconFade);
  EXPECT_EQ(Frame.CounterFade[NOTIFY_SMS], 32);
  Count(WM_CHANGE_MESSAGINGSMSUNREAD, 0);
  State.LockScreenUp = 0;
  ResetNotifyIcons();
  EXPECT_EQ(Frame.NoticeFade[NOTIFY_SMS], 0);
  EXPECT_EQ(Frame.CounterFade[NOTIFY_SMS], 0);
}

TEST_F(NoticeIconsTest, AnMmsCountIsIgnoredWithoutShowMms) {
  const BYTE saved = Settings.ShowMMS;
  // The count is dropped when the message arrives, not merely hidden, so the message has to be
  // posted again once ShowMMS is on.
  Settings.ShowMMS = 0;
  Count(WM_CHANGE_MESSAGINGMMSUNREAD, 4);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_MMS], 0u);
  Settings.ShowMMS = 1;
  Count(WM_CHANGE_MESSAGINGMMSUNREAD, 4);
  EXPECT_EQ(Notices.NotifyCount[NOTIFY_MMS], 4u);
  Settings.ShowMMS = saved;
}

TEST_F(NoticeIconsTest, TheProgramListOverridesTheDefaultProgramOnlyWithAFile) {
  constexpr WCHAR kList[] = u"Software\\Tolvane\\Varnel\\RimbleEXE";
  const auto started = [](const std::string& path, int64_t since, std::string* line) {
    return TheDevice().WaitTrace("\"path\":\"" + path + "\"", 3000, line, since);
  };
  std::string line;
  SetText(HKEY_CURRENT_USER, kList, u"2File", u"");
  // Taken before each open, so that WaitTrace does not take an earlier start for this one.
  int64_t since = TheDevice().LastTraceTime();
  OpenMessaging(NOTIFY_SMS);
  ASSERT_TRUE(started("tmail.exe", since, &line));
  EXPECT_NE(line.find(R"("args":"-service \"SMS\" -open \"inbox\"")"), std::string::npos) << line;
  SetText(HKEY_CURRENT_USER, kList, u"2File", u"\\Windows\\reader.exe");
  DeleteValue(HKEY_CURRENT_USER, kList, u"2Parameters");
  since = TheDevice().LastTraceTime();
  OpenMessaging(NOTIFY_SMS);
  // The trace doubles each backslash of the path and the pattern has to escape both, which makes
  // four for one.
  ASSERT_TRUE(started(R"(\\\\Windows\\\\reader\.exe)", since, &line));
  EXPECT_NE(line.find(R"("args":"")"), std::string::npos) << line;
  DeleteValue(HKEY_CURRENT_USER, kList, u"2File");
}

TEST_F(NoticeIconsTest, SnoozeDismissAndMarkReadReachTheBubbleTheServiceAndThePhone) {
  const BYTE savedSnooze = Settings.SnoozeTime;
  const std::string toBubble = harness::MessageTrace("post", "", "WinCENotify", WM_COMMAND);
  for (auto [snooze, command] :
       {std::pair{1, 8236}, std::pair{2, 8231}, std::pair{3, 8232}, std::pair{0, 8230}}) {
    Settings.SnoozeTime = BYTE(snooze);
    const int64_t since = TheDevice().LastTraceTime();
    SnoozeNotification();
    std::string line;
    // The comma ends the number, so 8230 cannot match the start of a longer one.
    ASSERT_TRUE(TheDevice().WaitTrace(toBubble + "\"wParam\":" + std::to_string(command) + ",",
                                      3000, &line, since))
        << snooze;
  }
  Settings.SnoozeTime = savedSnooze;
  const BYTE savedState = State.ScreenState;
  State.ScreenState = SCREEN_REMINDER;
  int64_t since = TheDevice().LastTraceTime();
  DismissNotification();
  EXPECT_TRUE(TheDevice().WaitTrace(toBubble + "\"wParam\":8203,", 3000, nullptr, since));

  State.ScreenState = SCREEN_MESSAGE;
  // Kind 0 is marked with 2 and kind 2 with 4, the kind plus 2; kind 1, further down, sends
  // nothing.
  for (auto [kind, marked] : {std::pair{0, 2}, std::pair{2, 4}}) {
    State.MessageKind = BYTE(kind);
    // Emptied each round, since the check below reads entry 0.
    ServiceLog().clear();
    DismissNotification();
    ASSERT_TRUE(Pump([] { return !ServiceMessages(WM_MarkReadMessage).empty(); }, 3000)) << kind;
    EXPECT_EQ(ServiceMessages(WM_MarkReadMessage)[0].wParam, WPARAM(marked));
  }
  State.MessageKind = 1;  // an MMS is not marked read
  ServiceLog().clear();
  DismissNotification();
  // That no message comes can only be shown after it has had time to arrive.
  PumpFor(100);
  EXPECT_TRUE(ServiceMessages(WM_MarkReadMessage).empty());

  State.ScreenState = SCREEN_MISSED_CALL;
  SetDword(HKEY_CURRENT_USER, u"System\\State\\Phone", u"Missed Call Count", 3);
  DismissNotification();
  // Starts at neither 0 nor the stored 3, so a read that fills nothing cannot pass for the reset.
  DWORD count = 7;
  ASSERT_TRUE(SUCCEEDED(
      RegistryGetDWORD(HKEY_CURRENT_USER, u"System\\State\\Phone", u"Missed Call Count", &count)));
  EXPECT_EQ(count, 0u);
  State.ScreenState = ScreenStateValue(savedState);
}

}  // namespace
}  // namespace lockscreen_test
