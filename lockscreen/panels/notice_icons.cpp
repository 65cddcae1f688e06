#include "lockscreen/panels/notice_icons.h"

#include <algorithm>
#include <cstdlib>

#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/program/screen_state.h"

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

void ResetNotifyIcons() {
  for (int kind = 0; kind < NOTIFY_KINDS; ++kind) {
    if (Notices.NotifyCount[kind] != 0) {
      Frame.NoticeFade[kind] = kNoticeIconFade;
      Frame.CounterFade[kind] = 32;
    } else if (!State.LockScreenUp) {
      Frame.NoticeFade[kind] = Frame.CounterFade[kind] = 0;
    }
  }
}

void DrawNotifyCount(int kind) {
  if (kind < 0 || kind >= NOTIFY_KINDS || Notices.NotifyCount[kind] == 0) return;
  WCHAR text[12];
  _snwprintf(text, 12, u"%u", unsigned(Notices.NotifyCount[kind]));
  RenderPanelText(Notices.CountPicture[kind], Lengths.CounterText, 600, RGB(255, 255, 255), text);
}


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
