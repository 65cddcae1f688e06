// The notification icons and the actions around a shown notification.
#pragma once

#include "graphics/surface.h"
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

// ---- The counters by kind, and the programs that open a notification.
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
constexpr int NOTIFY_APPOINTMENT = 9;  // a slot of the program list, no icon

struct NoticeIconState {
  DWORD NotifyCount[NOTIFY_KINDS];     // the service's count of each kind; a count shows an icon
  Surface CountPicture[NOTIFY_KINDS];  // "%d" of a nonzero count
};
extern NoticeIconState Notices;

// The icons' fades as the counts stand: a count shows its icon at once, a zero count hides it
// at once unless the lock screen is up (then the frames fade it out).
void ResetNotifyIcons();
// The count picture of `kind`, when its count is nonzero.
void DrawNotifyCount(int kind);

void RemoveNotification();
// The messaging program's composer with the busy text to the last caller (IncomingNumber).
void SendBusySms();
// The program configured to view the notification of `slot`; false when none ran.
bool RunViewOverride(int slot);
void RunPhone();
void RunFlexMail();
void RunWindowsLive();
void RunTasks();
void RunAppointment();
// The messaging program's SMS inbox (2) or the MMS (3) or e-mail (4) account.
void OpenMessaging(int kind);
