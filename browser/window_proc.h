// The browser window's procedure: focus, size, keys, the pen and its tracking, the four timers,
// the service's status messages, the requests, the G-sensor, the navigation wheel and the shell's
// folder changes.
#pragma once

#include "platform/base/types.h"

LRESULT BrowserWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
