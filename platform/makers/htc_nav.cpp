/*
 * Keeps the one window that receives the wheel's turns in an atomic, shared without a lock; a
 * later open replaces it.
 */
#include "platform/makers/htc_nav.h"

#include <atomic>

namespace {

std::atomic<HWND> g_wheelWindow{nullptr};

}  // namespace

int HTCNavOpen(HWND window, int) {
  if (!window) return 0;
  g_wheelWindow = window;
  return 1;
}

int HTCNavSetMode(HWND window, DWORD) { return window == g_wheelWindow.load() ? 1 : 0; }

int HTCNavClose(DWORD) {
  g_wheelWindow = nullptr;
  return 1;
}

HWND HTCNavWindow() { return g_wheelWindow; }
