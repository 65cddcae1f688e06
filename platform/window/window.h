// The window manager: classes, windows, the message loop, posting and sending between programs,
// timers, activation and focus, and message boxes. Window handles are device-wide (issued by
// phoned); a program's message queues, window procedures and timers live in the program.
#pragma once

#include "platform/base/types.h"
#include "platform/window/messages.h"

typedef WORD ATOM;
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD tick);
typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM context);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// Classes are this program's own (as on the device); a class name may be registered once.
ATOM RegisterClass(const WNDCLASS* window_class);

// WM_CREATE (lParam the CREATESTRUCT) runs inside the call on the calling thread, which owns the
// window; then WM_SIZE and WM_MOVE; with WS_VISIBLE a top-level window is shown and activated
// before the call returns. A WM_CREATE answer of -1 destroys the window and gives NULL.
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
inline HWND CreateWindow(LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance,
                        param);
}
// Only the owning thread destroys a window: WM_DESTROY runs inside the call (the window still
// exists while it runs), then its children go, then the window.
BOOL DestroyWindow(HWND window);

BOOL ShowWindow(HWND window, int command);  // the window's earlier visibility
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND window);
BOOL GetWindowRect(HWND window, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND window, LPRECT rect);  // (0, 0, width, height)
BOOL EnableWindow(HWND window, BOOL enable);   // the earlier state: TRUE when it was disabled
BOOL UpdateWindow(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);

// Top-level windows, top of the z-order first. A null class or title matches any; "" matches
// an empty title. Names compare without case.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM context);
HWND GetParent(HWND window);  // the parent of a child window, the owner of an owned one
// GW_CHILD: its first child; GW_HWNDNEXT: the next child of the same parent (the next lower
// top-level window for a top-level one). Null at the end.
#define GW_HWNDNEXT 2
#define GW_CHILD 5
HWND GetWindow(HWND window, UINT relation);
HWND GetDesktopWindow();
HWND WindowFromPoint(POINT point);  // the topmost visible window there (a child if one is)
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
int GetClassName(HWND window, LPWSTR class_name, int size);
int GetWindowText(HWND window, LPWSTR text, int size);  // characters copied
BOOL SetWindowText(HWND window, LPCWSTR text);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id);

// Values are LONG_PTR so that a window procedure fits on this host. GWL_WNDPROC of another
// program's window subclasses it: its messages come to this program first, on the thread that
// subclassed it, and the answer's old "procedure" is a token for CallWindowProc, which hands the
// message back to the owner. 0 on failure (GetLastError tells why).
LONG_PTR GetWindowLong(HWND window, int index);
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The calling thread's queue. GetMessage returns 0 for WM_QUIT, -1 for an invalid window filter.
// Messages sent to the thread are handled inside GetMessage and PeekMessage; WM_TIMER is made
// only when nothing else waits.
BOOL GetMessage(LPMSG msg, HWND window, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exit_code);
BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Blocks until the window's thread has run its procedure; meanwhile this thread handles the
// messages sent to it. 0 when the window is invalid or its program ends first.
LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// As SendMessage, but waits at most `timeout_ms` of device time for the answer: 0 with
// ERROR_TIMEOUT when it did not come (the receiver may still handle the message later).
#define SMTO_NORMAL 0x0000u
LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                           UINT timeout_ms, DWORD_PTR* result);
UINT RegisterWindowMessage(LPCWSTR name);  // the same number in every program

// From any thread, on a window of this program. Re-arming an id restarts its period; 0 ms fires
// at the next idle turn of the loop. Device milliseconds.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// A handle with its lowest bit set means the window together with its owned windows.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);  // the window that was active
HWND SetFocus(HWND window);         // the window that had the focus
HWND GetFocus();

// Cursors. The device shows no pointer; a program's current cursor is only kept (the wait cursor
// around a long step).
#define IDC_ARROW ((LPCWSTR)(ULONG_PTR)32512)
#define IDC_WAIT ((LPCWSTR)(ULONG_PTR)32514)
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);  // the system's cursors only
HCURSOR SetCursor(HCURSOR cursor);                     // the cursor that was current

// Modal on the calling thread: its posted messages and timers keep running. The box is a
// top-level window of class "Dialog" titled with the caption; it is answered with
// `phone box answer TEXT` or closed with WM_CLOSE.
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
