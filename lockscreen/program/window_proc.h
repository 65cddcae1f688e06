// The lock window's procedure: the system's messages, the timers and the service's protocol.
#pragma once

#include "platform/platform.h"

LRESULT LockWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
