/*
 * Handles taps on the lock screen's notification icons and prompts, and opens the programs behind
 * them. OnLockItemTap finds the tapped icon or appointment and starts the matching mode or prompt;
 * DismissNotifyOnTap closes a prompt, and DismissNotification clears its source by way of the
 * shell, the service or the registry. The Run and Open functions start the program of a kind,
 * after RunViewOverride has looked for a replacement in the registry. State.ScreenState and
 * State.MessageKind carry the choice from the tap to the later dismissal.
 */
#include "lockscreen/panels/notice_icons.h"

#include <algorithm>
#include <cstdlib>

#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "common/langfile.h"
#include "common/log.h"
#include "common/settings_store_values.h"
#include "common/protocol.h"
#include "lockscreen/drawing/hit_test.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/drawing/slider.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"
#include "platform/kernel/process.h"
#include "lockscreen/program/screen_state.h"

NoticeIconState Notices;

namespace {

constexpr WCHAR kRimbleKey[] = u"Software\\Tolvane\\Varnel\\RimbleEXE";
constexpr WCHAR kMessaging[] = u"tmail.exe";
constexpr int kAccountChars = 64;
constexpr WCHAR kBubbleWindow[] = u"WinCENotify";  // the shell's reminder bubble
constexpr WPARAM kDismissCommand = 8203;
constexpr LPARAM kBubbleCommandSource = 0xF000;
constexpr DWORD kShortestPromptTap = 120;
// The shell's notification classes of the message kinds: SMS, MMS, e-mail.
constexpr LPCWSTR kMessageBubbles[3] = {u"{A877D65B-239C-47a7-9304-0D347F580408}",
                                        u"{C3465585-39EF-4c9b-B2A3-5558BF27BFB0}",
                                        u"{A877D65A-239C-47a7-9304-0D347F580408}"};

WPARAM SnoozeCommand() {
  switch (Settings.SnoozeTime) {
    case 1:
      return 8236;
    case 2:
      return 8231;
    case 3:
      return 8232;
    default:
      return 8230;
  }
}

void PostToBubble(WPARAM command) {
  if (HWND bubble = FindWindow(kBubbleWindow, nullptr))
    PostMessage(bubble, WM_COMMAND, command, kBubbleCommandSource);
}

void MarkReadMessage() {
  KillLockTimer(LockTimer::WM_StartMessage);
  const int kinds[3] = {2, 0, 4};  // the service's kinds: SMS, none for MMS, e-mail
  // A message kind outside 0 to 2 is treated as e-mail, here and in RemoveNotification, so both
  // act on the same kind.
  const int kind = kinds[State.MessageKind < 3 ? State.MessageKind : 2];
  if (kind != 0) {
    DebugLog(u"WM_MarkReadMessage %d", kind);
    PostToService(WM_MarkReadMessage, WPARAM(kind), 0);
  }
  RemoveNotification();
}

// Starts `file` with `parameters` as the shell would; false when it did not start.
bool Start(LPCWSTR file, LPCWSTR parameters) {
  SHELLEXECUTEINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file;
  info.lpParameters = parameters && parameters[0] ? parameters : nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteEx(&info)) return false;
  // SEE_MASK_NOCLOSEPROCESS hands the process handle to the caller, who must close it; the program
  // itself runs on.
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

bool ReadText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR text, DWORD chars) {
  text[0] = 0;
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key, 0, 0, &opened) != ERROR_SUCCESS) return false;
  // One character is held back for the terminator, since a registry string may be stored without
  // one. With 64 characters at most 126 bytes are read, and the zero goes at index 63 or before. A
  // failed read or another value type leaves an empty text.
  DWORD type = 0, bytes = (chars - 1) * 2;
  const bool read = RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                    &bytes) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(opened);
  text[read ? std::min<DWORD>(bytes / 2, chars - 1) : 0] = 0;
  return read;
}

// A text without its double quotes, so that it stays one quoted argument.
void WithoutQuotes(LPWSTR text) {
  // Works in place: the write position never passes the read position.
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
  // MMS has a fixed service name; the other kinds use the account that last received a message.
  if (kind != NOTIFY_MMS) {
    ReadText(HKEY_CURRENT_USER, u"System\\State\\Messages", u"Last Received Account", account,
             kAccountChars);
    WithoutQuotes(account);
  }
  // Twice the account's size leaves room for the fixed words around it, which matters because
  // _snwprintf adds no terminator when the text fills the buffer.
  WCHAR parameters[2 * kAccountChars];
  _snwprintf(parameters, 2 * kAccountChars, u"-service \"%s\" -open \"inbox\"", account);
  Start(kMessaging, parameters);
}

// A kind with a slide-to-view mode: the icon stands out and the slider's end opens its program.
void ViewMode(int kind, BYTE mode, bool twoEnded = false) {
  Frame.NoticeFade[kind] = 32;
  SetNotifyMode(mode, twoEnded);
}

void UnreadAction(int kind) {
  DebugLog(u"UnreadAction %d(%d)", kind, int(Settings.LockMsgPreview));
  // Cleared before the early returns, so the icon does not stay pressed on any path.
  Pressed.NoticePressed[kind] = 0;
  if (Settings.LockMsgPreview) return;
  // While a lock mode is active, a tap on an icon other than the reminder's only resets that mode;
  // it takes another tap to act on the icon.
  if (State.LockMode != LOCKMODE_NONE && kind != NOTIFY_REMINDER) {
    ResetLockMode();
    return;
  }
  switch (kind) {
    case NOTIFY_MISSED_CALLS:
      Frame.NoticeFade[kind] = 32;
      LoadMissedCallPrompt(Notices.NotifyCount[kind]);
      SetNotifyMode(SCREEN_MISSED_CALL, true);
      break;
    case NOTIFY_VOICEMAIL:
      ViewMode(kind, LOCKMODE_PHONE);
      break;
    case NOTIFY_FLEXMAIL:
      ViewMode(kind, LOCKMODE_FLEXMAIL);
      break;
    case NOTIFY_WLM:
      ViewMode(kind, LOCKMODE_WLM);
      break;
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
    case NOTIFY_TASKS:
      Frame.NoticeFade[kind] = 32;
      LoadTaskPrompt();
      SetNotifyMode(SCREEN_TASK, false);
      break;
    default:
      break;
  }
}

// The pressed icon under a still press that ends in the icon row (half a row below it too).
int TappedNotice() {
  if (!IsStillPress()) return -1;
  const int rowHeight = Layout.IconRowBottom - Layout.IconRowTop;
  // With a row from 100 to 140, a pen-up from 100 to 159 counts.
  if (Input.PenY < Layout.IconRowTop || Input.PenY >= Layout.IconRowTop + rowHeight * 3 / 2)
    return -1;
  int left = Layout.FirstIconX;
  // Walks the icons from the first position leftwards, highest kind first. A kind with neither a
  // count nor a remaining fade takes no place; this has to agree with how the icons are laid out,
  // or a tap would hit the neighbour.
  for (int kind = LastNoticeKind(); kind >= 0; --kind) {
    if (Notices.NotifyCount[kind] == 0 && Frame.NoticeFade[kind] == 0) continue;
    if (Input.PenX >= left && Input.PenX < left + Sizes.iconWidth)
      return Pressed.NoticePressed[kind] ? kind : -1;
    left -= NoticeIconStep();
  }
  return -1;
}

}  // namespace

void SnoozeNotification() {
  DebugLog(u"Snooze Notification %d", int(Notices.NotifyCount[NOTIFY_REMINDER]));
  PostToBubble(SnoozeCommand());
}

// Chooses by State.ScreenState, so it has to run before the state goes back to SCREEN_LOCK.
void DismissNotification() {
  switch (State.ScreenState) {
    case SCREEN_REMINDER:
      KillLockTimer(LockTimer::ReminderPrompt);
      KillLockTimer(LockTimer::ReminderClose);
      DebugLog(u"Dismiss Notification %d", int(Notices.NotifyCount[NOTIFY_REMINDER]));
      PostToBubble(kDismissCommand);
      break;
    case SCREEN_MESSAGE:
      MarkReadMessage();
      break;
    case SCREEN_MISSED_CALL: {
      HKEY phone = nullptr;
      if (RegCreateKeyEx(HKEY_CURRENT_USER, u"System\\State\\Phone", 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, &phone, nullptr) != ERROR_SUCCESS)
        break;
      // Clears the missed calls by setting the phone's count in the registry to 0.
      const DWORD none = 0;
      RegSetValueEx(phone, u"Missed Call Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none),
                    sizeof(none));
      RegCloseKey(phone);
      break;
    }
    default:
      break;
  }
}

void RemoveNotification() {
  // The class's registry key has subkeys named by notification number. Only the first is read, so
  // one call removes at most one notification; with no key or no subkey nothing happens.
  LPCWSTR bubble = kMessageBubbles[State.MessageKind < 3 ? State.MessageKind : 2];
  WCHAR path[128], name[32];
  _snwprintf(path, 128, u"System\\State\\Shell\\Notifications\\%s", bubble);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) return;
  DWORD chars = 32;
  const bool found =
      RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!found) return;
  const int id = _wtoi(name);
  CLSID clsid{};
  CLSIDFromString(bubble, &clsid);
  const LRESULT result = SHNotificationRemove(&clsid, DWORD(id));
  DebugLog(u"Remove Notification %d(%0X)", id, unsigned(result));
}

bool DismissNotifyOnTap() {
  const int slop = 20 << LayoutShift();
  const bool moved = std::abs(Input.PenX - Input.PenDownX) >= slop ||
                     std::abs(Input.PenY - Input.PenDownY) >= slop;
  // A touch of 120 ms or less, or one that moved by the slop or more, leaves the prompt standing.
  if (GetTickCount() - Input.TapTick <= kShortestPromptTap || moved) return true;
  // With the two-way slider the tap only returns to the lock screen: nothing is dismissed, and the
  // result is false.
  if (Slider.TwoWaySlider) {
    KillLockTimer(LockTimer::WM_StartMessage);
    State.ScreenState = SCREEN_LOCK;
    return false;
  }
  DismissNotification();
  State.ScreenState = SCREEN_LOCK;
  DebugLog(u"Dismiss Notify %d", int(State.LockMode));
  return true;
}

void OnLockItemTap() {
  const int kind = TappedNotice();
  if (kind >= 0) {
    UnreadAction(kind);
    return;
  }
  // A still tap on an appointment line opens its prompt; its program opens at the unlock.
  const int row = Pressed.TappedAppointmentRow;
  // The row under the pen now must be the row recorded for the press, so a slide from one line to
  // another opens nothing.
  if (row < 0 || !IsStillPress() || HitTestAppointment(Input.PenY) != row) return;
  LoadAppPrompt(row);
  // The slider mode starts only if the screen state is SCREEN_APPOINTMENT once the prompt has been
  // loaded.
  if (State.ScreenState == SCREEN_APPOINTMENT) SetNotifyMode(SCREEN_APPOINTMENT, true);
}

// Looks for a user's own program for the slot, such as the values 3File and 3Parameters for slot
// 3. False, for a missing or empty file, tells the caller to open its usual program. Once a file
// is named the result is true even if it does not start, so the two are never both opened.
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
  // Without an install folder in the registry there is nothing to start, and the call ends
  // quietly.
  if (!ReadText(HKEY_LOCAL_MACHINE, u"Software\\Apps\\WebIS FlexMail 4", u"InstallDir", folder,
                MAX_PATH))
    return;
  _snwprintf(file, MAX_PATH, u"%s\\flexmail.exe", folder);
  Start(file, nullptr);
}

void RunWindowsLive() {
  if (RunViewOverride(NOTIFY_WLM)) return;
  WCHAR file[MAX_PATH];
  if (ReadText(HKEY_LOCAL_MACHINE, u"Services\\Windows Live\\Paths", u"AppLauncher", file,
               MAX_PATH))
    Start(file, nullptr);
}

void SendBusySms() {
  // The sizes fit together: up to 63 characters of number and 259 of body, with the fixed words,
  // stay below 420.
  WCHAR number[64], body[260], parameters[420];
  if (!ReadText(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingNumber", number, 64) || !number[0])
    return;
  wcsncpy(body, s_BusySMSBody, 259);
  // wcsncpy writes no terminator when the source fills the count, so it is set by hand.
  body[259] = 0;
  WithoutQuotes(number);
  WithoutQuotes(body);
  _snwprintf(parameters, 420, u"-service \"SMS\" -to \"%s\" -body \"%s\"", number, body);
  Start(kMessaging, parameters);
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

bool IsStillPress() {
  // PenDownX below 0 marks a touch already used up, as PlayerCommand does. A contact of 50 ms or
  // less is not counted as a press.
  if (Input.PenDownX < 0 || GetTickCount() - Input.TapTick <= 50) return false;
  // The slop doubles with each layout shift: 20 pixels, then 40.
  const int slop = 20 << LayoutShift();
  return std::abs(Input.PenX - Input.PenDownX) < slop &&
         std::abs(Input.PenY - Input.PenDownY) < slop;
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
  // A count of 0 renders nothing and leaves the earlier picture as it was. The kind is checked
  // first because it indexes the arrays.
  if (kind < 0 || kind >= NOTIFY_KINDS || Notices.NotifyCount[kind] == 0) return;
  WCHAR text[12];
  _snwprintf(text, 12, u"%u", unsigned(Notices.NotifyCount[kind]));
  RenderPanelText(Notices.CountPicture[kind], Lengths.CounterText, 600, RGB(255, 255, 255), text);
}
