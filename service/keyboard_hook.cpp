#include "service/keyboard_hook.h"

#include "common/log.h"
#include "common/protocol.h"
#include "service/power_thread.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/telephony.h"
#include "service/window_proc.h"

KeyHookState KeyHook;

namespace {

constexpr int LowLevelKeyboardHook = 20;
constexpr BYTE VolumeUpKey = 0x75;    // VK_F6
constexpr BYTE VolumeDownKey = 0x76;  // VK_F7
constexpr BYTE RightWinKey = 0x5C;    // sent before a volume-up that is not the volume key
constexpr BYTE ThroughKey = 0xC8;     // the key after it comes through untouched
constexpr BYTE PowerKey = 0xDF;
// The lock screen builds its control while the hook waits: every key of the device waits too, so
// a lock screen that does not answer gives the key back to the phone.
constexpr UINT VolumeControlAnswerMs = 2000;
constexpr int ClassNameChars = 64;

LRESULT Pass(int code, WPARAM message, LPARAM record) {
  return KeyHook.CallNextHook ? KeyHook.CallNextHook(KeyHook.Hook, code, message, record) : 0;
}

bool LoadHookLibrary() {
  if (KeyHook.Library) return true;
  HMODULE library = LoadLibrary(u"coredll.dll");
  if (!library) return false;
  KeyHook.SetHook = ProcAs<SetHookFunction>(GetProcAddress(library, "SetWindowsHookExW"));
  KeyHook.Unhook = ProcAs<UnhookFunction>(GetProcAddress(library, "UnhookWindowsHookEx"));
  KeyHook.CallNextHook = ProcAs<CallNextHookFunction>(GetProcAddress(library, "CallNextHookEx"));
  KeyHook.Library = library;
  return true;
}

void FreeHookLibrary() {
  if (KeyHook.Library) FreeLibrary(KeyHook.Library);
  KeyHook.Library = nullptr;
  KeyHook.SetHook = nullptr;
  KeyHook.Unhook = nullptr;
  KeyHook.CallNextHook = nullptr;
}

void TurnOn() {
  if (KeyHook.Hook) {
    DebugLog(u"Already Key Hooked");
    return;
  }
  KeyHook.Hook =
      KeyHook.SetHook ? KeyHook.SetHook(LowLevelKeyboardHook, KeyHookProc, nullptr, 0) : nullptr;
  if (KeyHook.Hook) {
    DebugLog(u"Turn on Key Hook %0X", DWORD(reinterpret_cast<UINT_PTR>(KeyHook.Hook)));
    return;
  }
  DebugLog(u"Turn on Key Hook failed");
  KeyHook.HookFailed = 1;
  Settings.NoKeyBoardHook = 1;
  MessageBox(nullptr, u"Cannot hook the keyboard. Some of the functions will be disabled.",
             u"Kestrin Message", MB_OK | MB_ICONINFORMATION);
}

void TurnOff() {
  if (KeyHook.Hook) {
    if (KeyHook.Unhook && KeyHook.Unhook(KeyHook.Hook)) {
      KeyHook.Hook = nullptr;
      DebugLog(u"Turn off Key Hook");
    } else {
      DebugLog(u"Turn off Key Hook failed");
    }
  }
  // A hook still installed calls on through the library's functions.
  if (!KeyHook.Hook) FreeHookLibrary();
}

// The volume key opens the control: swallowed only when the lock screen answered.
bool OpenVolumeControl() {
  HWND lock_screen = FindLockScreen();
  if (!lock_screen) return false;
  DWORD_PTR answer = 0;
  return SendMessageTimeout(lock_screen, WM_VolumeControl, 1, 0, SMTO_NORMAL, VolumeControlAnswerMs,
                            &answer) != 0;
}

bool ClassBegins(const WCHAR* name, const WCHAR* prefix) {
  return _wcsnicmp(name, prefix, wcslen(prefix)) == 0;
}

}  // namespace

void InstallKeyHook(bool on) {
  if (on && (Settings.NoKeyBoardHook || KeyHook.HookFailed)) return;
  if (!LoadHookLibrary()) return;
  if (on)
    TurnOn();
  else
    TurnOff();
}

// A program that uses the volume keys itself is in front or open: they stay its keys. Asked only
// for the keys the hook may swallow, so that no other key waits for the windows to be looked at.
bool KeysBelongToProgram() { return IsMediaForeground() || IsCameraOrRadioOpen(); }

LRESULT KeyHookProc(int code, WPARAM message, LPARAM record) {
  if (code != 0 || Power.DisplayOff || !record) return Pass(code, message, record);
  // No key value reaches the log: the hook sees every key of the device, a PIN's too.
  if (!Settings.VolumeControl || Telephony.Ringing) return Pass(code, message, record);
  const BYTE key = BYTE(reinterpret_cast<const KBDLLHOOKSTRUCT*>(record)->vkCode);
  if (KeyHook.SkipCounter > 0) {
    KeyHook.LastKey = 0;
    --KeyHook.SkipCounter;
    return Pass(code, message, record);
  }
  if (key == VolumeUpKey && KeyHook.LastKey == RightWinKey) {
    KeyHook.SkipCounter = 2;
    return Pass(code, message, record);
  }
  if (key == VolumeUpKey || key == VolumeDownKey) {
    bool open_here =
        !Service.VolumeControlOpen && (Settings.NoVolumeKeyLock || !LockScreenInFront());
    if (!open_here || KeysBelongToProgram() || !OpenVolumeControl())
      return Pass(code, message, record);
    ++KeyHook.SkipCounter;
    return 1;
  }
  if (key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == PowerKey)
    return Pass(code, message, record);
  if (key == ThroughKey) {
    if (KeysBelongToProgram()) return Pass(code, message, record);
    KeyHook.SkipCounter = 1;
    return 1;
  }
  KeyHook.LastKey = key;
  return Pass(code, message, record);
}

bool IsMediaForeground() {
  HWND front = GetForegroundWindow();
  WCHAR name[ClassNameChars] = {};
  if (!front || !GetClassName(front, name, ClassNameChars)) return false;
  if (!ClassBegins(name, u"PlayerFullScreen") && !ClassBegins(name, u"FMRadioMain")) return false;
  DebugLog(u"Volume FG: %s, 0x%0X", name, WindowNumber(front));
  return true;
}

bool IsCameraOrRadioOpen() {
  for (const WCHAR* name : {u"camera", u"arcsoft_camera", u"fmradiomain", u"MITSCAMERA"})
    if (FindWindow(name, nullptr)) return true;
  return false;
}
