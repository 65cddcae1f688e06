#include "lockscreen/panels/notice_icons.h"

#include <cstdlib>

#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"

NoticeIconState Notices;

// Stand-in: nothing to snooze until the notification icons are built.
void SnoozeNotification() {}

// Stand-in: nothing to dismiss until the notification icons are built.
void DismissNotification() {}

// Stand-in: taps open nothing until the notification icons are built.
void OnLockItemTap() {}

// Stand-in: every pen-up in a prompt counts as no tap until the notification icons are built.
bool DismissNotifyOnTap() { return true; }

bool IsStillPress() {
  if (Input.PenDownX < 0 || GetTickCount() - Input.TapTick <= 50) return false;
  const int slop = 20 << LayoutShift();
  return std::abs(Input.PenX - Input.PenDownX) < slop && std::abs(Input.PenY - Input.PenDownY) < slop;
}

// Stand-in: no icons to reset until the notification icons are built.
void ResetNotifyIcons() {}

// Stand-in: the counters are kept and not drawn until the notification icons are built.
void DrawNotifyCount(int) {}

// Stand-in: nothing to remove until the notification icons are built.
void RemoveNotification() {}

// Stand-in: no program list to run until the notification icons are built.
bool RunViewOverride(int) { return false; }

// Stand-in: opens nothing until the notification icons are built.
void RunPhone() {}

// Stand-in: opens nothing until the notification icons are built.
void RunFlexMail() {}

// Stand-in: opens nothing until the notification icons are built.
void RunWindowsLive() {}

// Stand-in: opens nothing until the notification icons are built.
void RunTasks() {}

// Stand-in: opens nothing until the notification icons are built.
void RunAppointment() {}

// Stand-in: opens nothing until the notification icons are built.
void OpenMessaging(int) {}
