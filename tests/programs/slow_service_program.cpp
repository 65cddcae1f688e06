// A stand-in service for the restart tests: a hidden "Kestrin" window that, asked to close, goes
// CLOSE_MS later (never when CLOSE_MS is negative), the program itself EXIT_MS after its window.
// Command line: "CLOSE_MS EXIT_MS" (both 0 when missing).
#include <cstdlib>
#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/sync.h"
#include "platform/window/window.h"

namespace {

constexpr UINT_PTR kCloseTimer = 1;
int g_close_ms = 0;

LRESULT ServiceProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      if (g_close_ms >= 0) SetTimer(hwnd, kCloseTimer, UINT(g_close_ms), nullptr);
      return 0;
    case WM_TIMER:
      KillTimer(hwnd, kCloseTimer);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  std::string args = utf::ToUtf8(command_line);
  char* rest = nullptr;
  g_close_ms = int(std::strtol(args.c_str(), &rest, 10));
  int exit_ms = int(std::strtol(rest, nullptr, 10));
  WNDCLASS wc{};
  wc.lpfnWndProc = ServiceProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = u"Kestrin";
  if (!RegisterClass(&wc)) return 1;
  if (!CreateWindowEx(0, u"Kestrin", u"Kestrin", 0, 0, 0, 10, 10, nullptr, nullptr, instance,
                      nullptr))
    return 2;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  Sleep(DWORD(exit_ms));
  return 0;
}
