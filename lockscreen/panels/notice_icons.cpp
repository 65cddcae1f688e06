#include "lockscreen/panels/notice_icons.h"

#include <algorithm>
#include <cstdlib>

#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "common/log.h"
#include "common/protocol.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "platform/kernel/process.h"
#include "lockscreen/program/screen_state.h"

NoticeIconState Notices;

namespace {

constexpr WCHAR kRimbleKey[] = u"Software\\Tolvane\\Varnel\\RimbleEXE";
constexpr WCHAR kMessaging[] = u"tmail.exe";
constexpr int kAccountChars = 64;

// Starts `file` with `parameters` as the shell would; false when it did not start.
bool Start(LPCWSTR file, LPCWSTR parameters) {
  SHELLEXECUTEINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file;
  info.lpParameters = parameters && parameters[0] ? parameters : nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteEx(&info)) return false;
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

bool ReadText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR text, DWORD chars) {
  text[0] = 0;
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key, 0, 0, &opened) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = (chars - 1) * 2;
  const bool read = RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(opened);
  text[read ? std::min<DWORD>(bytes / 2, chars - 1) : 0] = 0;
  return read;
}

// A text without its double quotes, so that it stays one quoted argument.
void WithoutQuotes(LPWSTR text) {
  WCHAR* to = text;
  for (const WCHAR* from = text; *from; ++from)
    if (*from != u'"') *to++ = *from;
  *to = 0;
}

void OpenSmsInbox() {
  if (RunViewOverride(NOTIFY_SMS)) return;
  Start(kMessaging, u"-service \"SMS\" -open \"inbox\"");
}

void OpenMessageInbox(int kind) {
  if (RunViewOverride(kind)) return;
  WCHAR account[kAccountChars] = u"MMS";
  if (kind != NOTIFY_MMS) {
    ReadText(HKEY_CURRENT_USER, u"System\\State\\Messages", u"Last Received Account", account, kAccountChars);
    WithoutQuotes(account);
  }
  WCHAR parameters[2 * kAccountChars];
  _snwprintf(parameters, 2 * kAccountChars, u"-service \"%s\" -open \"inbox\"", account);
  Start(kMessaging, parameters);
}

// A kind with a slide-to-view mode: the icon stands out and the slider's end opens its program.
void ViewMode(int kind, BYTE mode) {
  Frame.NoticeFade[kind] = 32;
  SetNotifyMode(mode, false);
}

void UnreadAction(int kind) {
  DebugLog(u"UnreadAction %d(%d)", kind, int(Settings.LockMsgPreview));
  Pressed.NoticePressed[kind] = 0;
  if (Settings.LockMsgPreview) return;
  if (State.LockMode != LOCKMODE_NONE && kind != NOTIFY_REMINDER) {
    ResetLockMode();
    return;
  }
  switch (kind) {
    case NOTIFY_MISSED_CALLS: ViewMode(kind, SCREEN_MISSED_CALL); break;
    case NOTIFY_VOICEMAIL: ViewMode(kind, LOCKMODE_PHONE); break;
    case NOTIFY_FLEXMAIL: ViewMode(kind, LOCKMODE_FLEXMAIL); break;
    case NOTIFY_WLM: ViewMode(kind, LOCKMODE_WLM); break;
    case NOTIFY_SMS:
    case NOTIFY_MMS:
    case NOTIFY_EMAIL:
      if (Settings.LockNotification) {
        PostMessage(Program.LockWindow, WM_ShowMessage, WPARAM(kind - NOTIFY_SMS), 0);
      } else {
        State.MessageKind = BYTE(kind - NOTIFY_SMS);
        ViewMode(kind, SCREEN_MESSAGE);
      }
      break;
    case NOTIFY_REMINDER:
      PostMessage(Program.LockWindow, WM_ShowNotification, Notices.NotifyCount[NOTIFY_REMINDER], 0);
      break;
    case NOTIFY_TASKS: ViewMode(kind, SCREEN_TASK); break;
    default: break;
  }
}

// The pressed icon under a still press that ends in the icon row (half a row below it too).
int TappedNotice() {
  if (!IsStillPress()) return -1;
  const int rowHeight = Layout.IconRowBottom - Layout.IconRowTop;
  if (Input.PenY < Layout.IconRowTop || Input.PenY >= Layout.IconRowTop + rowHeight * 3 / 2) return -1;
  int left = Layout.FirstIconX;
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    if (Notices.NotifyCount[kind] == 0 && Frame.NoticeFade[kind] == 0) continue;
    if (Input.PenX >= left && Input.PenX < left + Sizes.iconWidth) return Pressed.NoticePressed[kind] ? kind : -1;
    left -= NoticeIconStep();
  }
  return -1;
}

}  // namespace

void OnLockItemTap() {
  const int kind = TappedNotice();
  if (kind >= 0) UnreadAction(kind);
}

bool RunViewOverride(int slot) {
  WCHAR name[16], file[MAX_PATH], parameters[MAX_PATH];
  _snwprintf(name, 16, u"%dFile", slot);
  if (!ReadText(HKEY_CURRENT_USER, kRimbleKey, name, file, MAX_PATH) || !file[0]) return false;
  _snwprintf(name, 16, u"%dParameters", slot);
  ReadText(HKEY_CURRENT_USER, kRimbleKey, name, parameters, MAX_PATH);
  Start(file, parameters);
  return true;
}

void RunPhone() {
  if (!RunViewOverride(NOTIFY_VOICEMAIL)) Start(u"cprog.exe", nullptr);
}

void RunFlexMail() {
  if (RunViewOverride(NOTIFY_FLEXMAIL)) return;
  WCHAR folder[MAX_PATH], file[MAX_PATH];
  if (!ReadText(HKEY_LOCAL_MACHINE, u"Software\\Apps\\WebIS FlexMail 4", u"InstallDir", folder, MAX_PATH)) return;
  _snwprintf(file, MAX_PATH, u"%s\\flexmail.exe", folder);
  Start(file, nullptr);
}

void RunWindowsLive() {
  if (RunViewOverride(NOTIFY_WLM)) return;
  WCHAR file[MAX_PATH];
  if (ReadText(HKEY_LOCAL_MACHINE, u"Services\\Windows Live\\Paths", u"AppLauncher", file, MAX_PATH))
    Start(file, nullptr);
}

void RunTasks() {
  if (!RunViewOverride(NOTIFY_TASKS)) Start(u"tasks.exe", nullptr);
}

void RunAppointment() {
  if (RunViewOverride(NOTIFY_APPOINTMENT)) return;
  DebugLog(u"RunAppointment %s", Appointments.CalendarParameters);
  Start(u"poutlook.exe", Appointments.CalendarParameters);
}

void OpenMessaging(int kind) {
  if (kind == NOTIFY_SMS)
    OpenSmsInbox();
  else
    OpenMessageInbox(kind);
}


// Stand-in: nothing to snooze until the notification icons are built.
void SnoozeNotification() {}

// Stand-in: nothing to dismiss until the notification icons are built.
void DismissNotification() {}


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







