// Keys and the pen: the platform's virtual-key codes with the phone keys, the low-level keyboard
// hook that sees every hardware key before the focus window does, injected keys, pen capture.
// Keys reach the focus window as WM_KEYDOWN / WM_KEYUP (wParam the virtual key); the pen reaches
// the topmost window under it as WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP (lParam the point
// in the window's client coordinates, x in the low word, y in the high word).
#pragma once

#include "platform/base/types.h"

// Virtual keys.
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D  // action (the D-pad's centre)
#define VK_ESCAPE 0x1B
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_LWIN 0x5B  // Home
#define VK_RWIN 0x5C
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_PROCESSKEY 0xE5
#define VK_OFF 0xDF  // the power button
// The phone keys are function keys.
#define VK_TSOFT1 VK_F1
#define VK_TSOFT2 VK_F2
#define VK_TTALK VK_F3  // Send
#define VK_TEND VK_F4   // End
#define VK_TVOLUMEUP VK_F6
#define VK_TVOLUMEDOWN VK_F7
#define VK_TSTAR VK_F8
#define VK_TPOUND VK_F9

#define MK_LBUTTON 0x0001

// keybd_event flags.
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004

// Low-level keyboard hooks.
#define WH_KEYBOARD_LL 20
#define HC_ACTION 0
#define LLKHF_INJECTED 0x00000010u  // from keybd_event
#define LLKHF_UP 0x00000080u

struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;  // LLKHF_*
  DWORD time;   // device ms
  ULONG_PTR dwExtraInfo;
};

typedef LRESULT (*HOOKPROC)(int code, WPARAM wparam, LPARAM lparam);

// Only WH_KEYBOARD_LL, with thread 0. The hook runs on the installing thread, inside its message
// loop, for every key of the device before the focus window gets it: wParam WM_KEYDOWN or
// WM_KEYUP, lParam a KBDLLHOOKSTRUCT*. A non-zero answer swallows the key; CallNextHookEx hands
// it to the hooks installed before this one.
HHOOK SetWindowsHookEx(int id, HOOKPROC procedure, HINSTANCE instance, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// A key pressed (or with KEYEVENTF_KEYUP released) as if on the keypad; VK_OFF is the power
// button.
void keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra);

// While a window of this program has the capture, the pen goes to it wherever it is.
HWND SetCapture(HWND window);  // the window that had it
BOOL ReleaseCapture();
HWND GetCapture();

// The device's own (not a device API): while any program asks so, the trace records key and pen
// events without their keys and positions (a PIN being typed).
void SetInputTraceHidden(BOOL hidden);
