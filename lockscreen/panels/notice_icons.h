// The notification icons and the actions around a shown notification.
#pragma once

#include "platform/platform.h"


void SnoozeNotification();
void DismissNotification();
// The lock screen's tap handler on a pen-up without a knob drag.
void OnLockItemTap();
// A pen-up in a prompt state; true when it was no tap on the notification.
bool DismissNotifyOnTap();
// The pen was held more than 50 ms since its pen-down and moved less than 20 << shift in x and
// in y: a tap, not a drag (false without a remembered pen-down).
bool IsStillPress();

// ---- The counters by kind, and the programs that open a notification (until the panel is
// built the counters are kept and nothing is drawn or opened).
constexpr int NOTIFY_MISSED_CALLS = 0;
constexpr int NOTIFY_VOICEMAIL = 1;
constexpr int NOTIFY_SMS = 2;
constexpr int NOTIFY_MMS = 3;
constexpr int NOTIFY_EMAIL = 4;
constexpr int NOTIFY_FLEXMAIL = 5;
constexpr int NOTIFY_WLM = 6;
constexpr int NOTIFY_REMINDER = 7;
constexpr int NOTIFY_TASKS = 8;
constexpr int NOTIFY_KINDS = 9;

struct NoticeIconState {
  int NoticeCount[NOTIFY_KINDS];  // the unread count of each kind; a kind with a count has an icon
  DWORD NotifyCount[NOTIFY_KINDS];
};
extern NoticeIconState Notices;


void ResetNotifyIcons();
void DrawNotifyCount(int kind);
void RemoveNotification();
// The program configured to view the notification of `slot`; false when none ran.
bool RunViewOverride(int slot);
void RunPhone();
void RunFlexMail();
void RunWindowsLive();
void RunTasks();
void RunAppointment();
// The messaging program's SMS inbox (2) or the MMS (3) or e-mail (4) account.
void OpenMessaging(int kind);
