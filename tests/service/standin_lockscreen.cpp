// A stand-in for the lock screen "Varnel" in the service's end-to-end tests: one full-screen
// window that starts hidden with "-hide", reports itself locked to the service once it has the
// focus, and unlocks when the pen is lifted at the right end of the panel (the knob's end). Asked
// for the volume control it tells the service that the control opened (or closed), as the lock
// screen does.
#include <cwchar>

#include "platform/platform.h"
#include "platform/window/window.h"
#include "common/protocol.h"

namespace {

constexpr int PanelWidth = 480;
constexpr int PanelHeight = 800;
constexpr int KnobEnd = 400;  // a pen lifted right of this has dragged the knob to the end
constexpr COLORREF LockedColour = 0x0000FF00;  // green: easy to find in a panel shot

bool LockedNow = false;

void PostToService(UINT message, WPARAM wparam) {
  if (HWND service = FindWindow(ServiceWindowName, ServiceWindowName))
    PostMessage(service, message, wparam, 0);
}

void Paint(HWND window) {
  HDC dc = GetDC(window);
  RECT all = {0, 0, PanelWidth, PanelHeight};
  HBRUSH brush = CreateSolidBrush(LockedColour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
  ValidateRect(window, nullptr);
}

LRESULT StandInProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      if (!LockedNow && IsWindowVisible(window)) {
        LockedNow = true;
        Paint(window);
        PostToService(WM_Locked, 0);
      }
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONUP:
      if (LockedNow && int(short(lparam & 0xFFFF)) >= KnobEnd) {
        LockedNow = false;
        ShowWindow(window, SW_HIDE);
        PostToService(WM_Unlock, 0);
      }
      return 0;
    case WM_VolumeControl:
      PostToService(WM_VolumeControl, wparam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  bool hidden = _wcsnicmp(command_line, u"-hide", 5) == 0;
  WNDCLASS window_class{};
  window_class.lpfnWndProc = StandInProcedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = LockScreenWindowName;
  if (!RegisterClass(&window_class)) return 1;
  HWND window =
      CreateWindowEx(0, LockScreenWindowName, LockScreenWindowName, hidden ? 0 : WS_VISIBLE, 0, 0,
                     PanelWidth, PanelHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 2;
  if (!hidden) SetForegroundWindow(window);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
