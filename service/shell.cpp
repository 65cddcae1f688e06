/*
 * Keeps the phone's shell behind the lock screen by placing procedures of its own in front of
 * those of Manila, the desktop, the notification bubble, the 6.5 lock button and the system's
 * incoming-call window. Subclass saves the previous procedure in a slot of Shell, CallPrevious
 * hands on what is not swallowed, and Restore undoes the change. Alongside, a few registry values
 * are altered for the lock and put back from copies in Shell. A set function does nothing while
 * its copy is held, so repeated calls keep the first copy, and the matching restore releases it.
 */
#include "service/shell.h"

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "service/power_thread.h"
#include "service/registry_values.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"

ShellState Shell;

namespace {

constexpr DWORD FullScreenHideAll = 42;  // the task bar, the input-panel button and the start icon
constexpr DWORD ManilaLostMs = 5000;
constexpr DWORD InCallLockLaterMs = 1700;
constexpr DWORD NotifyLaterMs = 1000;
constexpr WPARAM LockButtonCommand = 22561;
constexpr DWORD LockSoundDelayMs = 200;
constexpr DWORD MouseActionNormal = 3001;
constexpr DWORD MouseActionLocked = 4001;
constexpr DWORD LongPressLocked = 255;
constexpr DWORD SystemLockBit = 1;
constexpr size_t MenuWorkerClassChars = 11;
constexpr int ClassNameChars = 64;

constexpr const WCHAR* SystemStateKey = u"System\\State";
constexpr const WCHAR* LongPressKey = u"Software\\HTC\\LongPressEndKey";
constexpr const WCHAR* MouseKey = u"System\\State\\Samsung\\Mouse";
constexpr const WCHAR* BackupKey = u"Software\\Tolvane\\Varnel\\Backup";
constexpr const WCHAR* LongPressBackup = u"LastHTCLongPressEnd";

// ---- subclassing

// 0 when the window now sends its messages to `procedure` first, else the error.
DWORD Subclass(SubclassedWindow& slot, HWND window, WNDPROC procedure) {
  if (!window) return ERROR_INVALID_WINDOW_HANDLE;
  LONG_PTR ours = LONG_PTR(reinterpret_cast<intptr_t>(procedure));
  // Found again: subclassing a second time would save our own procedure as the previous one.
  if (slot.Window == window && slot.PreviousProc) return 0;
  // Asks the window as well as the slot: with our own procedure saved as the previous one,
  // CallPrevious would come back to it without end.
  if (GetWindowLong(window, GWL_WNDPROC) == ours) return 0;
  LONG_PTR previous = SetWindowLong(window, GWL_WNDPROC, ours);
  // A window has a procedure at all times, so a previous value of 0 means that the change failed.
  if (!previous) return GetLastError();
  slot = SubclassedWindow{window, previous};
  return 0;
}

// The previous procedure goes back only to the window subclassed; a window made anew in its
// place keeps its own. The saved procedure is forgotten either way.
void Restore(SubclassedWindow& slot, HWND found_now) {
  // A null found_now never matches, because the slot's window is tested first; the slot is then
  // emptied without touching a window.
  if (slot.PreviousProc && slot.Window && slot.Window == found_now)
    SetWindowLong(slot.Window, GWL_WNDPROC, slot.PreviousProc);
  slot = SubclassedWindow{};
}

LRESULT CallPrevious(const SubclassedWindow& slot, HWND window, UINT message, WPARAM w, LPARAM l) {
  return CallWindowProc(reinterpret_cast<WNDPROC>(slot.PreviousProc), window, message, w, l);
}

// A call rings and CallerID is on. The window procedures below then hold the shell back even when
// the phone is not locked.
bool RingingWithCallScreen() { return Settings.CallerID && Telephony.Ringing; }

// A swallowed paint is validated: the window manager would send it again and again.
LRESULT Swallow(HWND window, UINT message) {
  if (message == WM_PAINT) ValidateRect(window, nullptr);
  return 0;
}

bool IsPaintOrKey(UINT message) {
  return message == WM_PAINT || message == WM_KEYDOWN || message == WM_KEYUP;
}

// The shell's window was activated over a lock screen that is up. One that was just hidden is
// unlocking: its WM_Unlock, posted before, is handled after this sent activation.
bool ActivatedOverLockScreen(UINT message) {
  if (message != WM_ACTIVATE && message != WM_NCACTIVATE) return false;
  HWND lock_screen = FindLockScreen();
  return lock_screen && IsWindowVisible(lock_screen);
}

HWND FindManila() { return FindWindow(u"Manila", nullptr); }
HWND FindNotifyBubble() { return FindWindow(u"WinCENotify", u"WinCENotify"); }
HWND FindStartMenu() { return FindWindow(u"MSSTARTMENU", nullptr); }

// A missing Manila is not an error: nothing is logged, and a later call can still pick it up.
void SubclassManila() {
  if (Settings.NoManilaLock) return;
  HWND manila = FindManila();
  if (!manila) return;
  if (DWORD error = Subclass(Shell.Manila, manila, ManilaWndProc))
    DebugLog(u"SCManila fail:%d", error);
  else
    DebugLog(u"SCManila OK");
}

void SubclassDesktop() {
  if (!FileExists(u"\\Windows\\manila.exe")) HideTaskBar();
  if (DWORD error = Subclass(Shell.Desktop, GetDesktopWindow(), DesktopWndProc))
    DebugLog(u"SCDesktop fail:%d", error);
  else
    DebugLog(u"SCDesktop OK");
}

// ---- the 6.5 lock button

struct LockButtonSearch {
  // Set before the enumeration to limit it to one process, while Found collects the best match so
  // far.
  DWORD StartMenuProcess;
  HWND Found;
};

// Answers TRUE on every path, because the highest handle is known only after the last window. Of
// the matches 0x4A0 and 0x7C0 the second stays in Found, whichever comes first.
BOOL FindLockButtonWindow(HWND window, LPARAM context) {
  LockButtonSearch& search = *reinterpret_cast<LockButtonSearch*>(context);
  WCHAR name[ClassNameChars] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // An owned soft-key bar (a dialog's) is never the start menu's lock button.
  if (process != search.StartMenuProcess || GetParent(window) ||
      !GetClassName(window, name, ClassNameChars))
    return TRUE;
  // Compares 11 characters without regard to case, so a class name that goes on after menu_worker
  // matches too.
  if (_wcsnicmp(name, u"menu_worker", MenuWorkerClassChars) != 0) return TRUE;
  if (UINT_PTR(window) > UINT_PTR(search.Found)) search.Found = window;
  return TRUE;
}

// The highest-valued "menu_worker" of the start menu's program.
HWND FindLockButton(HWND start_menu) {
  LockButtonSearch search{0, nullptr};
  GetWindowThreadProcessId(start_menu, &search.StartMenuProcess);
  EnumWindows(FindLockButtonWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Changes the global Settings directly. At most 19 characters and the terminator are taken, which
// fits because both arrays are StartTextChars long; a start menu without a title leaves the text
// empty.
void ReadStartText(HWND start_menu) {
  WCHAR text[StartTextChars] = {};
  GetWindowText(start_menu, text, StartTextChars);
  wcscpy(Settings.StartText, text);
}

// ---- the device values

void WriteLongPressBackup(DWORD value) {
  // The copy in the registry outlives the process, so RestoreLongPressEndKey can still put the
  // value back when a new run starts with an empty Shell.
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, BackupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueEx(key, LongPressBackup, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                sizeof(value));
  // Written out at once, so that the copy is still there after a sudden reset.
  RegFlushKey(key);
  RegCloseKey(key);
}

// The copy has to go once the value is back. A later restore with nothing saved in Shell would
// otherwise write this outdated number over the user's current one.
void DeleteLongPressBackup() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, BackupKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValue(key, LongPressBackup);
  RegFlushKey(key);
  RegCloseKey(key);
}

// Bit 0 of the system's lock state while locked; nothing with NoSystemLock ("don't lock the
// system"), and the value as it was comes back at the unlock.
void SetSystemLockState() {
  // A held copy ends the call, because a second read would see the bit set below and take it for
  // the original.
  if (SystemPasswordSet || !Service.Locked || Settings.NoSystemLock || Shell.SystemLockSaved)
    return;
  DWORD lock = 0;
  if (!ReadDwordValue(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock", &lock)) return;
  Shell.SavedSystemLock = lock;
  Shell.SystemLockSaved = true;
  // The other bits are kept: 4 becomes 5.
  WriteDwordValue(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock", lock | SystemLockBit);
}

void SetLongPressEndKey() {
  DWORD old = 0;
  // While a copy is held the value is 255 by our own hand, and reading it again would save that as
  // the user's choice.
  if (Settings.NoHTCLongEndLock || Shell.SavedLongPressEnd != NothingSaved) return;
  if (!ReadDwordValue(HKEY_CURRENT_USER, LongPressKey, u"AutoExecute", &old)) return;
  WriteDwordValue(HKEY_CURRENT_USER, LongPressKey, u"AutoExecute", LongPressLocked);
  WriteLongPressBackup(old);
  Shell.SavedLongPressEnd = old;
}

// Works only with a system password set, the very case that SetSystemLockState leaves out. Only
// 3001 is changed, to 4001; with another number nothing is saved, so there is nothing to restore
// either.
void SetSamsungMouse() {
  DWORD action = 0;
  if (!SystemPasswordSet || Shell.SavedMouseAction != 0) return;
  if (!ReadDwordValue(HKEY_LOCAL_MACHINE, MouseKey, u"ActionMethod", &action) ||
      action != MouseActionNormal)
    return;
  WriteDwordValue(HKEY_LOCAL_MACHINE, MouseKey, u"ActionMethod", MouseActionLocked);
  // Nonzero by the test above, which lets 0 stand for nothing saved.
  Shell.SavedMouseAction = action;
}

}  // namespace

// The shell's bars are hidden before the window is shown and activated. Without a lock screen
// window the call does nothing.
void BringLockScreenToFront() {
  HWND window = FindLockScreen();
  if (!window) return;
  SHFullScreen(window, FullScreenHideAll);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

void SubclassShell() {
  SubclassManila();
  SubclassDesktop();
}

// Both windows are looked up anew, since Restore needs the current handle to tell whether the
// saved one still stands for the same window.
void RestoreShell() {
  Restore(Shell.Manila, FindManila());
  Restore(Shell.Desktop, GetDesktopWindow());
}

// Paints and keys are swallowed while the phone is locked or rings with CallerID on, and an
// activation over a visible lock screen brings that screen back. The remaining messages reach the
// desktop's own procedure.
LRESULT DesktopWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (IsPaintOrKey(message) && (Service.Locked || RingingWithCallScreen()))
    return Swallow(window, message);
  // While a call rings the activation passes, whatever CallerID says, so the lock screen is not
  // pulled over the call from here.
  if (Service.Locked && !Telephony.Ringing && ActivatedOverLockScreen(message)) {
    DebugLog(u"Set Varnel Foreground (DT)");
    BringLockScreenToFront();
    return 0;
  }
  return CallPrevious(Shell.Desktop, window, message, w, l);
}

LRESULT ManilaWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (IsPaintOrKey(message) && (Service.Locked || RingingWithCallScreen()))
    return Swallow(window, message);
  // Ringing is no exemption here as it is for the desktop: with CallerID on, an activation during
  // the ring is turned away even when the phone is not locked.
  if ((Service.Locked || RingingWithCallScreen()) && ActivatedOverLockScreen(message)) {
    DebugLog(u"Set Varnel Foreground (Man)");
    BringLockScreenToFront();
    return 0;
  }
  // The slot stays filled, because this message and those that still follow it to the dying window
  // go through CallPrevious. OnManilaLost empties it later.
  if (message == WM_DESTROY) {
    if (Service.Locked) StartServiceTimer(ServiceTimer::ManilaLost, ManilaLostMs);
    DebugLog(u"Manila closing");
  }
  return CallPrevious(Shell.Manila, window, message, w, l);
}

// Empties the slot without writing to the window, which has been destroyed by then.
void OnManilaLost() {
  Shell.Manila = SubclassedWindow{};
  SetSlideForeground();
}

// Each step checks its own settings and its own saved copy, so one that does not apply does not
// hold up the others.
void SetLockRegistryValues() {
  SetSystemLockState();
  SetLongPressEndKey();
  SetSamsungMouse();
}

// Puts back the Lock value only; the long-press and mouse values have restore functions of their
// own.
void RestoreLockRegistryValues() {
  if (!Shell.SystemLockSaved) return;
  Shell.SystemLockSaved = false;
  DWORD now = 0;
  // The number read is not used: the read shows that the value still exists, so that it is not
  // created anew. Bit 0 is cleared even if the saved number had it, so a saved 4 and a saved 5
  // both write 4.
  if (ReadDwordValue(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock", &now))
    WriteDwordValue(HKEY_LOCAL_MACHINE, SystemStateKey, u"Lock",
                    Shell.SavedSystemLock & ~SystemLockBit);
}

// The copy in Shell comes first, and the one in the registry serves when this run has saved
// nothing. With neither, the key is not touched.
void RestoreLongPressEndKey() {
  DWORD value = Shell.SavedLongPressEnd;
  if (value == NothingSaved &&
      !ReadDwordValue(HKEY_CURRENT_USER, BackupKey, LongPressBackup, &value))
    return;
  WriteDwordValue(HKEY_CURRENT_USER, LongPressKey, u"AutoExecute", value);
  DeleteLongPressBackup();
  Shell.SavedLongPressEnd = NothingSaved;
}

// Releasing the copy afterwards makes a second call do nothing, so a change made by another
// program in between is kept.
void RestoreSamsungMouse() {
  if (Shell.SavedMouseAction == 0) return;
  WriteDwordValue(HKEY_LOCAL_MACHINE, MouseKey, u"ActionMethod", Shell.SavedMouseAction);
  Shell.SavedMouseAction = 0;
}

// Without a bubble window Subclass gets a null handle and answers an error, which goes to the
// debug log only.
void SubclassNotificationBubble() {
  if (DWORD error = Subclass(Shell.NotifyBubble, FindNotifyBubble(), NotifyWndProc))
    DebugLog(u"SCNotify fail:%d", error);
  else
    DebugLog(u"SCNotify OK");
}

void RestoreNotificationBubble() { Restore(Shell.NotifyBubble, FindNotifyBubble()); }

// Only listens, as every message still reaches the bubble's own procedure. With the lock screen in
// front, a notification either records its time, when LockNotification is off, or starts the
// reminder timer, provided the backlight is on.
LRESULT NotifyWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NOTIFY) {
    DebugLog(u"Notify Msg %d BLight=%d", DWORD(w), Power.BacklightOff.load());
    if (Service.Locked && LockScreenInFront()) {
      if (!Settings.LockNotification)
        Power.ReminderChangeTick = GetTickCount() | 1;  // never 0 while set
      else if (!Power.BacklightOff)
        StartServiceTimer(ServiceTimer::ReminderLater, NotifyLaterMs);
    }
  } else if (message == WM_COMMAND) {
    DebugLog(u"Notify Command 0x%0x 0x%0x", DWORD(w), DWORD(l));
    // A command starts the timer whether or not the phone is locked.
    StartServiceTimer(ServiceTimer::ReminderLater, NotifyLaterMs);
  }
  return CallPrevious(Shell.NotifyBubble, window, message, w, l);
}

// Renews the text in memory and in the registry together, so that the next load of the settings
// reads the same text. False means that there is no start menu window yet, and both stay as they
// were.
bool UpdateStartText() {
  HWND start_menu = FindStartMenu();
  if (!start_menu) return false;
  ReadStartText(start_menu);
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"StartText", Settings.StartText);
  DebugLog(u"UpdateStartText %s", Settings.StartText);
  return true;
}

void Replace65LockButton() {
  if (!Settings.Replace65Lock || Shell.LockButtonReplaced) return;
  HWND start_menu = FindStartMenu();
  if (!start_menu) return;
  // Set before the outcome is known, so after a failed subclassing later calls return early while
  // the flag stands. A missing start menu leaves it clear, and a later call tries again.
  Shell.LockButtonReplaced = true;
  // A text that was loaded or read before is kept; LockButtonWndProc compares the start menu's
  // title with it.
  if (!Settings.StartText[0]) ReadStartText(start_menu);
  HWND button = FindLockButton(start_menu);
  DebugLog(u"SC65Lock:LW=%0X", WindowNumber(button));
  if (DWORD error = Subclass(Shell.LockButton, button, LockButtonWndProc))
    DebugLog(u"6.5 Lock SC fail:%d", error);
  else
    DebugLog(u"6.5 Lock SC OK %0X %s", WindowNumber(button), Settings.StartText);
}

// Repeats the search, because the button may have been made anew. Without a start menu null is
// passed, and Restore only empties the slot.
void Restore65LockButton() {
  HWND start_menu = FindStartMenu();
  Restore(Shell.LockButton, start_menu ? FindLockButton(start_menu) : nullptr);
}

// Takes over a single command, and that only while the start menu's title begins with StartText.
// Under another title the same button keeps its usual function.
LRESULT LockButtonWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  HWND start_menu = FindStartMenu();
  if (message != WM_COMMAND || w != LockButtonCommand || !start_menu)
    return CallPrevious(Shell.LockButton, window, message, w, l);
  WCHAR text[StartTextChars] = {};
  GetWindowText(start_menu, text, StartTextChars);
  if (!WcsStartsWith(text, Settings.StartText))
    return CallPrevious(Shell.LockButton, window, message, w, l);
  ShowWindow(start_menu, SW_MINIMIZE);
  AwakingVarnel(0, 1);
  // Leaves 200 ms between waking the lock screen and asking it for the sound. The thread that
  // handles the button is blocked for that time.
  Sleep(LockSoundDelayMs);
  PostToLockScreen(WM_PlayLockSound, 0);
  return 0;
}

void SubclassIncomingWindow(HWND dialog) {
  DWORD error = Subclass(Shell.IncomingWindow, dialog, SystemIncomingWndProc);
  if (error)
    DebugLog(u"SC WMIncoming fail:%d", error);
  else
    DebugLog(u"SC WMIncoming OK");
}

// The dialog's own procedure comes back only while it is still the phone's incoming-call window.
void RestoreIncomingWindow() {
  HWND current = IncomingCall.IncomingCallWindow;
  Restore(Shell.IncomingWindow, Shell.IncomingWindow.Window == current ? current : nullptr);
}

// The dialog is hidden each time it is activated during the ring, yet the message is still passed
// on, so the dialog's own procedure learns of the activation.
LRESULT SystemIncomingWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCACTIVATE && Telephony.Ringing) {
    ShowWindow(window, SW_HIDE);
    DebugLog(u"Hide WMIncoming");
  }
  return CallPrevious(Shell.IncomingWindow, window, message, w, l);
}

void StartInCallLockCheck() {
  // Looked up before the setting is tested, so the phone's window is searched for even when no
  // in-call lock is wanted.
  if (!IncomingCall.PhoneCallWindow) FindPhoneWindow();
  if (!InCallLockWanted()) return;
  DebugLog(u"IsInCallLock CID=%d IWND=%0X CWND=%0X", Settings.CallerID,
           WindowNumber(IncomingCall.IncomingCallWindow),
           WindowNumber(IncomingCall.PhoneCallWindow));
  // Each call starts with the full number of retries, whatever the previous one used up.
  Timers.RelockRetryCounter = 0;
  // Started ahead of the window tests, so the delayed lock also comes when CallerID is off or one
  // of the windows was not found.
  StartServiceTimer(ServiceTimer::LockLater, InCallLockLaterMs);
  if (!Settings.CallerID || !IncomingCall.IncomingCallWindow || !IncomingCall.PhoneCallWindow)
    return;
  // Sent only when the phone is already locked, and before WM_InCall, which carries the handle of
  // the phone's call window.
  if (Service.Locked) PostToLockScreen(WM_SetLockUp, 0);
  PostToLockScreen(WM_InCall, WPARAM(IncomingCall.PhoneCallWindow));
}
