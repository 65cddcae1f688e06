// The service's low-level keyboard hook: the volume keys open the lock screen's volume control
// instead of the phone's own volume pop-up, except in programs that use those keys themselves.
#pragma once

#include "platform/platform.h"

typedef HHOOK (*SetHookFunction)(int, HOOKPROC, HINSTANCE, DWORD);
typedef BOOL (*UnhookFunction)(HHOOK);
typedef LRESULT (*CallNextHookFunction)(HHOOK, int, WPARAM, LPARAM);

// The hook, the system library its functions come from, and the keys it has seen.
struct KeyHookState {
  HHOOK Hook = nullptr;
  HMODULE Library = nullptr;  // "coredll.dll", loaded by name
  SetHookFunction SetHook = nullptr;
  UnhookFunction Unhook = nullptr;
  CallNextHookFunction CallNextHook = nullptr;
  BYTE HookFailed = 0;  // told once; no further tries until the service restarts
  BYTE LastKey = 0;     // the last key seen, 0 after a skip
  int SkipCounter = 0;  // events still to pass untouched (the release of a swallowed key)
};
extern KeyHookState KeyHook;

// On: installs the hook unless NoKeyBoardHook is set or it failed before. Off: removes it, and
// frees the library once no hook is left.
void InstallKeyHook(bool on);
LRESULT KeyHookProc(int code, WPARAM message, LPARAM record);
// A full-screen player or the FM radio is the foreground window.
bool IsMediaForeground();
// A camera or the FM radio has a window.
bool IsCameraOrRadioOpen();
