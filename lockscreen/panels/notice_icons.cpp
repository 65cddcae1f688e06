// Until the notification icons are built: taps and the prompt's ends do nothing.
#include "lockscreen/panels/notice_icons.h"

NoticeIconState Notices;


void SnoozeNotification() {}
void DismissNotification() {}
void OnLockItemTap() {}
bool DismissNotifyOnTap() { return true; }


void ResetNotifyIcons() {}
void DrawNotifyCount(int) {}
void RemoveNotification() {}
bool RunViewOverride(int) { return false; }
void RunPhone() {}
void RunFlexMail() {}
void RunWindowsLive() {}
void RunTasks() {}
void RunAppointment() {}
void OpenMessaging(int) {}
